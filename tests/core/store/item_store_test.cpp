// The printer-data item store: round trips between two contexts of one printer, the
// value forms, the change test and forced saves, the contexts that never read the
// settings INI, INI numbers and kept empty texts, the one-way migration of grouped
// values, the member-key passes, and saves that fail.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/fast_ini.h"
#include "storage/item_store.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "store_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::test {
namespace {

std::u16string ItemText(DriverContext* ctx, std::uint16_t id) {
  WCHAR text[300] = {};
  ItmGetString(ctx, ItmFindDescriptor(ctx, id), text, 300);
  return text;
}

struct NumberCase {
  std::uint16_t id;
  std::uint64_t value;  // as ItmGetRawValue reads it back
};
// Section-2 printer-data items of every width and a bit pair sharing one word, the
// lock groups, and settings-INI items of sections 1 and 3 (a u32 above 2^31 included).
constexpr NumberCase kStoredNumbers[] = {
    {ITM_zdmPrinterMemory, 0x12345678u}, {ITM_zdmMemoryType, 200}, {ITM_zdmTray1Paper, 0xBEEF},
    {ITM_zdmSourceOptionTypeDuplex, 1},  {ITM_zdmSourceOptionTypeManual, 1}, {ITM_zdmLogging, 7},
    {ITM_zdmLockInfoLockInfo, 1},        {10400, 1}, {ITM_zdmLock000InfoBitMedia, 1},
    {ITM_zdmLock001InfoBitColor, 1},     {ITM_zdmPrnMethod, 3}, {ITM_zdmFrontFunc, 0xFFFFFFF0u},
    {ITM_wdmChapterMax, 65535},          {ITM_zdmActionProof, 1},
};

TEST_F(StoreTest, ItemsSavedByOneContextAreLoadedByAnother) {
  ContextPtr a = OpenStore();
  ASSERT_NE(a, nullptr);
  for (const NumberCase& c : kStoredNumbers) ItmSetRawValue(a.get(), c.id, c.value);
  // A string item at its whole capacity: 17 characters, no terminator in the member.
  const char full[] = "ABCDEFGHIJKLMNOPQ";
  ItmWriteMemberBytes(a.get(), ItmFindDescriptor(a.get(), ITM_wdmPrintPostTray1Name), full, 17);
  ItmSetString(a.get(), ItmFindDescriptor(a.get(), ITM_wdmOvlPath), u"C:\\Overlays");

  EXPECT_EQ(PrnSaveItems(Printer(), a.get(), 2, kPrnSaveForce), 1);
  EXPECT_EQ(PrnSaveItems(Printer(), a.get(), 1, 0), 1);
  EXPECT_EQ(PrnSaveItems(Printer(), a.get(), 3, 0), 1);

  ContextPtr b = OpenStore();
  ASSERT_EQ(PrnLoadItems(Printer(), b.get(), -1, kPrnLoadPlain), 1);
  for (const NumberCase& c : kStoredNumbers) EXPECT_EQ(ItmGetRawValue(b.get(), c.id), c.value) << c.id;
  EXPECT_EQ(std::memcmp(ItmGetMemberAddress(b.get(), ItmFindDescriptor(b.get(), ITM_wdmPrintPostTray1Name)), full, 17),
            0);
  EXPECT_EQ(ItemText(b.get(), ITM_wdmOvlPath), u"C:\\Overlays");

  // The forms in printer data: zdmLogging as REG_DWORD, the rest as REG_BINARY of the
  // member's size (a bit item as 4 bytes), strings at their whole capacity.
  struct Form {
    const char16_t* name;
    DWORD type;
    std::size_t size;
  };
  for (const Form& f : {Form{u"Logging", REG_DWORD, 4}, Form{u"RAM", REG_BINARY, 4}, Form{u"RAMType", REG_BINARY, 1},
                        Form{u"Tray1Paper", REG_BINARY, 2}, Form{u"Duplex", REG_BINARY, 4},
                        Form{u"Tray1", REG_BINARY, 17}, Form{u"zdmLockInfo", REG_BINARY, 4},
                        Form{u"zdmLock000InfoBit", REG_BINARY, 1}, Form{u"zdmLock001InfoBit", REG_BINARY, 1}}) {
    DWORD type = 0;
    EXPECT_EQ(Stored(f.name, &type).size(), f.size) << std::string(f.name, f.name + std::char_traits<char16_t>::length(f.name));
    EXPECT_EQ(type, f.type);
  }
  EXPECT_EQ(Stored(u"zdmLockInfo"), (std::vector<std::uint8_t>{0x01, 0x40, 0, 0}));  // bits 0 and 14
  EXPECT_FALSE(HasStored(u"LockDriver"));  // grouped items are not stored one by one
  EXPECT_EQ(IniValue(a.get(), u"FrontFunc"), u"4294967280");
  EXPECT_EQ(IniValue(a.get(), u"zdmAction"), u"2");
  EXPECT_EQ(IniValue(a.get(), u"ACT_PROOFPRINT"), u"(none)");
}

TEST_F(StoreTest, ASectionTwoSaveWritesOnlyWhatDiffersFromTheShadowUnlessForced) {
  ContextPtr ctx = OpenStore();
  ItmSetRawValue(ctx.get(), ITM_zdmPrinterMemory, 64);
  ItmSetRawValue(ctx.get(), ITM_zdmSourceOptionTypeRoll, 1);
  CtxSaveShadowDevmode(ctx.get());
  // A handle that may not write printer data fails any write: a save through it that
  // answers 1 wrote nothing.
  EXPECT_EQ(PrnSaveItems(ReadOnlyPrinter(), ctx.get(), 2, 0), 1);
  ItmSetRawValue(ctx.get(), ITM_zdmLock000InfoBitNupKind, 1);
  EXPECT_EQ(PrnSaveItems(ReadOnlyPrinter(), ctx.get(), 2, 0), 0);

  ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 2, 0), 1);
  EXPECT_EQ(Stored(u"zdmLock000InfoBit"), std::vector<std::uint8_t>{0x08});
  EXPECT_FALSE(HasStored(u"RAM"));  // unchanged since the shadow

  ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 2, kPrnSaveForce), 1);
  for (std::int64_t row = 0; row < ctx->items->count; ++row) {
    const ItemDescriptor& item = ctx->items->rows[row];
    if (ItmTypeSection(item.type) != 2 || item.storageKind != kStoragePrinterData || !item.storageName) continue;
    const bool groupMember = (item.id > 10386 && item.id <= 10417) || (item.id > 10418 && item.id <= 10425) ||
                             (item.id > 10426 && item.id <= 10433);
    if (groupMember || item.id == 10386 || item.id == 10418 || item.id == 10426) continue;
    EXPECT_TRUE(HasStored(item.storageName)) << item.id;
  }
  EXPECT_EQ(Stored(u"RAM"), (std::vector<std::uint8_t>{64, 0, 0, 0}));
}

