// Property sheets and the common property-sheet service: pages made when first shown,
// PSN_APPLY to made pages only, a page that keeps the sheet open, the PROPSHEETUI protocol.
#include "support/machine_fixture.h"
#include "user_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "controls/wincontrols.h"
#include "dialogs/msgbox.h"
#include "gdi/wingdi.h"
#include "modules/modules.h"
#include "optional/shell.h"
#include "propsheet/compstui.h"
#include "resources/resource_script.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Compiles a small script into the bytes of a dialog template, found under type 5 (a dialog) and
// name 1. The id appears in the static text, and that text is what makes the pictures of two pages
// differ in the drawing test.
std::vector<BYTE> PageTemplate(int id) {
  const std::string script = "[Dialog 1]\nStyle=WS_CHILD|DS_CONTROL\nRect=0,0,200,150\nFont=8,MS Shell Dlg\n"
                             "Control=\"Page " + std::to_string(id) + "\",100,STATIC,0,5,5,100,10\n"
                             "Control=\"\",101,EDIT,WS_TABSTOP|WS_BORDER,5,20,100,12\n";
  const auto set = win::res::CompileResourceScript(script, {});
  // The bytes are returned as a vector of their own, so they outlive the local resource set.
  return set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}})->data;
}

// What each page heard, as "page:event" lines.
std::vector<std::string> g_events;
// Indexed by page number, which starts at 1, so slot 0 is not used. PageProc puts an entry back to
// PSNRET_NOERROR once it has been given as an answer.
LRESULT g_applyAnswer[3] = {};
// While true, PageProc answers PSN_KILLACTIVE with a nonzero value, which tells the sheet that the
// page may not be left.
bool g_refuseLeave = false;

// The page's record with data of the caller's after it, as drivers hand it.
struct PageRecord {
  // Must stay the first member: the sheet knows just a PROPSHEETPAGEW pointer, and PageProc casts
  // that same address back to PageRecord.
  PROPSHEETPAGEW page;
  int number;
};

// Records what a page hears and answers from the globals above. The page number arrives with
// WM_INITDIALOG and is kept in DWLP_USER, because later notifications do not carry the record.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The caller's record was a local that is gone by now, so this points to the copy made with
    // the page. Reading number beyond the PROPSHEETPAGEW works because dwSize was set to the size
    // of the whole PageRecord; a page made with the plain size must not reach this line.
    const auto* record = reinterpret_cast<const PageRecord*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, record->number);
    g_events.push_back(std::to_string(record->number) + ":init lParam " + std::to_string(record->page.lParam));
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const int number = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
  const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
  std::string what;
  LRESULT answer = 0;
  switch (n->hdr.code) {
    case PSN_SETACTIVE: what = "setactive"; break;
    case PSN_KILLACTIVE: what = "killactive"; answer = g_refuseLeave; break;
    case PSN_APPLY:
      // PSN_APPLY carries a nonzero lParam when the sheet is closing through OK and zero for the
      // Apply button, so the log tells the two apart.
      what = n->lParam ? "apply ok" : "apply";
      answer = g_applyAnswer[number];
      g_applyAnswer[number] = PSNRET_NOERROR;  // refused once
      break;
    case PSN_RESET: what = "reset"; break;
    case PSN_HELP: what = "help"; break;
    case PSN_QUERYCANCEL: what = "querycancel"; break;
    // Other notification codes leave no event, which keeps the expected lists in the tests exact.
    default: return FALSE;
  }
  g_events.push_back(std::to_string(number) + ":" + what);
  // A dialog procedure's return value just says that the message was handled; the answer to a
  // notification travels in DWLP_MSGRESULT and has to be set before returning TRUE.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Fixture for sheets that run without a user. A test gives a script function to the modal hook,
