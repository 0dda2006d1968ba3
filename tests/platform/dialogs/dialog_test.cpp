// Dialogs from templates: creation order, the procedure's answers, the modal loop and its
// hook, keyboard navigation, item helpers, damaged templates.
#include "user_fixture.h"

#include "base/errors.h"
#include "dialogs/dialog_template.h"
#include "dialogs/windlg.h"
#include "resources/resource_script.h"

#include <algorithm>
#include <cstring>

namespace zunt::test {
namespace {

using Messages = std::vector<UINT>;

// A template compiled from resource-script lines, as the build compiles a module's.
std::vector<BYTE> Template(const std::string& body) {
  // The header gives the dialog the name 1, which the lookup below relies on together with type 5,
  // the resource type of dialogs. If compiling fails, the test records the first refusal and goes
  // on with an empty vector instead of dereferencing null.
  const auto set = win::res::CompileResourceScript("[Dialog 1]\n" + body, {});
  const auto* r = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}});
  EXPECT_NE(r, nullptr) << (set.refused.empty() ? "" : set.refused.front());
  return r ? r->data : std::vector<BYTE>{};
}

// One label and three tab stops. The label has no WS_TABSTOP, so keyboard focus starts at 101.
// Groups run from one WS_GROUP to the next: 101 and 102 form one, and OK stands alone in another.
// The line order is both the creation order and the tab order, and several tests depend on it.
const std::string kThreeControls =
    "Style=WS_POPUP|WS_CAPTION|DS_MODALFRAME\nRect=10,10,200,100\nCaption=Test\nFont=8,MS Shell Dlg\n"
    "Control=\"label\",100,ZuntTestWindow,0,5,5,50,10\n"
    "Control=\"first\",101,ZuntTestWindow,WS_TABSTOP|WS_GROUP,5,20,50,10\n"
    "Control=\"second\",102,ZuntTestWindow,WS_TABSTOP,5,35,50,10\n"
    "Control=\"OK\",1,ZuntTestWindow,WS_TABSTOP|WS_GROUP,100,80,40,14\n";

// Holds only what the dialog procedure received, while MessageLog also holds the messages of the
// controls. Tests that count or search dialog messages use this one.
std::vector<LoggedMessage>& DialogLog() {
  static std::vector<LoggedMessage> log;
  return log;
}

// How many `message`s the dialog procedure saw.
size_t LastOf(UINT message) {
  return static_cast<size_t>(std::count_if(DialogLog().begin(), DialogLog().end(),
                                            [&](const LoggedMessage& m) { return m.message == message; }));
}

// The id of the last WM_COMMAND the dialog procedure saw, or -1.
int LastCommand() {
  for (auto it = DialogLog().rbegin(); it != DialogLog().rend(); ++it)
    if (it->message == WM_COMMAND) return LOWORD(it->wParam);
  return -1;
}

// The replies TestDialogProc gives. A test changes g_answers before the message it cares about,
// and SetUp puts the defaults back. initDialog has to be set before the dialog is created, because
// WM_INITDIALOG arrives during creation.
struct Answers {
  INT_PTR initDialog = TRUE;
  HBRUSH ctlColor = nullptr;
  LONG_PTR commandResult = -1;  // set as DWLP_MSGRESULT for WM_USER when not -1
};
Answers g_answers;

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged in both places before any answer is chosen, so messages the procedure declines are
  // recorded too.
  DialogLog().push_back({dialog, message, wParam, lParam});
  MessageLog().push_back({dialog, message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG: return g_answers.initDialog;
    // For colour messages and WM_INITDIALOG the return value itself is the answer. Other messages
    // return TRUE or FALSE for handled or not, and pass their result through DWLP_MSGRESULT, as
    // WM_USER does below.
    case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(g_answers.ctlColor);
    case WM_USER:
      if (g_answers.commandResult == -1) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, g_answers.commandResult);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // 77 and 88 differ from the button ids 1 and 2, so a caller that gets them knows the value
        // came from EndDialog and not from the command.
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 77 : 88);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

