// The description's device fonts, font cartridges and font substitution table as
// records of UTF-16 names. Each array is zero-filled global memory that the caller
// frees with SysFreeMemory.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct DescDeviceFont {
    std::uint32_t id;
    WCHAR name[32];  // at most 31 characters, always terminated
};
struct DescFontSubstitute {
    WCHAR fontName[32];
    WCHAR substituteName[32];
};
#pragma pack(pop)
static_assert(sizeof(DescDeviceFont) == 68);
static_assert(sizeof(DescFontSubstitute) == 128);

// Null without a description (count untouched), or when the list is empty or memory
// runs out (count 0 when asked). Else the array and its length through `count`.
DescDeviceFont* DescGetDeviceFonts(const DriverContext* ctx, std::int32_t* count);
DescDeviceFont* DescGetFontCartridges(const DriverContext* ctx, std::int32_t* count);

// The pairs of the first table entry with pairs of the description's first FontTbl
// option; null (count untouched) when there is none or memory runs out.
DescFontSubstitute* DescGetFontSubstitutes(const DriverContext* ctx, std::int32_t* count);
