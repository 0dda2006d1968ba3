// The device query on the installed sample printer: the bidirectional library tv4man64.dll
// loaded by name from the driver directory, the device's answers set in the machine's
// registry (the library's stand-in reads them there), the results read back from the
// device mode, from printer data and from the device-information cache, also by a context
// opened afresh.
#include "bidi/device_query.h"
#include "bidi/device_sheets.h"
#include "context/device_query_events.h"
#include "context/feature_modules.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "storage/device_info.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kDeviceKey[] = u"SOFTWARE\\TAVIK\\BidiDevice\\ZUNT Sample";
constexpr char16_t kModel[] = u"TAVIK Vornel TX 510";

// The print-method module's part, stood in for: it wants the tray details (event 21) and
// runs the query when the sheets ask (event 17, counted).
int g_runQueries = 0;
bool g_wantDetails = true;
std::int32_t DetailsHook(DriverContext*, std::uint32_t event, void* data, void*) {
  if (event == kBidiEventWantTrayDetails && g_wantDetails) {
    static_cast<BidiAnswerRecord*>(data)->answer = 1;
    return 1;
  }
  if (event == kBidiEventRunQuery) {
    ++g_runQueries;
    static_cast<BidiRunQueryRecord*>(data)->result = 1;
    return 1;
  }
  return 0;
}

constexpr char16_t kRootKey[] = u"SOFTWARE\\TAVIK\\BidiDevice";

void SetValue(const char16_t* keyPath, const char16_t* name, DWORD type, const void* bytes, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), size);
  RegCloseKey(key);
}
void SetBinary(const char16_t* name, const void* bytes, DWORD size) { SetValue(kDeviceKey, name, REG_BINARY, bytes, size); }
void SetWords(const char16_t* name, const std::vector<std::uint32_t>& words) {
  SetBinary(name, words.data(), static_cast<DWORD>(words.size() * 4));
}
void SetText(const char16_t* name, const char* text) { SetBinary(name, text, static_cast<DWORD>(std::strlen(text) + 1)); }
void SetNumber(const char16_t* name, DWORD value) { SetValue(kDeviceKey, name, REG_DWORD, &value, sizeof value); }
void SetModelName(const std::u16string& name) {
  SetValue(kDeviceKey, u"ModelName", REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
}

// The stand-in counts its loads while "Loads" exists.
void SetLoads(DWORD value) { SetValue(kRootKey, u"Loads", REG_DWORD, &value, sizeof value); }
DWORD Loads() {
  HKEY key = nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRootKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueExW(key, u"Loads", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// A wide-format printer with two rolls and the bypass: roll 1 holds A4 (device code 9) on
// plain paper and is the default cover tray, roll 3 holds a size fed turned (22: Letter)
// on film and is locked, the bypass reports nothing loaded; one tray id no map knows.
void SetAnsweringDevice() {
  SetModelName(kModel);
  SetWords(u"Class1", {51, 53, 1, 99});
  SetWords(u"Class20", {9, 22, 0, 9});
  SetWords(u"Class21", {1, 100, 0, 1});
  SetWords(u"Class23", {1u << 2, 1u | 1u << 3, 0, 1u << 2});
  SetWords(u"Class2", {35, 42, 3, 555});
  SetWords(u"Class11", {512u << 20});
  SetText(u"Class8", "SV 1.04");
  SetWords(u"Class15_258", {2});
  SetText(u"Class15_2", "EM 2.10");
  SetText(u"Class15_259", "roll unit B");
}

class DeviceQueryTest : public MachineTest {
 public:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
    std::int32_t count = 0;
    saved_ = UcfGetModuleTable(&count)[9];
    UcfSetModuleHooks(9, saved_.notify, saved_.message, DetailsHook);
    g_runQueries = 0;
    g_wantDetails = true;
    EnableBidi(true);
    // The marks as the printer's initialisation leaves them.
    const std::uint32_t zero = 0;
    const std::uint8_t none = 0;
    ASSERT_TRUE(BidiSetFlagValue(printer_, &zero));
    ASSERT_TRUE(BidiSetFuncValue(printer_, &none));
    ASSERT_TRUE(BidiSetExFlagValue(printer_, &zero));
    ctx_ = Open(printer_);
  }
  void TearDown() override {
    ctx_.reset();
    UcfSetModuleHooks(9, saved_.notify, saved_.message, saved_.event);
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    ZuntMachineSetSetting("absent_modules", "");
  }

  static ContextPtr Open(HANDLE printer) { return ContextPtr(CtxOpen(printer, printer, nullptr, CTX_KIND_GENERAL)); }

  // The printer's "Enable bidirectional support", as its properties set it.
  void EnableBidi(bool on) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = on ? info->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI : info->Attributes & ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(SetPrinterW(printer_, 2, buffer.data(), 0)) << GetLastError();
  }

  std::uint64_t Get(std::uint16_t id) { return ItmGetRawValue(ctx_.get(), id); }
  std::string Text(DriverContext* ctx, std::uint16_t id) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    const auto* member = reinterpret_cast<const char*>(ItmGetMemberAddress(ctx, item));
    return std::string(member, strnlen(member, ItmTypeSize(item->type)));
  }
  // "BidiFlag" and "BidiFunc" of printer data; -1 when unreadable.
  std::int64_t FlagValue() {
    std::uint32_t flag = 0;
    return BidiGetFlagValue(printer_, &flag) ? flag : -1;
  }
  std::int64_t FuncValue() {
    std::uint8_t function = 0;
    return BidiGetFuncValue(printer_, &function) ? function : -1;
  }
  std::u16string CacheKey(const char16_t* key) {
    WCHAR path[MAX_PATH] = {};
    WCHAR value[64] = {};
    IniReadString(kSamplePrinterName, key, u"(none)", value, 64, BidiGetDeviceCachePath(ctx_.get(), path));
    return value;
  }

  HANDLE printer_ = nullptr;
  ContextPtr ctx_;
  UcfModuleEntry saved_{};
};

