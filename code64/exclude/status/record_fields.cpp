/*
 * Helpers that the status handlers share for versioned records and for moving texts between record
 * fields and driver items. A record starts with its version, which is limited to what the status
 * supports and then looked up in the handler's own version table. Text fields may arrive without a
 * terminator, so each scan is bounded by the field or item size.
 */
#include "status/record_fields.h"

#include "api/api_helpers.h"
#include "items/item_access.h"
#include "status/status_table.h"

#include <algorithm>
#include <string>

namespace zunt::api {

std::uint32_t StatusSetVersion(std::uint32_t id, const void* record) {
    const StatusRow* row = ApiFindStatusRow(id);
    const std::uint32_t version = RecordU32(record, 0);
    // A record claiming version 5 for a status whose row says 3 is handled as version 3.
    return row ? std::min(version, row->version) : version;
}

// The version is the index, so table rows must stand in version order from 0.
const StatusVersionRow* StatusVersionFind(const StatusVersionRow* table, std::size_t rows, std::uint32_t version) {
    return version < rows ? &table[version] : nullptr;
}

bool StatusVersionAllowed(const StatusVersionRow* table, std::size_t rows, std::uint32_t version) {
    const StatusVersionRow* row = StatusVersionFind(table, rows, version);
    return row && row->lowestApi <= ApiGetVersion();
}

bool StatusTextFits(DriverContext* ctx, std::uint16_t item, const void* field, std::size_t fieldSize) {
    const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    if (!descriptor || !field) return false;
    const auto* bytes = static_cast<const char*>(field);
    const std::size_t length = std::find(bytes, bytes + fieldSize, '\0') - bytes;
    // No terminator was found within the field. Otherwise the text and its terminator must fit the
    // item: "1234" needs 5 bytes.
    if (length == fieldSize) return false;
    return length + 1 <= ItmTypeSize(descriptor->type);
}

bool StatusWriteText(DriverContext* ctx, std::uint16_t item, const void* field, std::size_t fieldSize) {
    if (!StatusTextFits(ctx, item, field, fieldSize)) return false;
    ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    // strlen is bounded here because StatusTextFits has already found the terminator.
    const std::size_t length = std::strlen(static_cast<const char*>(field));
    ItmWriteMemberBytes(ctx, descriptor, field, length + 1);
    return true;
}

void StatusReadText(DriverContext* ctx, std::uint16_t item, void* field, std::size_t fieldSize) {
    if (!field || fieldSize == 0) return;
    auto* out = static_cast<char*>(field);
    // Cleared first, so a missing item yields an empty text and a cut one stays terminated.
    std::memset(out, 0, fieldSize);
    ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    const std::uint8_t* member = descriptor ? ItmGetMemberAddress(ctx, descriptor) : nullptr;
    if (!member) return;
    const std::size_t capacity = ItmTypeSize(descriptor->type);
    std::string text(reinterpret_cast<const char*>(member), capacity);
    text.resize(std::strlen(text.c_str()));
    const std::size_t keep = ApiCutAnsi(text.c_str(), fieldSize - 1);
    std::memcpy(out, text.data(), keep);
}

bool StatusFieldText(const void* record, std::size_t offset, std::size_t size, std::string& out) {
    const auto* bytes = static_cast<const char*>(record) + offset;
    const char* end = std::find(bytes, bytes + size, '\0');
    if (end == bytes + size) return false;
    out.assign(bytes, end);
    return true;
}

std::string StatusItemText(DriverContext* ctx, std::uint16_t item) {
    ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    const std::uint8_t* member = descriptor ? ItmGetMemberAddress(ctx, descriptor) : nullptr;
    if (!member) return {};
    const auto* text = reinterpret_cast<const char*>(member);
    // strnlen keeps the read inside an item that is filled to its last byte.
    return std::string(text, strnlen(text, ItmTypeSize(descriptor->type)));
}

// Refuses double quotes and control characters below 0x20; an empty text passes.
bool StatusIsHeaderSafe(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace zunt::api