class Dialogs : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    TestClass();
    DialogLog().clear();
    g_answers = Answers{};
    // The baseline is taken after the base setup and TestClass, so objects made there do not count
    // as leaked by a dialog.
    objects_ = ZuntGdiObjectCount(0);
  }
  void TearDown() override {
    // Removes a hook the test left installed, as the nested test does, so it cannot act on the
    // next test's dialogs. The object count is compared only after the base teardown, when
    // whatever that releases is gone.
    ZuntUserSetModalHook(nullptr, nullptr);
    UserTest::TearDown();
    EXPECT_EQ(ZuntGdiObjectCount(0), objects_) << "the dialog font outlived its dialog";
  }
  // The 1234 is the creation parameter, which should come back as the lParam of WM_INITDIALOG. The
  // result is null when the dialog cannot be created.
  HWND Modeless(const std::vector<BYTE>& t, HWND owner = nullptr, DLGPROC proc = TestDialogProc) {
    return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, proc, 1234);
  }
  UINT objects_ = 0;
};

TEST_F(Dialogs, ControlsComeInTemplateOrderWithTheFontThenInitDialog) {
  const auto t = Template(kThreeControls);
  HWND dialog = Modeless(t);
  ASSERT_NE(dialog, nullptr);
  // The dialog's font first, then each control created and given the font, WM_INITDIALOG last.
  std::vector<std::pair<int, UINT>> order;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message != WM_CREATE && m.message != WM_SETFONT && m.message != WM_INITDIALOG) continue;
    // The dialog is written as 0 and a control as its id. The expected list has no WM_CREATE for
    // the dialog, because a dialog procedure is not yet attached at that point; WM_SETFONT is the
    // first of these messages to reach it.
    order.emplace_back(m.window == dialog ? 0 : GetDlgCtrlID(m.window), m.message);
  }
  const std::vector<std::pair<int, UINT>> expected{{0, WM_SETFONT},   {100, WM_CREATE}, {100, WM_SETFONT},
                                                   {101, WM_CREATE},  {101, WM_SETFONT}, {102, WM_CREATE},
                                                   {102, WM_SETFONT}, {1, WM_CREATE},   {1, WM_SETFONT},
                                                   {0, WM_INITDIALOG}};
  EXPECT_EQ(order, expected);
  ASSERT_EQ(LastOf(WM_INITDIALOG), 1u);
  const LoggedMessage& init = *std::find_if(DialogLog().begin(), DialogLog().end(),
                                            [](const LoggedMessage& m) { return m.message == WM_INITDIALOG; });
  EXPECT_EQ(init.wParam, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 101)));  // the first tab stop
  EXPECT_EQ(init.lParam, 1234);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));  // TRUE asked for the default focus
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign means character height rather than cell
  // height.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
  // Dialog units: 200 x 100 units is 300 x 163 pixels of client area with 6 x 13 units.
  RECT client{};
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height: 200 * 6 / 4 = 300, and 100 * 13 / 8 = 162.5, rounded up to 163.
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 163);
  RECT r{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dialog, &r));
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 13);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, TheProceduresBoolAnswersThroughMsgResultExceptForColoursAndInit) {
  const auto t = Template(kThreeControls);
  // Must be set before Modeless, which sends WM_INITDIALOG before it returns.
  g_answers.initDialog = FALSE;
  HWND dialog = Modeless(t);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetFocus(), nullptr);  // FALSE: the procedure sets the focus itself
  g_answers.commandResult = 4242;
  EXPECT_EQ(SendMessageW(dialog, WM_USER, 0, 0), 4242);
  // The procedure now returns FALSE without writing DWLP_MSGRESULT, so a result of 0 shows that
  // the earlier 4242 does not carry over to the next message.
  g_answers.commandResult = -1;
  EXPECT_EQ(SendMessageW(dialog, WM_USER, 0, 0), 0);  // not handled: DWLP_MSGRESULT reset
  // The handle is only passed back and compared, never drawn with, so it need not be a real brush.
  HBRUSH brush = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(0x5150));
  g_answers.ctlColor = brush;
  EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(brush));
  SetWindowLongPtrW(dialog, DWLP_USER, 99);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 99);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, ANullProcedureStillMakesADialog) {
  const auto t = Template(kThreeControls);
  HWND dialog = Modeless(t, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 102) != nullptr, true);
  WCHAR name[16];
  GetClassNameW(dialog, name, 16);
  // The class name Windows gives its standard dialogs.
  EXPECT_EQ(std::u16string(name), u"#32770");
  DestroyWindow(dialog);
}

