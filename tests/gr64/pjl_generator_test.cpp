// The PJL header generator on the sample description and on small descriptions that
// show one behaviour each: both passes agree to the byte, failures pass up, values are
// put between their option's strings, the font lines read only what the lists hold.
#include "core/sys_memory.h"
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "pjl/pjl_generator.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "support/machine_fixture.h"

#include "base/machine.h"

#include <cstring>
#include <string>

namespace zunt::test {
namespace {

using Builder = int (*)(DriverContext*, std::uint32_t, char*, std::uint32_t*);

struct Built {
  int result = 0;
  std::string text;
};

// Measures, then fills a buffer of exactly the measured size plus one byte, and checks
// that the filling pass wrote the measured count with a zero behind it.
Built Build(Builder builder, DriverContext* ctx) {
  Built b;
  std::uint32_t measured = 0xDEAD;
  b.result = builder(ctx, 0, nullptr, &measured);
  if (b.result < 0) return b;
  std::string buffer(measured + 1, '\x55');
  std::uint32_t written = 0xDEAD;
  const int filled = builder(ctx, measured, measured ? buffer.data() : nullptr, &written);
  EXPECT_EQ(written, measured);
  if (measured) {
    EXPECT_EQ(buffer[measured], '\0');
  }
  EXPECT_EQ(filled >= 0, true);
  b.text = buffer.substr(0, measured);
  return b;
}

Built JobStart(DriverContext* ctx) { return Build(PjlBuildJobStart, ctx); }

// A description whose JobStart group is `group`, with the options and rules before it.
std::string Description(const std::string& options, const std::string& group) {
  return "*FileVersion: 1.0\n"
         "*CommandString 1: \"<1B>%%-12345X@PJL<0D 0A>\"\n"
         "*CommandString 2: \"\"\n" +
         options + "\n*CommandGroup: JobStart {\n" + group + "\n}\n";
}

// A list of the record held as the core holds it: by a reference in the list item.
void AttachList(DriverContext* ctx, std::uint16_t countItem, std::uint16_t listItem, std::int16_t count,
                const void* entries, std::size_t bytes) {
  void* list = SysAllocZeroed(bytes);
  std::memcpy(list, entries, bytes);
  const std::uint32_t reference = CtxAttachList(ctx, list);
  ASSERT_NE(reference, 0u);
  ItmSetRawValue(ctx, countItem, static_cast<std::uint16_t>(count));
  ItmSetRawValue(ctx, listItem, reference);
}

struct DeviceFont {
  std::uint32_t id;
  char16_t name[32];
};
static_assert(sizeof(DeviceFont) == 68);

DeviceFont Font(std::uint32_t id, const std::u16string& name) {
  DeviceFont f{id, {}};
  std::memcpy(f.name, name.data(), std::min<std::size_t>(name.size(), 32) * 2);
  return f;
}

class SampleGroupsTest : public RulesTest {};

TEST_F(SampleGroupsTest, EveryGroupFillsExactlyWhatItMeasured) {
  ContextPtr ctx = OpenFull();
  ASSERT_TRUE(ctx && ctx->description);
  for (Builder builder : {PjlBuildJobStart, PjlBuildPageStart, PjlBuildPageEnd}) {
    Built b = Build(builder, ctx.get());
    EXPECT_EQ(b.result, b.text.empty() ? 0 : 1);
  }
  const std::string job = JobStart(ctx.get()).text;
  EXPECT_EQ(job.rfind("\x1b%-12345X@PJL\r\n@PJL JOB NAME=\"ZUNT\"\r\n", 0), 0u) << job;
  EXPECT_NE(job.find("@PJL ENTER LANGUAGE=ZRASTER\r\n"), std::string::npos) << job;
  // Each setting once, in the printer's PJL words: the resolution, the tray, the copies
  // (numeric, multiplier 1 and divisor 1), the collation through its else branch; no draft
  // mode, as the default quality is not draft.
  for (const char* line : {"@PJL SET RESOLUTION=600\r\n", "@PJL SET TRAY = ALL \r\n", "@PJL SET COPIES = 1 \r\n",
                           "@PJL SET COLLATE = OFF \r\n"}) {
    const std::size_t at = job.find(line);
    EXPECT_NE(at, std::string::npos) << line << job;
    EXPECT_EQ(job.find(line, at + 1), std::string::npos) << line << job;
  }
  EXPECT_EQ(job.find("DRAFT"), std::string::npos) << job;
  EXPECT_EQ(Build(PjlBuildPageEnd, ctx.get()).text, "\x0c");
}

TEST_F(SampleGroupsTest, TheClockKeepsItsWidthWhenItMovesBetweenThePasses) {
  ContextPtr ctx = OpenFull();
  ASSERT_TRUE(ctx && ctx->description);
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2026-12-31 23:59:59.999"));
  std::uint32_t measured = 0;
  ASSERT_EQ(PjlBuildJobStart(ctx.get(), 0, nullptr, &measured), 1);
  ASSERT_TRUE(ZuntMachineSetSetting("local_time", "2027-01-01 00:00:00.000"));
  std::string buffer(measured + 1, '\x55');
  std::uint32_t written = 0;
  ASSERT_EQ(PjlBuildJobStart(ctx.get(), measured, buffer.data(), &written), 0);
  EXPECT_EQ(written, measured);
  EXPECT_NE(buffer.find("@PJL SET DATE = \"2027/01/01\" \r\n@PJL SET TIME = \"00:00:00\" \r\n"), std::string::npos)
      << buffer;
}

TEST_F(SampleGroupsTest, NamesCanNeitherEndTheirLineNorTheirQuotes) {
  ContextPtr ctx = OpenFull();
  ASSERT_TRUE(ctx && ctx->work);
  CtxCopyField(ctx->work->driverName, std::size(ctx->work->driverName), u"Drv\r\nX");
  CtxCopyField(ctx->work->printerName, std::size(ctx->work->printerName), u"Plot\r\n\"A\"");
  const std::string job = JobStart(ctx.get()).text;
  EXPECT_NE(job.find("@PJL SET ZUNTDRIVERNAME = \"Drv  X\" \r\n@PJL SET ZUNTPRINTERNAME = \"Plot  'A'\" \r\n"),
            std::string::npos)
      << job;
  // A name is converted whole, however many bytes its characters take.
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  CtxCopyField(ctx->work->printerName, std::size(ctx->work->printerName), std::u16string(200, u'\u65E5').c_str());
  const std::string wide = JobStart(ctx.get()).text;
  std::string expected = "@PJL SET ZUNTPRINTERNAME = \"";
  for (int i = 0; i < 200; ++i) expected += "\x93\xFA";
  EXPECT_NE(wide.find(expected + "\" \r\n"), std::string::npos);
}

class PjlGroupTest : public DescriptionTest {};

TEST_F(PjlGroupTest, FalseConditionWithoutElseAndEmptyTextsGiveNothing) {
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_TonerSave: Boolean\n*CloseUI\n"
                                        "*Judge 1=TonerSaveOn: ZUD_TonerSave == 1\n",
                                        "Command : TonerSaveOn { Type : StringType 1 }\n"
                                        "Type : StringType 2"));
  ASSERT_TRUE(ctx);
  Built b = JobStart(ctx);
  EXPECT_EQ(b.result, 0);
  EXPECT_EQ(b.text, "");
  ItmSetRawValue(ctx, ITM_zdmFuncSelectTonerSave, 1);
  b = JobStart(ctx);
  EXPECT_EQ(b.result, 1);
  EXPECT_EQ(b.text, "\x1b%-12345X@PJL\r\n");
}

