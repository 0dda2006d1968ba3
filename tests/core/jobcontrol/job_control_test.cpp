// The job-control client and the user-code store on the installed sample printer: the
// job-control library QARJC64.DLL loaded by name from the driver directory, its values
// and test settings in the machine's registry, what it was asked read from its call log
// ("TestLog"); the install-options INI in the machine data folder.
#include "description/option_nodes.h"
#include "install/install_services.h"
#include "install/user_code_store.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "jobcontrol/job_control.h"
#include "lifecycle/context_life.h"
#include "printer/language_codes.h"
#include "storage/data_folders.h"
#include "support/job_control_registry.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Also the section of the options INI that holds this printer's own user-code keys.
constexpr char16_t kPrinterName[] = u"ZUNT Sample";

// Gives each test an installed sample printer and a context opened on it. Hold and Held write and
// read the library's side in the registry, Text and Preset the item's side in the context, so a
// test can give the two sides different values, move some and see which side changed.
class JobControlTest : public MachineTest {
 public:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
    ctx_.reset(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    ASSERT_TRUE(ctx_ && ctx_->devmode);
    // Emptied last, so the log a test reads does not include calls made while the printer was
    // installed and the context opened.
    SetJobControlText(kJobControlKey, u"TestLog", u"");
  }
  void TearDown() override {
    // The context was opened on the printer handle, so it is released before the handle is closed.
    ctx_.reset();
    if (printer_) ClosePrinter(printer_);
    // Makes the library loadable again after a test that declared it absent.
    ZuntMachineSetSetting("absent_modules", "");
  }

  static void Hold(std::uint32_t kind, const std::u16string& text) {
    SetJobControlText(kJobControlValuesKey, JobControlKindName(kind).c_str(), text);
  }
  // What the library holds of a kind: its text, or the number of a format-4 value.
  static std::u16string Held(std::uint32_t kind, DWORD* number = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJobControlValuesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
    // The query may fill all but the last two bytes of the zeroed buffer, so a text stored without
    // its terminator still ends.
    BYTE bytes[512] = {};
    DWORD type = 0, size = sizeof bytes - 2;
    const LONG r = RegQueryValueExW(key, JobControlKindName(kind).c_str(), nullptr, &type, bytes, &size);
    RegCloseKey(key);
    // A missing value reads the same as a missing key, so tests need not care whether anything was
    // ever written there.
    if (r != ERROR_SUCCESS) return u"(none)";
    if (type == REG_DWORD && number) std::memcpy(number, bytes, 4);
    return type == REG_SZ ? std::u16string(reinterpret_cast<const char16_t*>(bytes)) : u"(number)";
  }

  std::string Text(std::uint16_t id) {
    ItemDescriptor* item = ItmFindDescriptor(ctx_.get(), id);
    // Reads the member's bytes in place. The length is bounded by the item's type size, so a
    // member filled to its last byte is not read beyond its end.
    const auto* member = reinterpret_cast<const char*>(ItmGetMemberAddress(ctx_.get(), item));
    return std::string(member, strnlen(member, ItmTypeSize(item->type)));
  }
  void Preset(std::uint16_t id, const char* text) {
    // The length leaves out the terminator. A shorter text put over a longer one, such as "kept"
    // over "12345678", is expected to read back alone, so the write has to end the text itself.
    ItmWriteMemberBytes(ctx_.get(), ItmFindDescriptor(ctx_.get(), id), text, std::strlen(text));
  }
  // A copy of the whole devmode record; comparing two of them shows a change in any item stored
  // there, not just in the ones a test names.
  std::vector<std::uint8_t> Record() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ctx_->devmode);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(DevmodeRecord));
  }
  // Sets both flags beforehand so that a fetch clearing them can be told from one that left them
  // alone.
  void MarkProviderFlags() {
    DmSetProviderUserCodeFlag(ctx_.get(), 1);
    DmSetProviderUserCodeFlag2(ctx_.get(), 1);
  }
  // True only while both flags are 1; one cleared flag is enough to make it false.
  bool ProviderFlagsSet() {
    return DmGetProviderUserCodeFlag(ctx_.get()) == 1 && DmGetProviderUserCodeFlag2(ctx_.get()) == 1;
  }
  void SetPrinterBytes(const char16_t* name, const void* data, DWORD size) {
    // The casts only satisfy the Win32 signature, which takes non-const pointers; the data is
    // read, not changed.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::u16string OptionsIni() {
    WCHAR path[MAX_PATH] = {};
    PathInDataDir(path, MAX_PATH, u"zuntopt.ini", ctx_.get());
    return path;
  }
  std::u16string OptionsValue(const char16_t* section, const char16_t* key) {
    WCHAR text[300] = {};
    // The default text tells an absent key from one that is present but empty.
    GetPrivateProfileStringW(section, key, u"(missing)", text, 300, OptionsIni().c_str());
    return text;
  }

  HANDLE printer_ = nullptr;
  ContextPtr ctx_;
};

