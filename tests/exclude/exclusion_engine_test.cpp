// The engine of the exclusion service on the sample printer: bases, updates, change
// lines, value lists, trials and the conversions through option nodes.
#include "exclusion_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "paper/permitted_values.h"
#include "service/exclusion_engine.h"
#include "service/exclusion_lookup.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Checks how values convert between stored and shown forms, how a loaded base is tracked, tried
// and written out as PJL, and how the table's condition lists evaluate. Base text is made by
// joining SET lines and goes to ExcLoadBase; later calls work on the handle's tracked values and
// on the device mode in its context. A test that uses the handle calls Open first, because
// Handle() and Ctx() both go through the pointer Open stores. Several tests then write items
// straight into the context, so a write has to come before the conversion or evaluation that reads
// it.
std::string Line(const std::string& name, const std::string& value) {
    return "@PJL SET " + name + " = " + value + " \r\n";
}

// Bases here start with these four commands, and a test appends its own line before loading.
const std::string kFourLines =
    Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "A4") + Line("TRAY", "ALL");

// Reads words that each end in a NUL, with an empty word closing the list: "ALL", "ROLL1" and a
// final NUL give steps of 4 and 6 bytes, then the stop. Length() is not consulted, so the buffer
// must hold that last NUL.
std::vector<std::string> Words(const PjlTextBuffer& list) {
    std::vector<std::string> words;
    for (const char* at = list.Text(); *at; at += std::strlen(at) + 1) words.emplace_back(at);
    return words;
}

class EngineTest : public ExclusionTest {
 protected:
    // A failed listing marks the test but does not stop it; whatever the list holds by then is
    // still split and returned.
    std::vector<std::string> Values(const char* name, bool acceptable) {
        PjlTextBuffer list;
        EXPECT_EQ(ExcListCommandValues(Handle(), name, acceptable, list), 0);
        return Words(list);
    }
};

// --- Conversions ---------------------------------------------------------------------------

TEST(ExclusionConversionTest, ScalingInUnsigned32BitArithmetic) {
    // Each row runs both ways, shown to toStored and stored to toShown. The two inputs are
    // separate because rounding does not reverse: 3 stored is shown as 1, but 1 shown is stored as
    // 10. In the last row n times resolution is 32768 * 131072 = 2^32, which is 0 in 32 bits.
    struct Case {
        std::uint32_t shown, stored;
        std::uint16_t n, d;
        std::uint32_t resolution;
        bool length;
        std::uint32_t toStored, toShown;
        bool usable;
    } cases[] = {
        {25, 250, 1, 10, 0, false, 250, 25, true},        // percent shown, 0.1 % stored
        {0, 0, 1, 10, 0, false, 0, 0, true},              // 0 stays 0
        {1, 3, 1, 10, 0, false, 10, 1, true},             // a non-zero result of 0 becomes 1
        {600, 1200, 1, 1, 600, true, 1200, 600, true},    // dots at 600 dpi, 1/1200 inch stored
        {1200, 1200, 1, 1, 1200, true, 1200, 1200, true}, // dots at 1200 dpi
        {5, 5, 0, 1, 0, false, 0, 0, false},              // a scale figure of 0: text 0, value "0"
        {5, 5, 1, 0, 0, false, 0, 0, false},
        {600, 1200, 1, 1, 0, true, 0, 0, false},          // resolution 0
        {600, 1200, 32768, 1, 131072, true, 0, 0, false}, // a divisor that wraps to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExcShownToStored(c.shown, c.n, c.d, c.resolution, c.length), c.toStored) << c.shown;
        // Starts as the opposite of the expected flag, so a call that never writes it fails the
        // check below.
        bool usable = !c.usable;
        // The flag is needed because 0 is ambiguous: a stored 0 is shown as a usable 0, while a
        // scale figure of 0 also gives 0 but is not usable.
        EXPECT_EQ(ExcStoredToShown(c.stored, c.n, c.d, c.resolution, c.length, &usable), c.toShown) << c.stored;
        EXPECT_EQ(usable, c.usable) << c.stored;
    }
}