TEST_F(StoreTest, CapabilityDocumentAndModeOneContextsReadNoSettingsIniItem) {
  struct Case {
    std::uint32_t kind;
    std::uint16_t mode;
    std::uint64_t expect;
  };
  for (const Case& c : {Case{CTX_KIND_CAPABILITIES, 0, 0}, Case{CTX_KIND_DOCUMENT_PROPERTIES, 0, 0},
                        Case{CTX_KIND_GENERAL, 1, 0}, Case{CTX_KIND_GENERAL, 0, 3}, Case{CTX_KIND_GENERAL, 3, 3}}) {
    ContextPtr ctx = OpenStore(c.kind, c.mode);
    SetIniValue(ctx.get(), u"PrnMethod", u"3");
    ItmSetRawValue(ctx.get(), ITM_zdmTray2Paper, 0);
    std::uint16_t paper = 9;
    Store(u"Tray2Paper", &paper, 2);
    PrnLoadItems(Printer(), ctx.get(), -1, kPrnLoadPlain);
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), c.expect) << c.kind << " mode " << c.mode;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmTray2Paper), 9u);  // printer data is read by all
  }
}

TEST_F(StoreTest, IniTextsAreReadByTheItemsValueType) {
  ContextPtr ctx = OpenStore();
  struct Case {
    std::uint16_t id;
    const char16_t* text;
    int found;
    std::uint64_t expect;
  };
  const Case cases[] = {
      {ITM_dmOrientation, u"-1", 1, 0xFFFFFFFFu},  // signed 16-bit: sign-extended
      {ITM_wdmChapterMax, u"-1", 1, 65535},        // unsigned 16-bit
      {ITM_zdmPrnMethod, u"300", 1, 44},           // unsigned 8-bit keeps the low byte
      {ITM_zdmFrontFunc, u"4294967295", 1, 0xFFFFFFFFu},
      {ITM_zdmFrontFunc, u" +12", 1, 12},
      {ITM_zdmActionProof, u"5", 1, 1},  // a bit item: set for any non-zero number
      {ITM_wdmChapterTrayMax, u"", 0, 77},
  };
  for (const Case& c : cases) {
    ItemDescriptor* item = ItmFindDescriptor(ctx.get(), c.id);
    item->storageName = u"Probe";
    ItmSetRawValue(ctx.get(), c.id, c.id == ITM_wdmChapterTrayMax ? 77 : 0);
    SetIniValue(ctx.get(), u"Probe", c.text);
    EXPECT_EQ(IniReadItem(ctx.get(), item, CtxGetSettingsIniPath(ctx.get())), c.found) << c.id;
    EXPECT_EQ(ItmGetRawValue(ctx.get(), c.id), c.expect) << c.id;
  }
  // A relative or missing INI path reads nothing and counts as done.
  ItemDescriptor* item = ItmFindDescriptor(ctx.get(), ITM_zdmPrnMethod);
  EXPECT_EQ(IniReadItem(ctx.get(), item, u"zuntuser.ini"), 1);
  EXPECT_EQ(IniReadItem(ctx.get(), item, nullptr), 1);
}