// Runs inside the modal loop and needs a dialog with an owner, since it checks that the owner is
// disabled. The context must be a vector that outlives the modal call. OK is posted, not sent, so
// the loop itself picks it up after the hook returns.
void CALLBACK PressOk(UINT kind, HWND window, LPVOID context) {
  auto* seen = static_cast<std::vector<UINT>*>(context);
  seen->push_back(kind);
  EXPECT_FALSE(IsWindowEnabled(GetWindow(window, GW_OWNER)));  // the owner waits
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(Dialogs, ModalLoopRunsTheHookAndReturnsTheEndResult) {
  HWND owner = TopLevel();
  const auto t = Template(kThreeControls);
  std::vector<UINT> seen;
  ZuntUserSetModalHook(PressOk, &seen);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, TestDialogProc, 0), 77);
  EXPECT_EQ(seen, std::vector<UINT>{ZUNT_MODAL_DIALOG});
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Only the owner is left.
  EXPECT_EQ(ZuntUserWindowCount(), 1u);  // the dialog is gone

  // Nobody answers: the loop gives up instead of waiting for ever.
  ZuntUserSetModalHook(nullptr, nullptr);
  // With no hook nothing ends the dialog. The failure must still enable the owner again, or it
  // would stay deaf to input.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, TestDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

HWND g_outer = nullptr;
std::vector<std::string> g_script;
// The same hook serves both dialogs, and g_outer tells them apart. The first call finds it null,
// stores its window and opens a second dialog, whose loop calls the hook again. That call posts
// Cancel, so the inner dialog ends with 88; only then does the first call go on and post OK to the
// outer one, which ends with 77.
void CALLBACK Nested(UINT, HWND window, LPVOID) {
  const auto t = Template(kThreeControls);
  if (!g_outer) {
    g_outer = window;
    g_script.push_back("outer");
    // Inside the outer loop, a second dialog owned by the first.
    const INT_PTR inner =
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), window, TestDialogProc, 0);
    g_script.push_back("inner ended " + std::to_string(inner));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  } else {
    g_script.push_back("inner");
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

TEST_F(Dialogs, NestedModalLoopsRunInOrder) {
  const auto t = Template(kThreeControls);
  // Nested takes the first dialog for the outer one only while this is null, so it has to be
  // cleared before the run.
  g_outer = nullptr;
  g_script.clear();
  ZuntUserSetModalHook(Nested, nullptr);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, TestDialogProc, 0), 77);
  EXPECT_EQ(g_script, (std::vector<std::string>{"outer", "inner", "inner ended 88"}));
}

