// Message boxes, the core's warnings shown, the progress dialog, the system error box and
// the window-procedure reset.
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"
#include "ui_fixture.h"

#include "controls/zuntscript.h"
#include "dialogs/msgbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Answers every box with OK.
void CALLBACK PressOk(UINT kind, HWND box, LPVOID) {
  // Posted rather than sent: the click waits in the queue until messages are next pumped, so the
  // hook returns before the box is answered. Since OK is what gets pressed, an OK/Cancel box also
  // returns IDOK.
  if (kind == ZUNT_MODAL_MESSAGEBOX) PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

class MessagesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZuntUserSetModalHook(PressOk, nullptr);
  }
  void TearDown() override {
    // The hook goes before the base fixture comes down, so a box shown from there on is no longer
    // answered by PressOk.
    ZuntUserSetModalHook(nullptr, nullptr);
    UiTest::TearDown();
  }
  // The test formats in place of the context's primary library.
  void UseTestFormats() {
    // The modules already loaded are freed first, because the next assignment overwrites the
    // handle. As a data file the library serves only for its resources; none of its code runs.
    ResFreeResourceModules(ctx());
    ctx()->resourceLibrary = LoadLibraryExW(u"zunttestmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(ctx()->resourceLibrary, nullptr);
  }
  // Boxes are numbered from 0 in the order shown since the records were last cleared. A missing
  // index fails the test but does not stop it: the caller then gets the zeroed record.
  static ZUNT_MESSAGEBOX_RECORD Box(UINT index) {
    ZUNT_MESSAGEBOX_RECORD record{};
    EXPECT_TRUE(ZuntUserMessageBoxRecord(index, &record)) << "no box " << index;
    return record;
  }
  // Record 0 exists as soon as one box was shown after the last clear, so asking for it is enough.
  // Only the return value counts here; the record itself is dropped.
  static bool AnyBox() {
    ZUNT_MESSAGEBOX_RECORD record;
    return ZuntUserMessageBoxRecord(0, &record);
  }
};

