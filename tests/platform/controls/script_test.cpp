// The scripting calls drive a modal dialog as a person would: type, paste, choose, click.
#include "control_fixture.h"

#include "controls/zuntscript.h"
#include "resources/resource_script.h"

namespace zunt::test {
namespace {

// A snapshot of the controls, taken by FormProc when OK arrives, because they no longer exist once
// the modal call returns to the test. A run goes from RunForm through the hook, which drives the
// controls, to FormProc, and the test then reads g_seen. An index left at -1 means either that OK
// never came or that nothing was selected. comboCodes differs from the rest: it grows with each
// notification from the combo box.
struct Seen {
  std::u16string text;
  int combo = -1, list = -1;
  int comboTop = -1;  // the dropped list's first row at OK
  UINT checked = 0;
  std::vector<int> comboCodes;
};
Seen g_seen;

INT_PTR CALLBACK FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Neither control sorts, so an index follows the order of adding: 1 is A3 and 2 is Letter in
    // both.
    for (const char16_t* s : {u"A4", u"A3", u"Letter"}) {
      SendDlgItemMessageW(dialog, 14, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageW(dialog, 15, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // More papers than the dropped list has rows for.
    for (const char16_t* s : {u"Legal", u"A5", u"B4", u"B5", u"Executive", u"Tabloid", u"A2", u"A1", u"A0"})
      SendDlgItemMessageW(dialog, 14, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // EM_LIMITTEXT restricts what a user enters. After "12" there is room for six more characters,
    // so a paste of seven loses its last one.
    SendDlgItemMessageW(dialog, 11, EM_LIMITTEXT, 8, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Recorded before the OK check and without returning, so the message still gets its normal
  // handling.
  if (LOWORD(wParam) == 14) g_seen.comboCodes.push_back(HIWORD(wParam));
  if (LOWORD(wParam) == IDOK) {
    WCHAR text[32];
    GetDlgItemTextW(dialog, 11, text, 32);
    g_seen.text = text;
    g_seen.combo = static_cast<int>(SendDlgItemMessageW(dialog, 14, CB_GETCURSEL, 0, 0));
    g_seen.comboTop = static_cast<int>(SendDlgItemMessageW(dialog, 14, CB_GETTOPINDEX, 0, 0));
    g_seen.list = static_cast<int>(SendDlgItemMessageW(dialog, 15, LB_GETCURSEL, 0, 0));
    g_seen.checked = IsDlgButtonChecked(dialog, 12);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

void CALLBACK Fill(UINT, HWND dialog, LPVOID) {
  // Typing and pasting name no window, so the edit control has to be clicked first.
  ZuntScriptClick(GetDlgItem(dialog, 11));
  ZuntScriptType(u"12");
  ZuntScriptPaste(u"3456789");  // cut at the limit of 8
  ZuntScriptChoose(GetDlgItem(dialog, 14), 2);
  ZuntScriptChoose(GetDlgItem(dialog, 15), 1);
  ZuntScriptClick(GetDlgItem(dialog, 12));
  // OK must come last: FormProc reads the controls at that moment and ends the dialog.
  ZuntScriptClick(GetDlgItem(dialog, IDOK));
}

const std::vector<std::uint8_t>& FormTemplate() {
  // Compiled on the first call and kept in a static, so the returned reference stays valid for
  // later runs.
  static const auto set = win::res::CompileResourceScript(
      "[Dialog 1]\nStyle=WS_POPUP|WS_CAPTION|DS_MODALFRAME\nRect=0,0,200,120\nCaption=Form\nFont=8,MS Shell Dlg\n"
      "Control=\"\",11,EDIT,WS_BORDER|WS_TABSTOP,50,7,40,12\n"
      "Control=\"Collate\",12,BUTTON,BS_AUTOCHECKBOX|WS_TABSTOP,100,8,60,10\n"
      "Control=\"\",14,COMBOBOX,CBS_DROPDOWNLIST|WS_VSCROLL,100,24,90,60\n"
      "Control=\"\",15,LISTBOX,WS_BORDER|LBS_NOTIFY,7,44,80,40\n"
      "Control=\"OK\",1,BUTTON,BS_DEFPUSHBUTTON|WS_TABSTOP,140,100,50,14\n",
      {});
  return set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}})->data;
}

INT_PTR RunForm(HWND parent, ZUNTMODALPROC fill) {
  // Cleared first, so values from an earlier run cannot satisfy this one's checks.
  g_seen = Seen{};
  // The hook has to be in place before the dialog opens, since the call below returns only when
  // the dialog has ended.
  ZuntUserSetModalHook(fill, nullptr);
  const INT_PTR result =
      DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(FormTemplate().data()), parent, FormProc, 0);
  ZuntUserSetModalHook(nullptr, nullptr);
  return result;
}

TEST_F(ControlTest, AScriptFillsAModalDialog) {
  EXPECT_EQ(RunForm(parent_, Fill), IDOK);
  ZuntUserSetClipboardText(nullptr);
  EXPECT_EQ(g_seen.text, u"12345678");
  EXPECT_EQ(g_seen.combo, 2);
  EXPECT_EQ(g_seen.list, 1);
  EXPECT_EQ(g_seen.checked, static_cast<UINT>(BST_CHECKED));
  // Windows sends CBN_SELCHANGE for a user's choice but not for CB_SETCURSEL, so the code shows
  // the choice was made through input.
  EXPECT_NE(std::find(g_seen.comboCodes.begin(), g_seen.comboCodes.end(), CBN_SELCHANGE), g_seen.comboCodes.end());
}

// An entry below the dropped list's rows is scrolled into view and chosen, as a person
// scrolls the list before clicking.
void CALLBACK ChooseTheLastPaper(UINT, HWND dialog, LPVOID) {
  ZuntScriptChoose(GetDlgItem(dialog, 14), 11);
  ZuntScriptClick(GetDlgItem(dialog, IDOK));
}

TEST_F(ControlTest, AComboEntryBelowTheDroppedRowsIsScrolledIntoViewAndChosen) {
  EXPECT_EQ(RunForm(parent_, ChooseTheLastPaper), IDOK);
  // Three papers plus nine more make twelve entries, so 11 is the last one, A0.
  EXPECT_EQ(g_seen.combo, 11);
  EXPECT_GT(g_seen.comboTop, 0);  // the list was scrolled, not merely long enough
}

}  // namespace
}  // namespace zunt::test
