// Contexts of the sample printer built in full, as each of the three libraries: the
// default record (option defaults, private header, environment flags, languages), the
// adoption of the printer's stored device mode, the stored items, the batch-install step
// and the release of the font lists.
#include "core/library_kind.h"
#include "defaults/derived_items.h"
#include "defaults/kept_option_defaults.h"
#include "defaults/record_defaults.h"
#include "description/bcs_file.h"
#include "description/description_cache.h"
#include "description/option_nodes.h"
#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "store_test_support.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

using zunt::LibraryKind;

std::u16string ItemText(DriverContext* ctx, std::uint16_t id) {
  WCHAR text[300] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), text, 300);
  return text;
}

template <typename T>
T At(const DevmodeRecord* record, std::size_t at) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(record) + at, sizeof value);
  return value;
}

class DefaultsTest : public DescribedStoreTest, public ::testing::WithParamInterface<LibraryKind> {
 protected:
  void SetUp() override {
    DescribedStoreTest::SetUp();
    zunt::CoreSetLibraryKind(GetParam());
  }
  void SetHelpFile(const char16_t* name) {
    Store(u"HelpFileName", name, static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * 2), REG_SZ);
  }
  void SetCompanions() {
    const std::uint32_t one = 1;
    HKEY key = nullptr;
    for (const char16_t* path : {u"Software\\TAVIK\\Toolhub\\Stackmate", u"Software\\TAVIK\\Toolhub\\Preview"}) {
      ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
      const char16_t* name = std::u16string_view(path).ends_with(u"Preview") ? u"VERSION" : u"INSTALL_COUNT";
      RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&one), 4);
      RegCloseKey(key);
    }
  }
  // The printer's stored device mode (PRINTER_INFO_8).
  void StoreDevmode(const DevmodeRecord* record) {
    PRINTER_INFO_8W info{};
    std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record),
                                    reinterpret_cast<const std::uint8_t*>(record) + kDmStoredSectionSize);
    info.pDevMode = reinterpret_cast<DEVMODEW*>(bytes.data());
    ASSERT_TRUE(SetPrinterW(Printer(), 8, reinterpret_cast<LPBYTE>(&info), 0));
  }
};