TEST_F(StoreTest, AnEmptyIniTextIsAValueOnlyForTheItemsThatKeepIt) {
  ContextPtr ctx = OpenStore();
  const std::u16string ini = CtxGetSettingsIniPath(ctx.get());
  for (std::uint16_t id : {ITM_zdmCopyProtectChar, ITM_wdmAuthenticationUserName, ITM_wdmOvlPath}) {
    const bool kept = id != ITM_wdmOvlPath;
    ItemDescriptor* item = ItmFindDescriptor(ctx.get(), id);
    item->storageName = ItmGetMemberName(ctx.get(), id);
    ItmSetString(ctx.get(), item, u"abc");
    // Key missing: the item stays as it was.
    EXPECT_EQ(IniReadItem(ctx.get(), item, ini.c_str()), 0) << id;
    EXPECT_EQ(ItemText(ctx.get(), id), u"abc");
    // Present but empty: an empty text for 524 and 1112, nothing for the others.
    SetIniValue(ctx.get(), item->storageName, u"");
    EXPECT_EQ(IniReadItem(ctx.get(), item, ini.c_str()), kept ? 1 : 0) << id;
    EXPECT_EQ(ItemText(ctx.get(), id), kept ? u"" : u"abc");
  }
}

TEST_F(StoreTest, AnInMemoryImageTellsAnEmptyKeptTextFromAMissingKey) {
  ContextPtr ctx = OpenStore();
  const WCHAR* ini = CtxGetSettingsIniPath(ctx.get());
  ItemDescriptor* item = ItmFindDescriptor(ctx.get(), ITM_zdmCopyProtectChar);
  item->storageName = u"CopyProtect";
  ItemDescriptor* other = ItmFindDescriptor(ctx.get(), ITM_wdmOvlPath);
  struct Case {
    const char* section;
    ItemDescriptor* item;
    int found;
    const char16_t* text;
  };
  const Case cases[] = {
      {"Other=1\r\ncopyprotect=\r\nNext=2\r\n", item, 1, u""},   // present and empty, any case
      {"Other=1\r\nCopyProtect=\n", item, 1, u""},                     // a bare LF ends the line too
      {"Other=1\r\nCopyProtectX=\r\n", item, 0, u"abc"},              // a longer key is another key
      {"Other=1\r\n[Next]\r\nCopyProtect=\r\n", item, 0, u"abc"},    // another section's key
      {"CopyProtect=*\r\n", item, 1, u"*"},
      {"OverlayDataPath=\r\n", other, 0, u"abc"},                       // only 524 and 1112 keep it
  };
  for (const Case& c : cases) {
    ItmSetString(ctx.get(), c.item, u"abc");
    FastIniCursor image(c.section);
    EXPECT_EQ(IniReadItem(ctx.get(), c.item, ini, &image), c.found) << c.section;
    EXPECT_EQ(ItemText(ctx.get(), static_cast<std::uint16_t>(c.item->id)), c.text) << c.section;
  }
}

