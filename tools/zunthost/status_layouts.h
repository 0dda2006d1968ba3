// The fields of the settings interface's status records by name, so that `zunthost
// settings get` prints a record field by field and `set` fills one from name=value words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zunthost {

// Which way a field carries its value.
enum class FieldUse {
    both,     // given and read back
    given,    // only given (a secret the driver never reports): never printed
    reported  // only filled by a get: refused as a word
};

struct StatusField {
    const char* name;
    std::size_t offset;
    std::size_t textSize;       // 0: a 32-bit number; else a text field of that many bytes
    bool isSigned;
    std::uint32_t fromVersion;  // the first structure version that has the field
    FieldUse use = FieldUse::both;
    // Records whose fields depend on the selector at offset 4: whether this field belongs
    // to the selector (null: to every record).
    bool (*forSelector)(std::uint32_t selector) = nullptr;
};

struct StatusLayout {
    std::size_t size;  // record bytes at the newest structure version
    std::vector<StatusField> fields;
    // What a set needs beyond the fields named, shown when the driver refuses one (null:
    // nothing beyond the meaning of the error).
    const char* refusedSetNeeds = nullptr;
};

// The layout of a status record; the single-value record for the statuses without their own.
const StatusLayout& StatusLayoutOf(std::uint32_t id);

// The field `set ID VALUE` fills: the first one a caller gives.
const StatusField& FirstGivenField(std::uint32_t id);

// What an error code of ZUNTDrvGetLastError means.
const char* ApiErrorMeaning(std::int32_t code);

// A text given on the command line (UTF-8) in the code page the driver's texts are in (the
// ANSI code page), as the driver's narrow entry points take it. Throws HostError naming
// `name` for a character the code page lacks: it is refused, not replaced.
std::string DriverText(const std::string& utf8, const std::string& name);

// Fills a record from name=value words; the structure version is the first one that has
// every field named. A text is narrowed to the code page the driver's texts are in and
// must fit its field with its terminator. Throws HostError for an unknown field, a value
// that is not one, a field only the driver fills, or a field of another selector.
std::vector<std::uint8_t> FillStatusRecord(std::uint32_t id, const std::vector<std::string>& words);

// The record a get reads a set back into: zeroed, with the selector kept where the
// status's fields depend on it.
std::vector<std::uint8_t> ReadBackRecord(std::uint32_t id, const std::vector<std::uint8_t>& set);

// One line per field: "  name value" (texts in quotes, widened from the driver's code
// page), up to `size` bytes; fields only given and fields of other selectors are left out.
std::string DescribeStatusRecord(std::uint32_t id, const std::vector<std::uint8_t>& record, std::size_t size);

}  // namespace zunthost
