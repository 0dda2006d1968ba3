// Forms: the spooler's form list. The built-in forms come first, in paper-size order
// (form n is DMPAPER n), with Windows' names and sizes in 1/1000 mm; the large sizes a
// wide-format printer offers follow as printer forms.
#include "base/row_text.h"
#include "base/text.h"
#include "spooler/spool_internal.h"

#include <cstring>

using namespace zunt::win;
using namespace zunt::win::spool;

namespace {

// Names kept in the rows (no addresses in the table, see base/row_text.h).
struct Form {
  // The longest names in the tables, such as "Japan Envelope Kaku #2 Rotated", have 30 characters;
  // check a longer one against the 32 here.
  RowText<char16_t, 32> name;
  // Width and length are as the sheet is fed, so a rotated form is a row of its own with the two
  // swapped: A4 is 210000 by 297000, A4 Rotated 297000 by 210000.
  LONG width;
  LONG length;
};

constexpr Form kBuiltInForms[] = {
    {u"Letter", 215900, 279400},  // 1
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},  // 9
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},  // 26
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"Reserved48", 1, 1},
    {u"Reserved49", 1, 1},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 296926, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},  // 118
};
// Stops the build when a row is lost or added, since DMPAPER_LAST is the highest paper number. It
// checks the count alone; two rows exchanged would still pass.
static_assert(sizeof(kBuiltInForms) / sizeof(kBuiltInForms[0]) == DMPAPER_LAST);

// These rows have no DMPAPER number, so their order carries no meaning beyond the order of
// listing. Names must differ from those in both tables even without regard to case, as GetFormW
// finds forms by name; sizes may repeat, as ANSI C and "C size sheet" do. ARCH D, 24 by 36 inches,
// becomes 609600 by 914400.
constexpr Form kWideFormatForms[] = {
    {u"A0", 841000, 1189000},
    {u"A1", 594000, 841000},
    {u"B0 (ISO)", 1000000, 1414000},
    {u"B1 (ISO)", 707000, 1000000},
    {u"B2 (ISO)", 500000, 707000},
    {u"B1 (JIS)", 728000, 1030000},
    {u"B2 (JIS)", 515000, 728000},
    {u"B3 (JIS)", 364000, 515000},
    {u"ARCH A", 228600, 304800},
    {u"ARCH B", 304800, 457200},
    {u"ARCH C", 457200, 609600},
    {u"ARCH D", 609600, 914400},
    {u"ARCH E", 914400, 1219200},
    {u"ARCH E1", 762000, 1066800},
    {u"ANSI C", 431800, 558800},
    {u"ANSI D", 558800, 863600},
    {u"ANSI E", 863600, 1117600},
};

// Pairs a row with the flag of the table it came from, so the rows need not carry it. The pointer
// leads into a constant table that lives as long as the program, so entries can be copied freely.
struct FormEntry {
  const Form* form;
  DWORD flags;
};

// Builds the list afresh at each call: 118 built-in forms, then 17 wide-format ones, 135 in all.
// With the built-in table first, entry i of the first 118 is paper number i + 1.
std::vector<FormEntry> AllForms() {
  std::vector<FormEntry> all;
  // f must stay a reference: its address is kept, and a copy made for the loop would be gone after
  // each pass.
  for (const auto& f : kBuiltInForms) all.push_back({&f, FORM_BUILTIN});
  for (const auto& f : kWideFormatForms) all.push_back({&f, FORM_PRINTER});
  return all;
}

// i is the place in the caller's output array, not a paper number; GetFormW passes 0 for its
// single form.
void PackForm(Packer& p, size_t i, const FormEntry& e) {
  auto* out = p.Fixed<FORM_INFO_1W>(i);
  out->Flags = e.flags;
  out->pName = p.String(e.form->name.view());
  out->Size = {e.form->width, e.form->length};
  // The imageable area is the whole sheet, with no margins taken off: for A4, left 0, top 0, right
  // 210000, bottom 297000.
  out->ImageableArea = {0, 0, e.form->width, e.form->length};
}


}  // namespace

// The printer handle is only checked, not used to choose forms, so each open printer gets the same
// list.
BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  *pcReturned = 0;
  // Returns without Fail, leaving the last error to PrinterOf.
  if (!PrinterOf(hPrinter)) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  auto forms = AllForms();
  // The fixed part is the whole record array: in a 64-bit build FORM_INFO_1W takes 40 bytes, so
  // 135 forms need 5400 bytes before the names are counted.
  BOOL ok = PackInto(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W) * forms.size(), [&](Packer& p) {
    for (size_t i = 0; i < forms.size(); ++i) PackForm(p, i, forms[i]);
  });
  // On failure the count stays at the 0 set above, so a caller never walks records that were not
  // written.
  if (ok) *pcReturned = static_cast<DWORD>(forms.size());
  return ok;
}

// Searches the list EnumFormsW reports, in the same order, and packs the first match. A null name
// is refused along with a null size pointer, before the handle is looked at.
BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded || !pFormName) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  if (!PrinterOf(hPrinter)) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  // Whole names are compared without regard to case: "a4" finds "A4" but not "A4 Small". The
  // temporary list lives until the loop is left, so e is still valid while PackInto runs.
  for (const auto& e : AllForms())
    if (EqualsIgnoreCase(e.form->name.view(), WideView(pFormName)))
      return PackInto(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W), [&](Packer& p) { PackForm(p, 0, e); });
  return Fail(ERROR_INVALID_FORM_NAME);
}
