/*
 * Answers a numbered condition about the current settings with 0 or 1. JudgeEvaluate checks the
 * context and the range, Evaluate picks the test by the id, and the result is reduced to one bit.
 * Small helpers fetch the effective output paper and hand it to the paper-list and tray tests, so
 * those conditions follow the settings at the moment of the call. The finisher blocks ask much the
 * same questions in the same order, but the ids are fixed numbers and not computed from the
 * family, so a new condition needs its own case.
 */
#include "judges/judge_evaluate.h"

#include "items/effective_orientation.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "judges/finisher_conditions.h"
#include "judges/judge_items.h"
#include "judges/judge_seams.h"
#include "judges/judge_trays.h"
#include "judges/roll_folding.h"
#include "judges/size_limits.h"
#include "model/fit_paper.h"

namespace {

using F = FinFamily;

// The tests called with this take a signed 16-bit paper. The paper-list functions cast it back to
// unsigned, which restores the same code, so nothing is lost on the way.
std::int16_t OutputPaper16(DriverContext* ctx) { return static_cast<std::int16_t>(JudgeOutputPaper(ctx)); }

// The tray code goes first and the paper second; both are 16-bit integers, so the compiler would
// not notice them swapped.
std::int32_t Offers(DriverContext* ctx, std::uint16_t code) {
    return JudgeTrayOffersPaper(ctx, static_cast<std::int16_t>(code), OutputPaper16(ctx));
}
// Passes 0 for relaxed, so A5 and Statement are refused here for every family, as no paper list
// holds them.
std::int32_t Listed(DriverContext* ctx, F family) { return JudgeInPaperList(ctx, family, OutputPaper16(ctx), 0); }
// Accepts what Listed accepts and adds the family's relaxed papers, so its answer is 1 whenever
// that of Listed is.
std::int32_t ListedRelaxed(DriverContext* ctx, F family) {
    return JudgeInPaperList(ctx, family, OutputPaper16(ctx), 1);
}
// Independent of Listed: a paper may be in both of a family's lists, and then Listed gives 1 while
// this gives 0.
std::int32_t NotExcluded(DriverContext* ctx, F family) { return JudgeNotExcluded(ctx, family, OutputPaper16(ctx)); }

// May return any integer, since several cases pass on the result of a function as it comes;
// JudgeEvaluate turns it into 0 or 1.
std::int32_t Evaluate(DriverContext* ctx, std::uint16_t id) {
    switch (id) {
        // Fin2000/Fin3000
        case 723: return JudgePortSet(ctx, F::Fin2000Fin3000);
        case 724: return JudgeLandSet(ctx, F::Fin2000Fin3000);
        case 725: return Listed(ctx, F::Fin2000Fin3000);
        // These two ids stand where the Quorvane block has its punch and staple conditions (733
        // and 734); for this family both answer 0.
        case 726:
        case 727: return JudgeAlwaysFalse(ctx);
        case 728: return ListedRelaxed(ctx, F::Fin2000Fin3000);
        case 729: return NotExcluded(ctx, F::Fin2000Fin3000);
        // Quorvane
        case 730: return JudgePortSet(ctx, F::Quorvane);
        case 731: return JudgeLandSet(ctx, F::Quorvane);
        case 732: return Listed(ctx, F::Quorvane);
        case 733: return JudgePunchPossible(ctx, F::Quorvane);
        case 734: return JudgeStaplePossible(ctx, F::Quorvane);
        // With Statement (6) as output paper, 732 gives 0, this gives 1 even when no Quorvane is
        // installed, and 736 gives 0 because 6 is in the exclusion list.
        case 735: return ListedRelaxed(ctx, F::Quorvane);
        case 736: return NotExcluded(ctx, F::Quorvane);
        case 737:
        case 738: return 0;
        // Type14
        case 739: return JudgePortSet(ctx, F::Type14);
        case 740: return JudgeLandSet(ctx, F::Type14);
        case 741: return Listed(ctx, F::Type14);
        // Type14 has no relaxed or exclusion condition, which matches its table row: no relaxed
        // paper and an empty exclusion list.
        case 742: return JudgeStaplePossible(ctx, F::Type14);
        // rolls and cut sheets
        case 743: return JudgeRollSizeSupported(ctx, RollPaper::Output);
        // 743 to 745 run the same roll test and differ just in which paper they name: output,
        // input or stored output.
        case 744: return JudgeRollSizeSupported(ctx, RollPaper::Input);
        case 745: return JudgeRollSizeSupported(ctx, RollPaper::StoredOutput);
        case 746: return 0;
        case 747: return Offers(ctx, tray::kRoll1);
        case 748: return Offers(ctx, tray::kRoll2);
        case 749: return Offers(ctx, tray::kRoll3);
        case 750: return Offers(ctx, tray::kRoll4);
        case 751: return Offers(ctx, tray::kCutSheet1);
        case 752: return Offers(ctx, tray::kCutSheet2);
        case 753:
        case 754: return 0;
        // Fin1000
        case 755: return JudgePortSet(ctx, F::Fin1000);
        case 756: return JudgeLandSet(ctx, F::Fin1000);
        case 757: return Listed(ctx, F::Fin1000);
        case 758: return JudgeStaplePossible(ctx, F::Fin1000);
        // Fin50
        case 759: return JudgePortSet(ctx, F::Fin50);
        case 760: return JudgeLandSet(ctx, F::Fin50);
        case 761: return Listed(ctx, F::Fin50);
        case 762: return JudgePunchPossible(ctx, F::Fin50);
        case 763: return JudgeStaplePossible(ctx, F::Fin50);
        // Fin50 shares the FIN2 member items, so with ITM_zdmOutputOption2TypeFIN2NA set, both
        // this and 816 accept Statement.
        case 764: return ListedRelaxed(ctx, F::Fin50);
        case 765: return NotExcluded(ctx, F::Fin50);
        // folding
        case 766: return JudgeFoldingFolderSupported(ctx);
        case 767: return JudgeFoldingSizeSupported(ctx);
        case 768: return JudgeCornerFoldingSupported(ctx);
        case 769: return JudgeFoldingPunchSupported(ctx);
        case 770: return 0;
        // Type15
        case 771: return JudgePortSet(ctx, F::Type15);
        case 772: return JudgeLandSet(ctx, F::Type15);
        case 773: return Listed(ctx, F::Type15);
        case 774: return JudgeStaplePossible(ctx, F::Type15);
        // Fin1Dom
        case 775: return JudgePortSet(ctx, F::Fin1Dom);
        case 776: return JudgeLandSet(ctx, F::Fin1Dom);
        case 777: return Listed(ctx, F::Fin1Dom);
        case 778: return JudgePunchPossible(ctx, F::Fin1Dom);
        case 779: return JudgeStaplePossible(ctx, F::Fin1Dom);
        // With A5 (11) as output paper, 777 and this give 0, as Fin1Dom has no relaxed A5, yet 781
        // gives 1 because 11 is not in its exclusion list. Statement is accepted here once a
        // Fin1Dom member is set.
        case 780: return ListedRelaxed(ctx, F::Fin1Dom);
        case 781: return NotExcluded(ctx, F::Fin1Dom);
        // folding from a roll or a cut-sheet tray
        case 782: return JudgeRollFoldingSupported(ctx, tray::kRoll1, JudgeOutputPaper(ctx));
        // The tray is fixed by the id and not taken from the selected tray, so each source can be
        // asked about whichever one is in use. The paper goes in as the unsigned code, without
        // OutputPaper16.
        case 783: return JudgeRollFoldingSupported(ctx, tray::kRoll2, JudgeOutputPaper(ctx));
        case 784: return JudgeRollFoldingSupported(ctx, tray::kCutSheet1, JudgeOutputPaper(ctx));
        case 785: return JudgeRollFoldingSupported(ctx, tray::kCutSheet2, JudgeOutputPaper(ctx));
        case 786: return 0;
        // FinBF
        case 787:
        case 788:
        case 789:
        case 790:
        // The id itself is handed on and tells the called function which of the five questions is
        // meant, so renumbering these cases means changing that function as well.
        case 791: return JudgeFinBFCondition(ctx, id);
        case 792: return JudgeStaplePossible(ctx, F::FinBF);
        case 793:
        case 794: return 0;
        // Fin100
        case 795: return JudgePortSet(ctx, F::Fin100);
        case 796: return JudgeLandSet(ctx, F::Fin100);
        case 797: return Listed(ctx, F::Fin100);
        case 798: return JudgePunchPossible(ctx, F::Fin100);
        case 799: return JudgeStaplePossible(ctx, F::Fin100);
        case 800: return ListedRelaxed(ctx, F::Fin100);
        case 801: return NotExcluded(ctx, F::Fin100);
        case 802: return 0;
        // FinMF
        case 803: return JudgePortSet(ctx, F::FinMF);
        case 804: return JudgeLandSet(ctx, F::FinMF);
        case 805: return Listed(ctx, F::FinMF);
        case 806: return JudgePunchPossible(ctx, F::FinMF);
        case 807: return JudgeStaplePossible(ctx, F::FinMF);
        case 808: return ListedRelaxed(ctx, F::FinMF);
        case 809: return NotExcluded(ctx, F::FinMF);
        case 810: return 0;
        // FIN2
        case 811: return JudgePortSet(ctx, F::FIN2);
        case 812: return JudgeLandSet(ctx, F::FIN2);
        case 813: return Listed(ctx, F::FIN2);
        case 814: return JudgePunchPossible(ctx, F::FIN2);
        case 815: return JudgeStaplePossible(ctx, F::FIN2);
        case 816: return ListedRelaxed(ctx, F::FIN2);
        case 817: return NotExcluded(ctx, F::FIN2);
        case 818: return 0;
        // sheet orientation and input trays
        case 819: return JudgeIsEffectiveLandscape(ctx);
        // From here to 833 the tray conditions ask about a named tray, not the selected one, and
        // all use the same output paper.
        case 820: return Offers(ctx, tray::kAutomatic);
        case 821: return Offers(ctx, tray::kTray1);
        case 822: return Offers(ctx, tray::kTray2);
        case 823: return Offers(ctx, tray::kTray3);
        case 824: return Offers(ctx, tray::kTray4);
        case 825: return Offers(ctx, tray::kLargeCapacity);
        case 826: return Offers(ctx, tray::kBypass);
        case 827: return JudgeFinishPositionIs1(ctx);
        case 828: return JudgeFinishPositionIs2(ctx);
        case 829: return Offers(ctx, tray::kTray4);
        case 830: return Offers(ctx, tray::kLargeCapacity261);
        case 831: return 0;
        case 832: return Offers(ctx, tray::kTray6);
        case 833: return Offers(ctx, tray::kTray7);
        case 834: return 0;
        // The comparison turns the limit round: a limit of 0 makes the condition hold, any other
        // value makes it fail.
        case 835: return JudgeGetResolutionLimitForCheck(ctx, 1) == 0;
        // the special trays hold their paper as the main tray does
        case 836: return JudgeSamePaperAsMainTray(ctx, ITM_zdmCoverInputTray);
        case 837: return JudgeSamePaperAsMainTray(ctx, ITM_zdmMPInputTray);
        case 838: return JudgeSamePaperAsMainTray(ctx, ITM_zdmBackCoverInputTray);
        case 839: return JudgeSamePaperAsMainTray(ctx, ITM_wdmChapterTray);
        case 840: return JudgeSamePaperAsMainTray(ctx, ITM_zdmReverseCoverInputTray);
        case 841: return ItmNeedsFitToOutput(ctx);
        // free sizes
        case 851:
            // The last argument says whether the tray item that belongs to this length names the
            // bypass tray. Length and tray must come from the same group of items:
            // zdmPaperFreeSize here, zdmPrintFreeSize in 852 and wdmFreeSize in 859.
            return JudgeFreeSizeTooLong(ctx, ITM_zdmPaperFreeSizeLength,
                                        JudgeRead16(ctx, ITM_zdmPaperFreeSizeTray) == tray::kBypass);
        case 852:
            return JudgeFreeSizeTooLong(ctx, ITM_zdmPrintFreeSizeLength,
                                        JudgeRead16(ctx, ITM_zdmPrintFreeSizeTray) == tray::kBypass);
        case 853: return JudgeFreeSizeOverExtent(ctx, ITM_zdmPaperFreeSizeLength);
        case 854: return JudgeFreeSizeOverExtent(ctx, ITM_zdmPrintFreeSizeLength);
        // Two ids share one test on the width, so 855 and 857 always agree; 856 with 858 and 861
        // with 862 are paired the same way.
        case 855:
        case 857: return JudgeFreeSizeOverExtent(ctx, ITM_zdmPaperFreeSizeWidth);
        case 856:
        case 858: return JudgeFreeSizeOverExtent(ctx, ITM_zdmPrintFreeSizeWidth);
        case 859:
            return JudgeFreeSizeTooLong(ctx, ITM_wdmFreeSizeLength, JudgeRead16(ctx, ITM_wdmFreeSizeTray) == tray::kBypass);
        case 860: return JudgeFreeSizeOverExtent(ctx, ITM_wdmFreeSizeLength);
        case 861:
        case 862: return JudgeFreeSizeOverExtent(ctx, ITM_wdmFreeSizeWidth);
        // automatic resolution
        case 863: return JudgeAutoResolutionDown(ctx);
        case 864: return JudgeAuto32ResolutionDown(ctx);
        default: return 0;  // 842-850, 865-867, and 868-914 which hold no condition
    }
}

}  // namespace

std::uint32_t JudgeEvaluate(DriverContext* ctx, std::uint16_t id) {
    // The rule evaluator asks for ids up to 914, so 868 to 914 end here with 0, before any setting
    // is read. A null context also gives 0, which the caller cannot tell from a condition that
    // does not hold.
    if (!ctx || id < kJudgeConditionFirst || id > kJudgeConditionLast) return 0;
    // Reduces any nonzero result to 1, so a test returning 2 or -1 still gives 1.
    return Evaluate(ctx, id) != 0;
}

// Hands JudgeRead over as the reader, so the items this test reads through it use the context's
// descriptor cache where they have a slot.
std::int32_t JudgeIsEffectiveLandscape(DriverContext* ctx) { return ItmIsEffectiveLandscape(ctx, JudgeRead); }

std::int32_t JudgeAlwaysFalse(DriverContext*) { return 0; }
