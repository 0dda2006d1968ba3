// The escapes of the sample printer's graphics library as an application sends them
// through GDI (the print-job harness): what each code answers and writes back, the job
// values they set as the job header carries them, the job strings, passthrough data in
// the spooler's job file, and the settings INI path that stays the printer's.
#include "entry/pdev.h"
#include "job_fixture.h"
#include "zunt/api/job_string_table.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr ULONG kFailed = 0xFFFFFFFFu;

std::vector<std::uint8_t> Bytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(p, p + n);
}
template <typename T>
std::vector<std::uint8_t> Value(T v) {
  return Bytes(&v, sizeof v);
}
std::vector<std::uint8_t> Text(const std::string& s) { return Bytes(s.data(), s.size()); }
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Where `what` starts in `bytes`, or npos.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  return AsString(bytes).find(what);
}

class EscapeTest : public JobTest {
 protected:
  Pdev* ThePdev() const { return reinterpret_cast<Pdev*>(dc_->Pdev()); }
  ULONG Escape(ULONG code, const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* output = nullptr) {
    return dc_->Escape(code, input, output);
  }
  // A text item of the PDEV's settings.
  std::string ItemText(std::uint16_t id) {
    return reinterpret_cast<const char*>(ItmGetValue(ThePdev()->context, id));
  }
};

TEST_F(EscapeTest, EachCodeAnswersAndWritesWhatItShould) {
  ASSERT_TRUE(OpenDc());
  struct Case {
    ULONG code;
    std::vector<std::uint8_t> input;
    std::size_t outputSize;  // 0: no output
    ULONG result;
    std::string written;  // the output's first bytes
  };
  const std::vector<Case> cases = {
      {8, Value<std::uint16_t>(17), 0, 999, ""},  // the copy limit
      {8, Value<std::uint16_t>(19), 0, 0, ""},    // PASSTHROUGH only in passthrough mode
      {8, Value<std::uint16_t>(18), 0, 0, ""},
      {8, Value<std::uint16_t>(42), 0, 1, ""},
      {8, Value<std::uint16_t>(126), 0, 1, ""},
      {8, Value<std::uint16_t>(127), 0, 0, ""},
      {8, {17}, 0, 0, ""},                        // shorter than its field: no code asked
      {18, {}, 0, 0, ""},                         // not supported
      {19, Value<std::uint16_t>(0), 0, 0, ""},
      {20, {}, 8, 1, std::string("ZUNT\0", 5)},
      {20, {}, 4, 0, ""},                         // too small: nothing written
      {140, {}, 64, 1, std::string("KORVEL.LIB MASTER 1.66.00\0", 26)},
      {140, {}, 25, 0, ""},
      {141, {}, 64, 1, std::string("zuntspl.dll\0", 12)},
      {141, {}, 0, 0, ""},
      {119, {}, 0, 1, ""},                        // readers answer 1 without an output
      {120, {}, 0, 1, ""},
      {126, {}, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "escape " << c.code << ", " << c.input.size() << " bytes in, "
                                    << c.outputSize << " out");
    std::vector<std::uint8_t> output(c.outputSize, 0xEE);
    EXPECT_EQ(Escape(c.code, c.input, c.outputSize ? &output : nullptr), c.result);
    if (c.written.empty())
      EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](std::uint8_t b) { return b == 0xEE; }));
    else
      EXPECT_EQ(AsString(output).substr(0, c.written.size()), c.written);
  }

  // The readers: tray, print method, outside application, as the settings hold them.
  DriverContext* ctx = ThePdev()->context;
  for (auto [code, item] : {std::pair<ULONG, std::uint16_t>{119, ITM_dmDefaultSource}, {120, ITM_zdmPrnMethod},
                            {126, ITM_zdmAPIUseFlag}}) {
    std::vector<std::uint8_t> output(2);
    EXPECT_EQ(Escape(code, {}, &output), 1u);
    EXPECT_EQ(output, Value(static_cast<std::uint16_t>(ItmGetValue(ctx, item)))) << code;
  }
}

TEST_F(EscapeTest, SetCopyCountKeepsTheCopiesWithinTheLimit) {
  ASSERT_TRUE(StartJob());
  struct Case {
    std::uint32_t asked;
    std::int32_t set;
  };
  for (const Case c : {Case{0, 1}, Case{5000, 999}, Case{0xFFFFFFFFu, 999}, Case{999, 999}, Case{7, 7}}) {
    std::vector<std::uint8_t> output(4);
    EXPECT_EQ(Escape(17, Value(c.asked), &output), 1u) << c.asked;
    EXPECT_EQ(output, Value(c.set)) << c.asked;
    EXPECT_EQ(ThePdev()->copies, c.set);
    EXPECT_EQ(static_cast<std::int16_t>(ItmGetRawValue(ThePdev()->context, ITM_dmCopies)), c.set);
  }
  EXPECT_EQ(Escape(17, {}), kFailed);
  EXPECT_EQ(Escape(17, {5, 0}), kFailed);  // shorter than its field
  EXPECT_EQ(ThePdev()->copies, 7);
  // Without an output the copies are still set.
  EXPECT_EQ(Escape(17, Value<std::uint32_t>(3)), 1u);
  ASSERT_TRUE(Page());
  const std::vector<std::uint8_t> job = EndJobBytes();
  EXPECT_NE(Find(job, "@PJL SET COPIES = 3 \r\n"), std::string::npos) << AsString(job);
}

