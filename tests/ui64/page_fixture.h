// A page of the sample model opened as the sheets open it: its dialog made from the
// language library's template by the page dialog procedure, inside a window that stands
// for the sheet, so every control is bound, subclassed and initialised by its kind.
#pragma once
#include "ui_fixture.h"

#include "user/winuser.h"

#include <cstdint>
#include <vector>

namespace zunt::test {

class PageTest : public UiTest {
 protected:
  void TearDown() override;
  // Opens page `id` (made current) and runs its first refresh; the page window.
  HWND OpenPage(std::uint16_t id);
  void ClosePage();
  // Every message the window system has for the thread handled.
  void Pump();
  PageRecord* page() { return page_; }
  ControlRecord* Control(std::uint16_t id);
  HWND Window(std::uint16_t id);
  // The control notifies its page as the window system would (WM_COMMAND to the page).
  void Notify(std::uint16_t id, std::uint16_t code);
  // Button `button` drawn by its kind (WM_DRAWITEM, as its page asks) into a bitmap of its
  // size: the pixels row by row, and the width in `*width`.
  std::vector<COLORREF> DrawButton(ControlRecord* button, int* width);

  // PSM_CHANGED messages the sheet window received.
 public:
  static int sheetChanged_;

 protected:

  HWND sheet_ = nullptr;
  HWND window_ = nullptr;
  PageRecord* page_ = nullptr;
};

}  // namespace zunt::test