// the call that shows the sheet blocks in its modal loop, and the script presses the buttons from
// inside it. The events are compared after the call has returned, and TearDown checks that pages
// and GDI objects are gone.
class Sheets : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The events and answers are globals, since a window procedure has no access to the fixture,
    // so they must be reset for each test.
    g_events.clear();
    std::fill(std::begin(g_applyAnswer), std::end(g_applyAnswer), PSNRET_NOERROR);
    g_refuseLeave = false;
    for (int i = 0; i < 2; ++i) templates_[i] = PageTemplate(i + 1);
    // Taken last, after the base fixture and the templates are set up, so that TearDown compares
    // just what the test itself created.
    objects_ = ZuntGdiObjectCount(0);
  }
  void TearDown() override {
    // The hook may still hold a context pointer into the finished test's stack frame, so it is
    // removed before anything else happens.
    ZuntUserSetModalHook(nullptr, nullptr);
    // Covers pages that were never shown as well: handing a page to a sheet hands over its
    // ownership, and the tests do not destroy pages themselves.
    EXPECT_EQ(ZuntPropSheetPageCount(), 0u);
    EXPECT_EQ(ZuntGdiObjectCount(0), objects_);
    UserTest::TearDown();
  }
  // Makes page 1 or 2 with the trailing number included in dwSize. Its lParam is 100 plus the
  // number, so page 1 logs "1:init lParam 101". The template bytes are passed by pointer and live
  // in templates_, which outlasts the sheet.
  HPROPSHEETPAGE Page(int number, DWORD flags = 0) {
    PageRecord record{};
    record.page.dwSize = sizeof record;
    record.page.dwFlags = PSP_DLGINDIRECT | flags;
    record.page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(templates_[number - 1].data());
    record.page.pfnDlgProc = PageProc;
    record.page.lParam = 100 + number;
    record.number = number;
    return CreatePropertySheetPageW(&record.page);
  }
  // Shows both pages in a modal sheet driven by the script and returns what PropertySheetW
  // returned: 1 after OK and 0 after Cancel in these tests. Page 1 alone offers help. With a null
  // script nobody answers the sheet.
  INT_PTR Run(ZUNTMODALPROC script, DWORD flags = 0) {
    HPROPSHEETPAGE pages[] = {Page(1, PSP_HASHELP), Page(2)};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = flags;
    header.pszCaption = u"Zunt 510";
    header.nPages = 2;
    header.phpage = pages;
    ZuntUserSetModalHook(script, nullptr);
    return PropertySheetW(&header);
  }
  std::vector<BYTE> templates_[2];
  UINT objects_ = 0;
};

void CALLBACK PressOk(UINT kind, HWND sheet, LPVOID) {
  EXPECT_EQ(kind, static_cast<UINT>(ZUNT_MODAL_PROPSHEET));
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

TEST_F(Sheets, APageNeverShownGetsNoApply) {
  EXPECT_EQ(Run(PressOk), 1);
  // Page 2 has no entries, not even an init, because its window was never made. The active page is
  // asked with killactive before it is told to apply.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:init lParam 101", "1:setactive", "1:killactive", "1:apply ok"}));
}

void CALLBACK VisitBothThenOk(UINT, HWND sheet, LPVOID) {
  HWND first = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
  // Switching hides the first page but does not destroy it, so it can still be told to apply
  // later.
  EXPECT_FALSE(IsWindowVisible(first));
  HWND second = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_NE(second, first);
  EXPECT_EQ(GetParent(second), sheet);
  // Apply starts disabled and follows PSM_CHANGED.
  HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
  EXPECT_FALSE(IsWindowEnabled(apply));
  // The sheet learns of edits through this message; the page's window is passed so that the sheet
  // knows which page changed.
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(second), 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDHELP)));  // page 2 has no help
  // The real OK button, clicked.
  SendMessageW(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
}

TEST_F(Sheets, PagesAreMadeWhenShownAndAllMadePagesApply) {
  EXPECT_EQ(Run(VisitBothThenOk, PSH_HASHELP), 1);
  // Killactive goes to page 1 when the selection moves and to page 2 when OK is clicked. Apply
  // then goes to both made pages in page order, not in order of visibility.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:init lParam 101", "1:setactive", "1:killactive",
                                                "2:init lParam 102", "2:setactive", "2:killactive", "1:apply ok",
                                                "2:apply ok"}));
}

