/*
 * Classifies bytes through a 256-entry table built at compile time, which CharClassOf reads and
 * the header's inline helpers test. One byte may carry several classes, so the helpers test bits
 * instead of comparing whole values. The two string checks walk to the terminating zero and accept
 * null just as they accept the empty text.
 */
#include "description/char_class.h"

#include <array>
#include <string_view>

namespace zunt::desc {
namespace {

constexpr std::array<std::uint8_t, 256> BuildClassTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned char c : std::string_view(":/\"#$%&'()*,.;<=>?{|}\t \n\r")) table[c] |= kClassSeparator;
    for (int c = '0'; c <= '9'; ++c) table[c] |= kClassKeyword | kClassDigit;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kClassKeyword;
    for (int c = 'a'; c <= 'z'; ++c) table[c] |= kClassKeyword;
    for (unsigned char c : std::string_view("/@[\\]^_`")) table[c] |= kClassKeyword;
    // Word covers printable ASCII except ':' and '/', so '{', '}' and '"' are word bytes and
    // separators at once; the word bit alone does not tell them apart.
    for (int c = 0x21; c <= 0x7E; ++c)
        if (c != ':' && c != '/') table[c] |= kClassWord;
    table['\t'] |= kClassBlank;
    table[' '] |= kClassBlank;
    table['\n'] |= kClassLineEnd;
    table['\r'] |= kClassLineEnd;
    for (int c = 'A'; c <= 'F'; ++c) table[c] |= kClassHexLetter;
    for (int c = 'a'; c <= 'f'; ++c) table[c] |= kClassHexLetter;
    return table;
}

constexpr std::array<std::uint8_t, 256> kClassTable = BuildClassTable();

static_assert(kClassTable['!'] == kClassWord && kClassTable['-'] == kClassWord);
static_assert(kClassTable['/'] == (kClassSeparator | kClassKeyword));
static_assert(kClassTable[0x80] == 0 && kClassTable[0x7F] == 0 && kClassTable[0] == 0);

}  // namespace

std::uint8_t CharClassOf(unsigned char byte) { return kClassTable[byte]; }

int HexDigitValue(unsigned char byte) {
    if (IsDigit(byte)) return byte - '0';
    // 'a' is 97, so 97 - 87 gives 10; below, 'A' is 65, and 65 - 55 gives 10 too.
    if (byte >= 'a' && byte <= 'f') return byte - 87;
    return byte - 55;
}

bool DescIsDigitString(const char* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (!IsDigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

bool DescIsAlnumString(const char* text) {
    if (!text) return true;
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace zunt::desc