TEST_F(EscapeTest, DeviceUnitsGiveOffsetsOnlyWhileAPageIsOpen) {
  ASSERT_TRUE(StartJob());
  std::vector<std::uint8_t> output(16);
  ASSERT_EQ(Escape(42, {}, &output), 1u);
  float units[4];
  std::memcpy(units, output.data(), sizeof units);
  EXPECT_EQ(units[0], static_cast<float>(dc_->GdiInfo().ulHorzRes));
  EXPECT_EQ(units[1], static_cast<float>(dc_->GdiInfo().ulVertRes));
  EXPECT_EQ(units[2], 0.0f);
  EXPECT_EQ(units[3], 0.0f);
  std::vector<std::uint8_t> small(12, 0xEE);
  EXPECT_EQ(Escape(42, {}, &small), 0u);
  EXPECT_EQ(small, std::vector<std::uint8_t>(12, 0xEE));
}

TEST_F(EscapeTest, JobValuesAreCutToTheirRoomAndSurviveTheDocumentStart) {
  ASSERT_TRUE(OpenDc());
  // Inputs end where their stated length does, terminated or not.
  EXPECT_EQ(Escape(111, Text("123456789012")), 1u);            // room 9: keeps 8
  EXPECT_EQ(Escape(112, Text(std::string("Ann\0Smith", 9))), 1u);
  EXPECT_EQ(Escape(116, Text(std::string(70, '5'))), 1u);      // room 65
  EXPECT_EQ(Escape(117, Text(" 42 lines")), 1u);
  EXPECT_EQ(Escape(123, Text(std::string(140, 'u'))), 1u);     // room 129
  EXPECT_EQ(Escape(125, Text(std::string(200, 'p'))), 1u);     // room 193
  EXPECT_EQ(ItemText(ITM_zdmUserCode), "12345678");
  ASSERT_TRUE(dc_->StartDoc(u"Test page", jobId_));
  EXPECT_EQ(ItemText(ITM_zdmUserCode), "12345678");
  EXPECT_EQ(ItemText(ITM_zdmOwnerName), "Ann");
  EXPECT_EQ(ItemText(ITM_zdmTelNo), std::string(64, '5'));
  EXPECT_EQ(ItmGetRawValue(ThePdev()->context, ITM_zdmTelLine), 42u);
  EXPECT_EQ(ItemText(ITM_wdmAuthenticationUserName), std::string(128, 'u'));
  EXPECT_EQ(ItemText(ITM_wdmAuthenticationPassword), std::string(192, 'p'));
  ASSERT_TRUE(Page());
  const std::vector<std::uint8_t> job = EndJobBytes();
  EXPECT_NE(Find(job, "@PJL SET USERCODE = 12345678 \r\n"), std::string::npos) << AsString(job);

  // An empty input empties the value; a missing one counts as 0 for the line.
  ASSERT_TRUE(OpenDc());
  EXPECT_EQ(Escape(111, Text("4711")), 1u);
  EXPECT_EQ(Escape(111, {}), 1u);
  EXPECT_EQ(ItemText(ITM_zdmUserCode), "");
  EXPECT_EQ(Escape(117, {}), 1u);
  EXPECT_EQ(ItmGetRawValue(ThePdev()->context, ITM_zdmTelLine), 0u);
}

TEST_F(EscapeTest, JobStringsFillTheRowsByPosition) {
  ASSERT_TRUE(OpenDc());
  const JobStringTable& own = ThePdev()->jobStrings;
  EXPECT_EQ(own.rows[0].key, 731);
  EXPECT_EQ(own.rows[1].stringId, 15001);
  EXPECT_EQ(own.rows[2].text[0], u'\0');

  // The rows in another key order, each text where its position puts it.
  JobStringTable sent{};
  const std::u16string texts[] = {u"Seite &p", u"&p / &P", std::u16string(300, u'x')};
  const std::uint16_t keys[] = {735, 731, 733};
  for (int i = 0; i < 3; ++i) {
    sent.rows[i].key = keys[i];
    sent.rows[i].stringId = static_cast<std::uint16_t>(15002 - i);
    const std::size_t n = std::min(texts[i].size(), kJobStringChars);
    std::copy_n(texts[i].begin(), n, sent.rows[i].text);  // the third one unterminated
  }
  EXPECT_EQ(Escape(122, Bytes(&sent, sizeof sent)), 1u);
  EXPECT_EQ(std::u16string(own.rows[0].text), u"Seite &p");
  EXPECT_EQ(std::u16string(own.rows[1].text), u"&p / &P");
  EXPECT_EQ(std::u16string(own.rows[2].text), std::u16string(260, u'x'));
  EXPECT_EQ(own.rows[0].key, 731);  // keys and string ids stay the library's
  EXPECT_EQ(own.rows[0].stringId, 15000);

  // An input that ends inside the second row's text: its first characters, the third row
  // as it was; a null input changes nothing.
  std::vector<std::uint8_t> part = Bytes(&sent, sizeof(JobStringRow) + 4 + 6);
  std::memcpy(part.data() + sizeof(JobStringRow) + 4, u"abc", 6);
  EXPECT_EQ(Escape(122, part), 1u);
  EXPECT_EQ(std::u16string(own.rows[0].text), u"Seite &p");
  EXPECT_EQ(std::u16string(own.rows[1].text), u"abc");
  EXPECT_EQ(std::u16string(own.rows[2].text), std::u16string(260, u'x'));
  EXPECT_EQ(Escape(122, {}), 1u);
  EXPECT_EQ(std::u16string(own.rows[1].text), u"abc");
}