// Walks through two refusals while page 2 is showing: first page 1 rejects OK, then page 2 rejects
// being left. Cancel has to work after both.
void CALLBACK OkRefusedThenCancel(UINT, HWND sheet, LPVOID) {
  SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
  // PSNRET_INVALID_NOCHANGEPAGE rejects the apply without bringing the rejecting page to the
  // front, so page 2 must stay current although page 1 said no.
  g_applyAnswer[1] = PSNRET_INVALID_NOCHANGEPAGE;
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  EXPECT_TRUE(IsWindow(sheet));
  EXPECT_TRUE(IsWindowVisible(sheet));  // still open, on the page it was on
  HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_EQ(GetWindowLongPtrW(current, DWLP_USER), 2);
  g_refuseLeave = true;
  EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));  // the page will not be left
  // Lifted again so that the buttons pressed below are not affected by the refusal.
  g_refuseLeave = false;
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_HELP, 0);
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

TEST_F(Sheets, AnInvalidApplyKeepsTheSheetOpenOnItsPage) {
  EXPECT_EQ(Run(OkRefusedThenCancel), 0);
  // After "1:apply ok" is refused, page 2 gets no apply at all. The second "2:killactive" is the
  // rejected move to page 1, hence no setactive follows it. Cancel asks the current page first and
  // then resets both made pages.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:init lParam 101", "1:setactive", "1:killactive",
                                                "2:init lParam 102", "2:setactive", "2:killactive", "1:apply ok",
                                                "2:killactive", "2:help", "2:querycancel", "1:reset", "2:reset"}));
}

TEST_F(Sheets, NobodyAnsweringEndsTheSheetInsteadOfHanging) {
  EXPECT_EQ(Run(nullptr), -1);
  // Has to be read before the two failing calls below, which may set an error of their own.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  PROPSHEETHEADERW empty{};
  empty.dwSize = sizeof empty;
  // A header without pages and a null header fail at once with -1, the same value as the timeout,
  // and never reach the modal loop.
  EXPECT_EQ(PropertySheetW(&empty), -1);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
}

// The PROPSHEETUI protocol, as a printer interface answers it.
std::vector<std::string> g_reasons;
// DriverSheets is a plain callback without access to the fixture, so a test must copy a template
// here before it starts the protocol.
std::vector<BYTE> g_uiTemplate;
// Plays the driver's side and logs each reason it handles in g_reasons. What lParam means depends
// on the reason: a header to fill in, a result record, or a plain number on destroy.
LONG CALLBACK DriverSheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_reasons.push_back("init");
      PageRecord record{};
      record.page.dwSize = sizeof record;
      record.page.dwFlags = PSP_DLGINDIRECT;
      record.page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(g_uiTemplate.data());
      record.page.pfnDlgProc = PageProc;
      record.page.lParam = 7;
      record.number = 1;
      HPROPSHEETPAGE page = CreatePropertySheetPageW(&record.page);
      // A nonzero answer means that the page was accepted; from then on it belongs to the common
      // property sheet.
      EXPECT_NE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page), 0), 0);
      // A marker that must come back unchanged in the destroy call, showing that the same info
      // data is kept through the whole protocol.
      info->UserData = 55;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      g_reasons.push_back("header");
      auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // Static because the header keeps just the pointer, which is read after this function has
      // returned.
      static WCHAR title[] = u"Zunt 510";
      // PSUIHDRF_PROPTITLE has the frame add its own wording, turning "Zunt 510" into "Zunt 510
      // Properties". PSUIHDRF_NOAPPLYNOW removes the Apply button; ApplyWithResult checks both.
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = title;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_ICON: g_reasons.push_back("icon"); return -1;
    case PROPSHEETUI_REASON_SET_RESULT:
      g_reasons.push_back("result " + std::to_string(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result));
      // Accepts the result by storing it in info->Result, from where it reaches the DWORD that the
      // caller of CommonPropertySheetUIW passed in.
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_reasons.push_back("destroy " + std::to_string(lParam) + " userdata " + std::to_string(info->UserData));
      return 1;
    default: return 1;
  }
}

void CALLBACK ApplyWithResult(UINT, HWND sheet, LPVOID context) {
  (void)context;
  WCHAR caption[64];
  GetWindowTextW(sheet, caption, 64);
  EXPECT_EQ(std::u16string(caption), u"Zunt 510 Properties");
  EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);  // no Apply button asked for
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