class NodeConversionTest : public ExclusionTest {
 protected:
    std::string Text(std::uint16_t item, std::uint64_t kind, std::uint64_t value) {
        char out[300] = {};
        const OptionNode* node = ExcFindOptionNode(Ctx(), item, 0);
        const std::size_t needed = NodeValueToText(Ctx(), node, kind, item, value, out, sizeof out);
        if (needed == 0) return "<none>";
        EXPECT_EQ(needed, std::strlen(out) + 1);
        return out;
    }
    // This direction has no failure signal: an unknown choice name and an unusable scale both come
    // back as 0.
    std::uint64_t Value(std::uint16_t item, std::uint64_t kind, const char* text) {
        return NodeTextToValue(Ctx(), ExcFindOptionNode(Ctx(), item, 0), kind, item, text);
    }
};

TEST_F(NodeConversionTest, MarginsRoundTripThroughDotsAtTheDestinationResolution) {
    Open();
    for (const std::uint16_t dpi : {600, 1200}) {
        // Written before the conversions because both read the resolution from the context. 600
        // dots are stored as 1200 at 600 dpi and as 600 at 1200 dpi, while the text stays "600".
        ItmSetRawValue(Ctx(), ITM_zdmDstResolutionW, dpi);
        const std::uint64_t stored = Value(ITM_zdmMarginOdd, kPjlKindNumber, "600");
        EXPECT_EQ(stored, 600u * 1200 / dpi) << dpi;
        EXPECT_EQ(Text(ITM_zdmMarginOdd, kPjlKindNumber, stored), "600") << dpi;
    }
    ItmSetRawValue(Ctx(), ITM_zdmDstResolutionW, 0);
    EXPECT_EQ(Text(ITM_zdmMarginOdd, kPjlKindNumber, 1200), "0");
    EXPECT_EQ(Value(ITM_zdmMarginOdd, kPjlKindNumber, "600"), 0u);
    // Choices by entry name, compared as 16 bits.
    EXPECT_EQ(Text(ITM_zdmPrinterMemory, kPjlKindChoice, 0x10000 + 239), "512");
    // The value above, 65536 + 239, loses its upper half and finds entry 239, "512". Going back,
    // "1024" is entry 240, and a name without an entry gives 0.
    EXPECT_EQ(Value(ITM_zdmPrinterMemory, kPjlKindChoice, "1024"), 240u);
    EXPECT_EQ(Value(ITM_zdmPrinterMemory, kPjlKindChoice, "1000"), 0u);
    EXPECT_EQ(Text(ITM_dmCopies, kPjlKindNumber, 12), "12");
}

TEST_F(NodeConversionTest, NumbersKeepTheirSignAndStayWithinTheNodesBounds) {
    Open();
    // 0xFFFFFFFD is -3 in 32 bits. The way back yields the same 32-bit pattern in the 64-bit
    // result, without sign extension into the upper half.
    EXPECT_EQ(Text(ITM_dmCopies, kPjlKindNumber, 0xFFFFFFFDu), "-3");
    EXPECT_EQ(Value(ITM_dmCopies, kPjlKindNumber, "-3"), 0xFFFFFFFDu);
    EXPECT_EQ(Text(ITM_dmCopies, kPjlKindNumber, 0x7FFFFFFFu), "2147483647");
    const OptionNode* copies = ExcFindOptionNode(Ctx(), ITM_dmCopies, 0);
    for (const char* inside : {"1", "2", "999"}) EXPECT_TRUE(ExcNumberInRange(Ctx(), copies, ITM_dmCopies, inside)) << inside;
    // 0 and 1000 lie just past the bounds 1 and 999. 4294967297 is 2^32 + 1, which would pass as 1
    // if the text were cut to 32 bits.
    for (const char* outside : {"0", "-3", "1000", "5000", "4294967297", "x"})
        EXPECT_FALSE(ExcNumberInRange(Ctx(), copies, ITM_dmCopies, outside)) << outside;
    // Margins are bounded as shown at the destination resolution: 2400/1200 inch.
    const OptionNode* margin = ExcFindOptionNode(Ctx(), ITM_zdmMarginOdd, 0);
    // Has to be set before the range checks: the limit of 2400 is shown as 2400 * 600 / 1200 =
    // 1200 dots, so 1201 is the first figure outside.
    ItmSetRawValue(Ctx(), ITM_zdmDstResolutionW, 600);
    EXPECT_TRUE(ExcNumberInRange(Ctx(), margin, ITM_zdmMarginOdd, "1200"));
    EXPECT_FALSE(ExcNumberInRange(Ctx(), margin, ITM_zdmMarginOdd, "1201"));
}

