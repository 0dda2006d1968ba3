/*
 * Builds the numbered INI key as 8-bit text, then widens it one character at a time.
 */
#include "userlists/quality_keys.h"

#include <string>

void UlistFormatQualityKey(WCHAR* buffer, std::size_t capacity, std::int32_t entry) {
    if (!buffer || capacity == 0) return;
    const std::string narrow = "QualityList" + std::to_string(entry);
    // Equality fails too, since the terminating zero needs a unit: "QualityList10" has 13
    // characters and needs 14.
    if (narrow.size() >= capacity) {
        buffer[0] = 0;
        return;
    }
    for (std::size_t i = 0; i < narrow.size(); ++i) buffer[i] = static_cast<WCHAR>(narrow[i]);
    buffer[narrow.size()] = 0;
}
