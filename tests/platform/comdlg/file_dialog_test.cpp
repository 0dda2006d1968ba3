// The classic file dialogs: a template of the caller's with the standard controls and a
// hook, over the machine's files; the chosen file comes back, a too-small buffer does not.
#include "support/machine_fixture.h"
#include "user_fixture.h"

#include "base/handles.h"
#include "comdlg/commdlg.h"
#include "controls/wincontrols.h"
#include "controls/zuntscript.h"
#include "files/files.h"
#include "resources/resource_script.h"

namespace zunt::test {
namespace {

// ASSERT_NE leaves only this function, so a failure is recorded but the calling SetUp carries on.
void Touch(const char16_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Hook adds to this in call order and the test compares the whole list, so a missing or repeated
// call shows up.
std::vector<std::string> g_hookSaw;
LPARAM g_custom = 0;
// Set by the test and cleared by Hook at the first refusal, so that the second OK goes through.
bool g_refuseOnce = false;

UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  // The message number is handed out at run time, so it is compared with if and not used as a case
  // label; static registers it once.
  static const UINT fileOk = RegisterWindowMessageW(FILEOKSTRINGW);
  if (message == WM_INITDIALOG) {
    g_hookSaw.push_back("init");
    // At WM_INITDIALOG lParam points to the caller's own OPENFILENAMEW, which is how lCustData
    // reaches the hook.
    g_custom = reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData;
    // The list shows the files of the folder that fit the type.
    EXPECT_EQ(SendDlgItemMessageW(dialog, lst1, LB_GETCOUNT, 0, 0), 2);
  }
  if (message == fileOk) {
    // "C:\Settings\" is 12 characters long, so index 12 is the first letter of the file name: "b"
    // for b.zst.
    g_hookSaw.push_back("fileok " + std::string(1, static_cast<char>(reinterpret_cast<const OPENFILENAMEW*>(lParam)->lpstrFile[12])));
    if (g_refuseOnce) {
      g_refuseOnce = false;
      // A nonzero answer keeps the dialog open; zero lets it close with the file.
      return TRUE;
    }
  }
  return 0;
}

// The list is sorted and notes.txt is filtered out, so index 1 is b.zst.
void CALLBACK ChooseSecond(UINT kind, HWND dialog, LPVOID) {
  EXPECT_EQ(kind, static_cast<UINT>(ZUNT_MODAL_FILEDIALOG));
  ZuntScriptChoose(GetDlgItem(dialog, lst1), 1);
  ZuntScriptClick(GetDlgItem(dialog, IDOK));
  ZuntScriptClick(GetDlgItem(dialog, IDOK));  // the first OK is refused by the hook
}

class FileDialogs : public MachineTest {
 protected:
  // The base class goes first, since the folder and files need the machine it sets up.
  void SetUp() override {
    MachineTest::SetUp();
    ZuntUserReset();
    CreateDirectoryW(u"C:\\Settings", nullptr);
    Touch(u"C:\\Settings\\a.zst");
    Touch(u"C:\\Settings\\b.zst");
    Touch(u"C:\\Settings\\notes.txt");
    g_hookSaw.clear();
  }
  void TearDown() override {
    ZuntUserSetModalHook(nullptr, nullptr);
    // Counted before the reset, so that a dialog left open is still there to be seen.
    EXPECT_EQ(ZuntUserWindowCount(), 0u);
    ZuntUserReset();
  }
};

TEST_F(FileDialogs, ATemplateAndHookDialogReturnsTheChosenFile) {
  // The ids are those the dialog code looks for: 0x460 is lst1, the file list, and 0x480 is edt1,
  // the name field.
  const auto set = win::res::CompileResourceScript(
      "[Dialog 300]\nStyle=WS_POPUP|WS_CAPTION|DS_MODALFRAME\nRect=0,0,220,140\nCaption=Load settings\nFont=8,MS Shell Dlg\n"
      "Control=\"\",0x480,EDIT,WS_BORDER|WS_TABSTOP,6,6,100,12\n"
      "Control=\"\",0x460,LISTBOX,LBS_NOTIFY|LBS_SORT|WS_BORDER|WS_VSCROLL,6,22,100,70\n"
      "Control=\"\",0x461,LISTBOX,LBS_NOTIFY|WS_BORDER,110,22,100,70\n"
      "Control=\"\",0x470,COMBOBOX,CBS_DROPDOWNLIST|WS_VSCROLL,6,96,100,50\n"
      "Control=\"OK\",1,BUTTON,BS_DEFPUSHBUTTON|WS_TABSTOP,110,120,50,14\n"
      "Control=\"Cancel\",2,BUTTON,WS_TABSTOP,164,120,50,14\n",
      {});
  const auto* t = set.Find(win::res::ResourceId{5, {}}, win::res::ResourceId{300, {}});
  ASSERT_NE(t, nullptr);
  WCHAR file[MAX_PATH] = {};
  WCHAR title[32] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // With OFN_ENABLETEMPLATEHANDLE this is the template's memory and not a module, so `set` must
  // outlive the call.
  ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<BYTE*>(t->data.data()));
  // Each name and pattern ends in a NUL, and the literal's own terminator adds the second one that
  // closes the list. nFilterIndex counts from 1.
  ofn.lpstrFilter = u"Settings (*.zst)\0*.zst\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 32;
  ofn.lpstrInitialDir = u"C:\\Settings";
  ofn.Flags = OFN_ENABLETEMPLATEHANDLE | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpfnHook = Hook;
  ofn.lCustData = 77;
  g_refuseOnce = true;
  ZuntUserSetModalHook(ChooseSecond, nullptr);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Settings\\b.zst");
  // Offsets count from the start of the path: "b" is at 12, the dot at 13 and "zst" at 14.
  EXPECT_EQ(ofn.nFileOffset, 12);
  EXPECT_EQ(ofn.nFileExtension, 14);
  EXPECT_EQ(std::u16string(title), u"b.zst");
  EXPECT_EQ(g_custom, 77);
  EXPECT_EQ(g_hookSaw, (std::vector<std::string>{"init", "fileok b", "fileok b"}));
}

// OK is posted, not sent, so the dialog handles it from its message loop after this callback has
// returned.
void CALLBACK TypeAndOk(UINT, HWND dialog, LPVOID text) {
  SetDlgItemTextW(dialog, edt1, static_cast<LPCWSTR>(text));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(FileDialogs, BuiltInDialogChecksTheBufferAndTheStructure) {
  WCHAR small[8] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = small;
  ofn.nMaxFile = 8;
  ofn.lpstrInitialDir = u"C:\\Settings";
  ZuntUserSetModalHook(TypeAndOk, const_cast<char16_t*>(u"notes.txt"));
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(small[0], 23);  // the characters needed
  WCHAR file[MAX_PATH] = {};
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  // Given without a dot, and added because "new" has no extension of its own.
  ofn.lpstrDefExt = u"zst";
  ZuntUserSetModalHook(TypeAndOk, const_cast<char16_t*>(u"new"));
  EXPECT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Settings\\new.zst");
  // A size that fits no form of the structure is refused with an error code of its own.
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
}  // namespace zunt::test
