// The job-control client on the installed sample printer: the job-control library
// QARJC64.DLL loaded from the driver directory by name, the spooler's job, the values
// and the library's test settings in the machine's registry. What the library was asked
// is read from its call log ("TestLog").
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "pjl/job_control_client.h"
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

// Checks JcPrintFetchJobValues by what it leaves in the context's items and by the exact calls in
// the library's log. A test writes values into the registry by kind number, presets an item where
// it must show whether the fetch touched it, then calls Fetch and reads the items back as text.
// Printer handle, spooler job and context are shared through the fixture, and the job starts only
// when first needed. Two table-driven tests run SetUp and TearDown by hand for each case, so they
// must also clear the handles between cases.
class JobControlClientTest : public MachineTest {
  public:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
    ctx_.reset(CtxOpen(printer_, printer_, nullptr, CTX_KIND_GENERAL));
    ASSERT_TRUE(ctx_ && ctx_->devmode);
    // Empties the call log, so that a later comparison sees only the calls made after this point.
    SetJobControlText(kJobControlKey, u"TestLog", u"");
  }
  void TearDown() override {
    // The context was opened with printer_, so it goes before the job is ended and the handle
    // closed.
    ctx_.reset();
    if (jobId_) EndDocPrinter(printer_);
    if (printer_) ClosePrinter(printer_);
  }

  static void SetValue(std::uint32_t kind, const std::u16string& text) {
    SetJobControlText(kJobControlValuesKey, JobControlKindName(kind).c_str(), text);
  }
  void SetSecureMode(DWORD mode) {
    WCHAR name[] = u"AuthenticationSecureMode";
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&mode), sizeof mode),
              static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The spooler's document whose job the values are fetched for.
  DWORD StartJob() {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Plan"), const_cast<LPWSTR>(u"C:\\job.zunt"), nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(jobId_, 0u);
    return jobId_;
  }
  // Reuses a job that is already started; a test can therefore call StartJob first, change the
  // machine, and still fetch for the earlier job.
  int Fetch() { return JcPrintFetchJobValues(ctx_.get(), printer_, jobId_ ? jobId_ : StartJob(), 0x389F); }

  std::string Text(std::uint16_t id) {
    ItemDescriptor* item = ItmFindDescriptor(ctx_.get(), id);
    const auto* member = reinterpret_cast<const char*>(ItmGetMemberAddress(ctx_.get(), item));
    // The length is bounded by the item's type size, so a value that fills its member with no
    // terminating zero is not read past its end.
    return std::string(member, strnlen(member, ItmTypeSize(item->type)));
  }
  void Preset(std::uint16_t id, const char* text) {
    ItmWriteMemberBytes(ctx_.get(), ItmFindDescriptor(ctx_.get(), id), text, std::strlen(text));
  }

  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  ContextPtr ctx_;
};