TEST_F(Dialogs, KeysMoveTheFocusAndPressTheDefaultAndCancel) {
  const auto t = Template(kThreeControls +
                          "");
  HWND dialog = Modeless(t);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, 101));
  struct Step {
    int key;
    bool shift;
    int focusAfter;
  };
  // Tab goes 101, 102, 1 and back to 101, passing over the label. Shift+Tab from 101 wraps
  // backwards to 1. Down moves within a group, and OK is alone in its own, so the focus stays
  // there.
  for (const Step s : {Step{VK_TAB, false, 102}, Step{VK_TAB, false, 1}, Step{VK_TAB, false, 101},
                       Step{VK_TAB, true, 1}, Step{VK_DOWN, false, 1}}) {
    // Shift is pressed before Tab and held until the queue is empty, because the direction depends
    // on its state when Tab is handled.
    if (s.shift) ZuntUserKey(VK_SHIFT, TRUE);
    ZuntUserKey(s.key, TRUE);
    MSG msg;
    // A message that IsDialogMessageW has taken is already dealt with and must not be dispatched a
    // second time.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
    ZuntUserKey(s.key, FALSE);
    if (s.shift) ZuntUserKey(VK_SHIFT, FALSE);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) IsDialogMessageW(dialog, &msg);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focusAfter) << s.key;
  }
  SetFocus(GetDlgItem(dialog, 101));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, 101), FALSE), GetDlgItem(dialog, 102));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, 102), FALSE), GetDlgItem(dialog, 101));  // wraps in its group
  DialogLog().clear();
  // Built by hand and passed straight in, without the queue. The window has to be the dialog or
  // one of its controls, or the call declines it, as the last case here shows.
  MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 1, 0, {}, 0};
  EXPECT_TRUE(IsDialogMessageW(dialog, &enter));
  EXPECT_EQ(LastCommand(), IDOK);  // no default push button: IDOK
  // The id set here is reported back in the low word, with DC_HASDEFID in the high word to mark it
  // as set.
  SendMessageW(dialog, DM_SETDEFID, 102, 0);
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(102, DC_HASDEFID));
  MSG escape{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}, 0};
  EXPECT_TRUE(IsDialogMessageW(dialog, &escape));
  EXPECT_EQ(LastCommand(), IDCANCEL);
  MSG other{TopLevel(), WM_KEYDOWN, VK_RETURN, 1, 0, {}, 0};
  EXPECT_FALSE(IsDialogMessageW(dialog, &other));  // not the dialog's
  DestroyWindow(other.hwnd);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, ItemHelpersReadAndWriteTextAndNumbers) {
  const auto t = Template(kThreeControls);
  HWND dialog = Modeless(t);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // The edges of the ranges: 4294967295 is the largest unsigned 32-bit value and one more
  // overflows, while 2147483648 is one above the largest signed value. A minus sign is accepted
  // only in a signed read, and spaces around the number are ignored. Each failure gives 0 with the
  // flag FALSE, which tells it from a real zero.
  for (const Case c : {Case{u"42", FALSE, TRUE, 42}, Case{u" -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
                       Case{u"-7", FALSE, FALSE, 0}, Case{u"4294967295", FALSE, TRUE, 4294967295u},
                       Case{u"4294967296", FALSE, FALSE, 0}, Case{u"2147483648", TRUE, FALSE, 0},
                       Case{u"12a", FALSE, FALSE, 0}, Case{u"", FALSE, FALSE, 0}}) {
    SetDlgItemTextW(dialog, 101, c.text);
    // Starts as neither TRUE nor FALSE, so a call that leaves it unwritten fails the check.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, 101, &translated, c.isSigned), c.value) << std::string(c.text, c.text + 1);
    EXPECT_EQ(translated, c.translated);
  }
  SetDlgItemInt(dialog, 102, static_cast<UINT>(-15), TRUE);
  WCHAR text[16];
  EXPECT_EQ(GetDlgItemTextW(dialog, 102, text, 16), 3u);
  EXPECT_EQ(std::u16string(text), u"-15");
  // There is no control 999. The buffer still holds "-15" from the read above, so the empty string
  // shows that a failed read clears it.
  EXPECT_EQ(GetDlgItemTextW(dialog, 999, text, 16), 0u);
  EXPECT_EQ(text[0], 0);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, DamagedTemplatesAreRefused) {
  const auto good = Template(kThreeControls);
  win::dlg::DialogTemplate parsed;
  ASSERT_TRUE(win::dlg::ParseDialogTemplate(good.data(), good.size(), parsed));
  EXPECT_EQ(parsed.items.size(), 4u);
  // Tries each shorter length, zero included. A prefix that parsed would mean some field was
  // accepted without checking that its bytes are there.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(win::dlg::ParseDialogTemplate(good.data(), cut, parsed)) << cut;
  // An unknown class atom, and a control of a class nobody registered.
  std::vector<BYTE> atom = Template("Style=WS_POPUP\nRect=0,0,10,10\nControl=\"x\",1,BUTTON,0,0,0,5,5\n");
  // In a template FF FF announces a class atom, and 80 00 is the atom of BUTTON. The atom becomes
  // 0x90, outside the predefined 0x80 to 0x85. The i + 3 bound keeps the four-byte comparison
  // inside the vector.
  for (size_t i = 0; i + 3 < atom.size(); ++i)
    if (atom[i] == 0xFF && atom[i + 1] == 0xFF && atom[i + 2] == 0x80 && atom[i + 3] == 0) atom[i + 2] = 0x90;
  EXPECT_FALSE(win::dlg::ParseDialogTemplate(atom.data(), atom.size(), parsed));
  const auto unknown = Template("Style=WS_POPUP\nRect=0,0,10,10\nControl=\"x\",1,NoSuchClass,0,0,0,5,5\n");
  // The class is given by name, so whether it exists shows only when the control is created. One
  // control that fails makes the whole dialog fail.
  EXPECT_EQ(Modeless(unknown), nullptr);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(5), nullptr, TestDialogProc, 0), -1);  // no such resource
}

}  // namespace
}  // namespace zunt::test

