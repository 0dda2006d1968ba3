// Reading and writing the fields of a caller's status record: little-endian numbers at
// fixed offsets, texts bounded by their field, and the structure version a handler works
// at.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zunt::api {

inline std::uint32_t RecordU32(const void* record, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 4);
    return v;
}
inline std::int32_t RecordI32(const void* record, std::size_t offset) {
    return static_cast<std::int32_t>(RecordU32(record, offset));
}
inline void PutRecordU32(void* record, std::size_t offset, std::uint32_t v) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &v, 4);
}

// The structure version a set handler works at: the record's own, but never past the
// row's (a newer record is read as the driver's layout).
std::uint32_t StatusSetVersion(std::uint32_t id, const void* record);

// A version table of one status: rows {record size, lowest API version}, row 0 {0, 0}.
struct StatusVersionRow {
    std::uint32_t size;
    std::int32_t lowestApi;
};
// The row of `version`, or null past the table.
const StatusVersionRow* StatusVersionFind(const StatusVersionRow* table, std::size_t rows, std::uint32_t version);
// Whether the negotiated API version allows the structure version (false past the table).
bool StatusVersionAllowed(const StatusVersionRow* table, std::size_t rows, std::uint32_t version);

// The text of a record field as it would go into a text item: false when the field has
// no terminator or the text is longer than the item holds minus one.
bool StatusTextFits(DriverContext* ctx, std::uint16_t item, const void* field, std::size_t fieldSize);
// Writes the field's text into the item (bounded by the field, the rest of the item
// zeroed); false, nothing written, when StatusTextFits refuses it.
bool StatusWriteText(DriverContext* ctx, std::uint16_t item, const void* field, std::size_t fieldSize);
// Copies the item's text into the field: at most the field minus one byte, never ending
// inside a double-byte character, always terminated.
void StatusReadText(DriverContext* ctx, std::uint16_t item, void* field, std::size_t fieldSize);

// The text of a record field, or nothing when the field holds no terminator.
bool StatusFieldText(const void* record, std::size_t offset, std::size_t size, std::string& out);
// The text an item holds (at most its capacity).
std::string StatusItemText(DriverContext* ctx, std::uint16_t item);
// Whether a text may go into a job header as a name: no double quote and no control byte
// (CR, LF and every byte below 0x20).
bool StatusIsHeaderSafe(const std::string& text);

}  // namespace zunt::api