// Printer-data values read from one list of the printer's values give what each value's
// own read gives: found or not, the bytes copied, the rest of the buffer untouched.
TEST_F(StoreTest, ValuesReadFromOneListAnswerAsEachReadDoes) {
  const std::uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Store(u"zdmFour", bytes, 4);
  Store(u"zdmTwelve", bytes, 12);
  Store(u"zdmEmpty", bytes, 0);
  Store(u"Caf\u00e9", bytes, 4);
  struct Case {
    const char16_t* name;
    DWORD size;
  };
  const Case cases[] = {
      {u"zdmFour", 4},  {u"ZDMFOUR", 8},      {u"zdmfour", 3},  {u"zdmTwelve", 12}, {u"zdmTwelve", 11},
      {u"zdmEmpty", 4}, {u"zdmMissing", 4},   {u"zdmFou", 4},   {u"zdmFourX", 4},   {u"CAF\u00c9", 4},
      {u"zdmFour", 0},
  };
  for (HANDLE printer : {Printer(), ReadOnlyPrinter(), static_cast<HANDLE>(nullptr)}) {
    PrinterDataReads reads(printer);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.size);
      std::uint8_t expected[16], got[16];
      std::memset(expected, 0xEE, sizeof expected);
      std::memset(got, 0xEE, sizeof got);
      EXPECT_EQ(reads.Get(got, c.size, c.name), PrnGetData(printer, expected, c.size, c.name));
      EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
    }
  }
  // A value written after the list shows once the list is read again.
  PrinterDataReads reads(Printer());
  std::uint32_t value = 0;
  ASSERT_TRUE(reads.Get(&value, 4, u"zdmFour"));
  const std::uint32_t changed = 77;
  Store(u"zdmFour", &changed, 4);
  reads.Forget();
  ASSERT_TRUE(reads.Get(&value, 4, u"zdmFour"));
  EXPECT_EQ(value, 77u);
}

// A load pass reads the printer's data and the settings INI once each; the next pass
// sees what another process changed in between.
TEST_F(StoreTest, TheNextLoadSeesValuesAnotherProcessChanged) {
  ContextPtr ctx = OpenStore();
  const std::u16string ini = CtxGetSettingsIniPath(ctx.get());
  const std::u16string dataName = ItmFindDescriptor(ctx.get(), ITM_zdmPrinterMemory)->storageName;
  const std::u16string iniKey = ItmFindDescriptor(ctx.get(), ITM_zdmPrnMethod)->storageName;
  const std::uint32_t one = 1;
  Store(dataName.c_str(), &one, 4);
  SetIniValue(ctx.get(), iniKey.c_str(), u"1");
  ASSERT_EQ(PrnLoadItems(Printer(), ctx.get(), -1, kPrnLoadPlain), 1);
  ASSERT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrinterMemory), 1u);
  ASSERT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 1u);

  const pid_t writer = fork();
  if (writer == 0) {
    std::u16string name = kSamplePrinterName, value = dataName;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, &all)) _exit(1);
    std::uint32_t two = 2;
    if (SetPrinterDataW(h, value.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&two), 4) != ERROR_SUCCESS) _exit(2);
    ClosePrinter(h);
    _exit(WritePrivateProfileStringW(kSamplePrinterName, iniKey.c_str(), u"2", ini.c_str()) ? 0 : 3);
  }
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(PrnLoadItems(Printer(), ctx.get(), -1, kPrnLoadPlain), 1);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrinterMemory), 2u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmPrnMethod), 2u);
}

