// Rolls, cut sheets and folding.
#include "judge_test_support.h"
#include "judges/judge_items.h"
#include "judges/roll_folding.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace zunt::test {
namespace {

class RollsTest : public JudgeTest {
 protected:
  void Roll1(std::uint16_t width) { Set({{ITM_dmDefaultSource, tc::Roll1}, {ITM_zdmTray17Paper, width}}); }
};

TEST_F(RollsTest, RollWidthCarriesThePaper) {
  Roll1(pc::RollA2);
  // paper -> 743
  const std::tuple<std::uint16_t, int> cases[] = {
      {pc::A3, 1}, {pc::A2, 1}, {pc::A4, 0}, {pc::A1, 0}, {pc::Free, 1}, {448, 1}, {pc::FreeTray, 0}, {600, 0},
  };
  for (const auto& [paper, suits] : cases) {
    Output(paper);
    EXPECT_EQ(Judge(743), static_cast<std::uint32_t>(suits)) << paper;
  }
  // A roll of free width carries every paper of the roll-size table.
  Roll1(pc::FreeTray);
  for (std::uint16_t paper : {pc::Letter, pc::Tabloid, pc::A0, pc::A4, pc::Inch9x12, pc::Inch36x48}) {
    Output(paper);
    EXPECT_EQ(Judge(743), 1u) << paper;
  }
  Output(pc::A5);  // not in the table
  EXPECT_EQ(Judge(743), 0u);
  // Rolls 3 and 4, and the other trays, suit any paper.
  Set({{ITM_dmDefaultSource, tc::Roll3}, {ITM_zdmTray19Paper, pc::RollA4}});
  for (std::uint16_t paper : {pc::A0, pc::A5, std::uint16_t{0}}) {
    Output(paper);
    EXPECT_EQ(Judge(743), 1u) << paper;
  }
}

TEST_F(RollsTest, CutSheetTraysDeliverTheirOwnPaper) {
  Set({{ITM_dmDefaultSource, tc::Cut1}, {ITM_zdmTray15Paper, pc::A4}});
  Output(pc::A4);
  EXPECT_EQ(Judge(743), 1u);
  Output(pc::Inch9x12);  // not a cut-sheet paper
  EXPECT_EQ(Judge(743), 0u);
  Output(pc::A3);
  EXPECT_EQ(Judge(743), 0u);
  Set({{ITM_zdmTray15Paper, 390}});  // a free roll in the tray
  EXPECT_EQ(Judge(743), 1u);
}

TEST_F(RollsTest, InputAndStoredOutputPapers) {
  Roll1(pc::RollA2);
  Set({{ITM_dmPaperSize, pc::A2}, {ITM_zdmOutPaperSize, pc::SameAsInput}});
  EXPECT_EQ(Judge(743), 1u);  // the effective output paper is the input's
  EXPECT_EQ(Judge(744), 1u);
  EXPECT_EQ(Judge(745), 0u);  // 1024 itself is in no table
  Set({{ITM_dmPaperSize, pc::A4}, {ITM_zdmOutPaperSize, pc::A3}});
  EXPECT_EQ(Judge(744), 0u);
  EXPECT_EQ(Judge(745), 1u);
}

TEST_F(RollsTest, FoldingFromRollsAndCutSheets) {
  Set({{ITM_dmDefaultSource, tc::Roll2}, {ITM_zdmTray18Paper, pc::RollA3}});
  Output(pc::A4);
  EXPECT_EQ(Judge(783), 1u);  // the A3 roll folds to A4
  EXPECT_EQ(Judge(767), 0u);  // but not by the folding-size table
  Output(pc::A3);
  EXPECT_EQ(Judge(767), 1u);
  EXPECT_EQ(Judge(782), 0u);  // roll 1 holds nothing
  Output(pc::FreeTray);
  EXPECT_EQ(Judge(783), 1u);
  // A roll of free width folds only free papers.
  Set({{ITM_zdmTray17Paper, 385}});
  EXPECT_EQ(Judge(782), 1u);
  Output(pc::A3);
  EXPECT_EQ(Judge(782), 0u);
  // Cut sheets fold their own paper.
  Set({{ITM_zdmTray15Paper, pc::A3}, {ITM_zdmTray16Paper, pc::A4}});
  EXPECT_EQ(Judge(784), 1u);
  EXPECT_EQ(Judge(785), 0u);
  // 767 for a tray that is neither roll nor cut sheet.
  Set({{ITM_dmDefaultSource, tc::Tray1}, {ITM_zdmTray1Paper, pc::A3}});
  EXPECT_EQ(Judge(767), 0u);
}

TEST_F(RollsTest, FoldingFolderAndFanFolder) {
  Roll1(pc::RollA2);
  Output(pc::A3);
  Set({{ITM_zdmOutputOption3TypeFoldingFolder, 1}, {ITM_zdmFoldingType, 5}, {ITM_zdmFoldingLongFanType, 3}});
  EXPECT_EQ(Judge(766), 0u);
  Set({{ITM_zdmFoldingLongFanType, 2}});
  EXPECT_EQ(Judge(766), 1u);
  // The fan folder alone.
  Set({{ITM_zdmOutputOption3TypeFoldingFolder, 0}, {ITM_zdmOutputOption3TypeFoldingFan, 1}});
  Set({{ITM_zdmFoldingType, 8}});
  EXPECT_EQ(Judge(766), 1u);
  Set({{ITM_zdmFoldingType, 0}});
  EXPECT_EQ(Judge(766), 0u);
  // Long fan on the fan folder: not for a sheet already a panel long.
  Set({{ITM_zdmFoldingType, 5}});
  EXPECT_EQ(Judge(766), 0u);  // A2 roll to A3
  Output(pc::A2);
  EXPECT_EQ(Judge(766), 1u);
  Set({{ITM_dmDefaultSource, tc::Cut1}, {ITM_zdmTray15Paper, pc::A4}});
  Output(pc::A4);
  EXPECT_EQ(Judge(766), 0u);
  Output(pc::A3);
  EXPECT_EQ(Judge(766), 1u);
  Set({{ITM_dmDefaultSource, tc::Cut2}});
  EXPECT_EQ(Judge(766), 0u);
  // With the fan folder, no corner folding and no folding with punching at all.
  Roll1(pc::RollA2);
  Output(pc::A2);
  for (std::uint16_t type = 0; type <= 8; ++type) {
    Set({{ITM_zdmFoldingType, type}, {ITM_zdmFoldingLongFanType, 8}});
    EXPECT_EQ(Judge(768), 0u) << type;
    EXPECT_EQ(Judge(769), 0u) << type;
  }
}

TEST_F(RollsTest, WrapFoldPunchesOnlyFromRoll2) {
  Set({{ITM_zdmFoldingType, 4}, {ITM_zdmTray17Paper, pc::RollA2}, {ITM_zdmTray18Paper, pc::RollA2}});
  Output(pc::A3);
  Set({{ITM_dmDefaultSource, tc::Roll1}});
  EXPECT_EQ(Judge(769), 0u);
  Set({{ITM_dmDefaultSource, tc::Roll2}});
  EXPECT_EQ(Judge(769), 1u);
  EXPECT_EQ(Judge(768), 0u);
}

TEST_F(RollsTest, FoldingConditionsAcrossTheFoldingTypes) {
  // Expected 766, 767, 768, 769 for folding types 0-8.
  using Row = std::array<int, 4>;
  // Roll 1 of A2 width, A2 output, the folding folder installed, the binding long fan.
  const Row onRoll[9] = {{1, 1, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                         {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  Roll1(pc::RollA2);
  Output(pc::A2);
  Set({{ITM_zdmOutputOption3TypeFoldingFolder, 1}, {ITM_zdmFoldingLongFanType, 8}});
  for (std::uint16_t type = 0; type <= 8; ++type) {
    Set({{ITM_zdmFoldingType, type}});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Judge(static_cast<std::uint16_t>(766 + i)), static_cast<std::uint32_t>(onRoll[type][i]))
          << "type " << type << " id " << 766 + i;
  }
  // The cut-sheet tray holding A3, A3 output, no folding unit, the 140 mm long fan.
  const Row onCut[9] = {{0, 1, 0, 1}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0},
                        {0, 1, 0, 0}, {0, 1, 1, 1}, {0, 1, 0, 0}, {0, 1, 1, 1}};
  Set({{ITM_dmDefaultSource, tc::Cut1}, {ITM_zdmTray15Paper, pc::A3}, {ITM_zdmOutputOption3TypeFoldingFolder, 0},
       {ITM_zdmFoldingLongFanType, 0}});
  Output(pc::A3);
  for (std::uint16_t type = 0; type <= 8; ++type) {
    Set({{ITM_zdmFoldingType, type}});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Judge(static_cast<std::uint16_t>(766 + i)), static_cast<std::uint32_t>(onCut[type][i]))
          << "cut, type " << type << " id " << 766 + i;
  }
  // No folding: corner folding refused for the A4 roll and the A4 sheet.
  Set({{ITM_zdmFoldingType, 8}, {ITM_zdmTray15Paper, pc::A4}});
  EXPECT_EQ(Judge(768), 0u);
  EXPECT_EQ(Judge(769), 1u);
  Roll1(pc::RollA4);
  EXPECT_EQ(Judge(768), 0u);
  // The binding long fan folds free papers in a corner from any of the four trays.
  Set({{ITM_zdmFoldingType, 5}, {ITM_zdmFoldingLongFanType, 8}});
  Output(pc::Free);
  EXPECT_EQ(Judge(768), 1u);
  Set({{ITM_zdmFoldingLongFanType, 7}});
  EXPECT_EQ(Judge(768), 0u);
  // Other trays: never.
  Set({{ITM_zdmFoldingType, 8}, {ITM_dmDefaultSource, tc::Roll3}});
  EXPECT_EQ(Judge(768), 0u);
  EXPECT_EQ(Judge(769), 0u);
}

// Every roll width of the tables on roll 1, against every paper they name and some they
// do not: the width carries its papers (743) and the folding-size table folds it to the same
// ones (767); the roll-folding table (782) folds the A3 and B3 rolls one size smaller too.
TEST_F(RollsTest, EveryRollWidthOfTheTables) {
  using namespace paper;
  const struct {
    std::uint16_t width;
    std::vector<std::uint16_t> papers;
    std::uint16_t alsoFolded;
  } rows[] = {
      {kRollA0, {kA0, kA1}, 0},          {kRollA1, {kA1, kA2}, 0},
      {kRollA2, {kA2, kA3}, 0},          {kRollA3, {kA3}, kA4},
      {kRollA4, {kA4}, 0},               {kRollB1, {kB1, kB2}, 0},
      {kRollB2, {kB2, kB3}, 0},          {kRollB3, {kB3}, kB4},
      {kRollB4, {kB4}, 0},               {kRoll8_5in, {kLetter, kLegal}, 0},
      {kRoll9in, {kInch9x12}, 0},        {kRoll11in, {kTabloid}, 0},
      {kRoll12in, {kA3Wide}, 0},         {kRoll17in, {kTabloid, kAnsiC}, 0},
      {kRoll18in, {kA3Wide, kInch18x24}, 0}, {kRoll22in, {kAnsiC, kInch22x34}, 0},
      {kRoll24in, {kInch18x24, kInch24x36}, 0}, {kRoll30in, {kInch21x30, kInch30x42}, 0},
      {kRoll34in, {kInch22x34, kInch34x44}, 0}, {kRoll36in, {kInch24x36, kInch36x48}, 0},
  };
  const std::uint16_t papers[] = {kLetter, kTabloid, kLegal, kStatement, kA3, kA4, kA5, kB4, kB5, kFolio,
                                  kA2, kA0, kA1, kB3, kB1, kB2, kA3Wide, kAnsiC, kInch9x12, kInch18x24,
                                  kInch21x30, kInch22x34, kInch24x36, kInch30x42, kInch34x44, kInch36x48};
  for (const auto& row : rows) {
    Roll1(row.width);
    for (std::uint16_t p : papers) {
      Output(p);
      const bool own = std::find(row.papers.begin(), row.papers.end(), p) != row.papers.end();
      EXPECT_EQ(Judge(743), own ? 1u : 0u) << row.width << " " << p;
      EXPECT_EQ(Judge(767), own ? 1u : 0u) << row.width << " " << p;
      EXPECT_EQ(Judge(782), own || p == row.alsoFolded ? 1u : 0u) << row.width << " " << p;
    }
  }
}

}  // namespace
}  // namespace zunt::test
