// Locale queries over a small table of the locales the driver meets; the user's locale is
// the machine's "lcid" setting and its country code the "country" setting.
#include "base/errors.h"
#include "base/machine.h"
#include "base/row_text.h"
#include "base/text.h"
#include "system/system.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace zunt::win;

// Texts kept in the rows (no addresses in the table, see base/row_text.h).
struct LocaleData {
  LCID lcid;
  // GetLocaleInfoW cuts this text at fixed places for the two ISO name types, so a new row needs
  // two language letters, a hyphen and then the country.
  RowText<char, 8> name;           // LOCALE_SNAME
  RowText<char, 16> language;      // LOCALE_SENGLANGUAGE
  RowText<char, 16> country;       // LOCALE_SENGCOUNTRY
  RowText<char, 4> abbreviation;  // LOCALE_SABBREVLANGNAME
  DWORD countryCode;         // LOCALE_ICOUNTRY
  DWORD measure;             // LOCALE_IMEASURE: 0 metric, 1 US
  DWORD paper;               // LOCALE_IPAPERSIZE: 1 Letter, 9 A4
  DWORD ansiCodePage;
  DWORD oemCodePage;
  RowText<char16_t, 2> decimal;
  RowText<char16_t, 8> thousand;
  RowText<char16_t, 2> list;
};

// The first row must stay en-US: GetLocaleInfoW takes kLocales[0] for a user locale that has no
// row. Find returns the first match, so a second row with the same lcid would not be reached. The
// array size is written out and has to grow with the rows.
constexpr std::array<LocaleData, 16> kLocales = {{
    {0x0409, "en-US", "English", "United States", "ENU", 1, 1, 1, 1252, 437, u".", u",", u","},
    {0x0809, "en-GB", "English", "United Kingdom", "ENG", 44, 0, 9, 1252, 850, u".", u",", u","},
    {0x1009, "en-CA", "English", "Canada", "ENC", 2, 0, 1, 1252, 850, u".", u",", u","},
    {0x0C09, "en-AU", "English", "Australia", "ENA", 61, 0, 9, 1252, 850, u".", u",", u","},
    {0x0411, "ja-JP", "Japanese", "Japan", "JPN", 81, 0, 9, 932, 932, u".", u",", u","},
    {0x0407, "de-DE", "German", "Germany", "DEU", 49, 0, 9, 1252, 850, u",", u".", u";"},
    {0x040C, "fr-FR", "French", "France", "FRA", 33, 0, 9, 1252, 850, u",", u"\u00A0", u";"},
    {0x0C0C, "fr-CA", "French", "Canada", "FRC", 2, 0, 1, 1252, 850, u",", u"\u00A0", u";"},
    {0x0410, "it-IT", "Italian", "Italy", "ITA", 39, 0, 9, 1252, 850, u",", u".", u";"},
    {0x0C0A, "es-ES", "Spanish", "Spain", "ESN", 34, 0, 9, 1252, 850, u",", u".", u";"},
    {0x080A, "es-MX", "Spanish", "Mexico", "ESM", 52, 0, 1, 1252, 850, u".", u",", u","},
    {0x0413, "nl-NL", "Dutch", "Netherlands", "NLD", 31, 0, 9, 1252, 850, u",", u".", u";"},
    {0x0416, "pt-BR", "Portuguese", "Brazil", "PTB", 55, 0, 9, 1252, 850, u",", u".", u";"},
    {0x0804, "zh-CN", "Chinese", "China", "CHS", 86, 0, 9, 936, 936, u".", u",", u","},
    {0x0404, "zh-TW", "Chinese", "Taiwan", "CHT", 886, 0, 9, 950, 950, u".", u",", u","},
    {0x0412, "ko-KR", "Korean", "Korea", "KOR", 82, 0, 9, 949, 949, u".", u",", u","},
}};

// A setting of zero or below counts as unset and gives 0x0409.
LCID MachineLcid() {
  long lcid = MachineSettingInt("lcid", 0x0409);
  return lcid > 0 ? static_cast<LCID>(lcid) : 0x0409;
}

// Resolves the symbolic locales; the sort id is not part of the lookup.
LCID Resolve(LCID lcid) {
  // Keeps the low 16 bits, so 0x00010407 is looked up as 0x0407.
  WORD lang = LANGIDFROMLCID(lcid);
  // The language id is tested as well as the whole value, so a symbolic default that carries a
  // sort id, such as 0x00010400, still resolves to the machine's locale.
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL ||
      lcid == LOCALE_CUSTOM_DEFAULT || lang == LOCALE_USER_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT || lang == 0)
    return MachineLcid();
  // The invariant locale has no row of its own and answers with the en-US one.
  if (lang == LOCALE_INVARIANT) return 0x0409;
  return lang;
}

// The pointer leads into the constant table, so it stays valid and needs no release. Null means
// that no row matches, and the caller decides what that means.
const LocaleData* Find(LCID lcid) {
  // The loop must go by reference, since the address of the row itself is returned.
  for (const auto& l : kLocales)
    if (l.lcid == lcid) return &l;
  return nullptr;
}

// Fills the four places from the right, one hex digit for each four bits, so leading zeros stay:
// 0x040C gives "040c". Bits above the low 16 are dropped.
std::u16string Hex4(DWORD v) {
  static const char digits[] = "0123456789abcdef";
  std::u16string s(4, u'0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = static_cast<char16_t>(digits[v & 15]);
  return s;
}

}  // namespace