TEST_F(StoreTest, SingleLockValuesMigrateOnceToTheGroupAndStay) {
  const std::uint32_t one = 1;
  Store(u"LockDriver", &one, 4);
  ContextPtr ctx = OpenStore();
  PrnLoadItems(Printer(), ctx.get(), 2, kPrnLoadPlain);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmLockInfoLockInfo), 1u);
  EXPECT_EQ(Stored(u"zdmLockInfo"), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Stored(u"LockDriver"), (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(ItmFindDescriptor(ctx.get(), ITM_zdmLockInfoLockInfo)->storageName, std::u16string(u"LockDriver"));

  // Once the group exists the single value is never read again.
  const std::uint32_t zero = 0;
  Store(u"LockDriver", &zero, 4);
  ContextPtr again = OpenStore();
  PrnLoadItems(Printer(), again.get(), 2, kPrnLoadPlain);
  EXPECT_EQ(ItmGetRawValue(again.get(), ITM_zdmLockInfoLockInfo), 1u);
}

TEST_F(StoreTest, ActionValuesInTheIniMigrateToTheGroup) {
  ContextPtr ctx = OpenStore();
  SetIniValue(ctx.get(), u"ACT_SECUREPRINT", u"1");
  SetIniValue(ctx.get(), u"ACT_SAVEPRINT", u"1");
  PrnLoadItems(Printer(), ctx.get(), 1, kPrnLoadPlain);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmActionSecurity), 1u);
  EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmActionSave), 1u);
  EXPECT_EQ(IniValue(ctx.get(), u"zdmAction"), u"257");  // bits 0 and 8
  EXPECT_EQ(IniValue(ctx.get(), u"ACT_SECUREPRINT"), u"1");
  EXPECT_EQ(ItmFindDescriptor(ctx.get(), ITM_zdmActionSecurity)->storageName, std::u16string(u"ACT_SECUREPRINT"));
}

TEST_F(StoreTest, ASectionThreeSaveWritesTheChapterItemsAgainUnderTheirMemberKeys) {
  ContextPtr ctx = OpenStore();
  ItmSetRawValue(ctx.get(), ITM_wdmChapterMax, 12);
  ItmSetRawValue(ctx.get(), ITM_wdmChapterNum, 4);
  ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 3, 0), 1);
  EXPECT_EQ(IniValue(ctx.get(), u"ChapterMax"), u"12");
  EXPECT_EQ(IniValue(ctx.get(), u"wdmChapterNum"), u"4");
  // The chapter module keeps every other item out of the member-key pass.
  EXPECT_EQ(IniValue(ctx.get(), u"wdmOvlPath"), u"(none)");
  EXPECT_EQ(IniValue(ctx.get(), u"wdmChapterMax"), u"(none)");
  EXPECT_EQ(std::u16string(ItmFindDescriptor(ctx.get(), ITM_wdmOvlPath)->storageName), u"OverlayDataPath");
  // The member-key switch stays in the context.
  const ItemDescriptor* num = ItmFindDescriptor(ctx.get(), ITM_wdmChapterNum);
  EXPECT_EQ(num->storageKind, kStorageSettingsIni);
  EXPECT_EQ(std::u16string(num->storageName), u"wdmChapterNum");
}