TEST_F(PjlGroupTest, NumericValuesAreScaledByTheirMultiplierAndDivisor) {
  struct Case {
    const char* numbers;
    std::int16_t copies;
    const char* expected;
  } cases[] = {
      {"3 1 1 999 1 10 3 2", 5, "COPIES=7;"},   // 5 * 3 / 2
      {"3 1 1 999 1 10 1 10", 25, "COPIES=2;"},  // tenths to units
      {"3 1 1 999 1 10", 5, "COPIES=5;"},        // no scale: divisor 0 writes the value
      {"3 1 1 999 1 10 0 0", 5, "COPIES=5;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    DriverContext* ctx = Open(Description(std::string("*OpenUI *ZUD_Copies: Numeric\n"
                                                      "*OptionCommand: { \"COPIES=\" \";\" }\n"
                                                      "*NumericValue: 210 \"") +
                                              c.numbers + "\"\n*CloseUI\n",
                                          "Type : GroupType ZUD_Copies"));
    ASSERT_TRUE(ctx);
    ItmSetRawValue(ctx, ITM_dmCopies, static_cast<std::uint16_t>(c.copies));
    EXPECT_EQ(JobStart(ctx).text, c.expected);
  }
}

TEST_F(PjlGroupTest, OptionsThatHaveNothingToWriteWriteNothing) {
  DriverContext* ctx = Open(Description(
      "*OpenUI *ZUD_CharBlack: Boolean | TypeUnknown\n*OptionCommand: { \"A\" \"B\" }\n"
      "*ZUD_CharBlack True: \"ON\"\n*ZUD_CharBlack False: \"OFF\"\n*CloseUI\n"
      "*OpenUI *ZUD_HeaderFooter: PickMany\n*OptionCommand: { \"C\" \"D\" }\n"
      "*ZUD_HeaderFooter: IDList { { IDS_HF_PAGE \"PAGE\" } }\n*CloseUI\n"
      "*OpenUI *ZUD_Color: PickOne\n*OptionCommand: { \"E\" \"F\" }\n"
      "*ZUD_Color: IDList { { IDS_COLOR_COLOR \"COLOR\" } IDS_COLOR_MONO }\n*CloseUI\n",
      "Type : GroupType ZUD_CharBlack\nType : GroupType ZUD_HeaderFooter\nType : GroupType ZUD_Color"));
  ASSERT_TRUE(ctx);
  ItmSetRawValue(ctx, ITM_zdmCharBlack, 1);
  ItmSetRawValue(ctx, ITM_dmColor, 1);  // mono: an entry without text
  EXPECT_EQ(JobStart(ctx).result, 0);
  EXPECT_EQ(JobStart(ctx).text, "");
  ItmSetRawValue(ctx, ITM_dmColor, 7);  // a value without an entry
  EXPECT_EQ(JobStart(ctx).text, "");
  ItmSetRawValue(ctx, ITM_dmColor, 2);
  EXPECT_EQ(JobStart(ctx).text, "ECOLORF");
}

