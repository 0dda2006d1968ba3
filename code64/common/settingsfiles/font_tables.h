// The font tables the record carries (device fonts, option fonts, the font-substitution
// table; storage/font_lists.h keeps them in printer data): names by number, the device
// font that replaces a TrueType face, and the swap of the substitution table while the
// font-substitution page edits it under a snapshot.
//
// Each table item holds a list reference of the context. A count larger than its list
// reads only the entries the list holds.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// A font name: 32 UTF-16 units and the terminating zero.
inline constexpr std::size_t kFontNameCapacity = 33;

// Device fonts + option fonts.
std::int32_t UlistCountFonts(DriverContext* ctx);
// out := the name of font n: device font n below the device count, else option font
// n - device count; "" past the end (or for a negative n). The name is cut to
// capacity - 1 units. out is returned.
WCHAR* UlistGetFontName(DriverContext* ctx, std::int32_t n, WCHAR* out, std::size_t capacity);
// out := the device font of the first substitution entry whose face equals `face`
// (exactly, case counts); without a table or an entry, the first device font ("" when the
// printer has none). out is returned.
WCHAR* UlistFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* out, std::size_t capacity);

// Installs a substitution table of `count` 128-byte entries (a SysAllocZeroed block the
// record takes over; with a null table the printer's default table is loaded from printer
// data instead). The first call parks the record's table in the work area (the rule is
// written in context/context_extensions.h: the snapshot pop decides which table lives
// on); a table installed by an earlier call is freed. 0 when the table could not be
// taken (it is freed, the record keeps no table) or the default could not be loaded.
int UlistSetFontSubstTable(DriverContext* ctx, std::int32_t count, void* table);
