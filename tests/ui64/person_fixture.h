// A page of the sample opened as the sheet opens it, inside a frame standing for the
// sheet, with a person answering its message boxes and sub-dialogs and a feature module
// that hears the events, page messages and notifications.
#pragma once
#include "context/feature_modules.h"
#include "ui_fixture.h"

#include "dialogs/windlg.h"
#include "user/winuser.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zunt::test {

// The person in front of the screen: answers each box with the next answer (OK when none
// is left), and in each sub-dialog does what the test asks, then presses its button.
struct Person {
  std::deque<int> answers;
  std::vector<std::u16string> boxes;  // texts of the boxes shown
  std::vector<std::u16string> captions;
  std::vector<UINT> boxTypes;
  int dialogs = 0;
  std::function<void(HWND)> inDialog;
  std::function<void(HWND)> afterBox;  // after each answer, with the box's owner
  int dialogButton = IDCANCEL;
  // A file dialog: what the person does in it; a dialog still open afterwards is cancelled.
  std::function<void(HWND)> inFileDialog;
  int fileDialogs = 0;
  bool fileDialogStayedOpen = false;
};

// What the feature modules hear.
struct ModuleEars {
  std::map<std::uint32_t, int> events;
  std::vector<std::uintptr_t> refusedWith;  // wParam of each UIM_ALERTREFUSED
  std::vector<std::uint16_t> notified;
  std::function<void(DriverContext*)> onActions;  // at event 47
};

class PersonPageTest : public UiTest {
 protected:
  void SetUp() override { SetUpPage(1002); }
  void SetUpPage(std::uint16_t pageId);
  void TearDown() override;
  void Pump();
  ControlRecord* Control(std::uint16_t id);
  // A blank control bound to the option of `item`.
  ControlRecord* OptionOf(std::uint16_t item);
  // Tile `entry` of the preset list drawn on a memory DC as the list asks its owner: the
  // pixels of the 108 x 107 tile, row by row.
  std::vector<COLORREF> DrawPresetTile(UINT entry, UINT action, UINT state);
  std::u16string String(std::uint16_t id) { return Load(id, false, 1025); }

  Person person_;
  ModuleEars ears_;
  UcfModuleEntry saved_{};
  PageRecord* page_ = nullptr;
  HWND sheet_ = nullptr, window_ = nullptr;
  ControlRecord blank_{};
};

}  // namespace zunt::test