TEST_F(MessagesTest, TheDescriptorBuildsTheText) {
  UseTestFormats();
  // The values start at 2, so a number in the text cannot be mistaken for its position. There are
  // nine, one more than the eight that can be formatted.
  const std::uint16_t nine[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    MessageDescriptor d;
    std::u16string text;
  };
  // String 5 is the caption "Stapling" in these cases. The two free texts stand before and after
  // the formatted one, and when they are given every part, the last included, ends with an empty
  // line; without them no line break is added. In the staple case a count of 3 supplies 2, 3 and
  // 4, which become +002, 3 and the character U+0004, so the fourth conversion stays as %#d.
  const Case cases[] = {
      {{1, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNumbers, 2, nine, nullptr},
       u"2 of 3 pages could not be printed."},
      // More numbers than eight: only the first is formatted.
      {{4, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNumbers, 9, nine, nullptr},
       u"Trays 2, %u, %u, %u, %u, %u, %u, %u and %u are empty."},
      {{4, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNumbers, 8, nine, nullptr},
       u"Trays 2, 3, 4, 5, 6, 7, 8, 9 and %u are empty."},
      // %n and conversions beyond what was supplied stay as written.
      {{2, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertString, 0, u"a.zsd", nullptr}, u"Copy \"a.zsd\" to \"%s\"?%n"},
      {{6, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertString, 0, u"Job", nullptr},
       u"Job uses %d% of the roll at %p."},
      {{7, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNumbers, 3, nine, nullptr},
       u"Staple position +002, offset 3, mark \u0004, check %#d."},
      // Without an insert the text is shown as it stands.
      {{3, 5, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNone, 0, nullptr, nullptr}, u"Tray %d is empty."},
      {{3, 5, MB_ICONWARNING, MB_OK, u"Upper tray", kMsgInsertNumbers, 1, nine, u"Load paper and print again."},
       u"Upper tray\r\n\r\nTray 2 is empty.\r\n\r\nLoad paper and print again.\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that Box(0) is the box of this descriptor and not that of the
    // first one.
    ZuntUserClearMessageBoxRecords();
    EXPECT_EQ(MsgShowDescriptor(ctx(), &c.d, nullptr), IDOK);
    const ZUNT_MESSAGEBOX_RECORD box = Box(0);
    EXPECT_EQ(std::u16string(box.text), c.text);
    EXPECT_EQ(std::u16string(box.caption), u"Stapling");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
  }
}

// A refused descriptor returns 0, which is no button's id. Unlike the accepted one without an
// insert, kindZero carries a count of 1 and a data pointer; noNumbers asks for numbers with a
// count of 0; unknownKind uses the insert kind 3.
TEST_F(MessagesTest, InvalidDescriptorsShowNothing) {
  const std::uint16_t numbers[] = {1};
  const MessageDescriptor kindZero{3, 0, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNone, 1, numbers, nullptr};
  const MessageDescriptor noNumbers{3, 0, MB_ICONWARNING, MB_OK, nullptr, kMsgInsertNumbers, 0, numbers, nullptr};
  const MessageDescriptor unknownKind{3, 0, MB_ICONWARNING, MB_OK, nullptr, 3, 1, numbers, nullptr};
  EXPECT_EQ(MsgShowDescriptor(ctx(), nullptr, nullptr), 0);
  EXPECT_EQ(MsgShowDescriptor(ctx(), &kindZero, nullptr), 0);
  EXPECT_EQ(MsgShowDescriptor(ctx(), &noNumbers, nullptr), 0);
  EXPECT_EQ(MsgShowDescriptor(ctx(), &unknownKind, nullptr), 0);
  // Nothing is cleared between the four calls, so this single check at the end covers them all.
  EXPECT_FALSE(AnyBox());
}

TEST_F(MessagesTest, CaptionZeroIsThePrinterNameAndMissingStringsAreEmpty) {
  EXPECT_EQ(MsgShow(ctx(), nullptr, 7004, MB_ICONINFORMATION, MB_OK), IDOK);
  ZUNT_MESSAGEBOX_RECORD box = Box(0);
  EXPECT_EQ(std::u16string(box.caption), kSamplePrinter);
  EXPECT_EQ(std::u16string(box.text),
            u"The preset settings of this printer are being updated for the installed driver package.");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
  EXPECT_EQ(MsgWarningOkCancel(ctx(), nullptr, 9999), IDOK);  // no such string: still shown
  // The records were not cleared after the first box, so the second one has index 1.
  box = Box(1);
  EXPECT_EQ(std::u16string(box.text), u"");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL));
}

// The first warning is shown before the language changes and the second after it. The records keep
// the text as it was shown, so box 0 is still English when it is read after the switch to German.
TEST_F(MessagesTest, TheCoresWarningsAreShown) {
  EXPECT_EQ(MsgWarningWithText(ctx(), nullptr, kMsgSettingsFileMismatch, u"C:\\Data\\plan.zsd"), IDOK);
  SetLanguage(4);
  EXPECT_EQ(MsgWarningWithText(ctx(), nullptr, kMsgSettingsFileItems, u"plan.zsd"), IDOK);
  ZUNT_MESSAGEBOX_RECORD box = Box(0);
  EXPECT_EQ(std::u16string(box.text),
            u"The settings file \"C:\\Data\\plan.zsd\" cannot be read, or was not made for this printer driver, and is "
            u"not used.");
  EXPECT_EQ(std::u16string(box.caption), kSamplePrinter);
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
  box = Box(1);
  // With a start position of 0, rfind can match only at the beginning, so this asks whether the
  // text starts with these words.
  EXPECT_EQ(std::u16string(box.text).rfind(u"Die Einstellungen in \"plan.zsd\" können", 0), 0u);
  // A warning that was shown in a box is recorded as well, and the record holds the latest one.
  EXPECT_EQ(MsgGetRecordedWarning().id, kMsgSettingsFileItems);
  // Without the interface library's box a warning is only recorded.
  MsgSetWarningHandler(nullptr);
  // The two earlier boxes are dropped, so AnyBox below speaks only of the warning raised without a
  // handler. That call still returns IDOK, as if the box had been answered.
  ZuntUserClearMessageBoxRecords();
  EXPECT_EQ(MsgWarningWithText(ctx(), nullptr, kMsgSettingsFileMismatch, u"other.zsd"), IDOK);
  EXPECT_FALSE(AnyBox());
  const MsgRecordedWarning recorded = MsgGetRecordedWarning();
  EXPECT_EQ(recorded.id, kMsgSettingsFileMismatch);
  EXPECT_EQ(std::u16string(recorded.text), u"other.zsd");
  // Two warnings shown in boxes and one only recorded make 3: the count goes up whether or not a
  // box appears.
  EXPECT_EQ(recorded.count, 3u);
}