TEST_F(DeviceQueryTest, AnAnsweringDeviceFillsTheDeviceItemsAndPrinterDataThatANewContextReads) {
  SetAnsweringDevice();
  SetLoads(0);
  ItmSetRawValue(ctx_.get(), ITM_zdmTrayField0, 1);  // reported afresh: cleared first
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  // The library is loaded for the probe and again for the query, and freed after each.
  EXPECT_EQ(Loads(), 2u);

  // Trays: presence, paper (a turned size with orientation 1), media, lock.
  EXPECT_EQ(Get(ITM_zdmTrayField0), 0u);
  EXPECT_EQ(Get(ITM_zdmTrayField16), 1u);
  EXPECT_EQ(Get(10129), 1u);  // roll 3
  EXPECT_EQ(Get(10138), 1u);  // bypass
  EXPECT_EQ(Get(ITM_zdmTray17Paper), 9u);
  EXPECT_EQ(Get(10159), 0u);
  EXPECT_EQ(Get(10193), 1u);  // Letter, fed turned
  EXPECT_EQ(Get(10161), 1u);
  EXPECT_EQ(Get(10202), 0u);  // nothing loaded
  EXPECT_EQ(Get(10223), 1u);
  EXPECT_EQ(Get(10225), 1025u);
  EXPECT_EQ(Get(10234), 1u);  // no media: 1
  EXPECT_EQ(Get(10257), 1u);  // roll 3 locked
  EXPECT_EQ(Get(ITM_zdmTrayLock16), 0u);
  // Defaults: two cover trays reported (51 and the unknown 99): 51 is the only one in the
  // priority list; no back-cover tray: tray 3, which this model's map does not know.
  EXPECT_EQ(Get(ITM_zdmCoverDefTray), 287u);
  EXPECT_EQ(Get(ITM_zdmMPDefTray), 289u);
  EXPECT_EQ(Get(ITM_zdmReverseCoverDefTray), 0u);
  EXPECT_EQ(DmGetBidiFuncBits(ctx_.get()), 1 | 2);
  // Options, memory, versions.
  EXPECT_EQ(Get(10034), 1u);
  EXPECT_EQ(Get(10036), 1u);
  EXPECT_EQ(Get(10070), 1u);
  EXPECT_EQ(Get(10022), 0u);
  EXPECT_EQ(Get(ITM_zdmPrinterMemory), 512u * 1024);
  EXPECT_EQ(Get(ITM_zdmMemoryType), 0u);
  EXPECT_EQ(Text(ctx_.get(), ITM_zdmSystemVersion), "SV 1.04");
  EXPECT_EQ(Text(ctx_.get(), ITM_zdmEmulationVersion), "EM 2.10");
  EXPECT_EQ(Text(ctx_.get(), ITM_zdmOther), "roll unit B");
  EXPECT_EQ(DmGetDeviceInfoFlag(ctx_.get()), 1);

  // Printer data holds it all: the marks, and the items for the next context.
  std::uint32_t flag = 0;
  std::uint8_t function = 0;
  ASSERT_TRUE(BidiGetFlagValue(printer_, &flag));
  EXPECT_EQ(flag, 1u);
  ASSERT_TRUE(BidiGetFuncValue(printer_, &function));
  EXPECT_EQ(function, 3);
  EXPECT_EQ(CacheKey(u"BidiFlag"), u"(none)");
  ContextPtr next = Open(printer_);
  ASSERT_TRUE(next);
  EXPECT_EQ(ItmGetRawValue(next.get(), ITM_zdmTrayField16), 1u);
  EXPECT_EQ(ItmGetRawValue(next.get(), 10225), 1025u);
  EXPECT_EQ(ItmGetRawValue(next.get(), 10034), 1u);
  EXPECT_EQ(ItmGetRawValue(next.get(), ITM_zdmPrinterMemory), 512u * 1024);
  EXPECT_EQ(Text(next.get(), ITM_zdmOther), "roll unit B");
}