TEST_F(JobControlTest, TheDriverIdentityGoesToTheLibraryAndNoItemChanges) {
  ItmSetRawValue(ctx_.get(), ITM_zdmLanguageID, 4);  // German
  WCHAR version[32] = {};
  ItmGetString(ctx_.get(), ItmFindDescriptor(ctx_.get(), ITM_wdmDriverVersion), version, 32);
  // An empty version would make the later comparison with the library's value meaningless.
  ASSERT_NE(version[0], 0);
  const std::vector<std::uint8_t> before = Record();
  EXPECT_EQ(JcPushValues(ctx_.get(), kJcMaskIdentity), 0);
  EXPECT_EQ(Held(256), u"ZUNT");
  EXPECT_EQ(Held(257), std::u16string(version));
  DWORD language = 0;
  EXPECT_EQ(Held(258, &language), u"(number)");
  std::uint16_t sub = 0;
  const std::uint16_t primary = ResGetLangIds(4, &sub);
  // A Windows language ID keeps the primary language in the low ten bits and the sublanguage above
  // them: with sublanguage 1 and primary 7 it is 1 << 10 | 7 = 1031.
  EXPECT_EQ(language, (static_cast<DWORD>(sub) << 10 | primary));
  EXPECT_EQ(primary, 0x07);
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(Held(1), u"(none)");  // only the masked kinds
  // One push is a complete session: the interface is obtained and the printer opened, then both
  // are given back and the library is unloaded.
  EXPECT_EQ(JobControlLog(), "get517 open close dispose517 detach");
}

TEST_F(JobControlTest, FetchedValuesArriveCutToTheirItemsAndAbsentOnesLeaveThem) {
  Hold(1, u"123456789");  // nine characters: the item keeps eight and its terminator
  Hold(2, u"Ada Lovelace");
  Hold(4, u"U-7");
  Hold(7, u"3");
  Hold(8, u"4711");
  Preset(ITM_zdmJOBPassword, "keep");  // kind 3 absent
  Preset(ITM_zdmDocumentName, "plan");  // kind 5 not asked for
  MarkProviderFlags();
  // Bit n - 1 of the mask stands for kind n. 0x00CF is 1100 1111 in binary, so kinds 1 to 4, 7 and
  // 8 are asked for and 5 and 6 are not.
  EXPECT_EQ(JcFetchValues(ctx_.get(), 0x00CF), 0);
  EXPECT_EQ(Text(ITM_zdmUserCode), "12345678");
  EXPECT_EQ(Text(ITM_zdmOwnerName), "Ada Lovelace");
  EXPECT_EQ(Text(ITM_zdmUserID), "U-7");
  EXPECT_EQ(Text(ITM_zdmStoredPassword), "4711");
  // The library holds this kind as the text "3"; the item receives the number.
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmTelLine), 3u);
  EXPECT_EQ(Text(ITM_zdmJOBPassword), "keep");
  EXPECT_EQ(Text(ITM_zdmDocumentName), "plan");
  EXPECT_FALSE(ProviderFlagsSet());
  EXPECT_EQ(DmGetProviderUserCodeFlag(ctx_.get()), 0);

  // The library says it holds no user code: the item stays.
  Preset(ITM_zdmUserCode, "kept");
  // The registry still holds "123456789" for kind 1, so only the library's answer about the kind
  // keeps that text out of the item.
  SetJobControlNumber(u"TestNoAttributesKind", 1);
  EXPECT_EQ(JcFetchValues(ctx_.get(), kJcMaskUserCode), 0);
  EXPECT_EQ(Text(ITM_zdmUserCode), "kept");
}