TEST_F(PjlGroupTest, AnUnboundOptionFailsTheWholeGroup) {
  // ZUD_ConditionOption names a rule node that no item is bound to.
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_ConditionOption: PickOne\n"
                                        "*ZUD_ConditionOption: IDList { COND_LARGEPAPER }\n*CloseUI\n",
                                        "Type : StringType 1\n"
                                        "Command : NULL { Type : StringType 1\n Type : GroupType ZUD_ConditionOption }\n"
                                        "Type : StringType 1"));
  ASSERT_TRUE(ctx);
  std::uint32_t count = 0;
  EXPECT_EQ(PjlBuildJobStart(ctx, 0, nullptr, &count), -1);
  char buffer[64];
  EXPECT_EQ(PjlBuildJobStart(ctx, sizeof buffer - 1, buffer, &count), -1);
}

TEST_F(PjlGroupTest, StringValuesCannotEndTheLineOrLeavePjl) {
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_LogCode: String\n*OptionCommand: { \"@PJL SET LOG=\" \"<0D 0A>\" }\n"
                                        "*StringValue: 8 ASCII\n*CloseUI\n",
                                        "Type : GroupType ZUD_LogCode"));
  ASSERT_TRUE(ctx);
  ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmLogCode);
  const char code[] = "1\r\n\x1b" "E\x7f";
  ItmWriteMemberBytes(ctx, item, code, sizeof code - 1);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET LOG=1   E \r\n");
  ItmWriteMemberBytes(ctx, item, "", 0);
  EXPECT_EQ(JobStart(ctx).text, "");
  // A member filled to its last byte is read no further.
  ItmWriteMemberBytes(ctx, item, "123456789", 9);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET LOG=123456789\r\n");
}

// A text the command puts between quotation marks keeps the string whole: its own marks
// become apostrophes (a watermark's text may hold them); an unquoted value is left alone.
TEST_F(PjlGroupTest, AQuotedValueCannotEndItsQuotes) {
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_WmChar: String\n*OptionCommand: { \"WMKTEXT = %\"\" \"%\" <0D 0A>\" }\n"
                                        "*StringValue: 64\n*CloseUI\n"
                                        "*OpenUI *ZUD_LogCode: String\n*OptionCommand: { \"LOG=\" \"<0D 0A>\" }\n"
                                        "*StringValue: 8\n*CloseUI\n",
                                        "Type : GroupType ZUD_WmChar\nType : GroupType ZUD_LogCode"));
  ASSERT_TRUE(ctx);
  const char text[] = "Say \"hi\"";
  ItmWriteMemberBytes(ctx, ItmFindDescriptor(ctx, ITM_wdmWmChar), text, sizeof text);
  ItmWriteMemberBytes(ctx, ItmFindDescriptor(ctx, ITM_zdmLogCode), "1\"2", 4);
  EXPECT_EQ(JobStart(ctx).text, "WMKTEXT = \"Say 'hi'\" \r\nLOG=1\"2\r\n");
}

TEST_F(PjlGroupTest, DeviceFontLineListsTheFontsTheListHolds) {
  DriverContext* ctx = Open(Description("", "Type : FontType"));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(JobStart(ctx).text, "");  // no list

  const DeviceFont hidden[] = {Font(0xFFFF, u"Courier"), Font(0x1FFFF, u"Times")};
  AttachList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, 2, hidden, sizeof hidden);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET DEVFONTID = \"\" \r\n");

  const DeviceFont two[] = {Font(5, u"Font A"), Font(0xFFFF, u"Gone"), Font(0x70007, u"Font\r\nB")};
  AttachList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, 3, two, sizeof two);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET DEVFONTID = \"5+Font A/7+Font  B\" \r\n");

  // A stored count beyond the list reads only the entries the list holds.
  AttachList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, 500, two, sizeof two);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET DEVFONTID = \"5+Font A/7+Font  B\" \r\n");

  // Names are cut at 31 bytes; a name of 32 characters holds no terminator.
  const DeviceFont longName[] = {Font(1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")};
  AttachList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, 1, longName, sizeof longName);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET DEVFONTID = \"1+ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\" \r\n");
}