TEST_P(DefaultsTest, AFullContextWithoutAStoredDevmodeCarriesTheDefaults) {
  SetHelpFile(u"zunthpgm.hlp");
  SetCompanions();
  ContextPtr ctx = OpenFull(0);
  ASSERT_NE(ctx, nullptr);
  DriverContext* c = ctx.get();
  const DevmodeRecord* record = c->devmode;

  // The private header at its fixed bytes.
  EXPECT_EQ(std::memcmp(record->priv.signature, "ZUNT", 4), 0);
  EXPECT_EQ(At<std::uint32_t>(record, 224), 0u);
  EXPECT_EQ(At<std::uint32_t>(record, kDmModelWordAt), kDmModelWord);
  EXPECT_EQ(At<std::uint32_t>(record, kDmPrivateSizeAt), 1016u);
  EXPECT_EQ(At<std::uint32_t>(record, kDmPrivateVersionAt), 322u);
  EXPECT_EQ(At<std::uint16_t>(record, 361), 0u);
  EXPECT_EQ(At<std::uint16_t>(record, 363), 1236u);
  EXPECT_EQ(At<std::uint16_t>(record, 365), 6500u);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(record);
  EXPECT_EQ(dm->dmSize, 220);
  EXPECT_EQ(dm->dmDriverExtra, 1016);

  // Option defaults through the value maps; the preset counts from 119.
  for (std::uint16_t id : {ITM_dmOrientation, ITM_zdmMediaType, ITM_dmColor}) {
    ItemDescriptor* item = ItmFindDescriptor(c, id);
    EXPECT_EQ(ItmGetOptionValue(c, item), DescGetOptionDefault(id, c)) << id;
  }
  EXPECT_EQ(static_cast<std::int8_t>(ItmGetRawValue(c, ITM_zdmPresetNo)),
            static_cast<std::int8_t>(DescGetOptionDefault(ITM_zdmPresetNo, c) - 119));
  EXPECT_EQ(ItemText(c, ITM_wdmDriverVersion), u"8.61");
  EXPECT_EQ(ItemText(c, ITM_zdmHFFontName), u"Arial");
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmExtOutputEMFSpool), 1u);

  // The paper items in dots follow the default paper (A1) at the default resolution: the
  // sample description's geometry at 600 dpi, margins of 118 dots.
  // The model's variant, so the record passes its own identity tests.
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmDriverType), 1u);
  EXPECT_EQ(DmIsSameModelSize(record), 1);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmDstResolutionW), 600u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_dmPrintQuality), 600u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSrcPaperLengthDot), 19866u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSrcPaperWidthDot), 14031u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSrcPaperPrnLengthDot), 19630u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSrcPaperPrnWidthDot), 13795u);

  // The language of printer data "HelpFileName", not the driver's own help file.
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmLanguageID), 4u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmDspLanguageID), 4u);

  // The environment flags of the table; the companions only in the interface library.
  const bool ui = GetParam() == LibraryKind::Interface;
  EXPECT_EQ(DmGetUserDefaultFlag(c), 1);
  EXPECT_EQ(DmGetOsClass(c), 2);
  EXPECT_EQ(DmGetDefaultFileFlag(c), 1);
  EXPECT_EQ(DmGetAdministratorFlag(c), 1);
  EXPECT_EQ(DmGetConnectionFlag(c), 0);
  EXPECT_EQ(DmGetBinderAppFlag(c), ui ? 1 : 0);
  EXPECT_EQ(DmGetPreviewAppFlag(c), ui ? 1 : 0);
  EXPECT_EQ(DmGetBatchUserCodeFlag(c), 0);
  EXPECT_EQ(DmGetDeviceSheetFlag(c), 0);

  // The common block's header speaks only in the interface library.
  EXPECT_EQ(std::string(record->priv.commonMark), ui ? "ZCOMMON" : "");
  EXPECT_EQ(record->priv.commonVersion, ui ? 5 : 0);
  EXPECT_EQ(std::string(record->priv.iniFileName), "zuntuser.ini");

  // Stored items were loaded (the font lists included) and the shadow took the record.
  EXPECT_EQ(ItmGetRawValue(c, ITM_zdmDeviceFontNum), 4u);
  EXPECT_EQ(ItmGetRawValue(c, ITM_wdmSpecial1Func0 + 2), 1u);
  EXPECT_EQ(std::memcmp(c->work->shadowDevmode, record, kDmStoredSectionSize), 0);
}

TEST_P(DefaultsTest, AStoredDevmodeOfAnOlderMinorVersionIsAdoptedExceptByKindThree) {
  // A stored device mode of this model: the defaults with another version and values.
  DevmodeRecord* stored;
  {
    ContextPtr source = OpenFull(1);
    ASSERT_NE(source, nullptr);
    ItmSetRawValue(source.get(), ITM_zdmPrnMethod, 2);
    stored = source->devmode;
    std::uint32_t older = 321;
    std::memcpy(reinterpret_cast<std::uint8_t*>(stored) + kDmPrivateVersionAt, &older, 4);
    StoreDevmode(stored);
  }
  DescFreeCache();
  for (std::uint16_t kind : {0, 1, 2, 3}) {
    ContextPtr ctx = OpenFull(kind);
    ASSERT_NE(ctx, nullptr);
    const bool adopted = kind != 3;
    EXPECT_EQ(At<std::uint32_t>(ctx->devmode, kDmPrivateVersionAt), adopted ? 321u : 322u) << kind;
    if (adopted) {
      EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u) << kind;
    }
    // After adoption the extension section is empty until the stored items fill it:
    // only a context that loads them (mode 0) has the font lists.
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmDeviceFontNum), kind == 0 ? 4u : 0u) << kind;
    // The work section holds its defaults after adoption, except in the graphics library.
    const bool workDefaults = !adopted || GetParam() != LibraryKind::Graphics;
    EXPECT_EQ(ItemText(ctx.get(), ITM_wdmDriverVersion), workDefaults ? u"8.61" : u"") << kind;
  }
}

TEST_P(DefaultsTest, KindThreeTakesAStoredDevmodeOfTheSameVersion) {
  {
    ContextPtr source = OpenFull(1);
    ItmSetRawValue(source.get(), ITM_zdmPrnMethod, 2);
    StoreDevmode(source->devmode);
  }
  ContextPtr ctx = OpenFull(3);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);
}

