// Process detach of the interface library after a run of its services: no cached
// context, description image, critical section (the leak checker sees any left),
// settings mutex handle or GDI object remains.
#include "description/desc_source.h"
#include "description/description_cache.h"
#include "entry/printer_init.h"
#include "entry/workers.h"
#include "language/resource_strings.h"
#include "lifecycle/context_cache.h"
#include "messages/message_box.h"
#include "resources/bitmaps.h"
#include "resources/transparent_bitmap.h"
#include "storage/settings_lock.h"
#include "ui_fixture.h"
#include "zunt/dllmain.h"

#include "gdi/wingdi.h"

#include <gtest/gtest.h>

namespace zunt::test {
namespace {

using AttachTest = UiTest;

DWORD Handles() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

TEST_F(AttachTest, DetachLeavesNothingBehind) {
  const DWORD handlesBefore = Handles();
  {
    SettingsLockGuard lock(ctx());  // the settings mutex handle is kept for the process
    ASSERT_TRUE(lock.taken());
  }
  WCHAR text[64];
  ResLoadString(ctx(), 109, text, 64, 1);
  HBITMAP picture = ResLoadBitmap(ctx(), 6229);
  ASSERT_NE(picture, nullptr);
  DeleteObject(picture);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ResDrawTransparentBitmap(ctx(), display, RECT{0, 0, 48, 64}, 0, 0, 6228, 1);
  DeleteDC(display);
  {
    const PrinterInitInProgress init;  // contexts opened meanwhile use the machine's settings
    ContextPtr machine = OpenFull();
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->work->kind & CTX_KIND_MACHINE_SETTINGS);
    machine.get_deleter().type = CTX_RELEASE_CAPABILITIES;  // parked in the other table
  }
  EXPECT_FALSE(PrinterInitInProgress::IsSet());
  CtxClose(ctx_.release());  // parked in the cache with its language libraries
  const std::u16string description = desc::DescGetDataFilePath(Printer());
  ASSERT_NE(desc::DescCacheLookup(description.c_str()), nullptr);
  ASSERT_NE(CtxPeekCacheSlot(1, 0), nullptr);
  ASSERT_NE(CtxPeekCacheSlot(2, 0), nullptr);

  EXPECT_TRUE(UiDllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  for (int table : {1, 2})
    for (std::uint32_t slot = 0; slot < kCtxCacheSlots; ++slot) EXPECT_EQ(CtxPeekCacheSlot(table, slot), nullptr);
  EXPECT_EQ(desc::DescCacheLookup(description.c_str()), nullptr);
  // Only the test's own printer handle is left: the settings mutex handle is closed.
  EXPECT_GT(handlesBefore, 1u);
  EXPECT_EQ(Handles(), 1u);
  EXPECT_EQ(ZuntGdiObjectCount(0), gdiObjectsAtStart_);
  // Detach took the library's handlers away with it.
  ZuntUserClearMessageBoxRecords();
  MsgWarningWithText(nullptr, nullptr, kMsgSettingsFileMismatch, u"x.zsd");
  ZUNT_MESSAGEBOX_RECORD box;
  EXPECT_FALSE(ZuntUserMessageBoxRecord(0, &box));
}

}  // namespace
}  // namespace zunt::test
