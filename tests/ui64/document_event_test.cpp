// DrvDocumentEvent of the sample printer's interface library on a printer DC of the
// print-job harness: the job strings reach the graphics library's DrvEscape as escape 122
// at the start of a document, and the other events send nothing.
#include "harness.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "spooler/winddiui.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

using harness::Dc;
using harness::Driver;
using DocumentEventFn = INT(WINAPI*)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);

// A row is a 2-byte key, a 2-byte id and 522 bytes of UTF-16 text: 260 characters and their
// terminator. Four rows make the 2104 bytes that StartDoc expects.
constexpr std::size_t kRowBytes = 526;

struct Row {
  std::uint16_t key = 0, id = 0;
  std::u16string text;
};

// Cuts the escape's input into rows. Bytes after the last full row are ignored, so 2104 bytes give
// four rows and 2103 would give three. A text is read up to its first zero, so a row must hold a
// terminator.
std::vector<Row> Rows(const std::vector<std::uint8_t>& table) {
  std::vector<Row> rows;
  for (std::size_t at = 0; at + kRowBytes <= table.size(); at += kRowBytes) {
    Row r;
    std::memcpy(&r.key, table.data() + at, 2);
    std::memcpy(&r.id, table.data() + at + 2, 2);
    const auto* text = reinterpret_cast<const char16_t*>(table.data() + at + 4);
    r.text.assign(text, std::char_traits<char16_t>::length(text));
    rows.push_back(r);
  }
  return rows;
}

// Calls the library's export directly on the harness DC and reads back the escapes that DC
// recorded. Each test gets its own DC, so its list of escapes starts empty.
class DocumentEvent : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(InstallSamplePrinter(SampleDescriptionText(), &printer_));
    ui_ = LoadLibraryW((std::u16string(kDriverDirectory) + u"zuntui.dll").c_str());
    ASSERT_NE(ui_, nullptr);
    // GetProcAddress returns a generic function pointer; the step through void* gives it the
    // export's real signature.
    event_ = reinterpret_cast<DocumentEventFn>(reinterpret_cast<void*>(GetProcAddress(ui_, "DrvDocumentEvent")));
    ASSERT_NE(event_, nullptr);
    driver_ = Driver::Load(std::u16string(kDriverDirectory) + u"zuntgr.dll");
    ASSERT_NE(driver_, nullptr);
    dc_ = Dc::Create(*driver_, printer_, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  // Runs even when an assertion ended SetUp early, so the library and printer handles are tested
  // before they are released. The DC goes first because it was created on the driver and with the
  // printer handle.
  void TearDown() override {
    dc_.reset();
    driver_.reset();
    if (ui_) FreeLibrary(ui_);
    if (printer_) ClosePrinter(printer_);
  }
  void SetHelpFile(const std::u16string& name) {
    // The registry-style size is in bytes and includes the terminator: a 12-character name is
    // passed as 26. A failure here ends only this helper, not the test that called it.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                              static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // STARTDOC's rows as the graphics library received them.
  std::vector<Row> StartDoc() {
    // Counting from the present size lets one test send several documents on the same DC.
    const std::size_t before = dc_->Escapes().size();
    EXPECT_EQ(event_(printer_, dc_->Hdc(), DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(dc_->Escapes().size(), before + 1);
    // A fatal assertion can't be used in a function that returns a value. The empty result makes
    // the caller's check for four rows stop the test instead.
    if (dc_->Escapes().size() != before + 1) return {};
    const harness::EscapeCall& call = dc_->Escapes().back();
    EXPECT_EQ(call.code, 122u);
    EXPECT_EQ(call.input.size(), 2104u);
    return Rows(call.input);
  }

  HANDLE printer_ = nullptr;
  HMODULE ui_ = nullptr;
  DocumentEventFn event_ = nullptr;
  std::unique_ptr<Driver> driver_;
  std::unique_ptr<Dc> dc_;
};

TEST_F(DocumentEvent, StartDocSendsTheJobStringsOfTheHelpFilesLibrary) {
  SetHelpFile(u"zunthpus.hlp");
  const std::vector<Row> rows = StartDoc();
  ASSERT_EQ(rows.size(), 4u);
  // The fourth row is expected to be all zero, with no key, id or text.
  const Row want[] = {{731, 15000, u"Page &p"}, {733, 15001, u"Page &p of &P"}, {735, 15002, u"&p / &P"}, {0, 0, u""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].key, want[i].key);
    EXPECT_EQ(rows[i].id, want[i].id);
    EXPECT_EQ(rows[i].text, want[i].text);
  }
  // The library is freed with the send.
  EXPECT_EQ(GetModuleHandleW(u"zunthpus.dll"), nullptr);
}

TEST_F(DocumentEvent, TextsAreEmptyWithoutALibraryAndCutToARow) {
  struct Case {
    const char16_t* helpFile;
    std::size_t firstLength;
    const char16_t* second;
  };
  ASSERT_TRUE(WriteMachineFile(std::u16string(kDriverDirectory) + u"zuntlong.dll",
                               ReadTestFile(ModuleDir() + "/zunttestlong.so")));
  const Case cases[] = {
      {u"nothere.hlp", 0, u""},              // no such library
      {u"..\\zunthpus.hlp", 0, u""},         // a folder: nothing is loaded
      {u"C:\\Windows\\zunthpus.hlp", 0, u""},
      {u"zuntlong.hlp", 260, u"second"},     // 300 characters arrive as 260
  };
  // A failed load must still send four rows with their keys; only the texts are empty. The third
  // text is empty even for the long library.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.helpFile, c.helpFile + std::char_traits<char16_t>::length(c.helpFile)));
    SetHelpFile(c.helpFile);
    const std::vector<Row> rows = StartDoc();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text.size(), c.firstLength);
    EXPECT_EQ(rows[1].text, c.second);
    EXPECT_EQ(rows[2].text, u"");
    EXPECT_EQ(rows[1].key, 733);
  }
}

TEST_F(DocumentEvent, OtherEventsAnswerByTheirTableAndSendNothing) {
  // Event 0 and the number above 16 bits match none of the named events, and both answer 0.
  const struct {
    INT event;
    INT answer;
  } cases[] = {{DOCUMENTEVENT_ENDDOC, 0},     {DOCUMENTEVENT_ENDPAGE, 0},        {DOCUMENTEVENT_RESETDCPRE, 0},
               {DOCUMENTEVENT_DELETEDC, 0},   {DOCUMENTEVENT_STARTPAGE, 1},      {DOCUMENTEVENT_CREATEDCPRE, 1},
               {DOCUMENTEVENT_STARTDOCPOST, 1}, {0, 0},                           {0x10000 + DOCUMENTEVENT_ENDDOC, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(event_(printer_, dc_->Hdc(), c.event, 0, nullptr, 0, nullptr), c.answer) << c.event;
  }
  // Checked once after the loop, as the DC keeps the escapes of all the calls before it.
  EXPECT_TRUE(dc_->Escapes().empty());
}

}  // namespace
}  // namespace zunt::test