TEST_F(JobControlTest, ALibraryThatCannotBeReachedMovesNothing) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing. It is called after SetUp, because
    // TearDown clears the absent-module setting.
    void (*arrange)();
    bool bound;  // bound, the open refused: the fetch still clears the provider flags
    // The calls of a single attempt; each case makes two, a fetch and a push.
    const char* log;
  } cases[] = {
      {"the library is missing", [] { ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL")); }, false,
       ""},
      {"the library refuses the interface version", [] { SetJobControlNumber(u"TestRefuse517", 1); }, false,
       "refuse517 detach"},
      {"the library refuses the printer", [] { SetJobControlNumber(u"TestOpenFails", 1); }, true,
       "get517 open dispose517 detach"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called by hand because the framework does this once per test, not once per case: every case
    // starts with a new context and an emptied log.
    TearDown();
    SetUp();
    // Both refusals are switched off, so that a setting from the case before cannot decide this
    // one.
    SetJobControlNumber(u"TestRefuse517", 0);
    SetJobControlNumber(u"TestOpenFails", 0);
    Hold(1, u"42");
    Preset(ITM_zdmUserCode, "keep");
    Preset(ITM_zdmOwnerName, "Ada");
    MarkProviderFlags();
    c.arrange();
    // The mask includes kind 1, for which the library holds "42"; a fetch that got through would
    // replace "keep".
    EXPECT_NE(JcFetchValues(ctx_.get(), 0x389F), 0);
    EXPECT_EQ(Text(ITM_zdmUserCode), "keep");
    // When the library was bound, the flags are cleared even though opening the printer failed;
    // when it was not, they stay set.
    EXPECT_EQ(ProviderFlagsSet(), !c.bound);
    EXPECT_NE(JcPushValues(ctx_.get(), 0x0002), 0);
    EXPECT_EQ(Held(2), u"(none)");
    // A failed attempt must leave neither module nor table behind, including the case where both
    // had been obtained before the open was refused.
    EXPECT_EQ(ctx_->work->jobControl.module, nullptr);
    EXPECT_EQ(ctx_->work->jobControl.table, nullptr);
    if (c.bound) {
      EXPECT_EQ(JobControlLog(), std::string(c.log) + " " + c.log);
    } else {
      // With the library missing nothing is logged at all, so no joining space may be expected
      // either.
      EXPECT_EQ(JobControlLog(), c.log[0] ? std::string(c.log) + " " + c.log : "");
    }
  }
}

TEST_F(JobControlTest, AnOpenHandleCarriesReadsWritesClearsAndDeletes) {
  // Opens one session that the following reads, writes, clears and the delete share, up to
  // JcClose.
  ASSERT_EQ(JcOpen(ctx_.get()), 0);
  EXPECT_EQ(ctx_->work->jobControl.version, 517);
  EXPECT_NE(ctx_->work->jobControl.job, nullptr);
  // zdmTelLine cleared to its description default, and that number written as text.
  ItmSetRawValue(ctx_.get(), ITM_zdmTelLine, 5);
  // The default is taken from the printer description, so the test follows it instead of fixing a
  // number.
  const std::uint32_t telDefault = DescGetOptionDefault(ITM_zdmTelLine, ctx_.get());
  // Mask 0x0040 is bit 6 and so kind 7. Clearing works on both sides: the item goes back to its
  // default and the library is given the same value.
  JcClearValues(ctx_.get(), 0x0040);
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmTelLine), telDefault);
  const std::string digits = std::to_string(telDefault);
  EXPECT_EQ(Held(7), std::u16string(digits.begin(), digits.end()));
  // A text kind cleared is empty in both places.
  Preset(ITM_zdmOwnerName, "Ada");
  JcWriteValues(ctx_.get(), 0x0002);
  EXPECT_EQ(Held(2), u"Ada");
  JcClearValues(ctx_.get(), 0x0002);
  EXPECT_EQ(Text(ITM_zdmOwnerName), "");
  EXPECT_EQ(Held(2), u"");
  // A value deleted is gone; the item keeps what it had on the next read.
  Hold(4, u"U-9");
  JcReadValues(ctx_.get(), 0x0008);
  EXPECT_EQ(Text(ITM_zdmUserID), "U-9");
  EXPECT_EQ(JcDeleteValue(ctx_.get(), 4), 0);
  EXPECT_EQ(Held(4), u"(none)");
  // The read finds no value for kind 4 and leaves the item alone; an absent value is not treated
  // as an empty one.
  JcReadValues(ctx_.get(), 0x0008);
  EXPECT_EQ(Text(ITM_zdmUserID), "U-9");
  JcSendLanguage(ctx_.get());
  JcClose(ctx_.get());
  EXPECT_EQ(ctx_->work->jobControl.module, nullptr);
  // Without a handle nothing moves.
  Hold(4, u"U-1");
  JcReadValues(ctx_.get(), 0x0008);
  EXPECT_EQ(Text(ITM_zdmUserID), "U-9");
  // The result is 0 without a handle too, so it does not tell whether anything was deleted; the
  // registry check after it does.
  EXPECT_EQ(JcDeleteValue(ctx_.get(), 4), 0);
  EXPECT_EQ(Held(4), u"U-1");
  // The identity kinds have no item in printer data.
  const std::vector<std::uint8_t> before = Record();
  JcReadItemsFromPrinterData(ctx_.get(), kJcMaskIdentity);
  EXPECT_EQ(Record(), before);
}