// Works in two stages: the first settles the row and the value, as a number, a text or both, and
// the second checks the buffer and stores it. A failure therefore returns 0 before anything is
// written to lpLCData.
int WINAPI GetLocaleInfoW(LCID Locale, DWORD LCType, LPWSTR lpLCData, int cchData) {
  // A null buffer is accepted only together with size 0, which is the size query.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LCID lcid = Resolve(Locale);
  const LocaleData* data = Find(lcid);
  // A user locale outside the table still answers, with the United States' conventions.
  if (!data && lcid == MachineLcid()) data = &kLocales[0];
  // Still no row means that the caller named a locale which is neither in the table nor the
  // user's.
  if (!data) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
  // The user's own overrides apply to the user's locale unless the caller refuses them.
  const bool userOverrides = !(LCType & LOCALE_NOUSEROVERRIDE) && lcid == MachineLcid();
  // With the modifier bits removed the switches see the bare type: 0x20000005 becomes 5,
  // LOCALE_ICOUNTRY. LOCALE_USE_CP_ACP is accepted but changes nothing here.
  const DWORD type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);

  std::u16string text;
  bool numeric = true;
  DWORD number = 0;
  switch (type) {
    // The one numeric type whose text is not decimal: en-US gives the text "0409", or the number
    // 1033 when LOCALE_RETURN_NUMBER is set.
    case LOCALE_ILANGUAGE: number = LANGIDFROMLCID(lcid); text = Hex4(number); break;
    case LOCALE_ICOUNTRY:
      number = data->countryCode;
      if (userOverrides) {
        // Unset, the country is the locale's own (the default locale's is the default 1).
        std::string country = MachineSetting("country", "-");
        char* end = nullptr;
        unsigned long code = std::strtoul(country.c_str(), &end, 10);
        // The setting counts only when the whole text is a number from 1 to 99999. "49" replaces
        // the row's code, while "49x" stops the conversion early and 100000 is out of range, so
        // both leave the row's code in place.
        if (country != "-" && end && *end == 0 && code > 0 && code < 100000) number = static_cast<DWORD>(code);
      }
      break;
    case LOCALE_IMEASURE: number = data->measure; break;
    case LOCALE_IPAPERSIZE: number = data->paper; break;
    case LOCALE_IDEFAULTANSICODEPAGE: number = data->ansiCodePage; break;
    case LOCALE_IDEFAULTCODEPAGE: number = data->oemCodePage; break;
    // Not yet an error: the type may be one of the texts handled by the second switch.
    default: numeric = false; break;
  }
  if (numeric) {
    if (text.empty()) text = ToUtf16(std::to_string(number));
  } else {
    std::string name = data->name.c_str();
    switch (type) {
      case LOCALE_SDECIMAL: text = data->decimal.c_str(); break;
      case LOCALE_STHOUSAND: text = data->thousand.c_str(); break;
      case LOCALE_SLIST: text = data->list.c_str(); break;
      case LOCALE_SNAME: text = ToUtf16(name); break;
      case LOCALE_SISO639LANGNAME: text = ToUtf16(name.substr(0, 2)); break;
      // Skips the two letters and the hyphen: "pt-BR" gives "BR".
      case LOCALE_SISO3166CTRYNAME: text = ToUtf16(name.substr(3)); break;
      case LOCALE_SENGLANGUAGE: text = ToUtf16(data->language.c_str()); break;
      case LOCALE_SENGCOUNTRY:
      case LOCALE_SCOUNTRY: text = ToUtf16(data->country.c_str()); break;
      // Composed from two columns, for example "German (Germany)".
      case LOCALE_SLANGUAGE: text = ToUtf16(std::string(data->language.c_str()) + " (" + data->country.c_str() + ")"); break;
      case LOCALE_SABBREVLANGNAME: text = ToUtf16(data->abbreviation.c_str()); break;
      default:
        // Neither switch knows the type. This comes before the buffer is looked at, so a size
        // query for an unknown type fails too.
        SetCallError(ERROR_INVALID_FLAGS);
        return 0;
    }
  }

  if (asNumber) {
    if (!numeric) {
      SetCallError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The size is counted in WCHARs even for a number: a 4-byte DWORD takes 2 units.
    constexpr int kUnits = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kUnits;
    if (cchData < kUnits) {
      SetCallError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Copied as bytes because a WCHAR buffer need not be aligned for a DWORD.
    std::memcpy(lpLCData, &number, sizeof(number));
    return kUnits;
  }
  // The terminator counts: the text "1252" needs 5.
  const int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, text.c_str(), needed * sizeof(WCHAR));
  return needed;
}

// This and the functions below read the same setting, so user, system, thread and interface
// language cannot differ on a machine.
LCID WINAPI GetUserDefaultLCID(void) { return MachineLcid(); }
LCID WINAPI GetSystemDefaultLCID(void) { return MachineLcid(); }
LCID WINAPI GetThreadLocale(void) { return MachineLcid(); }
LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(MachineLcid()); }
LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(MachineLcid()); }
LANGID WINAPI GetUserDefaultUILanguage(void) { return LANGIDFROMLCID(MachineLcid()); }
LANGID WINAPI GetSystemDefaultUILanguage(void) { return LANGIDFROMLCID(MachineLcid()); }
