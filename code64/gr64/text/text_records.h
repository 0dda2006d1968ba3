// The text itself as records, once DrvTextOut has put the state and the font record in
// force: character text (0x52 strings or 0x51 characters), outline glyphs (0x51 with path
// data), and glyph bitmaps (0x53 and 0x57 per glyph, or 0x54 downloads and one 0x55
// string) with the printer's glyph cache.
#pragma once

#include "text/text_out.h"

BOOL TxtSendCharacterText(Pdev* pdev, FONTOBJ* font, STROBJ* str, TextEm em, std::int32_t ascent,
                          const TextFontDescriptor* descriptor);
// `positions`: the glyphs' positions (cGlyphs of them), or null to enumerate them.
BOOL TxtSendCharacters(Pdev* pdev, STROBJ* str, TextEm em, std::int32_t ascent, const TextFontDescriptor* descriptor,
                       const POINTL* positions);
BOOL TxtSendOutlineGlyphs(Pdev* pdev, FONTOBJ* font, STROBJ* str);
BOOL TxtChooseBitmapPath(Pdev* pdev, FONTOBJ* font, STROBJ* str, TextEm em, std::int32_t ascent,
                         std::int32_t descent, const XFORML& xform, const TextFontDescriptor* descriptor);
BOOL TxtSendBitmapGlyphs(Pdev* pdev, FONTOBJ* font, STROBJ* str, std::int32_t ascent, BOOL useCache,
                         const TextFontDescriptor* descriptor);
BOOL TxtDownloadGlyphs(Pdev* pdev, FONTOBJ* font, STROBJ* str, const TextFontDescriptor* descriptor);
BOOL TxtSendGlyphString(Pdev* pdev, FONTOBJ* font, STROBJ* str, std::int32_t ascent, std::int32_t descent,
                        const TextFontDescriptor* descriptor);
