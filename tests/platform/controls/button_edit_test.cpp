// Buttons and edits: clicks, check states, groups, owner drawing; the limit, the selection,
// the password character and the notifications of an edit.
#include "control_fixture.h"

namespace zunt::test {
namespace {

using Codes = std::vector<int>;

TEST_F(ControlTest, ButtonsChangeStateBeforeTheyTellTheParent) {
  struct Case {
    DWORD style;
    // BS_AUTO3STATE goes from 1 to 2 and back to 0. BS_CHECKBOX stays at 0 because the parent is
    // meant to change it, yet it still sends BN_CLICKED for each click.
    std::vector<UINT> checks;  // after each of three clicks
  };
  for (const Case& c : {Case{BS_AUTOCHECKBOX, {1, 0, 1}}, Case{BS_AUTO3STATE, {1, 2, 0}}, Case{BS_CHECKBOX, {0, 0, 0}},
                        Case{BS_PUSHBUTTON, {0, 0, 0}}}) {
    HWND button = Control(WC_BUTTONW, c.style, 10, 10, 10, 80, 20, u"Collate");
    MessageLog().clear();
    for (UINT expected : c.checks) {
      Click(button, 5, 5);
      EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected)) << c.style;
    }
    EXPECT_EQ(Notifications(button), (Codes{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
    EXPECT_EQ(GetFocus(), button);
    // A release outside the button is no click; BM_SETCHECK tells nobody.
    MessageLog().clear();
    // The press lands inside the button and is pumped before the mouse moves, so the button has
    // taken it by then. Moving 200 pixels each way leaves the 80 by 20 button, and the release
    // there must not count.
    POINT p{5, 5};
    ClientToScreen(button, &p);
    ZuntUserMouseMove(p.x, p.y);
    ZuntUserMouseButton(VK_LBUTTON, TRUE);
    Pump();
    ZuntUserMouseMove(p.x + 200, p.y + 200);
    ZuntUserMouseButton(VK_LBUTTON, FALSE);
    Pump();
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(Notifications(button).empty());
    // The next pass makes its button with the same id at the same place, so this one has to go
    // first.
    DestroyWindow(button);
  }
}

// WS_GROUP marks where a group starts: a and b form one, and `other` opens the next. That is why
// button 3 keeps its check while 1 and 2 change.
TEST_F(ControlTest, AutoRadioButtonsUncheckTheRestOfTheirGroup) {
  HWND a = Control(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1, 10, 10, 80, 20, u"Portrait");
  HWND b = Control(WC_BUTTONW, BS_AUTORADIOBUTTON, 2, 10, 40, 80, 20, u"Landscape");
  HWND other = Control(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 3, 10, 70, 80, 20, u"Other group");
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  Click(a, 5, 5);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 1), static_cast<UINT>(BST_CHECKED));
  Click(b, 5, 5);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 1), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 2), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent_, 3), static_cast<UINT>(BST_CHECKED));
  // The space key clicks; focus from the keyboard checks a radio button.
  MessageLog().clear();
  // The click on b took the check from a, so the check and the single BN_CLICKED seen here come
  // from the focus change alone.
  SetFocus(a);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 1), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(Notifications(a), Codes{BN_CLICKED});
  EXPECT_EQ(SendMessageW(a, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST_F(ControlTest, OwnerDrawnButtonsAskTheParentToDraw) {
  HWND button = Control(WC_BUTTONW, BS_OWNERDRAW, 7, 10, 10, 80, 20);
  MessageLog().clear();
  // The drawing request comes with the paint message, so nothing is logged until the queue is
  // pumped.
  Pump();
  ASSERT_EQ(LoggedOf({WM_DRAWITEM}, parent_).size(), 1u);
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), 0);
}

