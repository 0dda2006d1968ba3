// OpenUI blocks, value statements and command groups.
#include "compile_helpers.h"

#include <gtest/gtest.h>

namespace zunt::desc {
namespace {

using test::Compile;

const char* const kQualityBlock =
    "*OpenUI *ZUD_PrintQuality: PickOne\n"
    "*ZUD_PrintQuality DMRESO_600DPI: \"six\"\n"
    "*ZUD_PrintQuality DMRESO_300DPI: \"three\"\n"
    "*ZUD_PrintQuality DMRESO_600DPI: \"again\"\n"
    "*DefaultZUD_PrintQuality: DMRESO_300DPI\n"
    "*CloseUI\n";

TEST(DescOptions, PickOneBlockKeepsEntriesInFileOrderAndTheDefaultPosition) {
    auto compiled = Compile(kQualityBlock);
    ASSERT_EQ(compiled->options.size(), 1u);
    const OptionNode& node = *compiled->options[0];
    EXPECT_EQ(node.itemId, 14);
    EXPECT_EQ(node.uiNumber, 14);
    EXPECT_EQ(node.type, kTypePickOne);
    ASSERT_TRUE(node.values);
    ASSERT_EQ(node.values->entries.size(), 2u);
    EXPECT_EQ(node.values->entries[0].valueId, 600);
    EXPECT_EQ(node.values->entries[0].command, "six");  // the first line of a value wins
    EXPECT_EQ(node.values->entries[1].valueId, 300);
    // DMRESO_300DPI is 300, the second of the entries 600 and 300, so the default becomes position
    // 1.
    EXPECT_EQ(node.defaultIndex, 1);
    EXPECT_EQ(compiled->slots[OptionSlotIndex(14)], &node);
    EXPECT_FALSE(compiled->openKeyword);
    EXPECT_TRUE(compiled.Refused(4));
}

TEST(DescOptions, DefaultWithoutEntryGivesPositionZeroAndAnOpenBlockKeepsTheValueId) {
    auto closed = Compile(
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_600DPI: \"six\"\n"
        "*DefaultZUD_PrintQuality: DMRESO_300DPI\n*CloseUI\n");
    // 300 is not among the entries, so the close falls back to position 0, which is the 600 entry.
    EXPECT_EQ(closed->options[0]->defaultIndex, 0);
    auto open = Compile("*OpenUI *ZUD_PrintQuality: PickOne\n*DefaultZUD_PrintQuality: DMRESO_300DPI\n");
    // Nothing has turned the value id into a position yet, so the meaning of defaultIndex depends
    // on whether the block was closed.
    EXPECT_EQ(open->options[0]->defaultIndex, 300);
}

TEST(DescOptions, CloseUiFollowedByBlanksLeavesTheBlockOpen) {
    // The skipped line does not close the quality block: its default line still counts,
    // the next OpenUI is refused while the block is open, and the real CloseUI resolves
    // the default.
    auto compiled = Compile(
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_600DPI: \"six\"\n"
        "*ZUD_PrintQuality DMRESO_300DPI: \"three\"\n*CloseUI  \n"
        "*DefaultZUD_PrintQuality: DMRESO_300DPI\n"
        "*OpenUI *ZUD_Copies: Numeric\n*CloseUI\n");
    ASSERT_EQ(compiled->options.size(), 1u);
    EXPECT_EQ(compiled->options[0]->uiNumber, 14);
    EXPECT_EQ(compiled->options[0]->defaultIndex, 1);
    EXPECT_TRUE(compiled.Refused(4));
    EXPECT_TRUE(compiled.Refused(6));
    EXPECT_FALSE(compiled->openKeyword);
}

TEST(DescOptions, VariantSharesValuesTakesNoSlotAndKeepsItsOwnDefaultAndCommands) {
    std::string text = std::string(kQualityBlock) +
                       "*OpenUI *ZUD_PrintQuality 2: PickOne\n"
                       "*OptionCommand: { \"draft\" }\n"
                       "*DefaultZUD_PrintQuality: DMRESO_600DPI\n"
                       "*CloseUI\n";
    auto compiled = Compile(text);
    ASSERT_EQ(compiled->options.size(), 2u);
    const OptionNode& base = *compiled->options[0];
    const OptionNode& variant = *compiled->options[1];
    EXPECT_EQ(variant.shareFrom, 2);
    // Both nodes point at one set of values and the variant owns none itself, so a change made
    // through either node shows in the other.
    EXPECT_EQ(variant.values, base.values);
    EXPECT_FALSE(variant.ownedValues);
    // DMRESO_600DPI is the first shared entry, so the variant's default is position 0 while the
    // base keeps 1: this default belongs to the node, not to the values.
    EXPECT_EQ(variant.defaultIndex, 0);
    EXPECT_EQ(base.defaultIndex, 1);
    EXPECT_EQ(compiled->slots[OptionSlotIndex(14)], &base);
    ASSERT_TRUE(variant.commands);
    EXPECT_EQ(variant.commands->first, "draft");
    EXPECT_FALSE(base.commands);

    // A variant numbered 0 would look like a second owner of the values.
    auto zero = Compile(std::string(kQualityBlock) + "*OpenUI *ZUD_PrintQuality x: PickOne\n");
    EXPECT_EQ(zero->options.size(), 1u);
    EXPECT_TRUE(zero.Refused(7));
}

TEST(DescOptions, TypeWords) {
    struct Case {
        const char* value;
        std::uint16_t type;
        bool refused;
    };
    // An unknown word reads as PickOne, the end value of kUiTypeNames. TypeUnknown is a flag that
    // can be joined to a type, with or without blanks around the bar, but two types together are
    // refused. An Identity that names no option keeps its bare type.
    const Case cases[] = {
        {"NoSuchType", kTypePickOne, false},
        {"Boolean | TypeUnknown", kTypeBoolean | kTypeUnknownFlag, false},
        {"Numeric|TypeUnknown", kTypeNumeric | kTypeUnknownFlag, false},
        {"PickOne | Boolean", 0, true},
        {"Identity", kTypeIdentity, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto compiled = Compile(std::string("*OpenUI *ZUD_Copies: ") + c.value + "\n*CloseUI\n");
        // A refused OpenUI leaves no node at all, so the type given in such a row is not compared.
        ASSERT_EQ(compiled->options.size(), c.refused ? 0u : 1u);
        if (!c.refused) {
            EXPECT_EQ(compiled->options[0]->type, c.type);
        }
    }
}

TEST(DescOptions, IdentityShowsTheValuesOfAnotherOption) {
    auto compiled = Compile(std::string(kQualityBlock) +
                            "*OpenUI *ZUD_MPInputTray: Identity *ZUD_PrintQuality\n"
                            "*ZUD_MPInputTray DMRESO_300DPI: \"not here\"\n"
                            "*CloseUI\n");
    ASSERT_EQ(compiled->options.size(), 2u);
    const OptionNode& identity = *compiled->options[1];
    // The type word gives kTypeIdentity, and the shown option adds its own type, here PickOne.
    EXPECT_EQ(identity.type, kTypeIdentity | kTypePickOne);
    // For an identity this is the item number of the shown option, whereas a variant keeps its
    // variant number here, such as 2 in the test above.
    EXPECT_EQ(identity.shareFrom, 14);
    EXPECT_EQ(identity.values, compiled->options[0]->values);
    // The identity block has no default line, so position 1 comes from the quality option.
    EXPECT_EQ(identity.defaultIndex, 1);
    // Option lines would change the shown option's values.
    EXPECT_TRUE(compiled.Refused(8));
    EXPECT_EQ(compiled->options[0]->values->entries.size(), 2u);
    // Unlike a variant, the identity has an item id of its own, 123, and takes the slot for it.
    EXPECT_EQ(compiled->slots[OptionSlotIndex(123)], &identity);
}

TEST(DescOptions, QuotedCommandsAreUnquoted) {
    auto compiled = Compile("*CommandString 1: \"A%\"B<1B 4D>C\"\n*CommandString 2: \"x%<y<4>\"\n");
    ASSERT_EQ(compiled->commandStrings.size(), 2u);
    // The percent sign keeps the quote after it as text, and <1B 4D> becomes two bytes. The
    // expected literal is split before the C because C is a hex digit and would otherwise be read
    // as part of the \x4D escape.
    EXPECT_EQ(compiled->commandStrings[0].text, "A\"B\x1B\x4D" "C");
    // The text is six bytes long; Size() counts one more.
    EXPECT_EQ(compiled->commandStrings[0].Size(), 7);
    EXPECT_EQ(compiled->commandStrings[1].text, "x<y");  // a lone hex digit gives no byte
}

TEST(DescOptions, PaperGeometryOnlyInPaperOptions) {
    auto compiled = Compile(
        "*OpenUI *ZUD_PaperSize: PickPage\n"
        "*ZUD_PaperSize IDS_PAPERSIZE_A4: \"a4\"\n"
        "*PageMMValue Size IDS_PAPERSIZE_A4: \"2100 2970\"\n"
        "*PageValue Area IDS_PAPERSIZE_A4: DMRESO_600DPI DMORIENT_PORTRAIT \"1 2 3 4 5 6\"\n"
        "*PageValue Area IDS_PAPERSIZE_A4: 300 DMORIENT_LANDSCAPE ZUD_TonerSave True \"7 8\"\n"
        "*PageValue Area IDS_PAPERSIZE_A4: 0 DMORIENT_PORTRAIT \"1\"\n"
        "*PageValue Area IDS_PAPERSIZE_A4: 300 NotAName \"1\"\n"
        "*PageValue Area IDS_PAPERSIZE_A3: 300 DMORIENT_PORTRAIT \"1\"\n"
        "*CloseUI\n"
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_600DPI: \"six\"\n"
        "*PageMMValue Size DMRESO_600DPI: \"2100 2970\"\n"
        "*PageValue Area DMRESO_600DPI: 600 DMORIENT_PORTRAIT \"1 2 3 4 5 6\"\n"
        "*CloseUI\n");
    ASSERT_EQ(compiled->options.size(), 2u);
    const ValueEntry& a4 = compiled->options[0]->values->entries[0];
    EXPECT_EQ(a4.sizeW, 2100);
    EXPECT_EQ(a4.sizeL, 2970);
    ASSERT_EQ(a4.geometry.size(), 2u);
    EXPECT_EQ(a4.geometry[0].resolution, 600);
    EXPECT_EQ(a4.geometry[0].orientation, 20);
    // The quoted numbers are taken in order, so the sixth one goes to paperL.
    EXPECT_EQ(a4.geometry[0].paperL, 6);
    EXPECT_EQ(a4.geometry[1].resolution, 300);
    // The words between the orientation and the numbers are a condition: ZUD_TonerSave is item 68
    // and True reads as 1. Only two numbers follow, and the line is still taken.
    EXPECT_EQ(a4.geometry[1].condUiNumber, 68);
    EXPECT_EQ(a4.geometry[1].condValue, 1);
    EXPECT_EQ(a4.geometry[1].areaY, 8);
    for (std::uint32_t line : {6u, 7u, 8u, 12u, 13u}) EXPECT_TRUE(compiled.Refused(line)) << line;
    const ValueEntry& quality = compiled->options[1]->values->entries[0];
    EXPECT_EQ(quality.sizeW, 0);
    EXPECT_TRUE(quality.geometry.empty());
}

TEST(DescOptions, StringNumericBooleanAndListValues) {
    auto compiled = Compile(
        "*OpenUI *ZUD_LogCode: String\n*StringValue: 16 ASCII | Password\n*DefaultZUD_LogCode: IDS_LOGCODE_DEFAULT\n"
        "*CloseUI\n"
        "*OpenUI *ZUD_LogCode 3: String\n*StringValue: 16 ASCII|Password\n*CloseUI\n"
        "*OpenUI *ZUD_Copies: Numeric\n*NumericValue: 210 \"3 1 1 999 1 10\"\n*StringValue: 4\n*CloseUI\n"
        "*OpenUI *ZUD_TonerSave: Boolean\n*ZUD_TonerSave True: \"on\"\n*ZUD_TonerSave Other: \"off\"\n"
        "*DefaultZUD_TonerSave: True\n*CloseUI\n"
        "*OpenUI *ZUD_HeaderFooter: PickMany\n*ZUD_HeaderFooter: IDList { IDS_HF_DATE { IDS_HF_PAGE \"p\" } "
        "IDS_HF_STRING NotAValue IDS_HF_PAGE }\n*CloseUI\n");
    ASSERT_EQ(compiled->options.size(), 5u);
    const StringValues& string = compiled->options[0]->values->string;
    // The variant's StringValue statement works on the base node's shared record.
    EXPECT_EQ(string.display, 0);
    EXPECT_EQ(string.maxLength, 16);
    EXPECT_EQ(string.stringType, 2);
    // The default of a String option is kept with the values, not as a position, and the variant's
    // StringValue does not reset it.
    EXPECT_EQ(string.defaultValue, 180);
    auto password = Compile("*OpenUI *ZUD_LogCode: String\n*StringValue: 16 ASCII | Password\n*CloseUI\n");
    EXPECT_EQ(password->options[0]->values->string.display, 0x100);

    const NumericValues& numeric = compiled->options[2]->values->numeric;
    // 210 stands ahead of the quotes. The quoted 3 1 1 999 1 10 then fill maxDigits, defaultValue,
    // minimum, maximum, scale and pageSize in that order.
    EXPECT_EQ(numeric.unitStringId, 210);
    EXPECT_EQ(numeric.maxDigits, 3);
    EXPECT_EQ(numeric.defaultValue, 1);
    EXPECT_EQ(numeric.minimum, 1);
    EXPECT_EQ(numeric.maximum, 999);
    EXPECT_EQ(numeric.scale, 1);
    EXPECT_EQ(numeric.pageSize, 10);
    EXPECT_TRUE(compiled.Refused(10));  // StringValue in a Numeric option

    const BooleanValues& boolean = compiled->options[3]->values->boolean;
    EXPECT_EQ(boolean.trueCommand, "on");
    // Other is not the word True, so its command lands on the false side.
    EXPECT_EQ(boolean.falseCommand, "off");
    EXPECT_EQ(boolean.defaultValue, 1);

    const auto& entries = compiled->options[4]->values->entries;
    // The date, page and string entries remain. NotAValue names no value and the second
    // IDS_HF_PAGE is a repeat; both are passed over without costing the rest of the list. Braces
    // pair a value with its command, and a bare word is an entry without one.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].valueId, 201);
    EXPECT_EQ(entries[1].command, "p");
    EXPECT_FALSE(entries[2].command);
}

TEST(DescOptions, SlotPapersAndFontPairs) {
    auto compiled = Compile(
        "*OpenUI *ZUD_InputTray: PickSlot\n*ZUD_InputTray IDS_PAPERSOURCE_UPPER: \"u\"\n"
        "*SlotPaper P IDS_PAPERSOURCE_UPPER: { IDS_PAPERSIZE_A0 IDS_PAPERSIZE_A1 }\n"
        "*SlotPaper P IDS_PAPERSOURCE_UPPER: { IDS_PAPERSIZE_A2 Nonsense }\n*CloseUI\n"
        "*OpenUI *ZUD_FontTable: FontTbl\n*ZUD_FontTable IDS_FONTTABLE_STANDARD: \"s\"\n"
        "*TTFS F IDS_FONTTABLE_STANDARD: IDList { { \"Arial\" \"Helvetica\" } { \"Times\" \"Roman\" } { \"Lone\" } }\n"
        "*CloseUI\n");
    const ValueEntry& upper = compiled->options[0]->values->entries[0];
    // The second SlotPaper is dropped whole: Nonsense spoils the line, and the IDS_PAPERSIZE_A2
    // ahead of it must not be left behind in the list.
    EXPECT_EQ(upper.papers, (std::vector<std::uint16_t>{13036, 38}));
    EXPECT_TRUE(compiled.Refused(4));
    const ValueEntry& fonts = compiled->options[1]->values->entries[0];
    // A pair needs both names, so Lone is left out while the two full pairs stay.
    ASSERT_EQ(fonts.fontPairs.size(), 2u);
    EXPECT_EQ(fonts.fontPairs[1].first, "Times");
    EXPECT_EQ(fonts.fontPairs[1].second, "Roman");
}

TEST(DescOptions, StatementsOutsideTheirBlockAreRefused) {
    auto compiled = Compile(
        "*ZUD_PrintQuality DMRESO_600DPI: \"x\"\n*NumericValue: 1 \"1\"\n*CloseUI\n"
        "*OpenUI ZUD_PrintQuality: PickOne\n*OpenUI *NoSuchKeyword: PickOne\n"
        "*OpenUI *ZUD_Copies: Numeric\n*OpenUI *ZUD_Scale: Numeric\n");
    EXPECT_EQ(compiled->options.size(), 1u);
    for (std::uint32_t line : {1u, 2u, 3u, 4u, 5u, 7u}) EXPECT_TRUE(compiled.Refused(line)) << line;
}

TEST(DescCommandGroups, JobStartTreeWithElseAndItemReference) {
    auto compiled = Compile(
        "*Judge 4: ZUD_PrintQuality == DMRESO_600DPI\n"
        "*CommandGroup: JobStart {\n"
        "Command : Judge4 {\n"
        "Type : StringType 12\n"
        "} Else {\n"
        "Type : StringType 13 }\n"
        "Type : GroupType ZUD_PrintQuality 2\n"
        "}\n");
    const CommandBlock* group = compiled->groups[kGroupJobStart].get();
    ASSERT_TRUE(group);
    // Condition 0 means no Judge: the outermost block keeps its entries in thenList and has no
    // else side.
    EXPECT_EQ(group->condition, 0);
    ASSERT_EQ(group->thenList.size(), 2u);
    EXPECT_TRUE(group->elseList.empty());
    const CommandNode& conditional = group->thenList[0];
    // The kind is asserted first because the next lines follow the block pointer.
    ASSERT_EQ(conditional.kind, kNodeConditional);
    EXPECT_EQ(conditional.block->condition, 4);
    ASSERT_EQ(conditional.block->thenList.size(), 1u);
    EXPECT_EQ(conditional.block->thenList[0].stringNumber, 12);
    ASSERT_EQ(conditional.block->elseList.size(), 1u);
    // The 13 has a blank before its brace in the text; written as 13} it would take the brace with
    // it, as the next test shows.
    EXPECT_EQ(conditional.block->elseList[0].stringNumber, 13);
    EXPECT_EQ(group->thenList[1].kind, kNodeItemRef);
    EXPECT_EQ(group->thenList[1].uiNumber, 14);
    // The text holds no OpenUI at all: the reference is stored as an item number and a variant
    // number, and needs no node to exist.
    EXPECT_EQ(group->thenList[1].variant, 2);
}

TEST(DescCommandGroups, WordsThatSwallowTheirTerminator) {
    // "Command:" takes its colon with the word, so the reader looks for the next one
    // and the entry is lost.
    auto colon = Compile("*CommandGroup: JobEnd {\nCommand: NULL { Type : StringType 1 }\n}\n");
    // With its only entry lost, the group is not built at all instead of being stored empty.
    EXPECT_FALSE(colon->groups[kGroupJobEnd]);
    auto spaced = Compile("*CommandGroup: JobEnd {\nCommand : NULL { Type : StringType 1 }\n}\n");
    ASSERT_TRUE(spaced->groups[kGroupJobEnd]);
    // A number written right before '}' takes the brace, so the inner list goes on.
    auto brace = Compile(
        "*CommandGroup: PageEnd {\nCommand : NULL {\nType : StringType 1}\nType : StringType 2\n}\n");
    const CommandBlock& group = *brace->groups[kGroupPageEnd];
    ASSERT_EQ(group.thenList.size(), 1u);
    // The one '}' standing alone closes the inner list, so StringType 1 and 2 both land there. The
    // group is kept although the text ends before another brace closes it.
    EXPECT_EQ(group.thenList[0].block->thenList.size(), 2u);
}

TEST(DescCommandGroups, AWordThatTakesItsOpeningBraceBuildsNothing) {
    // The brace a group name, rule reference or IDList takes with it is not the one the
    // statement needs; an earlier tree or list stays as it was.
    const std::string earlier =
        "*CommandGroup: PageEnd {\nType : StringType 9\n}\n*DeviceFonts: IDList { { \"Courier\" 5 } }\n";
    struct Case {
        const char* text;
        std::uint32_t line;
    };
    const Case cases[] = {
        {"*CommandGroup: PageEnd{\nType : StringType 1\n}\n", 5},
        {"*CommandGroup: PageEnd{\nCommand : NULL {\nType : StringType 1\n}\n}\n", 5},
        {"*CommandGroup: PageEnd {\nCommand : NULL{\nType : StringType 1\n}\nType : StringType 2\n}\n", 5},
        {"*DeviceFonts: IDList{ { \"Gothic\" 7 } }\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto compiled = Compile(earlier + c.text);
        EXPECT_TRUE(compiled.Refused(c.line));
        const CommandBlock& group = *compiled->groups[kGroupPageEnd];
        ASSERT_EQ(group.thenList.size(), 1u);
        // 9 comes from the earlier group, so a tree that fails halfway must not have touched the
        // stored one.
        EXPECT_EQ(group.thenList[0].stringNumber, 9);
        ASSERT_EQ(compiled->deviceFonts.size(), 1u);
        EXPECT_EQ(compiled->deviceFonts[0].name, "Courier");
    }
    // The same for the IDList of an option line and of TTFS.
    auto lists = Compile(
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality: IDList{ { DMRESO_600DPI \"six\" } DMRESO_300DPI }\n"
        "*CloseUI\n*OpenUI *ZUD_FontTable: FontTbl\n*ZUD_FontTable IDS_FONTTABLE_STANDARD: \"s\"\n"
        "*TTFS F IDS_FONTTABLE_STANDARD: IDList{ { \"Arial\" \"Helvetica\" } }\n*CloseUI\n");
    EXPECT_TRUE(lists.Refused(2));
    EXPECT_TRUE(lists.Refused(6));
    ASSERT_EQ(lists->options.size(), 2u);
    // The refused list was the only value line of its block, so no set of values was made and the
    // pointer is null. Code that walks the options has to allow for that.
    EXPECT_FALSE(lists->options[0]->values);
    EXPECT_TRUE(lists->options[1]->values->entries[0].fontPairs.empty());
}

TEST(DescCommandGroups, ElseIfAndNestingLimit) {
    auto compiled = Compile(
        "*Judge 1=A: ZUD_Copies > 1\n*Judge 2=B: ZUD_Copies > 2\n"
        "*CommandGroup: JobStart {\nCommand : A {\nType : StringType 1\n} ElseIf: B {\nType : FontType\n}\n}\n");
    // An ElseIf is stored as a single conditional in the else list, carrying the condition of B,
    // which is Judge 2.
    const CommandBlock& inner = *compiled->groups[kGroupJobStart]->thenList[0].block;
    ASSERT_EQ(inner.elseList.size(), 1u);
    EXPECT_EQ(inner.elseList[0].block->condition, 2);
    // FontType without a number after it gives this kind of node.
    EXPECT_EQ(inner.elseList[0].block->thenList[0].kind, kNodeDeviceFontList);

    std::string deep = "*CommandGroup: DocReset {\n";
    for (int i = 0; i < 200; ++i) deep += "Command : NULL {\n";
    deep += "Type : StringType 1\n";
    for (int i = 0; i < 200; ++i) deep += "}\n";
    deep += "}\n";
    auto refused = Compile(deep);
    EXPECT_FALSE(refused->groups[kGroupDocReset]);
    EXPECT_TRUE(refused.Refused(1));
}

TEST(DescFonts, DeviceFontListsAndLibraryNames) {
    auto compiled = Compile(
        "*DeviceFonts: IDList { { \"Courier\" 5 } { \"Gothic\" } { \"Bad\" 3 x } }\n*FontCartridge: NoList { }\n"
        "*UIResDLLName: \"zuntres.dll\"\n*ExcDepDLLName: \"x.dll\"\n*ExcDepDLLName: none\n");
    // Entries of one or two words are kept, with id 0 when the number is absent. Bad has a third
    // word and is dropped without spoiling its neighbours.
    ASSERT_EQ(compiled->deviceFonts.size(), 2u);
    EXPECT_EQ(compiled->deviceFonts[0].id, 5);
    EXPECT_EQ(compiled->deviceFonts[1].name, "Gothic");
    EXPECT_EQ(compiled->deviceFonts[1].id, 0);
    EXPECT_TRUE(compiled.Refused(2));
    EXPECT_EQ(compiled->uiResDllName, u"zuntres.dll");
    // The later line wins here, unlike the lines of an option value: the word none clears the
    // x.dll set just before.
    EXPECT_EQ(compiled->excDepDllName, u"");
}

}  // namespace
}  // namespace zunt::desc
