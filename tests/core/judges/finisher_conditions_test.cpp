// Finisher families and their conditions: paper lists, set, staple and punch
// conditions, the FinBF conditions and the finishing position class.
#include "judge_test_support.h"
#include "judges/finisher_conditions.h"

#include <tuple>

namespace zunt::test {
namespace {

class FinishersTest : public JudgeTest {
 protected:
  // Tray 1 selected, holding the paper unturned (turned: its orientation item set); the
  // output paper is the same; orientation 2 makes the sheet landscape.
  void Feed(std::uint16_t paper, bool turned, bool landscape) {
    Set({{ITM_dmDefaultSource, tc::Tray1}, {ITM_zdmTray1Paper, paper}, {ITM_zdmTrayOrient0, turned},
         {ITM_dmOrientation, landscape ? 2 : 1}});
    Output(paper);
  }
};

TEST_F(FinishersTest, RelaxedListsAddA5AndStatementPerFamily) {
  // listed (relaxed) condition, a member that installs the family, A5, Statement without
  // and with that member
  const std::tuple<std::uint16_t, std::uint16_t, int, int, int> cases[] = {
      {728, ITM_zdmOutputOptionTypeFin2000, 1, 0, 1},
      {735, ITM_zdmOutputOption2TypeFin1Dom, 1, 1, 1},  // Quorvane: whatever is installed
      {764, ITM_zdmOutputOption2TypeFin50, 1, 0, 1},
      {780, ITM_zdmOutputOption2TypeFin2Dom, 0, 0, 1},  // Fin1Dom: never A5
      {800, ITM_zdmOutputOption2TypeFin100, 1, 0, 1},
      {808, ITM_zdmOutputOption2TypeFinMF, 1, 0, 1},
      {816, ITM_zdmOutputOption2TypeFIN2NA, 1, 0, 1},
  };
  for (const auto& [condition, member, a5, statementAlone, statementInstalled] : cases) {
    SCOPED_TRACE(condition);
    Set({{member, 0}});
    Output(pc::A5);
    EXPECT_EQ(Judge(condition), static_cast<std::uint32_t>(a5));
    Output(pc::Statement);
    EXPECT_EQ(Judge(condition), static_cast<std::uint32_t>(statementAlone));
    Set({{member, 1}});
    EXPECT_EQ(Judge(condition), static_cast<std::uint32_t>(statementInstalled));
    Output(pc::A5);
    EXPECT_EQ(Judge(condition), static_cast<std::uint32_t>(a5));
    Set({{member, 0}});
  }
  // The Fin3000 group alone does not add Statement for Fin2000/Fin3000.
  Output(pc::Statement);
  Set({{ITM_zdmOutputOptionTypeFin3000, 1}});
  EXPECT_EQ(Judge(728), 0u);
  Set({{ITM_zdmOutputOptionTypeFin2000NoPunch, 1}});
  EXPECT_EQ(Judge(728), 1u);
  // The strict test never adds them.
  Set({{ITM_zdmOutputOption2TypeFinMF, 1}});
  for (std::uint16_t paper : {pc::A5, pc::Statement}) {
    Output(paper);
    EXPECT_EQ(Judge(805), 0u);
  }
}

TEST_F(FinishersTest, PaperListsAndExclusions) {
  // paper, listed for Fin2000/Fin3000 (725), Quorvane (732), Type14 (741), Fin1Dom (777),
  // not excluded for Fin2000/Fin3000 (729), Quorvane (736), Fin1Dom (781)
  const std::tuple<std::uint16_t, int, int, int, int, int, int, int> cases[] = {
      {pc::A3, 1, 1, 1, 1, 1, 1, 1},     {pc::A4, 1, 1, 1, 1, 0, 0, 0},
      {pc::B4, 1, 1, 1, 1, 1, 1, 0},     {pc::A3Wide, 0, 1, 0, 0, 1, 1, 1},
      {pc::Folio, 1, 1, 1, 0, 0, 0, 0},  {pc::A5, 0, 0, 0, 0, 0, 0, 1},
      {517, 1, 0, 1, 0, 1, 1, 0},        {pc::Statement, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 1, 1, 1},          {pc::A2, 0, 0, 0, 0, 1, 1, 1},
  };
  for (const auto& [paper, l725, l732, l741, l777, x729, x736, x781] : cases) {
    SCOPED_TRACE(paper);
    Output(paper);
    EXPECT_EQ(Judge(725), static_cast<std::uint32_t>(l725));
    EXPECT_EQ(Judge(732), static_cast<std::uint32_t>(l732));
    EXPECT_EQ(Judge(741), static_cast<std::uint32_t>(l741));
    EXPECT_EQ(Judge(777), static_cast<std::uint32_t>(l777));
    EXPECT_EQ(Judge(729), static_cast<std::uint32_t>(x729));
    EXPECT_EQ(Judge(736), static_cast<std::uint32_t>(x736));
    EXPECT_EQ(Judge(781), static_cast<std::uint32_t>(x781));
  }
  for (std::uint16_t paper : {pc::A3, pc::B4, pc::Legal, pc::Tabloid, pc::Folio, pc::A3Wide})
    EXPECT_EQ(JudgeIsLargePaper(static_cast<std::int16_t>(paper)), 1) << paper;
  for (std::uint16_t paper : {pc::A4, pc::Letter, pc::B5, pc::A2, std::uint16_t{0}})
    EXPECT_EQ(JudgeIsLargePaper(static_cast<std::int16_t>(paper)), 0) << paper;
}

TEST_F(FinishersTest, SetConditionsFollowTheFeed) {
  Set({{ITM_zdmOutputOption2TypeFinMF, 1}});
  Feed(pc::A4, false, false);
  EXPECT_EQ(Judge(803), 1u);
  EXPECT_EQ(Judge(804), 0u);
  Feed(pc::A4, true, false);
  EXPECT_EQ(Judge(803), 0u);
  EXPECT_EQ(Judge(804), 1u);
  // Legal is large paper: never LandSet, whatever the tray holds.
  Feed(pc::Legal, true, false);
  EXPECT_EQ(Judge(804), 0u);
  Feed(pc::Legal, false, false);
  EXPECT_EQ(Judge(803), 1u);
  // Not installed: nothing.
  Set({{ITM_zdmOutputOption2TypeFinMF, 0}});
  EXPECT_EQ(Judge(803), 0u);
  // Type14 never sets B5 unturned.
  Set({{ITM_zdmOutputOptionType14, 1}});
  Feed(pc::B5, false, false);
  EXPECT_EQ(Judge(739), 0u);
  EXPECT_EQ(Judge(741), 1u);  // though it lists it
  Feed(pc::A4, false, false);
  EXPECT_EQ(Judge(739), 1u);
}

TEST_F(FinishersTest, FinMFStaplesByCodeFeedAndSheet) {
  Set({{ITM_zdmOutputOption2TypeFinMF, 1}});
  // staple code, paper, held turned, landscape sheet -> staple possible (807)
  const std::tuple<int, std::uint16_t, bool, bool, int> cases[] = {
      {0x21, pc::A4, false, false, 1}, {0x21, pc::A4, true, false, 0}, {0x21, pc::A4, true, true, 1},
      {0x21, pc::A4, false, true, 0},  {0x22, pc::A4, false, true, 1}, {0x22, pc::A4, false, false, 0},
      {0x44, pc::A4, false, false, 1}, {0x44, pc::A4, false, true, 1}, {0x44, pc::A4, true, false, 0},
      {0x44, pc::B5, false, false, 0}, {0x44, pc::Legal, false, false, 0},
      {0x31, pc::A4, true, false, 1},  {0x50, pc::A4, false, false, 0},
      {0x21, pc::A5, false, false, 0},  // not in the strict list
  };
  for (const auto& [code, paper, turned, landscape, possible] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << code << std::dec << " paper " << paper << " turned " << turned
                                    << " L " << landscape);
    Set({{ITM_zdmStapleType, static_cast<std::uint64_t>(code)}});
    Feed(paper, turned, landscape);
    EXPECT_EQ(Judge(807), static_cast<std::uint32_t>(possible));
  }
  // No tray holds the paper: nothing.
  Set({{ITM_zdmStapleType, 0x31}});
  Feed(pc::A4, false, false);
  Set({{ITM_zdmTray1Paper, pc::A3}});
  EXPECT_EQ(Judge(807), 0u);
}

TEST_F(FinishersTest, CenterStapleOfFin100AndFIN2NeedsFinBF) {
  Set({{ITM_zdmStapleType, 0x44}, {ITM_zdmOutputOption2TypeFin100, 1}, {ITM_zdmOutputOption2TypeFIN2NA, 1}});
  for (bool turned : {false, true}) {
    Feed(pc::A4, turned, false);
    EXPECT_EQ(Judge(799), 0u);
    EXPECT_EQ(Judge(815), 0u);
  }
  Set({{ITM_zdmOutputOptionTypeFinBF, 1}});
  Feed(pc::A4, false, false);
  EXPECT_EQ(Judge(799), 1u);
  EXPECT_EQ(Judge(815), 1u);
  EXPECT_EQ(Judge(763), 0u);  // Fin50 (installed through the FIN2 items) never
}

TEST_F(FinishersTest, PunchCodesByMember) {
  Set({{ITM_zdmFuncSelectPunch, 1}});
  // FinMF with its no-punch member: no punch code at all.
  Set({{ITM_zdmOutputOption2TypeFinMF, 1}, {ITM_zdmOutputOption2TypeFIN1NoPunch, 1}});
  Feed(pc::A4, false, false);
  for (int code = 0; code < 70; ++code) {
    Set({{ITM_zdmPunchType, static_cast<std::uint64_t>(code)}});
    EXPECT_EQ(Judge(806), 0u) << code;
  }
  Set({{ITM_zdmOutputOption2TypeFIN1NoPunch, 0}, {ITM_zdmPunchType, 1}});
  EXPECT_EQ(Judge(806), 1u);
  // Code 33 by member.
  Set({{ITM_zdmOutputOption2TypeFinMF, 0}, {ITM_zdmOutputOption2TypeFIN1NA, 1}, {ITM_zdmPunchType, 33}});
  Feed(pc::A3, false, false);
  EXPECT_EQ(Judge(806), 0u);  // not a code of that member
  Set({{ITM_zdmOutputOption2TypeFIN1NA, 0}, {ITM_zdmOutputOption2TypeFIN1EU, 1}});
  EXPECT_EQ(Judge(806), 1u);  // A3 is not excluded
  Feed(pc::A4, false, false);
  EXPECT_EQ(Judge(806), 0u);  // A4 is
  Feed(pc::A4, true, true);
  EXPECT_EQ(Judge(806), 1u);  // held turned on a landscape sheet: no exclusion asked
  // FIN2 punches 33 through its no-punch item.
  Set({{ITM_zdmOutputOption2TypeFIN1EU, 0}, {ITM_zdmOutputOption2TypeFIN2NoPunch, 1}});
  EXPECT_EQ(Judge(814), 1u);
  EXPECT_EQ(Judge(762), 0u);  // for Fin50 the same item is the no-punch member
}

TEST_F(FinishersTest, Fin1DomPunchWeighsItsNorthAmericanMember) {
  Set({{ITM_zdmOutputOption2TypeFin1Dom, 1}, {ITM_zdmPunchType, 1}});
  Feed(pc::B4, true, true);
  EXPECT_EQ(Judge(778), 1u);  // N = 0
  Feed(pc::B4, false, false);
  EXPECT_EQ(Judge(778), 1u);
  Set({{ITM_zdmOutputOption2TypeFIN4NA2, 1}});  // N = 1; the first member still decides the codes
  EXPECT_EQ(Judge(778), 0u);  // B4 unturned
  Feed(pc::B4, true, true);
  EXPECT_EQ(Judge(778), 0u);  // only A4 and Letter held turned
  Feed(pc::A4, true, true);
  EXPECT_EQ(Judge(778), 1u);
  Set({{ITM_zdmOutputOption2TypeFIN4NoPunch, 1}});
  EXPECT_EQ(Judge(778), 0u);
}

TEST_F(FinishersTest, FinBFConditions) {
  Feed(pc::B5, true, false);
  EXPECT_EQ(Judge(791), 1u);  // B5 held turned, installed or not
  EXPECT_EQ(Judge(788), 0u);
  Set({{ITM_zdmOutputOptionTypeFinBF, 1}});
  EXPECT_EQ(Judge(788), 1u);
  Feed(pc::B5, false, false);
  EXPECT_EQ(Judge(791), 0u);  // B5 is not in the FinBF list
  Feed(pc::B4, false, false);
  EXPECT_EQ(Judge(787), 1u);
  EXPECT_EQ(Judge(790), 1u);
  EXPECT_EQ(Judge(789), 0u);
  Feed(pc::Legal, false, false);
  EXPECT_EQ(Judge(787), 1u);
  EXPECT_EQ(Judge(790), 0u);  // large, but Legal
  // Staple 0x41: the large paper unturned on a portrait sheet, not on a landscape one.
  Set({{ITM_zdmStapleType, 0x41}});
  Feed(pc::B4, false, false);
  EXPECT_EQ(Judge(792), 1u);
  Feed(pc::B4, false, true);
  EXPECT_EQ(Judge(792), 0u);
  Feed(pc::A4, true, true);
  EXPECT_EQ(Judge(792), 1u);  // 788 on a landscape sheet
}

TEST_F(FinishersTest, FinishingPositionClass) {
  Feed(pc::A4, false, false);
  auto classIs = [&](std::uint32_t expected) {
    EXPECT_EQ(Judge(827), expected == 1 ? 1u : 0u);
    EXPECT_EQ(Judge(828), expected == 2 ? 1u : 0u);
  };
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 0);
  classIs(0);
  Set({{ITM_zdmOutputOption2TypeFinMF, 1}, {ITM_zdmFuncSelectPunch, 1}, {ITM_zdmPunchType, 1}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 1);
  classIs(1);
  Feed(pc::A4, false, true);
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 2);
  classIs(2);
  // The no-punch member: the staple part decides; stapling off gives 3.
  Set({{ITM_zdmOutputOption2TypeFIN1NoPunch, 1}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 3);
  Set({{ITM_zdmFuncSelectStaple, 1}, {ITM_zdmStapleType, 0x21}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 2);  // S1 on a landscape sheet
  Set({{ITM_zdmStapleType, 0x44}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 1);
  // Stapling and punching off, the paper listed: 3; not listed: 0.
  Set({{ITM_zdmFuncSelectStaple, 0}, {ITM_zdmFuncSelectPunch, 0}, {ITM_zdmOutputOption2TypeFIN1NoPunch, 0}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 3);
  Output(pc::A2);
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 0);
}

TEST_F(FinishersTest, PositionClassOfFIN2TakesFin100sNoPunchItem) {
  Feed(pc::A4, false, false);
  Set({{ITM_zdmOutputOption2TypeFIN2NA, 1}, {ITM_zdmFuncSelectPunch, 1}, {ITM_zdmPunchType, 2}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 2);
  Set({{ITM_zdmOutputOption2TypeFIN2NoPunch, 1}});  // FIN2's own no-punch item is not asked
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 2);
  Set({{ITM_zdmOutputOption2TypeFIN3NoPunch, 1}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 3);
  // FIN2 has no 49-51 in its punch part; Fin100 has 66.
  Set({{ITM_zdmOutputOption2TypeFIN3NoPunch, 0}, {ITM_zdmPunchType, 50}});
  EXPECT_EQ(JudgeFinishPositionClass(Ctx()), 3);
}

}  // namespace
}  // namespace zunt::test
