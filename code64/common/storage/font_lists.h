// The printer's three font lists in printer data: device fonts, option fonts (68-byte
// entries {u32 id, 32 UTF-16 units}) and the font substitution table (128-byte entries,
// two 64-byte halves kept as one value each). The record holds each list by a count
// item and a list item whose value is a reference to a list the context owns.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Writer flags: the description's list instead of the record's; only when the list
// differs from the shadow's; (substitution only) the default table's values.
inline constexpr std::uint32_t kFontFromDescription = 1;
inline constexpr std::uint32_t kFontOnlyChanged = 2;
inline constexpr std::uint32_t kFontDefaultTable = 0x100;

inline constexpr std::uint32_t kFontEntrySize = 68;
inline constexpr std::uint32_t kFontTableEntrySize = 128;
inline constexpr std::uint32_t kFontTableHalfSize = 64;

// 1 when all three loads succeed. A missing count writes the description's list first.
int PrnLoadFontTables(HANDLE hPrinter, DriverContext* ctx);
int PrnLoadDeviceFonts(HANDLE hPrinter, DriverContext* ctx);
int PrnLoadOptionFonts(HANDLE hPrinter, DriverContext* ctx);
int PrnLoadFontSubstitution(HANDLE hPrinter, DriverContext* ctx);
// The default table into 10004/10005; 1 unless a non-empty default table failed.
int PrnLoadDefaultFontSubstitution(HANDLE hPrinter, DriverContext* ctx);

// From the record, only what changed since the shadow. 1 when every write succeeded.
int PrnSaveChangedFontTables(HANDLE hPrinter, DriverContext* ctx);
// The description's lists (printer initialisation). 1 when every write succeeded.
int PrnSaveFontTables(HANDLE hPrinter, DriverContext* ctx);
// Writes the default table when "DefFontTableNum" cannot be read; else 1.
int PrnEnsureDefaultFontTable(HANDLE hPrinter, DriverContext* ctx);

int PrnWriteDeviceFonts(HANDLE hPrinter, DriverContext* ctx, std::uint32_t flags);
int PrnWriteOptionFonts(HANDLE hPrinter, DriverContext* ctx, std::uint32_t flags);
int PrnWriteFontSubstitution(HANDLE hPrinter, DriverContext* ctx, std::uint16_t flags);

// Entry values: 1 written / 0 failed; the read gives 0 or the error code of the last
// entry that could not be read (that entry is left empty).
int PrnWriteFontTableEntries(HANDLE hPrinter, const void* entries, std::int32_t count, std::uint32_t flags);
std::uint32_t PrnReadFontTableEntries(HANDLE hPrinter, void* out, std::int32_t count, std::uint32_t flags);
// Deletes the entry pairs 1 .. "LastFontTableNum".
void PrnDeleteFontTableEntries(HANDLE hPrinter);
void FontTableSplit(const void* entries, void* firstHalves, void* secondHalves, std::int32_t count);
void FontTableJoin(void* out, const void* firstHalves, const void* secondHalves, std::int32_t count);

// Frees the lists that items 10005, 10007 and 10009 of the record refer to and sets the
// items to 0. 1; nothing without a record.
int PrnFreeFontTables(DriverContext* ctx);