TEST_F(DeviceQueryTest, WithoutTheTrayDetailsOnlyPresenceIsReported) {
  SetAnsweringDevice();
  g_wantDetails = false;
  ItmSetRawValue(ctx_.get(), ITM_zdmTray17Paper, 12);
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  EXPECT_EQ(Get(ITM_zdmTrayField16), 1u);
  EXPECT_EQ(Get(ITM_zdmTray17Paper), 12u);
  EXPECT_EQ(Get(10034), 1u);
}

// Roll 1 set up on the device as chapter-separator tray 1 and roll 3 as tray 2: the
// chapter module takes them as its default trays and marks them in the device-function
// bits; separator tray 3, which no tray reports, falls back to the source of device tray 3
// (none on this model), whatever it held before. The separator sets carry each tray's bit.
TEST_F(DeviceQueryTest, TraysTheDeviceSetsUpAsChapterSeparatorsBecomeTheChapterDefaultTrays) {
  SetAnsweringDevice();
  SetWords(u"Class23", {1u << 2 | 0x20, 1u | 1u << 3 | 0x40, 0, 0});
  ItmSetRawValue(ctx_.get(), ITM_zdmChapterDefTray3, 288);
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  EXPECT_EQ(Get(ITM_zdmChapterDefTray1), 287u);
  EXPECT_EQ(Get(ITM_zdmChapterDefTray2), 289u);
  EXPECT_EQ(Get(ITM_zdmChapterDefTray3), 0u);
  EXPECT_EQ(Get(ITM_zdmTrayChapterSep1), 1u << 16);  // zdmTrayLock16: roll 1
  EXPECT_EQ(Get(ITM_zdmTrayChapterSep2), 1u << 18);  // roll 3
  EXPECT_EQ(Get(ITM_zdmTrayChapterSep3), 0u);
  EXPECT_EQ(DmGetBidiFuncBits(ctx_.get()), 1 | 2 | 4 | 8);
  EXPECT_EQ(FuncValue(), 1 | 2 | 4 | 8);
  // A tray of the third kind only: the first kind's bit decides when several are set.
  SetWords(u"Class23", {0x80 | 0x40, 0, 0, 0});
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  EXPECT_EQ(Get(ITM_zdmChapterDefTray1), 0u);
  EXPECT_EQ(Get(ITM_zdmChapterDefTray2), 287u);
  EXPECT_EQ(Get(ITM_zdmChapterDefTray3), 0u);
  EXPECT_EQ(Get(ITM_zdmTrayChapterSep2), 1u << 16);
  EXPECT_EQ(Get(ITM_zdmTrayChapterSep3), 1u << 16);
}