// The second context of a printer takes the option-default pass the first one ran: the
// same record and the same change marks, as if it had run the pass itself.
TEST_P(DefaultsTest, TheNextContextGetsTheDefaultsTheFirstOneComputed) {
  SetHelpFile(u"zunthpgm.hlp");
  ItmForgetOptionDefaults();
  // Modes that load no stored items (those bring each context its own list references).
  for (std::uint16_t mode : {1, 3}) {
    ContextPtr first = OpenFull(mode);
    ContextPtr second = OpenFull(mode);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first ran the pass and loaded the resource library; the second did not need it.
    EXPECT_NE(first->resourceLibrary, nullptr) << mode;
    EXPECT_EQ(second->resourceLibrary, nullptr) << mode;
    EXPECT_EQ(std::memcmp(first->devmode, second->devmode, DmGetRecordSize()), 0) << mode;
    for (std::int64_t row = 0; row < first->items->count; ++row)
      ASSERT_EQ(first->items->rows[row].flags, second->items->rows[row].flags) << mode << " row " << row;
    EXPECT_EQ(first->work->changed, second->work->changed) << mode;
    EXPECT_EQ(first->work->pendingUpdates, second->work->pendingUpdates) << mode;
    // The strings the second context skipped still load when asked for.
    EXPECT_EQ(ItemText(second.get(), ITM_wdmDriverVersion), u"8.61");
    ItmForgetOptionDefaults();
  }
}

// A kept pass is laid over a context only while none of the rows it wrote asks for a
// refresh there; otherwise the pass runs, and the marks laid on the rows met before the
// refreshing one are put back first.
TEST_P(DefaultsTest, AKeptPassRunsAgainWhenOneOfItsRowsAsksForARefresh) {
  ItmForgetOptionDefaults();
  ContextPtr first = OpenFull(1);  // loads the resource library
  ContextPtr ctx = OpenFull(1);
  ASSERT_TRUE(ctx && !ctx->resourceLibrary);
  ItemDescriptor* low = ItmFindDescriptor(ctx.get(), ITM_dmCopies);
  ItemDescriptor* high = ItmFindDescriptor(ctx.get(), ITM_zdmPrnMethod);
  ASSERT_TRUE(low && high && low < high);
  low->flags &= ~kGroupChangeMarkMask;
  high->flags &= ~kGroupChangeMarkMask;
  const std::vector<std::uint8_t> start(reinterpret_cast<const std::uint8_t*>(ctx->devmode),
                                        reinterpret_cast<const std::uint8_t*>(ctx->devmode) + DmGetRecordSize());
  const std::uint64_t lowFlags = low->flags, highFlags = high->flags;
  auto restart = [&] {
    std::memcpy(ctx->devmode, start.data(), start.size());
    low->flags = lowFlags;
    high->flags = highFlags;
  };
  int runs = 0;
  auto pass = [&] {
    if (++runs == 1) ItmSetRawValue(ctx.get(), ITM_dmCopies, 7);
    ItmSetRawValue(ctx.get(), ITM_zdmPrnMethod, 2);
  };
  ItmRunOptionDefaultPass(ctx.get(), pass);
  ASSERT_EQ(runs, 1);

  restart();
  ItmRunOptionDefaultPass(ctx.get(), pass);  // laid over
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 7u);
  EXPECT_EQ(low->flags & kGroupChangeMarkMask, 1u);

  restart();
  high->uiFlags |= kItmRefreshRequestBits & (0u - kItmRefreshRequestBits);  // its lowest request bit
  ItmRunOptionDefaultPass(ctx.get(), pass);  // run: the second run leaves dmCopies alone
  EXPECT_EQ(runs, 2);
  EXPECT_NE(ItmGetRawValue(ctx.get(), ITM_dmCopies), 7u);
  EXPECT_EQ(low->flags, lowFlags);
  EXPECT_EQ(high->flags & kGroupChangeMarkMask, 1u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);
  ItmForgetOptionDefaults();
}