TEST_F(Sheets, CommonPropertySheetRunsTheProtocolInOrder) {
  CreateFreshMachine();
  g_reasons.clear();
  g_uiTemplate = templates_[0];
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  ASSERT_NE(compstui, nullptr);
  auto call = reinterpret_cast<CommonPropertySheetUIWFn>(reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
  ASSERT_NE(call, nullptr);
  ZuntUserSetModalHook(ApplyWithResult, nullptr);
  // Starts at a value that no outcome here produces, so the 0 expected below must have been
  // written by the call.
  DWORD result = 99;
  EXPECT_EQ(call(nullptr, DriverSheets, 0, &result), CPSUI_OK);
  // There is no "result" entry, because DriverSheets by itself does not send CPSFUNC_SET_RESULT.
  EXPECT_EQ(g_reasons, (std::vector<std::string>{"init", "header", "icon", "destroy 1 userdata 55"}));
  EXPECT_EQ(result, 0u);  // nobody set a result
  FreeLibrary(compstui);

  HMODULE comctl = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  // The first field is the structure's size, which DllGetVersion requires the caller to fill in.
  DLLVERSIONINFO version{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  EXPECT_EQ(getVersion(&version), S_OK);
  EXPECT_EQ(version.dwMajorVersion, 5u);
  EXPECT_EQ(version.dwMinorVersion, 82u);
  // A machine with the newer common controls.
  ASSERT_TRUE(ZuntMachineSetSetting("comctl32_version", "6.10"));
  // Uses the function pointer of the module that is already loaded: the setting is looked up at
  // the call, not fixed at load. The part after the dot is read as a whole number, so "6.10" gives
  // minor version 10.
  EXPECT_EQ(getVersion(&version), S_OK);
  EXPECT_EQ(version.dwMajorVersion, 6u);
  EXPECT_EQ(version.dwMinorVersion, 10u);
  ZuntMachineSetSetting("comctl32_version", nullptr);
  FreeLibrary(comctl);
}

// On a German user's machine the frame speaks German: its title and buttons.
TEST_F(Sheets, TheFrameSpeaksTheUsersLanguage) {
  CreateFreshMachine();
  ASSERT_TRUE(ZuntMachineSetSetting("lcid", "1031"));
  g_reasons.clear();
  g_uiTemplate = templates_[0];
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  ASSERT_NE(compstui, nullptr);
  auto call = reinterpret_cast<CommonPropertySheetUIWFn>(reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
  // The lambda captures nothing, as it must convert to a plain function pointer, so the texts come
  // back through the hook's context. The struct lives on this stack frame, which is fine because
  // the modal call ends before the test does.
  struct Seen {
    std::u16string caption, ok, cancel;
  } seen;
  ZuntUserSetModalHook(
      [](UINT, HWND sheet, LPVOID context) {
        auto* s = static_cast<Seen*>(context);
        WCHAR text[64];
        GetWindowTextW(sheet, text, 64), s->caption = text;
        GetDlgItemTextW(sheet, IDOK, text, 64), s->ok = text;
        GetDlgItemTextW(sheet, IDCANCEL, text, 64), s->cancel = text;
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      },
      &seen);
  DWORD result = 0;
  EXPECT_EQ(call(nullptr, DriverSheets, 0, &result), CPSUI_OK);
  // German puts the title at the end, so the frame has to build the caption from a pattern per
  // language and cannot just append a word.
  EXPECT_EQ(seen.caption, u"Eigenschaften von Zunt 510");
  EXPECT_EQ(seen.ok, u"OK");
  EXPECT_EQ(seen.cancel, u"Abbrechen");
  FreeLibrary(compstui);
}

// Sets a result of 1 at destroy, provided lParam is nonzero, and otherwise behaves as
// DriverSheets. The call re-enters this function with PROPSHEETUI_REASON_SET_RESULT before the
// destroy itself is logged.
LONG CALLBACK SetsResult(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info->Reason == PROPSHEETUI_REASON_DESTROY && lParam)
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
  return DriverSheets(info, lParam);
}

TEST_F(Sheets, SetResultReachesTheCallerAndNoPagesIsAFailure) {
  CreateFreshMachine();
  g_reasons.clear();
  g_uiTemplate = templates_[0];
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  auto call = reinterpret_cast<CommonPropertySheetUIWFn>(reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
  ZuntUserSetModalHook(ApplyWithResult, nullptr);
  DWORD result = 0;
  EXPECT_EQ(call(nullptr, SetsResult, 0, &result), CPSUI_OK);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(g_reasons.back(), "destroy 1 userdata 55");
  // The result comes before the destroy entry because it was sent from inside the destroy call,
  // ahead of the logging in DriverSheets.
  EXPECT_EQ(g_reasons[g_reasons.size() - 2], "result 1");
  // This callback agrees to everything but adds no page, so the call has to report the missing
  // page instead of showing an empty sheet.
  EXPECT_EQ(call(nullptr, [](PPROPSHEETUI_INFO info, LPARAM) -> LONG { return info->Reason == PROPSHEETUI_REASON_INIT ? 1 : 1; },
                 0, &result),
            ERR_CPSUI_NO_PROPSHEETPAGE);
  FreeLibrary(compstui);
}

// Sheet -> a sub-dialog the page opens on apply -> a message box the dialog shows: each
// modal loop starts in turn, and each answer reaches the one that asked.
std::vector<std::string> g_nested;
std::vector<BYTE> g_subDialog;

// On OK it asks its question in a message box, which blocks here in a third modal loop, and ends
// with 5 for yes or 6 otherwise. IDYES is itself 6, so a yes logs "message box answered 6" but
// "dialog ended 5", and mixing up the two results would show.
INT_PTR CALLBACK SubDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    const int answer = MessageBoxW(dialog, u"Keep the changes?", u"Zunt 510", MB_YESNO | MB_ICONQUESTION);
    g_nested.push_back("message box answered " + std::to_string(answer));
    EndDialog(dialog, answer == IDYES ? 5 : 6);
    return TRUE;
  }
  return FALSE;
}

// Runs the sub-dialog from within PSN_APPLY, so the sheet cannot finish until the dialog has
// ended. The apply is accepted whatever the dialog returned.
INT_PTR CALLBACK OpeningPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(g_subDialog.data()), page,
                                                   SubDialogProc, 0);
    g_nested.push_back("dialog ended " + std::to_string(result));
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

