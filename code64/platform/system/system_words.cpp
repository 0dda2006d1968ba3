/*
 * Picks the system's button words and properties titles in German or English from the machine's
 * interface language, which is asked anew at each call.
 */
#include "system/system_words.h"

#include "system/system.h"

namespace zunt::win {
namespace {

constexpr WORD kLangGerman = 0x07;

// The sublanguage is masked off, so 0x0407 and 0x0C07 both count as German.
bool German() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == kLangGerman; }

struct Words {
  const char16_t* english;
  const char16_t* german;
};

// In SystemWord's order.
constexpr Words kWords[] = {
    {u"OK", u"OK"},
    {u"Cancel", u"Abbrechen"},
    {u"&Apply", u"\u00DC&bernehmen"},
    {u"Help", u"Hilfe"},
    {u"Close", u"Schlie\u00DFen"},
    {u"&Yes", u"&Ja"},
    {u"&No", u"&Nein"},
    {u"&Abort", u"&Abbrechen"},
    {u"&Retry", u"&Wiederholen"},
    {u"&Ignore", u"&Ignorieren"},
    {u"&Try Again", u"&Erneut versuchen"},
    {u"&Continue", u"&Weiter"},
};
// Checks the number of rows, not their order: a new word needs its row at the enumerator's
// position.
static_assert(sizeof kWords / sizeof kWords[0] == static_cast<int>(SystemWord::Continue) + 1);

}  // namespace

const char16_t* SystemWordText(SystemWord word) {
  const Words& w = kWords[static_cast<int>(word)];
  return German() ? w.german : w.english;
}

std::u16string PropertiesTitle(std::u16string_view name) {
  if (German()) return u"Eigenschaften von " + std::u16string(name);
  return std::u16string(name) + u" Properties";
}

}  // namespace zunt::win