TEST_F(NodeConversionTest, AScaleFigureOf0GivesZero) {
    std::string description = SampleDescriptionText();
    const std::string copies = "*NumericValue: \"3 1 1 999 1 10 1 1\"";
    const auto at = description.find(copies);
    // The sample description must contain this exact line; without the stop here, replace would
    // throw on npos.
    ASSERT_NE(at, std::string::npos);
    // Only the last figure changes, from 1 to 0, so the bounds and the rest of the node stay as
    // they were.
    description.replace(at, copies.size(), "*NumericValue: \"3 1 1 999 1 10 1 0\"");
    Open(description);
    EXPECT_EQ(Text(ITM_dmCopies, kPjlKindNumber, 12), "0");
    EXPECT_EQ(Value(ITM_dmCopies, kPjlKindNumber, "12"), 0u);
}

TEST_F(NodeConversionTest, UserCodesThatWouldBreakTheLineGiveNoText) {
    Open();
    ItemDescriptor* item = ItmFindDescriptor(Ctx(), ITM_zdmUserCode);
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {{"1234", "\"1234\""}, {"", "<none>"}, {"12\"", "<none>"}, {"12\r\n@PJ", "<none>"}, {"1\t2", "<none>"}};
    for (const Case& c : cases) {
        // The NUL is written along with the code, so a short code ends where it should even when
        // the one before it was longer.
        ItmWriteMemberBytes(Ctx(), item, c.code, std::strlen(c.code) + 1);
        EXPECT_EQ(Text(ITM_zdmUserCode, kPjlKindText, ItmGetValue(Ctx(), ITM_zdmUserCode)), c.text) << c.code;
    }
}