namespace zunt::test {
namespace {

std::vector<std::pair<UINT, int>> g_help;  // message, control id
// Notes which control each request is about: WM_HELP carries the id in its structure,
// WM_CONTEXTMENU the clicked window in wParam. Both are answered as handled. WM_INITDIALOG gets
// FALSE, so the dialog sets no default focus and the test has to set it.
INT_PTR CALLBACK HelpProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) g_help.emplace_back(message, reinterpret_cast<const HELPINFO*>(lParam)->iCtrlId);
  if (message == WM_CONTEXTMENU) g_help.emplace_back(message, GetDlgCtrlID(reinterpret_cast<HWND>(wParam)));
  return message == WM_HELP || message == WM_CONTEXTMENU;
}

TEST_F(Dialogs, F1AndTheRightButtonAskTheDialogForHelp) {
  const auto t = Template(kThreeControls);
  HWND dialog = Modeless(t, nullptr, HelpProc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  g_help.clear();
  SetFocus(GetDlgItem(dialog, 102));
  // F1 asks for help on the focused control, hence 102 in the expected list.
  MSG f1{GetFocus(), WM_KEYDOWN, VK_F1, 1, 0, {}, 0};
  EXPECT_TRUE(IsDialogMessageW(dialog, &f1));
  // The right button on a control: WM_CONTEXTMENU from the control reaches the dialog.
  RECT r;
  // Mouse positions are in screen coordinates, as this rectangle is. Two pixels in from the corner
  // lies inside the control.
  GetWindowRect(GetDlgItem(dialog, 101), &r);
  ZuntUserMouseMove(r.left + 2, r.top + 2);
  ZuntUserMouseButton(VK_RBUTTON, TRUE);
  // The menu request follows the release of the button, not the press, and arrives once Pump has
  // run the queue.
  ZuntUserMouseButton(VK_RBUTTON, FALSE);
  Pump();
  EXPECT_EQ(g_help, (std::vector<std::pair<UINT, int>>{{WM_HELP, 102}, {WM_CONTEXTMENU, 101}}));
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace zunt::test