TEST_F(EscapeTest, SettingsIniPathStaysThePrinters) {
  ASSERT_TRUE(StartJob());
  const std::u16string before(ThePdev()->context->work->settingsIniPath);
  const std::u16string path = u"C:\\Users\\Public\\other.ini";
  EXPECT_EQ(Escape(121, Bytes(path.c_str(), (path.size() + 1) * 2)), 1u);
  EXPECT_EQ(std::u16string(ThePdev()->context->work->settingsIniPath), before);
  ASSERT_TRUE(Page());
  const std::vector<std::uint8_t> job = EndJobBytes();
  EXPECT_EQ(Find(job, "other.ini"), std::string::npos);
}

// A passthrough job: the application's bytes go into the stream unframed.
class PassthroughTest : public EscapeTest {
 protected:
  void SetUp() override {
    EscapeTest::SetUp();
    record_ = DefaultRecordWith({{ITM_704, 1}});
  }
  static std::vector<std::uint8_t> Passed(const std::string& data, std::uint16_t stated) {
    std::vector<std::uint8_t> in = Value(stated);
    in.insert(in.end(), data.begin(), data.end());
    return in;
  }
  harness::Page FillThenPass(const std::string& data) {
    harness::Operation fill;
    fill.kind = harness::Operation::Kind::Fill;
    fill.rect = {100, 100, 400, 300};
    harness::Operation pass;
    pass.kind = harness::Operation::Kind::Escape;
    pass.escape = 19;
    pass.escapeData = Passed(data, static_cast<std::uint16_t>(data.size()));
    return harness::Page{{fill, pass}};
  }
  std::vector<BYTE> record_;
};

TEST_F(PassthroughTest, PendingRecordsGoFirstFromThePageAfterTheFirst) {
  ASSERT_TRUE(StartJob(u"Test page", reinterpret_cast<DEVMODEW*>(record_.data())));
  EXPECT_EQ(Escape(8, Value<std::uint16_t>(19)), 1u);
  ASSERT_TRUE(Play(FillThenPass("<first page data>")));
  ASSERT_TRUE(Play(FillThenPass("<second page data>")));
  const std::vector<std::uint8_t> job = EndJobBytes();
  const std::size_t first = Find(job, "<first page data>"), second = Find(job, "<second page data>");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);

  // Page 1: the job header and the job name, then the bytes; its fill was dropped.
  const auto head = zuntdecode::Decode(job.data(), first);
  EXPECT_EQ(Opcodes(head), (std::vector<std::uint8_t>{0xF3, 0xF3})) << head.dump;
  // Page 2: its header, then its records so far (begin-page and the fill) ahead of the bytes.
  const std::size_t afterFirst = first + 17;
  zuntdecode::Options options;
  options.keepRecordBytes = true;
  const auto middle = zuntdecode::Decode(job.data() + afterFirst, second - afterFirst, options);
  EXPECT_EQ(Opcodes(middle), (std::vector<std::uint8_t>{0xF4, 0xF0, 0xF5})) << middle.dump;
  ASSERT_EQ(middle.pages.size(), 1u);
  ASSERT_GE(middle.pages[0].records.size(), 2u);
  EXPECT_EQ(middle.pages[0].records[0].opcode, 0x60);  // begin-page
  // Then the end-page record and the trailer.
  const std::size_t afterSecond = second + 18;
  const auto tail = zuntdecode::Decode(job.data() + afterSecond, job.size() - afterSecond);
  EXPECT_EQ(Opcodes(tail), (std::vector<std::uint8_t>{0xF5, 0xF1})) << tail.dump;
}

TEST_F(PassthroughTest, ACountPastTheInputIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(StartJob(u"Test page", reinterpret_cast<DEVMODEW*>(record_.data())));
  ASSERT_TRUE(Page());
  // Stated 10 bytes, 4 given; stated 4 with 4 given goes.
  EXPECT_EQ(Escape(19, Passed("ABCD", 10)), kFailed);
  EXPECT_EQ(Escape(19, {4}), kFailed);
  EXPECT_EQ(Escape(19, Passed("WXYZ", 4)), 4u);
  const std::vector<std::uint8_t> job = EndJobBytes();
  EXPECT_EQ(Find(job, "ABCD"), std::string::npos);
  EXPECT_NE(Find(job, "WXYZ"), std::string::npos);
}

}  // namespace
}  // namespace zunt::test
