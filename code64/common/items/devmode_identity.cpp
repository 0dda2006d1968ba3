/*
 * Decides whether a buffer holds this driver's private part by comparing a few numbers at fixed
 * offsets. The three tests share one model comparison and differ in whether they also require the
 * private size, or the size and the version. The forms that take a record pass its full size to
 * the forms that take a length.
 */
#include "items/devmode_identity.h"

#include "zunt/devmode/devmode_record.h"

#include <algorithm>
#include <cstring>

namespace {

// Copied byte by byte because these words lie at odd offsets, where a direct 32-bit load would be
// misaligned.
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
    // Variants 0 and 1 must match the driver type exactly; with variant 2, say, a record of driver
    // type 5 still passes.
    if (model.variant == 0) return type == 0;
    if (model.variant == 1) return type == 1;
    return true;
}

// Every member the tests read lies before this byte.
constexpr std::size_t kIdentityBytes =
    std::max({kDmModelWordAt + 4, kDmPrivateSizeAt + 4, kDmPrivateVersionAt + 4, kDmMachineIdAt + 1,
              kDmDriverTypeAt + 1});
// Guarantees that a complete stored device mode is never refused merely for its length.
static_assert(kIdentityBytes <= kDmStoredSectionSize);

}  // namespace

// The length is tested before anything is read, and the && order keeps it so. This is the
// strictest of the three tests.
int DmIsSameModelVersion(const void* record, std::size_t length, const DmModelIdentity& model) {
    return record && length >= kIdentityBytes && SameModel(record, model) &&
           ReadU32(record, kDmPrivateSizeAt) == kDmPrivateSize &&
           ReadU32(record, kDmPrivateVersionAt) == model.privateVersion;
}

int DmIsSameModel(const void* record, std::size_t length, const DmModelIdentity& model) {
    return record && length >= kIdentityBytes && SameModel(record, model);
}

int DmIsSameModelSize(const void* record, std::size_t length, const DmModelIdentity& model) {
    return record && length >= kIdentityBytes && SameModel(record, model) &&
           ReadU32(record, kDmPrivateSizeAt) == kDmPrivateSize;
}

int DmIsSameModelVersion(const DevmodeRecord* record, const DmModelIdentity& model) {
    return DmIsSameModelVersion(record, sizeof(DevmodeRecord), model);
}

int DmIsSameModel(const DevmodeRecord* record, const DmModelIdentity& model) {
    return DmIsSameModel(record, sizeof(DevmodeRecord), model);
}

int DmIsSameModelSize(const DevmodeRecord* record, const DmModelIdentity& model) {
    return DmIsSameModelSize(record, sizeof(DevmodeRecord), model);
}