TEST_F(JobControlTest, WithoutTheLibraryTheLoggedUserCodeBecomesTheUserCode) {
  const std::uint8_t on = 1;
  // Eight digits and the terminator, nine bytes in all, as the printer data stores the code.
  const char code[9] = {'8', '7', '6', '5', '4', '3', '2', '1', 0};
  SetPrinterBytes(u"ServerUse", &on, 1);
  SetPrinterBytes(u"UserCodeUse", &on, 1);
  SetPrinterBytes(u"UserCode", code, 9);
  MarkProviderFlags();
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL"));
  // With the library absent, the code in the printer data is copied to the user code, its use is
  // switched on and the provider flags are cleared.
  JcResyncIdentity(ctx_.get());
  EXPECT_EQ(Text(ITM_zdmUserCode), "87654321");
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmLogCodeUse), 1u);
  EXPECT_FALSE(ProviderFlagsSet());
  // The library reachable: its user code is not replaced, the identity is pushed.
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", ""));
  // Differs from the code still stored in the printer data, so a replacement would be seen.
  Preset(ITM_zdmUserCode, "11");
  JcResyncIdentity(ctx_.get());
  EXPECT_EQ(Text(ITM_zdmUserCode), "11");
  EXPECT_EQ(Held(1), u"(none)");
  EXPECT_EQ(Held(256), u"ZUNT");
}