// Called at the start of each of the three modal loops, with the kind telling them apart. It posts
// its clicks instead of sending them: the hook returns first and the loop then handles the click.
// A sent click would open the next loop inside this call, before the current one had begun.
void CALLBACK NestedScript(UINT kind, HWND window, LPVOID) {
  switch (kind) {
    case ZUNT_MODAL_PROPSHEET:
      g_nested.push_back("sheet");
      PostMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
      break;
    case ZUNT_MODAL_DIALOG:
      g_nested.push_back("dialog");
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      break;
    case ZUNT_MODAL_MESSAGEBOX:
      g_nested.push_back("message box");
      PostMessageW(GetDlgItem(window, IDYES), BM_CLICK, 0, 0);
      break;
    default: break;
  }
}

TEST_F(Sheets, NestedModalLoopsAreScriptedInOrder) {
  g_nested.clear();
  g_subDialog = templates_[1];
  // The sub-dialog's template as a popup of its own.
  const auto set = win::res::CompileResourceScript(
      "[Dialog 1]\nStyle=WS_POPUP|WS_CAPTION|DS_MODALFRAME\nRect=0,0,120,60\nCaption=Rule\nFont=8,MS Shell Dlg\n"
      "Control=\"OK\",1,BUTTON,BS_DEFPUSHBUTTON|WS_TABSTOP,60,40,50,14\n", {});
  g_subDialog = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{1, {}})->data;
  // The plain structure size is enough here, as OpeningPageProc does not read any data behind the
  // record.
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT;
  page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(templates_[0].data());
  page.pfnDlgProc = OpeningPageProc;
  HPROPSHEETPAGE pages[] = {CreatePropertySheetPageW(&page)};
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.nPages = 1;
  header.phpage = pages;
  ZuntUserSetModalHook(NestedScript, nullptr);
  EXPECT_EQ(PropertySheetW(&header), 1);
  // The first three entries are written as the loops open, from the outside in; the last two as
  // they close, from the inside out. The return value 1 shows that the sheet still ended through
  // OK.
  EXPECT_EQ(g_nested, (std::vector<std::string>{"sheet", "dialog", "message box", "message box answered 6",
                                                "dialog ended 5"}));
}

