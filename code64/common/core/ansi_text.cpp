/*
 * Converts C strings between the system code page and UTF-16 into a buffer the caller owns. Both
 * directions measure the text with a first call, convert it into a temporary of that size and copy
 * across what the count allows, so a long text is cut rather than refused. They differ at the
 * limit: the wide direction gives its last unit to the terminator, the narrow one may fill every
 * byte.
 */
#include "core/ansi_text.h"

#include "windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::size_t WideLength(const WCHAR* text) { return text ? std::char_traits<WCHAR>::length(text) : 0; }

}  // namespace

WCHAR* ResAnsiToWide(WCHAR* buffer, const char* text, std::int32_t count) {
    if (!buffer) return buffer;
    if (!text) text = "";
    if (count < 1) count = static_cast<std::int32_t>(std::char_traits<char>::length(text)) + 1;
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // At least one zero unit, so a failed conversion still copies an empty string.
    std::vector<WCHAR> wide(static_cast<std::size_t>(std::max(needed, 1)), 0);
    if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
    const std::size_t n = std::min<std::size_t>(wide.size(), static_cast<std::size_t>(count));
    std::copy_n(wide.begin(), n, buffer);
    // With a count of 4, "abcdef" ends as "abc" and a zero. The last unit is written for short
    // texts too, so the buffer must really hold count units.
    buffer[count - 1] = 0;
    return buffer;
}

char* ResWideToAnsi(char* buffer, const WCHAR* text, std::int32_t count) {
    if (!buffer) return buffer;
    if (!text) text = u"";
    if (count <= 0) count = static_cast<std::int32_t>(WideLength(text)) + 1;
    std::fill_n(buffer, count, '\0');
    // One code page for the whole conversion and its lead-byte test.
    const UINT codePage = GetACP();
    const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator: 1 is an empty text, 0 a failure, and both leave the
    // zero-filled buffer.
    if (needed <= 1) return buffer;
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, narrow.data(), needed, nullptr, nullptr);
    const std::size_t length = static_cast<std::size_t>(needed - 1);  // without the terminator
    std::size_t take = 0;
    // Whole characters only: a lead byte whose second byte would not fit stays out.
    while (take < length && take < static_cast<std::size_t>(count)) {
        const std::size_t width = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(narrow[take])) ? 2 : 1;
        // With a count of 4 and characters of 1, 2 and 2 bytes, take goes 1, 3 and stops, since 5
        // would not fit; the fourth byte stays zero.
        if (take + width > static_cast<std::size_t>(count) || take + width > length) break;
        take += width;
    }
    std::copy_n(narrow.begin(), take, buffer);
    return buffer;
}