// Each way the device cannot be asked: the query's answer, and nothing stored.
TEST_F(DeviceQueryTest, ADeviceThatCannotBeAskedLeavesStoredSettingsAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void(DeviceQueryTest&)> arrange;
    BOOL result;
  } cases[] = {
      {"the query switched off", [](DeviceQueryTest& t) {
         SetAnsweringDevice();
         IniWriteString(CtxGetLanguageCode(t.ctx_.get()), u"bIsBIDISupportForZUNT", u"0",
                        CtxGetSettingsIniPath(t.ctx_.get()));
       }, TRUE},
      {"bidirectional support off", [](DeviceQueryTest& t) {
         SetAnsweringDevice();
         t.EnableBidi(false);
         t.ctx_ = Open(t.printer_);
       }, FALSE},
      {"a device that does not answer", [](DeviceQueryTest&) {}, FALSE},
      {"no library", [](DeviceQueryTest&) {
         SetAnsweringDevice();
         ZuntMachineSetSetting("absent_modules", "tv4man64.dll");
       }, FALSE},
      {"another model", [](DeviceQueryTest&) {
         SetAnsweringDevice();
         SetModelName(u"TAVIK Vornel TX 730");
       }, FALSE},
      {"a model name longer than a device's", [](DeviceQueryTest&) {
         SetAnsweringDevice();
         SetModelName(std::u16string(kModel) + u" with a suffix past 32 units");
       }, FALSE},
      {"a channel that does not start", [](DeviceQueryTest&) {
         SetAnsweringDevice();
         SetNumber(u"StartError", ERROR_ACCESS_DENIED);
       }, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The machine as it was installed: no device, support on, every library there.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDeviceKey);
    IniWriteString(CtxGetLanguageCode(ctx_.get()), u"bIsBIDISupportForZUNT", nullptr, CtxGetSettingsIniPath(ctx_.get()));
    ZuntMachineSetSetting("absent_modules", "");
    EnableBidi(true);
    ctx_ = Open(printer_);
    ItmWriteMemberBytes(ctx_.get(), ItmFindDescriptor(ctx_.get(), ITM_zdmSystemVersion), "old", 3);
    ItmSetRawValue(ctx_.get(), ITM_zdmTrayField16, 0);
    c.arrange(*this);
    ItmWriteMemberBytes(ctx_.get(), ItmFindDescriptor(ctx_.get(), ITM_zdmSystemVersion), "old", 3);
    DmSetDeviceInfoFlag(ctx_.get(), 1);
    EXPECT_EQ(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow), c.result);
    EXPECT_EQ(DmGetDeviceInfoFlag(ctx_.get()), 0);
    EXPECT_EQ(Get(ITM_zdmTrayField16), 0u);
    EXPECT_EQ(Text(ctx_.get(), ITM_zdmSystemVersion), c.result ? "old" : "");
    EXPECT_EQ(FlagValue(), 0);
    EXPECT_EQ(FuncValue(), 0);
    EXPECT_EQ(CacheKey(u"BidiFlag"), u"(none)");
    ContextPtr next = Open(printer_);
    EXPECT_EQ(ItmGetRawValue(next.get(), ITM_zdmTrayField16), 0u);
  }
}

// A device's replies taken only as far as they hold: entries beyond the reply, a partial
// entry, a memory size of two bytes, a text that fills its item, a start reported as done.
TEST_F(DeviceQueryTest, MalformedRepliesAreTakenOnlyAsFarAsTheyHold) {
  SetAnsweringDevice();
  SetNumber(u"Result1", 1000);  // claims far more trays than it sent
  const std::uint8_t ragged[] = {35, 0, 0, 0, 42, 0, 0};  // one option and three bytes
  SetBinary(u"Class2", ragged, sizeof ragged);
  const std::uint8_t shortMemory[] = {1, 2};
  SetBinary(u"Class11", shortMemory, sizeof shortMemory);
  SetBinary(u"Class8", "a version text far longer than sixteen bytes", 44);  // no terminator
  SetWords(u"Class20", {8});  // fewer papers than trays
  SetNumber(u"StartError", 102);
  ItmSetRawValue(ctx_.get(), ITM_zdmPrinterMemory, 77);
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  EXPECT_EQ(Get(ITM_zdmTrayField16), 1u);
  EXPECT_EQ(Get(10138), 1u);
  EXPECT_EQ(Get(ITM_zdmTray17Paper), 9u);
  EXPECT_EQ(Get(10193), 0u);  // no code sent: nothing loaded
  EXPECT_EQ(Get(10034), 1u);
  EXPECT_EQ(Get(10036), 0u);
  EXPECT_EQ(Get(ITM_zdmPrinterMemory), 77u);
  EXPECT_EQ(Text(ctx_.get(), ITM_zdmSystemVersion), "a version text f");
}