TEST_F(MessagesTest, TheProgressDialogShowsItsText) {
  // The call returns while the dialog is still open, so its texts can be read here and the caller
  // has to close it with MsgCloseProgress.
  HWND dialog = MsgShowProgress(ctx(), kMsgDeviceQueryProgress);
  ASSERT_NE(dialog, nullptr);
  WCHAR text[256];
  GetWindowTextW(dialog, text, 256);
  EXPECT_EQ(std::u16string(text), kSamplePrinter);
  GetDlgItemTextW(dialog, 5005, text, 256);
  EXPECT_EQ(std::u16string(text), u"Reading the device information from the printer. Please wait...");
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_TRUE(MsgCloseProgress(dialog));
  // Closing destroys the window rather than hiding it, so the handle must not be used afterwards.
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(MessagesTest, SystemErrorsShowTheSystemsText) {
  EXPECT_EQ(MsgShowSystemError(ctx(), ERROR_SHARING_VIOLATION, nullptr), 1);
  const ZUNT_MESSAGEBOX_RECORD box = Box(0);
  // The line break at the end belongs to the system's message and is kept in the box.
  EXPECT_EQ(std::u16string(box.text),
            u"The process cannot access the file because it is being used by another process.\r\n");
  EXPECT_EQ(std::u16string(box.caption), kSamplePrinter);
  // MB_OK is 0, so the icon value alone describes a box with just an OK button.
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
  ZuntUserClearMessageBoxRecords();
  // The result is 1 with and without a box, so only the records can tell the two cases apart.
  EXPECT_EQ(MsgShowSystemError(ctx(), 0x2BAD, nullptr), 1);  // no text: no box
  EXPECT_FALSE(AnyBox());
}

// Its address is what matters: the test recognises by it whether a control still has the procedure
// put on it.
LRESULT CALLBACK PageStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MessagesTest, ChildWindowProceduresAreResetOnlyWhenAskedFor) {
  HWND dialog = MsgShowProgress(ctx(), kMsgDeviceQueryProgress);
  ASSERT_NE(dialog, nullptr);
  HWND text = GetDlgItem(dialog, 5005);
  SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageStaticProc));
  // No window of the class registered below has been made by this test yet, so the reset leaves
  // the control's procedure alone.
  UiResetChildWindowProcs(ctx(), dialog);
  EXPECT_EQ(GetWindowLongPtrW(text, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(PageStaticProc));

  WNDCLASSEXW outside{};
  outside.cbSize = sizeof outside;
  outside.lpfnWndProc = DefWindowProcW;
  // One of the class names that the reset looks for is borrowed for a window of the test's own.
  // Once that window exists, the same call does reset the controls.
  outside.lpszClassName = UiResetWindowClasses()[1];
  ASSERT_NE(RegisterClassExW(&outside), 0);
  HWND application = CreateWindowExW(0, outside.lpszClassName, u"Drawing", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(application, nullptr);
  UiResetChildWindowProcs(ctx(), dialog);
  WNDCLASSEXW system{};
  system.cbSize = sizeof system;
  // The expected procedure is read from the system's Static class itself, so the control must end
  // up with the class's own procedure.
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"Static", &system));
  EXPECT_EQ(GetWindowLongPtrW(text, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(system.lpfnWndProc));
  // The window has to go before its class: UnregisterClassW fails while a window of the class
  // exists.
  DestroyWindow(application);
  MsgCloseProgress(dialog);
  UnregisterClassW(outside.lpszClassName, nullptr);
}

}  // namespace
}  // namespace zunt::test
