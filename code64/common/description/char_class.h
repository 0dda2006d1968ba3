// Byte classes of the printer description text. The text is 8-bit; every
// structural character is ASCII, so bytes 0x80-0xFF have no class.
#pragma once
#include <cstdint>

namespace zunt::desc {

enum CharClassBit : std::uint8_t {
    kClassSeparator = 0x01,
    kClassKeyword = 0x02,
    kClassWord = 0x04,
    kClassBlank = 0x10,
    kClassLineEnd = 0x20,
    kClassHexLetter = 0x40,
    kClassDigit = 0x80,
};

std::uint8_t CharClassOf(unsigned char byte);

inline bool HasClass(unsigned char byte, std::uint8_t bits) { return (CharClassOf(byte) & bits) != 0; }
inline bool IsBlank(unsigned char byte) { return HasClass(byte, kClassBlank); }
inline bool IsLineEnd(unsigned char byte) { return HasClass(byte, kClassLineEnd); }
inline bool IsDigit(unsigned char byte) { return HasClass(byte, kClassDigit); }
inline bool IsHexDigit(unsigned char byte) { return HasClass(byte, kClassDigit | kClassHexLetter); }

// Only called on hexadecimal digits.
int HexDigitValue(unsigned char byte);

// True when every character is a digit; true for the empty text.
bool DescIsDigitString(const char* text);
// True when every character is an ASCII letter or digit; true for the empty text.
// Used by the batch install of the interface and service libraries.
bool DescIsAlnumString(const char* text);

}  // namespace zunt::desc