TEST_F(JobControlTest, TheUserCodeStoreReadsPrinterDataOrTheOptionsIni) {
  // The installation wrote an options INI: taken away, so its making is seen here.
  DeleteFileW(OptionsIni().c_str());
  const std::uint8_t on = 1;
  const char code[9] = {'1', '2', '3', '4', '5', '6', '7', '8', 0};
  SetPrinterBytes(u"ServerUse", &on, 1);
  SetPrinterBytes(u"UserCodeUse", &on, 1);
  SetPrinterBytes(u"UserCode", code, 9);
  EXPECT_EQ(UcodeLoadForPrinter(ctx_.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmLogCodeUse), 1u);
  EXPECT_EQ(Text(ITM_zdmLogCode), "12345678");
  // The file deleted above was not made again, which shows that the code came from printer data
  // alone.
  EXPECT_EQ(GetFileAttributesW(OptionsIni().c_str()), INVALID_FILE_ATTRIBUTES);  // untouched

  // No printer data: the options INI, created with empty keys when missing.
  const std::uint8_t off = 0;
  // Only this flag changes; UserCodeUse and the code stay stored. ServerUse off is therefore
  // enough to send the load to the options INI.
  SetPrinterBytes(u"ServerUse", &off, 1);
  // A leftover text, so that the empty code from the new INI is seen to replace it.
  Preset(ITM_zdmLogCode, "old");
  EXPECT_EQ(UcodeLoadForPrinter(ctx_.get()), 1);
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmLogCodeUse), 0u);
  EXPECT_EQ(Text(ITM_zdmLogCode), "");
  EXPECT_EQ(OptionsValue(kPrinterName, u"UserCode"), u"0");
  EXPECT_EQ(OptionsValue(kPrinterName, u"UserCodeString"), u"");
  EXPECT_EQ(OptionsValue(u"TAVIK UserCode", u"MRUUserCode"), u"");

  const struct {
    const char* what;
    // Where the key is absent, the code counts as not in use and the most recently used one is
    // taken: the second case gives use 0 and code "2020", which is also written to the printer's
    // section.
    const char16_t* use;  // null: no "UserCode" key
    const char16_t* string;
    const char16_t* mru;
    const char16_t* fixed;
    std::uint64_t expectUse;
    const char* expectCode;
    const char16_t* written;  // [P] "UserCodeString" afterwards
  } cases[] = {
      {"the printer's own code in use", u"1", u"4711", u"", u"1", 1, "4711", u"4711"},
      {"no code of its own: the most recently used, not in use", nullptr, nullptr, u"2020", nullptr, 0, "2020",
       u"2020"},
      {"a code longer than the item is cut to it", u"1", u"1234567890", u"", u"0", 1, "12345678", u"1234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string ini = OptionsIni();
    // A null key removes the whole section, so no key of the case before remains; the ifs below
    // then leave out the keys a case wants missing.
    WritePrivateProfileStringW(kPrinterName, nullptr, nullptr, ini.c_str());
    if (c.use) WritePrivateProfileStringW(kPrinterName, u"UserCode", c.use, ini.c_str());
    if (c.string) WritePrivateProfileStringW(kPrinterName, u"UserCodeString", c.string, ini.c_str());
    if (c.fixed) WritePrivateProfileStringW(kPrinterName, u"UserCodeFIX", c.fixed, ini.c_str());
    WritePrivateProfileStringW(u"TAVIK UserCode", u"MRUUserCode", c.mru, ini.c_str());
    EXPECT_EQ(UcodeLoadFromOptionsIni(ctx_.get()), 1);
    EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmLogCodeUse), c.expectUse);
    EXPECT_EQ(Text(ITM_zdmLogCode), c.expectCode);
    // The load fills a second item with the same code, cut to the same eight characters.
    EXPECT_EQ(Text(ITM_zdmDllLogCode), c.expectCode);
    // Both "0" and a missing UserCodeFIX key give 0.
    EXPECT_EQ(DmGetUserCodeFixedFlag(ctx_.get()), c.fixed && c.fixed[0] == u'1' ? 1 : 0);
    // In the third case the INI keeps all ten digits although the item holds eight: the cut text
    // is not written back.
    EXPECT_EQ(OptionsValue(kPrinterName, u"UserCodeString"), c.written);
  }
}

}  // namespace
}  // namespace zunt::test