TEST_F(StoreTest, AMemberKeyPassWithoutModulesMovesNoItem) {
  ContextPtr ctx = OpenStore();
  CtxFreeModules(ctx.get());
  ctx->work->modules = nullptr;
  ItmSetRawValue(ctx.get(), ITM_wdmChapterNum, 4);
  ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 2, kPrnSaveMemberKeys), 1);
  ASSERT_EQ(PrnSaveItems(Printer(), ctx.get(), 3, kPrnSaveMemberKeys), 1);
  EXPECT_EQ(IniValue(ctx.get(), u"wdmChapterNum"), u"(none)");
  for (std::int64_t row = 0; row < ctx->items->count; ++row)
    ASSERT_EQ(ctx->items->rows[row].storageName, ItmStaticTable().rows[row].storageName) << row;
}

TEST_F(StoreTest, ItemsTravelThroughAnInMemoryIniImage) {
  ContextPtr ctx = OpenStore();
  const WCHAR* ini = CtxGetSettingsIniPath(ctx.get());
  ItmSetRawValue(ctx.get(), ITM_zdmPrnMethod, 3);
  ItmSetRawValue(ctx.get(), ITM_wdmChapterMax, 65535);
  ItmSetString(ctx.get(), ItmFindDescriptor(ctx.get(), ITM_wdmOvlPath), u"C:\\Forms");
  std::string block = "[ZUNT Sample]\r\n";
  std::uint32_t length = static_cast<std::uint32_t>(block.size());
  block.resize(kFastIniBlockCapacity);
  for (std::uint16_t id : {ITM_zdmPrnMethod, ITM_wdmChapterMax, ITM_wdmOvlPath})
    ASSERT_EQ(WriteItemToIni(nullptr, ctx.get(), ItmFindDescriptor(ctx.get(), id), ini, block.data(), &length), 1);
  block.resize(length);
  EXPECT_EQ(block, "[ZUNT Sample]\r\nPrnMethod=3\r\nChapterMax=65535\r\nOverlayDataPath=C:\\Forms\r\n");
  EXPECT_EQ(IniValue(ctx.get(), u"PrnMethod"), u"(none)");  // the file is untouched

  ContextPtr other = OpenStore();
  const char* section = FastIniFindSection(kSamplePrinterName, block.c_str());
  ASSERT_NE(section, nullptr);
  FastIniCursor image(section);
  for (std::uint16_t id : {ITM_zdmPrnMethod, ITM_wdmChapterMax, ITM_wdmOvlPath})
    EXPECT_EQ(IniReadItem(other.get(), ItmFindDescriptor(other.get(), id), ini, &image), 1) << id;
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_zdmPrnMethod), 3u);
  EXPECT_EQ(ItmGetRawValue(other.get(), ITM_wdmChapterMax), 65535u);
  EXPECT_EQ(ItemText(other.get(), ITM_wdmOvlPath), u"C:\\Forms");
  EXPECT_EQ(IniReadItem(other.get(), ItmFindDescriptor(other.get(), ITM_zdmFrontFunc), ini, &image), 0);
}

TEST_F(StoreTest, MemberNameAccessUsesTheMemberKeyForOneCall) {
  ContextPtr ctx = OpenStore();
  ItemDescriptor* code = ItmFindDescriptor(ctx.get(), ITM_zdmUserCode);
  ItmSetString(ctx.get(), code, u"4711");
  ASSERT_EQ(PrnWriteItemByMemberName(Printer(), ctx.get(), code), 1);
  EXPECT_EQ(Stored(u"zdmUserCode").size(), 9u);
  EXPECT_FALSE(HasStored(u"UserCode"));
  ItmSetString(ctx.get(), code, u"");
  ASSERT_EQ(PrnReadItemByMemberName(Printer(), ctx.get(), code), 1);
  EXPECT_EQ(ItemText(ctx.get(), ITM_zdmUserCode), u"4711");
  EXPECT_EQ(std::u16string(code->storageName), u"UserCode");
  EXPECT_EQ(PrnReadItemByMemberName(Printer(), ctx.get(), nullptr), 0);
}

}  // namespace
}  // namespace zunt::test