TEST_F(ControlTest, TypingStopsAtTheLimitWhileSetTextDoesNot) {
  HWND edit = Control(WC_EDITW, WS_BORDER | ES_AUTOHSCROLL, 20, 10, 10, 120, 20);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  SetFocus(edit);
  MessageLog().clear();
  // Seven characters meet a limit of 5: "a" to "e" each give EN_CHANGE, while "f" and "g" are
  // dropped and each give EN_MAXTEXT.
  for (char16_t c : std::u16string(u"abcdefg")) ZuntUserTypeChar(c);
  Pump();
  WCHAR text[32];
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"abcde");
  const Codes codes = Notifications(edit);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);

  MessageLog().clear();
  // The limit of 5 still holds here, but it binds what a person enters and not text set by the
  // program.
  SetWindowTextW(edit, u"0123456789");
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"0123456789");  // not cut to the limit
  EXPECT_EQ(Notifications(edit), (Codes{EN_UPDATE, EN_CHANGE}));

  // A multi-line edit does not tell of WM_SETTEXT.
  HWND memo = Control(WC_EDITW, ES_MULTILINE, 21, 10, 40, 120, 60);
  MessageLog().clear();
  SetWindowTextW(memo, u"line 1\r\nline 2");
  EXPECT_TRUE(Notifications(memo).empty());
}

TEST_F(ControlTest, EditSelectionPasteNumbersAndPasswords) {
  HWND edit = Control(WC_EDITW, ES_AUTOHSCROLL, 20, 10, 10, 120, 20, u"Letter");
  SendMessageW(edit, EM_SETSEL, 0, 3);
  // Both start at 9, so the 0 read back must have been written by the edit.
  DWORD start = 9, end = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  SendMessageW(edit, WM_CHAR, u'B', 1);  // replaces the selection
  WCHAR text[64];
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"Bter");
  // 0 and -1 select the whole text. The paste therefore replaces "Bter", and its room is the full
  // 6 characters, not the 2 left beside the old text.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_LIMITTEXT, 6, 0);
  ZuntUserSetClipboardText(u"Tabloid extra");
  SendMessageW(edit, WM_PASTE, 0, 0);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"Tabloi");  // cut at the limit
  // 0x08 is the backspace character; with nothing selected it removes the one before the caret.
  SendMessageW(edit, WM_CHAR, 0x08, 1);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"Tablo");
  ZuntUserSetClipboardText(nullptr);

  // ES_NUMBER drops the "a" and the "-" and keeps the digits around them.
  HWND number = Control(WC_EDITW, ES_NUMBER, 22, 10, 40, 120, 20);
  for (char16_t c : std::u16string(u"1a2-3")) SendMessageW(number, WM_CHAR, c, 1);
  GetWindowTextW(number, text, 64);
  EXPECT_EQ(std::u16string(text), u"123");

  HWND password = Control(WC_EDITW, ES_PASSWORD, 23, 10, 70, 120, 20);
  EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(password, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), u'#');
  // A zero character ends the masking, and the style bit goes with it, so code that reads the
  // style sees a plain edit.
  SendMessageW(password, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD);

  // Read-only stops typing but keeps the text, so "Tablo" from the backspace step is still there.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  SendMessageW(edit, WM_CHAR, u'x', 1);
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), u"Tablo");
}

}  // namespace
}  // namespace zunt::test

namespace zunt::test {
namespace {

TEST_F(ControlTest, AGroupBoxLeavesTheControlsInsideItDrawn) {
  // The box is made first, so it lies above the check box and is drawn after it.
  HWND group = Control(u"Button", BS_GROUPBOX, 10, 0, 0, 200, 100, u"Group");
  HWND check = Control(u"Button", BS_AUTOCHECKBOX, 11, 10, 30, 120, 20, u"Inside");
  // The check box paints first and the group box after it, with its background erased. If the
  // group box filled its inside, it would now cover the check box.
  UpdateWindow(check);
  InvalidateRect(group, nullptr, TRUE);
  UpdateWindow(group);
  HDC dc = GetDC(check);
  // The check box's white box is still there after the box repainted over it.
  EXPECT_EQ(GetPixel(dc, 6, 10), GetSysColor(COLOR_WINDOW));
  ReleaseDC(check, dc);
}

}  // namespace
}  // namespace zunt::test
