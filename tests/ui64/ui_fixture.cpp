/*
 * Prepares the library's services for a test and checks afterwards that nothing leaked. SetUp
 * resets the simulated user state before installing the warning box and message hook, then opens
 * the context and picks language 1 and metric units. TearDown undoes this in reverse and counts
 * what is left.
 */
#include "ui_fixture.h"

#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "messages/message_box.h"

#include "dialogs/msgbox.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <vector>

namespace zunt::test {

void UiTest::SetUp() {
  RulesTest::SetUp();
  ZuntUserReset();
  ZuntUserClearMessageBoxRecords();
  MsgClearRecordedWarnings();
  MsgSetWarningHandler(MsgWarningWithTextBox);
  UiInstallBuiltInMessageHook(true);
  // Taken before the context opens, so objects the context makes must be gone by TearDown too.
  gdiObjectsAtStart_ = ZuntGdiObjectCount(0);
  ctx_ = OpenFull();
  ASSERT_NE(ctx_, nullptr);
  ASSERT_NE(ctx_->devmode, nullptr);
  SetLanguage(1);
  SetMetric(true);
}

void UiTest::TearDown() {
  // Releasing the context first keeps what it owns out of the leak counts below.
  ctx_.reset();
  UiInstallBuiltInMessageHook(false);
  MsgSetWarningHandler(nullptr);
  EXPECT_EQ(ZuntUserWindowCount(), 0u) << "a test left windows alive";
  EXPECT_EQ(ZuntGdiObjectCount(0), gdiObjectsAtStart_) << "a test left GDI objects alive";
  ZuntUserReset();
  RulesTest::TearDown();
}

void UiTest::SetLanguage(std::int32_t id) {
  // Another language is another primary library.
  ResFreeResourceModules(ctx());
  ItmSetRawValue(ctx(), ITM_zdmLanguageID, static_cast<std::uint32_t>(id));
}

void UiTest::SetMetric(bool metric) { ItmSetRawValue(ctx(), ITM_zdmDspUnit, metric ? 0u : 1u); }

std::u16string UiTest::Load(std::uint16_t id, bool decorate, std::int32_t capacity) {
  // With capacity 256, elements 256 to 263 must still hold '#'.
  std::vector<WCHAR> buffer(static_cast<std::size_t>(capacity) + 8, u'#');
  ResLoadString(ctx(), id, buffer.data(), capacity, decorate ? 1 : 0);
  for (std::size_t i = static_cast<std::size_t>(capacity); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], u'#') << "written past the capacity";
  return std::u16string(buffer.data());
}

}  // namespace zunt::test