// The library's fixed transforms: mode 4 XOR 0x5A, mode 2 XOR the identity's bytes, then
// base 64 of the result.
std::string Base64(const std::string& in) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Bytes past the end count as 0, so a short last group still forms 24 bits. The single byte
    // 0x4D gives 0x4D0000, digits 19 and 16, and the text "TQ==".
    const auto byte = [&](std::size_t k) { return k < in.size() ? static_cast<std::uint8_t>(in[k]) : 0u; };
    const std::uint32_t b = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kDigits[(b >> 18) & 63];
    out += kDigits[(b >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(b >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[b & 63] : '=';
  }
  return out;
}
std::string Xor(const std::string& in, const std::string& key) {
  std::string out = in;
  // The key repeats over the text and must not be empty, as its size is the divisor. A one-byte
  // key such as 0x5A changes each byte alike.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

TEST_F(JobControlClientTest, JobValuesArriveInTheirItemsCutToTheirRoom) {
  SetValue(1, u"123456789");  // nine characters: the 18-byte buffer keeps eight
  SetValue(2, u"Ada Lovelace");
  SetValue(4, u"U-7");
  SetValue(8, u"4711");
  Preset(ITM_zdmJOBPassword, "keep");  // kind 3 absent: the item stays
  EXPECT_EQ(Fetch(), 1);
  EXPECT_EQ(Text(ITM_zdmUserCode), "12345678");
  EXPECT_EQ(Text(ITM_zdmOwnerName), "Ada Lovelace");
  EXPECT_EQ(Text(ITM_zdmUserID), "U-7");
  EXPECT_EQ(Text(ITM_zdmStoredPassword), "4711");
  EXPECT_EQ(Text(ITM_zdmJOBPassword), "keep");
  // Comparing the whole log also fixes the order: close before the two disposes, detach last. With
  // no value of kind 10 set, no transform is opened.
  EXPECT_EQ(JobControlLog(), "get517 get642 open close dispose517 dispose642 detach");
}

TEST_F(JobControlClientTest, NothingIsFetchedWithoutBothInterfacesAUserOrAnOpenHandle) {
  SetValue(1, u"42");
  const struct {
    const char* what;
    void (*arrange)(JobControlClientTest&);
    const char* log;
  } cases[] = {
      {"version 642 refused: the first interface is given back before the library goes",
       [](JobControlClientTest&) { SetJobControlNumber(u"TestRefuse642", 1); }, "get517 refuse642 dispose517 detach"},
      {"Open refused", [](JobControlClientTest&) { SetJobControlNumber(u"TestOpenFails", 1); },
       "get517 get642 open dispose517 dispose642 detach"},
      {"the spooler's user is UNKNOWN and the process user cannot be read",
       [](JobControlClientTest& t) {
         // The order matters: the job is started while the user is UNKNOWN, and only then does the
         // setting become a 300-character name, longer than the 256 Windows allows. Fetch then
         // uses this job instead of starting one under the new name.
         ASSERT_TRUE(ZuntMachineSetSetting("user", "UNKNOWN"));
         t.StartJob();
         ASSERT_TRUE(ZuntMachineSetSetting("user", std::string(300, 'u').c_str()));
       },
       "get517 get642 dispose517 dispose642 detach"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetValue(1, u"42");
    Preset(ITM_zdmUserCode, "keep");
    c.arrange(*this);
    EXPECT_EQ(Fetch(), 0);
    EXPECT_EQ(Text(ITM_zdmUserCode), "keep");
    EXPECT_EQ(JobControlLog(), c.log);
    TearDown();
    // TearDown leaves both members set. Without clearing them, the framework's own TearDown would
    // end and close them again, and the next case would fetch for the old job.
    printer_ = nullptr;
    jobId_ = 0;
  }
}

TEST_F(JobControlClientTest, ThePasswordGoesThroughBothTransforms) {
  SetValue(9, u"alice");
  SetValue(10, u"s3cret");
  SetValue(11, u"netkey");
  // Not secure: no identity is handed over.
  EXPECT_EQ(Fetch(), 1);
  EXPECT_EQ(Text(ITM_wdmAuthenticationPassword), Base64(Xor("s3cret", "\x5A")));
  EXPECT_EQ(Text(ITM_wdmAuthenticationUserName), "alice");
  EXPECT_EQ(JobControlLog().find("set"), std::string::npos) << JobControlLog();
  // Secure: Set(256) with the two texts before the first transform.
  SetJobControlText(kJobControlKey, u"TestLog", u"");
  SetSecureMode(1);
  EXPECT_EQ(Fetch(), 1);
  // The key is the user name followed by the kind 11 text. The password has six bytes, so only
  // "alicen" of the key takes part.
  EXPECT_EQ(Text(ITM_wdmAuthenticationPassword), Base64(Xor("s3cret", "alicenetkey")));
  EXPECT_NE(JobControlLog().find("tropen2 set256/16:alice|6 trclose tropen1 trclose"), std::string::npos) << JobControlLog();
}

TEST_F(JobControlClientTest, AFailedTransformEmptiesThePasswordAnAbsentOneKeepsIt) {
  const struct {
    const char* what;
    const char16_t* setting;
    // For the settings ending in Kind this is the value's kind, 10 being the password; for the
    // others it is the transform's mode. These fetches are not secure, so mode 4 runs first and
    // mode 1 second.
    DWORD value;
    const char* expected;
  } cases[] = {
      {"needed 0: absent", u"TestNeededZeroKind", 10, "keep"},
      {"the first transform fails", u"TestTransformFails", 4, ""},
      {"the second transform fails", u"TestTransformFails", 1, ""},
      {"600 bytes out of the first transform", u"TestLongOutput", 4, ""},
      {"600 bytes out of the second transform", u"TestLongOutput", 1, ""},
      {"the attributes say no value", u"TestNoAttributesKind", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetValue(10, u"s3cret");
    Preset(ITM_wdmAuthenticationPassword, "keep");
    SetJobControlNumber(c.setting, c.value);
    // A password that fails does not fail the fetch: the result is 1 in each case, and only the
    // item tells them apart.
    EXPECT_EQ(Fetch(), 1);
    EXPECT_EQ(Text(ITM_wdmAuthenticationPassword), c.expected);
    TearDown();
    printer_ = nullptr;
    jobId_ = 0;
  }
}

TEST_F(JobControlClientTest, ALongPasswordIsStoredCutToItsRoom) {
  // 192 bytes encode to 256: the longest final text; the item keeps 192 and a zero.
  SetValue(10, std::u16string(192, u'p'));
  EXPECT_EQ(Fetch(), 1);
  // Four digits carry three bytes, so the 192 digits kept stand for the first 144 bytes of the
  // password.
  EXPECT_EQ(Text(ITM_wdmAuthenticationPassword), Base64(Xor(std::string(192, 'p'), "\x5A")).substr(0, 192));
}

TEST_F(JobControlClientTest, TheDeviceInformationFlagFollowsTheCacheOrPrinterData) {
  const struct {
    const char* what;
    std::uint8_t connection;
    const char* cacheFlag;  // null: no entry for the printer
    DWORD printerFlag;
    std::uint8_t expected;
  } cases[] = {
      {"no cache entry: printer data", 0, nullptr, 1, 1},
      {"no cache entry, printer data 0", 0, nullptr, 0, 0},
      {"a filled cache", 0, "1", 0, 1},
      {"an empty cache entry", 0, "0", 1, 0},
      {"a connection reads printer data alone", 1, "1", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR name[] = u"BidiFlag";
    DWORD flag = c.printerFlag;
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&flag), sizeof flag),
              static_cast<DWORD>(ERROR_SUCCESS));
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(PathInDataDir(path, MAX_PATH, u"zuntdev.ini", ctx_.get())[0]);
    // Drops the 12 characters of "\zuntdev.ini" to get the folder. The result is ignored because
    // the folder already exists from the second case on.
    CreateDirectoryW(std::u16string(path, std::char_traits<char16_t>::length(path) - 12).c_str(), nullptr);
    // A null key removes the printer's whole section. The cases share one machine, so an earlier
    // case's entry would otherwise remain.
    WritePrivateProfileStringW(kSamplePrinterName, nullptr, nullptr, path);
    if (c.cacheFlag) {
      const std::u16string value(c.cacheFlag, c.cacheFlag + std::strlen(c.cacheFlag));
      ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinterName, u"BidiFlag", value.c_str(), path));
    }
    DmSetConnectionFlag(ctx_.get(), c.connection);
    // 7 is not an expected result, so a call that left the flag alone would fail the check.
    DmSetDeviceInfoFlag(ctx_.get(), 7);
    BidiSetJobDeviceInfoFlag(ctx_.get());
    EXPECT_EQ(DmGetDeviceInfoFlag(ctx_.get()), c.expected);
  }
}

}  // namespace
}  // namespace zunt::test
