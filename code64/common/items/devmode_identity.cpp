#include "items/devmode_identity.h"

#include <cstring>

#include "devmode/devmode_record.h"

namespace {

std::uint32_t ReadU32(const void* record, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + at, sizeof value);
    return value;
}

std::uint8_t ReadU8(const void* record, std::size_t at) { return static_cast<const std::uint8_t*>(record)[at]; }

// Model word, model code and the variant rule: the part all three tests share.
bool SameModel(const void* record, const DmModelIdentity& model) {
    if (ReadU32(record, kDmModelWordAt) != model.modelWord) return false;
    if (ReadU8(record, kDmMachineIdAt) != model.modelCode) return false;
    const std::uint8_t type = ReadU8(record, kDmDriverTypeAt);
    if (model.variant == 0) return type == 0;
    if (model.variant == 1) return type == 1;
    return true;
}

}  // namespace

int DmIsSameModelVersion(const void* record, const DmModelIdentity& model) {
    return record && SameModel(record, model) && ReadU32(record, kDmPrivateSizeAt) == kDmPrivateSize &&
           ReadU32(record, kDmPrivateVersionAt) == model.privateVersion;
}

int DmIsSameModel(const void* record, const DmModelIdentity& model) { return record && SameModel(record, model); }

int DmIsSameModelSize(const void* record, const DmModelIdentity& model) {
    return record && SameModel(record, model) && ReadU32(record, kDmPrivateSizeAt) == kDmPrivateSize;
}