TEST_F(DeviceQueryTest, ACallerWithoutPrinterDataRightsKeepsTheAnswerInTheCacheUntilOneWithRightsOpens) {
  SetAnsweringDevice();
  PRINTER_DEFAULTSW useOnly{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSamplePrinterName), &user, &useOnly));
  {
    ContextPtr ctx = Open(user);
    ASSERT_TRUE(ctx);
    EXPECT_FALSE(BidiCanWritePrinterData(ctx.get()));
    ASSERT_TRUE(QueryDeviceInformation(ctx.get(), nullptr, kBidiNoWindow));
    EXPECT_EQ(CacheKey(u"BidiFlag"), u"1");
    EXPECT_EQ(CacheKey(u"BidiFunc"), u"3");
    EXPECT_EQ(CacheKey(u"BidiExFlag"), u"1");
    EXPECT_EQ(FlagValue(), 0);
    // Such a caller never applies the device's default trays.
    EXPECT_TRUE(BidiIsTrayOverridden(ctx.get()));
    // Another context of the same caller takes the cache in.
    ContextPtr again = Open(user);
    EXPECT_EQ(ItmGetRawValue(again.get(), 10225), 1025u);
    EXPECT_EQ(DmGetBidiFuncBits(again.get()), 3);
  }
  ClosePrinter(user);
  // The next caller who may write printer data moves the cache there.
  ContextPtr admin = Open(printer_);
  EXPECT_EQ(ItmGetRawValue(admin.get(), 10225), 1025u);
  EXPECT_EQ(CacheKey(u"BidiFlag"), u"(none)");
  admin.reset();
  ctx_ = Open(printer_);
  EXPECT_EQ(Get(10225), 1025u);
}

TEST_F(DeviceQueryTest, ThePrintingPreferencesAskTheDeviceOnceAndApplyItsDefaultTraysUntilConfirmed) {
  SetAnsweringDevice();
  // Nothing known of the device: the sheets ask it through the modules.
  EXPECT_EQ(BidiRefreshForDocumentSheets(ctx_.get(), nullptr), 1);
  EXPECT_EQ(g_runQueries, 1);
  ASSERT_TRUE(QueryDeviceInformation(ctx_.get(), nullptr, kBidiNoWindow));
  ContextPtr sheet = Open(printer_);
  DmSetDeviceInfoFlag(sheet.get(), 0);
  EXPECT_EQ(BidiRefreshForDocumentSheets(sheet.get(), nullptr), 1);
  EXPECT_EQ(g_runQueries, 1);  // known now: taken from printer data
  EXPECT_EQ(DmGetDeviceInfoFlag(sheet.get()), 1);
  EXPECT_EQ(DmGetBidiFuncBits(sheet.get()), 3);

  ASSERT_FALSE(BidiIsTrayOverridden(sheet.get()));
  ItmSetRawValue(sheet.get(), ITM_zdmChapterDefTray1, 289);
  BidiApplyDefaultTrays(sheet.get());
  EXPECT_EQ(ItmGetRawValue(sheet.get(), ITM_zdmCoverInputTray), 287u);
  EXPECT_EQ(ItmGetRawValue(sheet.get(), ITM_zdmBackCoverInputTray), 287u);
  EXPECT_EQ(ItmGetRawValue(sheet.get(), ITM_zdmMPInputTray), 289u);
  EXPECT_EQ(ItmGetRawValue(sheet.get(), ITM_wdmChapterTray), 289u);
  const WCHAR* key = ItmGetMemberName(sheet.get(), ITM_wdmChapterTray);
  ASSERT_TRUE(key && key[0]);
  EXPECT_EQ(IniReadInt(kSamplePrinterName, key, -1, CtxGetSettingsIniPath(sheet.get())), 289u);

  // Confirmed once: the user's trays stay from then on.
  BidiMarkTrayOverride(sheet.get());
  EXPECT_TRUE(BidiIsTrayOverridden(sheet.get()));
  ItmSetRawValue(sheet.get(), ITM_zdmCoverInputTray, 288);
  BidiApplyDefaultTrays(sheet.get());
  EXPECT_EQ(ItmGetRawValue(sheet.get(), ITM_zdmCoverInputTray), 288u);

  // A cache section emptied ("BidiFlag" 0) asks the device again.
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(IniWriteString(kSamplePrinterName, u"BidiFlag", u"0", BidiGetDeviceCachePath(sheet.get(), path)));
  EXPECT_TRUE(BidiHasDeviceCache(sheet.get()));
  EXPECT_FALSE(BidiIsDeviceCacheFilled(sheet.get()));
  BidiRefreshForDocumentSheets(sheet.get(), nullptr);
  EXPECT_EQ(g_runQueries, 2);
}

}  // namespace
}  // namespace zunt::test
