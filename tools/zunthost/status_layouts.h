// The fields of the settings interface's status records by name, so that `zunthost
// settings get` prints a record field by field and `set` fills one from name=value words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zunthost {

struct StatusField {
    const char* name;
    std::size_t offset;
    std::size_t textSize;       // 0: a 32-bit number; else a text field of that many bytes
    bool isSigned;
    std::uint32_t fromVersion;  // the first structure version that has the field
};

struct StatusLayout {
    std::size_t size;  // record bytes at the newest structure version
    std::vector<StatusField> fields;
};

// The layout of a status record; the single-value record for the statuses without their own.
const StatusLayout& StatusLayoutOf(std::uint32_t id);

// What an error code of ZUNTDrvGetLastError means.
const char* ApiErrorMeaning(std::int32_t code);

// Fills a record from name=value words; the structure version is the first one that has
// every field named. Throws HostError for an unknown field or a value that is not one.
std::vector<std::uint8_t> FillStatusRecord(std::uint32_t id, const std::vector<std::string>& words);

// One line per field: "  name value" (texts in quotes), up to `size` bytes.
std::string DescribeStatusRecord(std::uint32_t id, const std::vector<std::uint8_t>& record, std::size_t size);

}  // namespace zunthost