TEST_F(EngineTest, StoredValuesGoOutThroughTheirRowsAndLinks) {
    Open();
    // The base holds SORT, A4 and ALL, so the OFF, CUSTOM and empty values expected below can come
    // only from what each case tracks.
    ASSERT_EQ(ExcLoadBase(Handle(), (kFourLines + Line("COLLATE", "SORT")).c_str()), 0);
    struct Case {
        std::uint16_t item;
        std::int32_t value;
        // Null marks the case that needs a second tracked value before its output is searched.
        const char* line;
    } cases[] = {
        {ITM_zdmOutPaperSize, 384, "@PJL SET PAPER = CUSTOM \r\n"},  // a free size: output-only row
        {ITM_zdmOutPaperSize, 393, "@PJL SET PAPER = CUSTOM \r\n"},
        {ITM_zdmFuncSelectSort, 0, "@PJL SET COLLATE = OFF \r\n"},   // OFF whatever zdmSortType holds
        {ITM_dmDefaultSource, 999, "@PJL SET TRAY =  \r\n"},          // no row: an empty value
        // 300 dpi with the balance macro of 600 (no row's links agree): the row of the value
        {ITM_dmPrintQuality, 300, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from the values the base load left, because this copy is put back at
        // the end of the pass.
        const auto tracked = Handle().values;
        // Tracks the number directly rather than through a PJL line, which is how a value without
        // a word, such as source 999, gets in.
        ExcTrackValue(Handle(), c.item, c.value);
        PjlTextBuffer set;
        ASSERT_TRUE(BuildCommandSet(set, Handle()));
        const std::string text(set.Text());
        if (c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        } else {
            // Changes the macro so that no row matches in full; the row is then found by its value
            // alone and the line still says 300. The second buffer keeps this output apart from
            // the first.
            ExcTrackValue(Handle(), ITM_zdmBalanceMacro, 17);
            PjlTextBuffer again;
            ASSERT_TRUE(BuildCommandSet(again, Handle()));
            EXPECT_NE(std::string(again.Text()).find("@PJL SET SRCRESOLUTIONW = 300 \r\n"), std::string::npos)
                << again.Text();
        }
        Handle().values = tracked;
    }
}

// --- Trials -----------------------------------------------------------------------------------

TEST_F(EngineTest, TrialsPutBackTheWholeRecordAndTheTracking) {
    Open();
    const std::string base = kFourLines + Line("MEDIATYPE", "FILM");
    ASSERT_EQ(ExcLoadBase(Handle(), base.c_str()), 0) << Handle().change.Text();
    // Copies the record byte for byte, so a trial that leaves any member changed is caught, not
    // just one that leaves the tray changed.
    const std::vector<std::uint8_t> before(reinterpret_cast<const std::uint8_t*>(Ctx()->devmode),
                                           reinterpret_cast<const std::uint8_t*>(Ctx()->devmode) + sizeof(DevmodeRecord));
    const auto tracked = Handle().tracked;
    const auto values = Handle().values;
    const PjlCommandRow* tray = FindPjlCommand(Ctx(), "TRAY", kPjlUseCommand);
    ASSERT_NE(tray, nullptr);
    // The rule moves film off the sheet feed: MANUAL is refused, the roll feeds pass.
    const PjlValueRow* manual = FindValueRowByText(Ctx(), *tray, "MANUAL");
    const PjlValueRow* roll = FindValueRowByText(Ctx(), *tray, "ROLL1");
    // 0 is refused and 1 accepted. The refused value goes first, so the accepted trial also shows
    // that nothing of MANUAL stayed behind.
    EXPECT_EQ(ExcTrialValue(Handle(), *tray, *manual), 0);
    EXPECT_EQ(ExcTrialValue(Handle(), *tray, *roll), 1);
    const std::vector<std::uint8_t> after(reinterpret_cast<const std::uint8_t*>(Ctx()->devmode),
                                          reinterpret_cast<const std::uint8_t*>(Ctx()->devmode) + sizeof(DevmodeRecord));
    EXPECT_TRUE(before == after);
    EXPECT_TRUE(tracked == Handle().tracked);
    EXPECT_TRUE(values == Handle().values);
    // The acceptable-only list reads the installed units (the second roll is installed);
    // the general one lists the tray the medium refuses.
    EXPECT_EQ(Values("TRAY", true), (std::vector<std::string>{"ALL", "ROLL1", "ROLL2"}));
    const std::vector<std::string> all = Values("TRAY", false);
    EXPECT_NE(std::find(all.begin(), all.end(), "MANUAL"), all.end());
    // Without a base nothing is acceptable.
    ASSERT_EQ(ExcResetHandle(handle_, true), 0);
    // The same row passed a moment ago, so only the missing base can refuse it. The row pointers
    // are used across the reset and must outlive it.
    EXPECT_EQ(ExcTrialValue(Handle(), *tray, *roll), 0);
}

// --- Term lists ---------------------------------------------------------------------------------

// The table's own reading: join 1 ties a term to the next with AND, 0 ends its group,
// and the groups are alternatives. A term the reading cannot read holds.
bool TableReading(const PjlValueLink* terms, const std::function<bool(const PjlValueLink*)>& holds) {
    // A row without a condition list has nothing to fail, so it holds.
    if (!terms) return true;
    bool group = true;
    for (const PjlValueLink* t = terms; t; t = t->next) {
        // Once a term fails, the rest of its group is not read. For a AND b, then c alone, with a
        // false and c true: the group closes false at b, starts again as true, and c makes the
        // list hold.
        group = group && holds(t);
        if (t->join == 0) {
            if (group) return true;
            group = true;
        }
    }
    // Reached when no closed group held. A last term with join 1 leaves its group open, and an
    // open group cannot make the list true.
    return false;
}

TEST_F(EngineTest, TheTablesConditionListsReadAlikeUnderBothReadings) {
    Open();
    std::vector<const PjlValueLink*> lists;
    const PjlValueList* const* all = ItmGetPjlValueLists();
    for (std::int32_t l = 0; l < kPjlValueListCount; ++l) {
        if (all[l]->rangeCondition) lists.push_back(all[l]->rangeCondition);
        for (std::int32_t r = 0; r < all[l]->count; ++r)
            if (all[l]->rows[r].condition) lists.push_back(all[l]->rows[r].condition);
    }
    ASSERT_GE(lists.size(), 8u);  // B 2, C 3, M 2, R 1
    for (const bool mapped : {false, true}) {
        for (const PjlValueLink* list : lists) {
            // Every item of the list takes each of its terms' values and one value none has.
            std::vector<std::uint32_t> items;
            // Runs parallel to items: choices[i] holds the values to try for items[i], each once.
            std::vector<std::vector<std::uint64_t>> choices;
            for (const PjlValueLink* t = list; t; t = t->next) {
                const std::uint32_t item = mapped ? RuleMapOptionTypeItem(t->item) : t->item;
                // Item 0 means there is nothing to set; the term stays out of the combinations and
                // the reader below counts it as holding.
                if (item == 0) continue;
                auto found = std::find(items.begin(), items.end(), item);
                if (found == items.end()) {
                    items.push_back(item);
                    choices.push_back({});
                    // The push may have moved the array, so the iterator is taken anew before it
                    // serves as an index.
                    found = items.end() - 1;
                }
                auto& values = choices[static_cast<std::size_t>(found - items.begin())];
                if (std::find(values.begin(), values.end(), t->value) == values.end()) values.push_back(t->value);
            }
            // The largest value plus one matches no term of that item: 1 and 3 bring in 4, the
            // case where all its terms fail.
            for (auto& values : choices) values.push_back(*std::max_element(values.begin(), values.end()) + 1);
            std::vector<std::size_t> pick(items.size(), 0);
            // Steps through every combination of the choices; two items with 2 and 3 values make 6
            // passes. A list with no item to set is skipped.
            for (bool more = !items.empty(); more;) {
                for (std::size_t i = 0; i < items.size(); ++i)
                    ItmSetRawValue(Ctx(), static_cast<std::uint16_t>(items[i]), choices[i][pick[i]]);
                auto read = [&](const PjlValueLink* t) {
                    const std::uint16_t id = mapped ? RuleMapOptionTypeItem(t->item) : static_cast<std::uint16_t>(t->item);
                    return id == 0 || ItmGetRawValue(Ctx(), id) == t->value;
                };
                const bool core = mapped ? RuleTestMappedItemValueList(Ctx(), list) : RuleTestItemValueList(Ctx(), list);
                EXPECT_EQ(core, TableReading(list, read)) << "list at item " << list->item << (mapped ? " mapped" : "");
                more = false;
                for (std::size_t i = 0; i < items.size() && !more; ++i) {
                    // Counts like an odometer with the first item fastest: a pick that runs past
                    // its end returns to 0 and the next one advances. When all have returned to 0,
                    // more stays false and the loop ends.
                    if (++pick[i] < choices[i].size()) more = true;
                    else pick[i] = 0;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zunt::test