TEST_F(PjlGroupTest, AFontNameCutInADoubleByteCharacterLosesItsLeadByte) {
  ASSERT_TRUE(ZuntMachineSetSetting("acp", "932"));
  DriverContext* ctx = Open(Description("", "Type : FontType"));
  ASSERT_TRUE(ctx);
  // 30 single bytes, then a character of two bytes that would end at byte 32.
  const DeviceFont f[] = {Font(1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\u65E5")};
  AttachList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, 1, f, sizeof f);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET DEVFONTID = \"1+ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\" \r\n");
}

TEST_F(PjlGroupTest, FontTableOptionWritesItsSubstitutionLine) {
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_Color: FontTbl\n"
                                        "*ZUD_Color IDS_COLOR_COLOR: \"@PJL SET FONTTABLE=SUB<0D 0A>\"\n"
                                        "*ZUD_Color IDS_COLOR_MONO: \"@PJL SET FONTTABLE=STD<0D 0A>\"\n"
                                        "*TTFS Fonts IDS_COLOR_COLOR: IDList { { \"Arial\" \"Helvetica\" } }\n"
                                        "*CloseUI\n",
                                        "Type : GroupType ZUD_Color"));
  ASSERT_TRUE(ctx);
  struct Pair {
    char16_t from[32], to[32];
  } table[2] = {{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}};
  AttachList(ctx, ITM_zdmFontTableNum, ITM_zdmFontTable, 9, table, sizeof table);
  ItmSetRawValue(ctx, ITM_dmColor, 2);
  EXPECT_EQ(JobStart(ctx).text,
            "@PJL SET FONTTABLE=SUB\r\n@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Times New Roman+Times\" \r\n");
  // An entry without substitution pairs writes no table.
  ItmSetRawValue(ctx, ITM_dmColor, 1);
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET FONTTABLE=STD\r\n");
}

TEST_F(PjlGroupTest, SpecialWritersHandleTheirItems) {
  // dmDeviceName carries a header writer kind: the value writer of its type never runs.
  DriverContext* ctx = Open(Description("*OpenUI *ZUD_Color: PickOne\n"
                                        "*ZUD_Color IDS_COLOR_COLOR: \"COLOR\"\n*CloseUI\n",
                                        "Type : GroupType ZUD_Color"));
  ASSERT_TRUE(ctx);
  ItmSetRawValue(ctx, ITM_dmColor, 2);
  ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_dmColor);
  item->writerKind = 3;
  EXPECT_EQ(JobStart(ctx).text, "@PJL SET ZUNTDRIVERNAME = \"TAVIK Vornel TX 510 ZUNT\" \r\n\"ZUNT Sample\"");
  item->writerKind = 4;  // a kind no writer knows: the value writer runs
  EXPECT_EQ(JobStart(ctx).text, "COLOR");
}

TEST_F(PjlGroupTest, LengthsWithoutAScaleWriteNothing) {
  // zdmMarginOdd is a length: value * m / d in 1/1200 inch, in dots at the resolution.
  const struct {
    const char* numbers;
    const char* expected;
  } cases[] = {
      {"5 0 0 2400 1 120 1 1", "M=600;"},   // 1200 / 1200 inch at 600 dpi
      {"5 0 0 2400 1 120 3 2", "M=900;"},
      {"5 0 0 2400 1 120 1 0", ""},         // divisor 0: no length can be had
      {"5 0 0 2400 1 120", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numbers);
    DriverContext* ctx = Open(Description(std::string("*OpenUI *ZUD_MarginOdd: Numeric\n"
                                                      "*OptionCommand: { \"M=\" \";\" }\n*NumericValue: \"") +
                                              c.numbers + "\"\n*CloseUI\n",
                                          "Type : GroupType ZUD_MarginOdd"));
    ASSERT_TRUE(ctx);
    ItmSetRawValue(ctx, ITM_zdmMarginOdd, 1200);
    ItmSetRawValue(ctx, ITM_zdmDstResolutionW, 600);
    EXPECT_EQ(JobStart(ctx).text, c.expected);
  }
}

TEST_F(PjlGroupTest, AFillingPassGivenTooLittleRoomFailsInsteadOfCutting) {
  DriverContext* ctx = Open(Description("", "Type : StringType 1"));
  ASSERT_TRUE(ctx);
  char buffer[8] = {};
  std::uint32_t count = 0;
  EXPECT_EQ(PjlBuildJobStart(ctx, 4, buffer, &count), -1);
  EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
}  // namespace zunt::test