// A description loaded again (its data file changed) gives the next context its own
// defaults, though the new image may lie where the old one lay.
TEST_P(DefaultsTest, ADescriptionLoadedAgainGivesItsNewDefaults) {
  ContextPtr before = OpenFull(1);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ItmGetRawValue(before.get(), ITM_dmOrientation), 1u);
  before.reset();
  std::string text = SampleDescriptionText();
  const std::string portrait = "*DefaultZUD_Orientation: DMORIENT_PORTRAIT";
  ASSERT_NE(text.find(portrait), std::string::npos);
  text.replace(text.find(portrait), portrait.size(), "*DefaultZUD_Orientation: DMORIENT_LANDSCAPE");
  const std::u16string path = std::u16string(kDriverDirectory) + u"zunt510.zpd";
  ASSERT_TRUE(WriteMachineFile(path, text));
  zunt::desc::BcsDelete(path.c_str());
  DescFreeCache();
  ContextPtr after = OpenFull(1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(ItmGetRawValue(after.get(), ITM_dmOrientation), 2u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, DefaultsTest,
                         ::testing::Values(LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service));

TEST(DevmodeVersion, TheSizeDecidesThePublicVersion) {
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x123;
  for (auto [size, version] : {std::pair{188, 0x320}, std::pair{212, 0x400}, std::pair{220, 0x401},
                               std::pair{200, 0x123}}) {
    dm.dmSize = static_cast<WORD>(size);
    EXPECT_EQ(DmGetSpecVersion(&dm), version) << size;
  }
  EXPECT_EQ(DmGetSpecVersion(nullptr), 0);
}

// What the job-control library installed with the driver holds for the sample printer:
// its stand-in keeps each kind's value in the machine's registry; empty when none.
std::u16string HeldJobValue(std::uint32_t kind) {
  const std::string digits = std::to_string(kind);
  const std::u16string name = u"Kind" + std::u16string(digits.begin(), digits.end());
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  char16_t text[512] = {};  // a value travels in a buffer of twice its item (386 bytes for the password)
  DWORD type = 0, size = sizeof text - sizeof(char16_t);
  const LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
}

class BatchInstallTest : public DescribedStoreTest {
 protected:
  void SetUp() override {
    DescribedStoreTest::SetUp();
    ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinterName, u"DrvInstSet", u"1", kBatchIni));
    for (const char16_t* name : {u"zdmJOBPassword", u"zdmStoredPassword", u"wdmAuthenticationPassword",
                                 u"wdmAuthenticationNetworkKey", u"zdmOwnerName"})
      Store(name, "batch", 6);
  }
  void TearDown() override {
    ZuntMachineSetSetting("absent_modules", "");
    DescribedStoreTest::TearDown();
  }
  static constexpr char16_t kBatchIni[] = u"C:\\Windows\\System32\\ZUNT.ini";
};

TEST_F(BatchInstallTest, TheValuesWaitInPrinterDataUntilTheLibraryTakesThem) {
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL"));
  {
    ContextPtr ctx = OpenFull(0);
    ASSERT_NE(ctx, nullptr);
  }
  EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinterName, u"DrvInstSet", 9, kBatchIni), 1u);
  EXPECT_TRUE(HasStored(u"zdmJOBPassword"));
  EXPECT_EQ(HeldJobValue(2), u"");

  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", ""));
  ContextPtr ctx = OpenFull(0);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ItemText(ctx.get(), ITM_zdmOwnerName), u"batch");  // read under its member key
  for (std::uint32_t kind : {2u, 3u, 8u, 10u, 11u}) EXPECT_EQ(HeldJobValue(kind), u"batch") << kind;
  EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinterName, u"DrvInstSet", 9, kBatchIni), 0u);
  for (const char16_t* gone : {u"zdmJOBPassword", u"zdmStoredPassword", u"wdmAuthenticationPassword",
                               u"wdmAuthenticationNetworkKey"})
    EXPECT_FALSE(HasStored(gone));
  EXPECT_TRUE(HasStored(u"zdmOwnerName"));
}

TEST_F(BatchInstallTest, OnlyTheInterfaceLibraryRunsTheStep) {
  for (LibraryKind kind : {LibraryKind::Graphics, LibraryKind::Service}) {
    zunt::CoreSetLibraryKind(kind);
    ContextPtr ctx = OpenFull(0);
    ASSERT_NE(ctx, nullptr);
  }
  EXPECT_EQ(HeldJobValue(2), u"");
  EXPECT_EQ(GetPrivateProfileIntW(kSamplePrinterName, u"DrvInstSet", 9, kBatchIni), 1u);
}

}  // namespace
}  // namespace zunt::test
