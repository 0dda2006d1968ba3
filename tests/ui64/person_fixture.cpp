#include "person_fixture.h"

#include "description/option_nodes.h"
#include "items/item_access.h"
#include "kinds/preset_list.h"
#include "language/resource_strings.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"

#include "controls/wincontrols.h"
#include "dialogs/msgbox.h"
#include "dialogs/windlg.h"
#include "gdi/wingdi.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

constexpr std::uint16_t kPresetList = 2001;  // the presets page's tile list
constexpr int kTileWidth = 108, kTileHeight = 107;

Person* gPerson = nullptr;
ModuleEars* gEars = nullptr;

void CALLBACK Answer(UINT kind, HWND window, LPVOID) {
  if (kind == ZUNT_MODAL_MESSAGEBOX) {
    WCHAR text[1024] = {};
    // In a message box the text control has the id -1, which is 0xFFFF as a 16-bit number.
    GetDlgItemTextW(window, 0xFFFF, text, 1024);
    gPerson->boxes.emplace_back(text);
    GetWindowTextW(window, text, 1024);
    gPerson->captions.emplace_back(text);
    // Answers are used up in order, one for each box; when none are left the box gets OK. With
    // {IDCANCEL} the first box is cancelled and a second one is accepted.
    const int answer = gPerson->answers.empty() ? IDOK : gPerson->answers.front();
    if (!gPerson->answers.empty()) gPerson->answers.pop_front();
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    // The answer is only posted at this point, so the callback runs while the box still exists and
    // its owner can be asked for.
    if (gPerson->afterBox) gPerson->afterBox(GetWindow(window, GW_OWNER));
  } else if (kind == ZUNT_MODAL_DIALOG || kind == ZUNT_MODAL_PROPSHEET) {
    ++gPerson->dialogs;
    // The callback comes before the button, so it sees the dialog open. A dialogButton of 0 posts
    // nothing, and the callback must then end the dialog itself.
    if (gPerson->inDialog) gPerson->inDialog(window);
    if (gPerson->dialogButton) PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(gPerson->dialogButton), 0);
  } else if (kind == ZUNT_MODAL_FILEDIALOG) {
    ++gPerson->fileDialogs;
    if (gPerson->inFileDialog) gPerson->inFileDialog(window);
    // An ended dialog hides at once.
    gPerson->fileDialogStayedOpen = IsWindowVisible(window) != FALSE;
    // A dialog the callback did not end is cancelled, or its modal loop would keep the test
    // waiting.
    if (gPerson->fileDialogStayedOpen) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  }
}

std::int32_t HeardEvent(DriverContext* ctx, std::uint32_t event, void*, void*) {
  ++gEars->events[event];
  if (event == 47 && gEars->onActions) gEars->onActions(ctx);
  return 0;
}
std::int32_t HeardMessage(DriverContext*, PageRecord*, ControlRecord*, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t, void*) {
  if (message == UIM_ALERTREFUSED) gEars->refusedWith.push_back(wParam);
  return 0;
}
std::int32_t HeardNotify(DriverContext*, std::uint16_t code, void*) {
  gEars->notified.push_back(code);
  return 0;
}

}  // namespace

void PersonPageTest::SetUpPage(std::uint16_t pageId) {
  UiTest::SetUp();
  gPerson = &person_;
  gEars = &ears_;
  UcfModuleEntry& module = ctx()->work->modules->entries[0];
  // The whole entry is saved before its handlers are replaced, so teardown can put it back as it
  // was.
  saved_ = module;
  module.event = HeardEvent;
  module.message = HeardMessage;
  module.notify = HeardNotify;
  // Installed before the page is created, so a box raised during its creation is recorded and
  // answered as well.
  ZuntUserSetModalHook(Answer, nullptr);
  ctx()->currentPage = pageId;
  page_ = CtxFindPage(ctx(), pageId);
  ASSERT_NE(page_, nullptr);
  // The page inside a frame standing for its sheet (pages are child dialogs).
  sheet_ = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 0, 0, 520, 480, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(sheet_, nullptr);
  window_ = CreateDialogParamW(ResGetResourceModule(ctx()), MAKEINTRESOURCEW(pageId), sheet_, UiPageDialogProc,
                               reinterpret_cast<LPARAM>(ctx()));
  ASSERT_NE(window_, nullptr);
  Pump();
}

void PersonPageTest::TearDown() {
  // The sheet and its page go while the handlers and both pointers are still in place, because
  // closing may call them. The pointers are cleared last: the hook and the handlers use them
  // without a null check.
  if (sheet_) DestroyWindow(sheet_);
  ZuntUserSetModalHook(nullptr, nullptr);
  ctx()->work->modules->entries[0] = saved_;
  UiReleaseSheetFrame(ctx());
  gPerson = nullptr;
  gEars = nullptr;
  UiTest::TearDown();
}

void PersonPageTest::Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

ControlRecord* PersonPageTest::Control(std::uint16_t id) { return CtxFindControl(ctx(), page_, id); }

// Draws one tile of the presets list off screen and returns its pixels row by row: the pixel at x,
// y is at index y * 108 + x. An empty result means that the page has no such list.
std::vector<COLORREF> PersonPageTest::DrawPresetTile(UINT entry, UINT action, UINT state) {
  ControlRecord* list = Control(kPresetList);
  EXPECT_NE(list, nullptr);
  if (!list) return {};
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(display);
  HBITMAP bitmap = CreateCompatibleBitmap(display, kTileWidth, kTileHeight);
  HANDLE old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = kPresetList;
  item.itemID = entry;
  item.itemAction = action;
  item.itemState = state;
  item.hwndItem = list->hwnd;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, kTileWidth, kTileHeight};
  // An owner-drawn list passes the entry's data along with the draw request, so it is fetched from
  // the list here to match.
  item.itemData = static_cast<ULONG_PTR>(SendMessageW(list->hwnd, LB_GETITEMDATA, entry, 0));
  EXPECT_EQ(CtlPresetListDraw(ctx(), page_, list, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), 1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kTileHeight; ++y)
    for (int x = 0; x < kTileWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(display);
  return pixels;
}

// Builds a control record for an option without a window behind it. The record is a member of the
// fixture and is reset on each call, so the pointer returned holds good only until the next one.
// An item without a descriptor gets node id 0.
ControlRecord* PersonPageTest::OptionOf(std::uint16_t item) {
  blank_ = ControlRecord{};
  blank_.node = DescFindOptionNode(item, ctx());
  blank_.item = ItmFindDescriptor(ctx(), item);
  blank_.nodeId = blank_.item ? static_cast<std::int16_t>(blank_.item->node) : 0;
  return &blank_;
}

}  // namespace zunt::test
