// Message boxes: the scripted answer reaches the caller; default buttons, Escape, records.
#include "support/machine_fixture.h"
#include "user_fixture.h"

#include "base/errors.h"
#include "base/machine.h"
#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "dialogs/msgbox.h"

namespace zunt::test {
namespace {

// These tests set a modal hook and then call MessageBoxW, which does not return until the open box
// has an answer; the hook gets the box's window and supplies that answer by a key or a button
// click. A Script travels through the hook's context pointer, taking the wanted key or click in
// and bringing the text and the owner's state back. The hook holds a bare pointer to a local of
// the test, so it must be replaced or cleared before another box opens after that local is gone;
// TearDown clears it.
struct Script {
  int click = IDOK;
  std::u16string text;
  bool ownerEnabled = true;
  int key = 0;
};

void CALLBACK Answer(UINT kind, HWND box, LPVOID context) {
  auto* s = static_cast<Script*>(context);
  EXPECT_EQ(kind, static_cast<UINT>(ZUNT_MODAL_MESSAGEBOX));
  WCHAR text[256];
  // 0xFFFF is the identifier of the static control that holds the message.
  GetDlgItemTextW(box, 0xFFFF, text, 256);
  s->text = text;
  // A box without an owner leaves ownerEnabled at its initial true.
  if (HWND owner = GetWindow(box, GW_OWNER)) s->ownerEnabled = IsWindowEnabled(owner);
  if (s->key) {
    ZuntUserKey(s->key, TRUE);
    ZuntUserKey(s->key, FALSE);
    // A Yes/No box has no Cancel button and ignores Escape, so without this click MessageBoxW
    // would go on waiting.
    if (s->key == VK_ESCAPE && s->click) ZuntScriptClick(GetDlgItem(box, s->click));  // after the key
    return;
  }
  // Posted rather than sent, so the hook returns before the box handles the click.
  PostMessageW(GetDlgItem(box, s->click), BM_CLICK, 0, 0);
}

class MessageBoxes : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Clearing first makes record 0 the test's own first box.
    ZuntUserClearMessageBoxRecords();
  }
  void TearDown() override {
    ZuntUserSetModalHook(nullptr, nullptr);
    UserTest::TearDown();
  }
};

TEST_F(MessageBoxes, TheScriptedAnswerReachesTheCaller) {
  HWND owner = TopLevel();
  Script script{IDNO, u"", true, 0};
  ZuntUserSetModalHook(Answer, &script);
  EXPECT_EQ(MessageBoxW(owner, u"Staple is not available with this paper.\nKeep it?", u"Zunt 510",
                        MB_YESNO | MB_ICONWARNING),
            IDNO);
  EXPECT_EQ(script.text, u"Staple is not available with this paper.\nKeep it?");
  EXPECT_FALSE(script.ownerEnabled);  // the owner waits for the answer
  EXPECT_TRUE(IsWindowEnabled(owner));
  ZUNT_MESSAGEBOX_RECORD record;
  ASSERT_TRUE(ZuntUserMessageBoxRecord(0, &record));
  EXPECT_EQ(record.answer, IDNO);
  EXPECT_EQ(std::u16string(record.caption), u"Zunt 510");
  EXPECT_EQ(record.type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
  UINT beep = 0;
  ASSERT_TRUE(ZuntUserBeepRecord(0, &beep));
  // The beep is the icon part of the type alone: 0x34 (MB_YESNO 0x04 with MB_ICONWARNING 0x30)
  // beeps as 0x30.
  EXPECT_EQ(beep, static_cast<UINT>(MB_ICONWARNING));
  DestroyWindow(owner);
}

// The buttons speak the user's interface language, as the system's own resources do.
TEST_F(MessageBoxes, TheButtonsSpeakTheUsersLanguage) {
  CreateFreshMachine();
  struct Case {
    const char* lcid;
    const char16_t *yes, *no, *cancel;
  } cases[] = {
      {"1033", u"&Yes", u"&No", u"Cancel"},
      {"1031", u"&Ja", u"&Nein", u"Abbrechen"},
      {"3079", u"&Ja", u"&Nein", u"Abbrechen"},  // German (Austria)
      {"1036", u"&Yes", u"&No", u"Cancel"},      // no French words: English, as before
  };
  // 3079 is 0x0C07 and 1031 is 0x0407; both have primary language 7 in the low ten bits, hence the
  // same German words.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcid);
    ASSERT_TRUE(ZuntMachineSetSetting("lcid", c.lcid));
    struct Seen {
      std::u16string yes, no, cancel;
    } seen;
    // The lambda captures nothing, so that it converts to a plain callback; its results go out
    // through the context.
    ZuntUserSetModalHook(
        [](UINT, HWND box, LPVOID context) {
          auto* s = static_cast<Seen*>(context);
          WCHAR text[64];
          GetDlgItemTextW(box, IDYES, text, 64), s->yes = text;
          GetDlgItemTextW(box, IDNO, text, 64), s->no = text;
          GetDlgItemTextW(box, IDCANCEL, text, 64), s->cancel = text;
          PostMessageW(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
        },
        &seen);
    HWND owner = TopLevel();
    EXPECT_EQ(MessageBoxW(owner, u"Keep it?", u"Zunt 510", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(seen.yes, c.yes);
    EXPECT_EQ(seen.no, c.no);
    EXPECT_EQ(seen.cancel, c.cancel);
    DestroyWindow(owner);
  }
}

TEST_F(MessageBoxes, KeysAnswerWithTheDefaultButtonAndEscape) {
  struct Case {
    UINT type;
    int key;
    int fallback;  // clicked when the key answers nothing
    int answer;
  };
  // MB_DEFBUTTON2 moves Enter's answer from OK to Cancel. Escape gives IDOK where OK is the sole
  // button, and in the Yes/No box the answer comes from the fallback click.
  for (const Case c : {Case{MB_OKCANCEL | MB_DEFBUTTON2, VK_RETURN, 0, IDCANCEL}, Case{MB_YESNOCANCEL, VK_RETURN, 0, IDYES},
                       Case{MB_OK, VK_ESCAPE, 0, IDOK}, Case{MB_YESNOCANCEL, VK_ESCAPE, 0, IDCANCEL},
                       Case{MB_YESNO, VK_ESCAPE, IDYES, IDYES}}) {
    Script script{c.fallback, u"", true, c.key};
    ZuntUserSetModalHook(Answer, &script);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", nullptr, c.type), c.answer) << c.type << " " << c.key;
  }
  ZuntUserSetModalHook(nullptr, nullptr);
  // With no hook to answer, the call fails with 0 and ERROR_TIMEOUT instead of blocking the test
  // run.
  EXPECT_EQ(MessageBoxW(nullptr, u"Nobody reads this", u"", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

}  // namespace
}  // namespace zunt::test
