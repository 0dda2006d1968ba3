// The font of a text call: its descriptor, the text method by the job's text mode and
// the font's rights and names, and the font record when the printer does not hold the
// font yet.
#include "output/command_records.h"
#include "text/text_convert.h"
#include "text/text_out.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t kNameUnits = 128;  // of a name converted into the descriptor

std::u16string_view WideName(const IFIMETRICS* ifi, PTRDIFF offset) {
  if (!offset) return {};
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
  return {name, TxtWideLength(name)};
}

void AnsiName(char (&field)[kFontNameField], std::u16string_view name) {
  std::memset(field, 0, sizeof field);
  const auto units = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), kNameUnits));
  TxtWideToAnsi(field, name.data(), units * sizeof(WCHAR), kTextModeAnsi);
}

std::int16_t Clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32767, 32767)); }

bool IsEudc(const char* name) { return std::strcmp(name, "EUDC") == 0; }

bool Contains(std::u16string_view name, std::u16string_view part) { return name.find(part) != name.npos; }

bool HasTemporaryMark(std::u16string_view name) { return Contains(name, u".tmp") || Contains(name, u".TMP"); }

bool AllDigits(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The family rules 3.1 to 3.3 on one name (family or face), then, for the family only,
// the temporary-name rules.
std::uint8_t NameRules(const Pdev* p, std::uint8_t method, const char* ansi, std::u16string_view wide) {
  if (IsEudc(ansi)) {
    if (p->outlinePrivateCharacters) method = TEXT_METHOD_OUTLINES;
    else if (method == TEXT_METHOD_OUTLINES) method = TEXT_METHOD_CHARACTERS;
  }
  // Full-width "DFG" in code page 932: the maker's outline-only family.
  static constexpr unsigned char kFullWidthDfg[6] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
  if (method != TEXT_METHOD_OUTLINES && std::memcmp(ansi, kFullWidthDfg, sizeof kFullWidthDfg) == 0)
    method = TEXT_METHOD_OUTLINES;
  if (p->outlinePrivateCharacters && Contains(wide, u"\u5916\u5B57")) method = TEXT_METHOD_OUTLINES;  // 外字
  return method;
}

// The common part of both modes.
void Describe(Pdev*, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const TextMetrics& m,
              TextFontDescriptor* d) {
  std::memset(d, 0, sizeof *d);
  d->simulatedItalic = (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  d->simulatedBold = (font->flFontType & FO_SIM_BOLD) ? 1 : 0;
  d->simulatedBold2 = d->simulatedBold;
  d->vertical = (str->flAccel & SO_VERTICAL) ? 1 : 0;
  d->charSet = ifi->jWinCharSet;
  d->pitchAndFamily = ifi->jWinPitchAndFamily;
  d->weight = ifi->usWinWeight;
  d->escapement = m.escapement;
  // 16-bit fields: a poster-sized font holds at the largest value instead of wrapping.
  d->cellHeight = Clamp16(m.em.height);
  d->cellWidth = Clamp16(m.em.width);
  d->averageWidth = Clamp16(m.averageWidth);
  AnsiName(d->familyName, WideName(ifi, ifi->dpwszFamilyName));
  AnsiName(d->faceName, WideName(ifi, ifi->dpwszFaceName));
  d->defaultChar = ifi->wcDefaultChar;
  d->textKind = (str->flAccel & SO_GLYPHINDEX_TEXTOUT) ? TEXT_KIND_GLYPH_INDEX : TEXT_KIND_UNICODE;
}

// "_" and the font's unique id in lower-case hexadecimal after a name, the name cut so
// that both and the terminator fit.
void AppendUniqueId(char (&field)[kFontNameField], ULONG uniq) {
  char suffix[16];
  const int n = std::snprintf(suffix, sizeof suffix, "_%lx", static_cast<unsigned long>(uniq));
  const std::size_t keep = std::min(std::strlen(field), kFontNameField - 1 - static_cast<std::size_t>(n));
  std::memcpy(field + keep, suffix, static_cast<std::size_t>(n) + 1);
}

// The font record, unless the printer holds this font for this kind of text already.
BOOL SendFontRecord(Pdev* p, FONTOBJ* font, const TextFontDescriptor& d, bool cached, bool alwaysSend) {
  LastFontMemory& last = p->lastFont;
  if (!alwaysSend && last.valid && last.fontUniqueId == font->iUniq && last.textKind == d.textKind) return TRUE;
  if (!(cached ? CmdFontCached(&p->output, d) : CmdFont(&p->output, d))) return FALSE;
  // Remembered once written: a record that failed must not stand for the font later.
  last.fontUniqueId = font->iUniq;
  last.textKind = d.textKind;
  last.valid = alwaysSend ? 0 : 1;
  return TRUE;
}

}  // namespace

BOOL TxtBuildCharacterModeFont(Pdev* p, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML&,
                               const TextMetrics& metrics, TextFontDescriptor* d) {
  Describe(p, str, font, ifi, metrics, d);
  const bool windows6 = p->osVersion.dwMajorVersion >= 6;
  const USHORT rights = windows6 ? 0x4 : 0xC;  // preview and print; before 6 also editable
  std::uint8_t method = (ifi->fsType & rights) ? TEXT_METHOD_OUTLINES : TEXT_METHOD_CHARACTERS;
  if (metrics.mirrored) method = TEXT_METHOD_OUTLINES;

  const std::u16string_view family = WideName(ifi, ifi->dpwszFamilyName);
  const std::u16string_view face = WideName(ifi, ifi->dpwszFaceName);
  method = NameRules(p, method, d->familyName, family);
  if (method != TEXT_METHOD_OUTLINES &&
      (HasTemporaryMark(family) || (windows6 && (Contains(family, u"___") || AllDigits(family)))))
    method = TEXT_METHOD_OUTLINES;
  method = NameRules(p, method, d->faceName, face);
  if ((p->printMethod == 5 || p->outsideApplication || p->settingsBlock) && method != TEXT_METHOD_OUTLINES &&
      HasTemporaryMark(face))
    method = TEXT_METHOD_OUTLINES;
  if (d->textKind == TEXT_KIND_GLYPH_INDEX) method = TEXT_METHOD_OUTLINES;

  bool privateString = false;
  if (p->outlinePrivateCharacters) {
    for (ULONG i = 0; str->pwszOrg && i < str->cGlyphs; ++i)
      if (str->pwszOrg[i] >= 0xE000 && str->pwszOrg[i] <= 0xF8FF) {
        method = TEXT_METHOD_OUTLINES;
        privateString = true;
        break;
      }
    if (IsEudc(d->familyName) || IsEudc(d->faceName)) privateString = true;
  }
  d->textMethod = method;
  // Each private string's font is a font of its own on the printer.
  const bool ownFont = privateString && method == TEXT_METHOD_OUTLINES;
  if (ownFont) {
    AppendUniqueId(d->familyName, font->iUniq);
    AppendUniqueId(d->faceName, font->iUniq);
  }
  return SendFontRecord(p, font, *d, false, ownFont);
}

BOOL TxtBuildBitmapModeFont(Pdev* p, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML&,
                            const TextMetrics& metrics, TextFontDescriptor* d) {
  Describe(p, str, font, ifi, metrics, d);
  // The two Japanese families the printer holds, upright and vertical, in code page 932.
  static constexpr std::string_view kResident[] = {"\x96\xBE\x92\xA9", "\xBA\xDE\xBC\xAF\xB8", "@\x96\xBE\x92\xA9",
                                                   "@\xBA\xDE\xBC\xAF\xB8"};
  const bool resident = std::any_of(std::begin(kResident), std::end(kResident), [&](std::string_view name) {
    return name == std::string_view(d->familyName) || name == std::string_view(d->faceName);
  });
  d->textMethod = resident ? TEXT_METHOD_CHARACTERS : TEXT_METHOD_BITMAPS;
  d->fontUniqueId = font->iUniq;
  d->cacheGeneration = p->glyphCacheGeneration;
  return SendFontRecord(p, font, *d, d->textMethod == TEXT_METHOD_BITMAPS, false);
}