// Pages by index, window and template id; the second page, named by its template id, is
// never shown.
void CALLBACK AskPagesThenCancel(UINT, HWND sheet, LPVOID) {
  HWND first = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  auto ask = [sheet](UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(sheet, message, wParam, lParam); };
  EXPECT_EQ(ask(PSM_INDEXTOID, 0, 0), 0);  // a template in memory
  EXPECT_EQ(ask(PSM_INDEXTOID, 1, 0), 1002);
  // With two pages, index 2 is just past the end.
  EXPECT_EQ(ask(PSM_INDEXTOID, 2, 0), 0);
  EXPECT_EQ(ask(PSM_IDTOINDEX, 0, 1002), 1);
  EXPECT_EQ(ask(PSM_IDTOINDEX, 0, 1003), -1);
  EXPECT_EQ(reinterpret_cast<HWND>(ask(PSM_INDEXTOHWND, 0, 0)), first);
  EXPECT_EQ(ask(PSM_INDEXTOHWND, 1, 0), 0);  // not made yet
  EXPECT_EQ(ask(PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(first), 0), 0);
  // The sheet's own window is valid but is not a page, so it has no index.
  EXPECT_EQ(ask(PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(sheet), 0), -1);
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

TEST_F(Sheets, PagesAreFoundByIndexWindowAndTemplateId) {
  PROPSHEETPAGEW byId{};
  // The size covers no PageRecord number, though PageProc reads one at WM_INITDIALOG, so the
  // script must not select this page.
  byId.dwSize = sizeof byId;
  // Without PSP_DLGINDIRECT this field names a resource instead of pointing to a template in
  // memory, which is why this page has an id that the sheet can report.
  byId.pszTemplate = MAKEINTRESOURCEW(1002);
  byId.pfnDlgProc = PageProc;
  HPROPSHEETPAGE pages[] = {Page(1), CreatePropertySheetPageW(&byId)};
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.nPages = 2;
  header.phpage = pages;
  ZuntUserSetModalHook(AskPagesThenCancel, nullptr);
  // Cancel returns 0. TearDown then checks that the second page was released too, although its
  // window was never made.
  EXPECT_EQ(PropertySheetW(&header), 0);
}

// The sheet drawn with each page in turn: the picture has the sheet's size and shows the
// page that is current, not the one hidden behind it.
std::vector<std::string> g_pictures;
void CALLBACK DrawEachPage(UINT, HWND sheet, LPVOID) {
  RECT frame{};
  GetWindowRect(sheet, &frame);
  for (int index = 0; index < 2; ++index) {
    // Selecting index 0 on the first round, when that page is already current, has to succeed as
    // well.
    EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, index, 0));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zunt_sheet_page" + std::to_string(index) + ".png")).string();
    ASSERT_TRUE(ZuntCaptureWindow(sheet, std::u16string(path.begin(), path.end()).c_str()));
    std::ifstream png(path, std::ios::binary);
    g_pictures.emplace_back(std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    const auto& bytes = g_pictures.back();
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so the width is at byte 16 and the height at byte 20. Both end within the first 24
    // bytes.
    ASSERT_GT(bytes.size(), 24u);
    // Reads four bytes with the highest first, as PNG stores them: 00 00 01 90 gives 400. The
    // casts to unsigned char keep bytes of 0x80 and above from being sign-extended into the upper
    // bits.
    auto word = [&](int at) {
      return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
             (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(word(16), frame.right - frame.left);
    EXPECT_EQ(word(20), frame.bottom - frame.top);
  }
  SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

TEST_F(Sheets, ASheetIsDrawnWithItsCurrentPage) {
  g_pictures.clear();
  EXPECT_EQ(Run(DrawEachPage), 0);
  // Checked with ASSERT because the next line indexes both pictures, and the script may have
  // stopped early at a failed check of its own.
  ASSERT_EQ(g_pictures.size(), 2u);
  EXPECT_NE(g_pictures[0], g_pictures[1]);  // "Page 1" and "Page 2" at the same place
}

}  // namespace
}  // namespace zunt::test
