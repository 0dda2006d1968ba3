/*
 * Decides whether a finisher family can staple or punch the output paper at the stored position,
 * and which edge the finishing takes. The judges read their input from the driver context on each
 * call and keep no state of their own. JudgeStaplePossible and JudgePunchPossible first drop what
 * the family, paper list or code rules out, then pass a Feed and the code to a family rule. FinBF
 * stapling goes through the numbered conditions of JudgeFinBFCondition instead.
 * JudgeFinishPositionClass finds the installed family itself, lets the punch code decide first and
 * falls back on a staple table, without looking at the feed.
 */
#include "judges/finisher_conditions.h"

#include "items/item_ids.h"
#include "judges/judge_evaluate.h"
#include "judges/judge_items.h"
#include "judges/judge_trays.h"

#include <array>

namespace {

using namespace paper;

// What every finisher condition weighs: the output paper, whether the sheet lies
// landscape (L) and the feed mask of the selected tray for that paper (m).
struct Feed {
    std::uint16_t paper;
    bool landscape;
    std::uint16_t mask;

    // Bit 0 of the mask means the tray can feed the paper unturned, bit 1 turned; both may be set.
    bool Unturned() const { return mask & 1; }
    bool Turned() const { return mask & 2; }
    // The edge the finishing goes along, by feed and image orientation.
    bool FitsSide1() const { return (Unturned() && !landscape) || (Turned() && landscape); }
    // With mask 1 a portrait image fits side 1 only and a landscape image side 2 only; mask 2
    // swaps the two. Mask 3 fits both sides, mask 0 neither.
    bool FitsSide2() const { return (Unturned() && landscape) || (Turned() && !landscape); }
};

// The paper is read once, so the mask belongs to the paper stored beside it. Only a result of
// exactly 1 counts as landscape.
Feed ReadFeed(DriverContext* ctx) {
    const std::uint16_t paper = JudgeOutputPaper(ctx);
    return {paper, JudgeIsEffectiveLandscape(ctx) == 1,
            JudgeTrayPaperOrientations(ctx, static_cast<std::int16_t>(paper))};
}

std::int16_t P16(std::uint16_t paper) { return static_cast<std::int16_t>(paper); }

bool HeldUnturned(DriverContext* ctx, std::uint16_t paper) { return JudgeSelectedTrayHolds(ctx, P16(paper), 0); }
bool HeldTurned(DriverContext* ctx, std::uint16_t paper) { return JudgeSelectedTrayHolds(ctx, P16(paper), 1); }

std::uint16_t StapleCode(DriverContext* ctx) { return JudgeRead16(ctx, ITM_zdmStapleType); }
std::uint16_t PunchCode(DriverContext* ctx) { return JudgeRead16(ctx, ITM_zdmPunchType); }

// ---- punch codes of the members

struct PunchRange {
    std::uint8_t first, last;
};
// The punch codes a member allows; the first installed member of its family in table
// order decides.
struct PunchMemberRow {
    FinFamily family;
    std::uint16_t member;
    std::array<PunchRange, 2> codes;  // {0, 0}: none
};
// Row order matters within a family because the lookup stops at the first installed member. The
// same member may stand under two families with different codes: FIN4EU allows 33 to 35 under
// Quorvane but not under Fin1Dom, so a row has to match on both.
constexpr PunchMemberRow kPunchMembers[] = {
    {FinFamily::Quorvane, ITM_zdmOutputOption2TypeFin1Dom, {{{1, 3}}}},
    {FinFamily::Quorvane, ITM_zdmOutputOption2TypeFIN4NA2, {{{1, 3}, {17, 19}}}},
    {FinFamily::Quorvane, ITM_zdmOutputOption2TypeFIN4EU, {{{1, 3}, {33, 35}}}},
    {FinFamily::Quorvane, ITM_zdmOutputOption2TypeFIN4NE, {{{49, 51}}}},
    {FinFamily::Fin50, ITM_zdmOutputOption2TypeFin50, {{{1, 3}}}},
    {FinFamily::Fin50, ITM_zdmOutputOption2TypeFIN2NA, {{{1, 3}, {17, 19}}}},
    {FinFamily::Fin50, ITM_zdmOutputOption2TypeFIN2EU, {{{1, 3}, {33, 35}}}},
    {FinFamily::Fin50, ITM_zdmOutputOption2TypeFIN2NE, {{{49, 51}}}},
    {FinFamily::Fin100, ITM_zdmOutputOption2TypeFin100, {{{1, 3}}}},
    {FinFamily::Fin100, ITM_zdmOutputOption2TypeFIN3NA, {{{1, 3}, {17, 19}}}},
    {FinFamily::Fin100, ITM_zdmOutputOption2TypeFIN3EU, {{{1, 3}, {33, 35}}}},
    {FinFamily::Fin100, ITM_zdmOutputOption2TypeFIN3NE, {{{49, 51}}}},
    {FinFamily::FinMF, ITM_zdmOutputOption2TypeFinMF, {{{1, 3}}}},
    {FinFamily::FinMF, ITM_zdmOutputOption2TypeFIN1NA, {{{1, 3}, {17, 19}}}},
    {FinFamily::FinMF, ITM_zdmOutputOption2TypeFIN1EU, {{{1, 3}, {33, 35}}}},
    {FinFamily::FinMF, ITM_zdmOutputOption2TypeFIN1NE, {{{49, 51}}}},
    {FinFamily::FIN2, ITM_zdmOutputOption2TypeFIN2NA, {{{1, 3}}}},  // 10090 or 10092
    {FinFamily::FIN2, ITM_zdmOutputOption2TypeFIN2NE, {{{1, 3}}}},
    {FinFamily::FIN2, ITM_zdmOutputOption2TypeFIN2EU, {{{17, 19}}}},
    {FinFamily::FIN2, ITM_zdmOutputOption2TypeFIN2NoPunch, {{{33, 35}}}},
    {FinFamily::Fin1Dom, ITM_zdmOutputOption2TypeFin1Dom, {{{1, 3}}}},
    {FinFamily::Fin1Dom, ITM_zdmOutputOption2TypeFIN4NA2, {{{1, 3}, {17, 19}}}},
    {FinFamily::Fin1Dom, ITM_zdmOutputOption2TypeFIN4EU, {{{1, 3}}}},
    {FinFamily::Fin1Dom, ITM_zdmOutputOption2TypeFIN4NE, {{{49, 51}}}},
    {FinFamily::Fin1Dom, ITM_zdmOutputOption2TypeFin2Dom, {{{33, 35}}}},
};

bool PunchCodeAllowed(DriverContext* ctx, FinFamily family, std::uint16_t code) {
    for (const PunchMemberRow& row : kPunchMembers) {
        if (row.family != family || !JudgeIsSet(ctx, row.member)) continue;
        // A one-range row leaves its second range at {0, 0}. Skipping ranges that start at 0 keeps
        // punch code 0 from matching such a filler.
        for (const PunchRange& range : row.codes)
            if (range.first != 0 && code >= range.first && code <= range.last) return true;
        // The first installed member has the last word, even when a later row would allow the
        // code. With Fin50 and FIN2NA both set, the Fin50 family refuses code 17.
        return false;
    }
    return false;  // no member with punch codes installed
}

// The member whose presence means the unit cannot punch (punch-possible rule).
std::uint16_t NoPunchMember(FinFamily family) {
    // 0 stands for no such member, and the caller tests for it before asking whether the item is
    // set. Quorvane and Fin1Dom share one member.
    switch (family) {
        case FinFamily::Quorvane:
        case FinFamily::Fin1Dom: return ITM_zdmOutputOption2TypeFIN4NoPunch;
        case FinFamily::Fin50: return ITM_zdmOutputOption2TypeFIN2NoPunch;
        case FinFamily::Fin100: return ITM_zdmOutputOption2TypeFIN3NoPunch;
        case FinFamily::FinMF: return ITM_zdmOutputOption2TypeFIN1NoPunch;
        default: return 0;  // FIN2 has none
    }
}

bool IsA4OrLetter(std::uint16_t p) { return p == kA4 || p == kLetter; }

// Geometry only: PunchCodeAllowed has already refused codes the installed member lacks, so the
// families can share these cases. Codes 17 to 19 and 33 to 35 follow the same sides as 1 to 3, but
// their unturned feed also needs the paper not to be on the family's exclusion list.
std::int32_t StandardPunch(DriverContext* ctx, FinFamily family, const Feed& f, std::uint16_t code) {
    switch (code) {
        case 1:
        case 49: return f.FitsSide1();
        case 2:
        case 3:
        case 50:
        case 51: return f.FitsSide2();
        case 17:
        case 33:
            // Turned feed passes without the exclusion test. A landscape sheet with mask 3
            // therefore returns 1 here, while a portrait one with the same mask depends on
            // JudgeNotExcluded.
            if (f.Turned() && f.landscape) return 1;
            return f.Unturned() && !f.landscape && JudgeNotExcluded(ctx, family, P16(f.paper));
        case 18:
        case 19:
        case 34:
        case 35:
            if (f.Turned() && !f.landscape) return 1;
            return f.Unturned() && f.landscape && JudgeNotExcluded(ctx, family, P16(f.paper));
        default: return 0;
    }
}

// The Fin1Dom rules limit papers by feed direction as well as by side. With FIN4NA2 set, codes 1
// to 3 accept turned feed only for A4 and Letter, and unturned feed for anything but B4; without
// it both directions are open to every paper that reached this point.
std::int32_t Fin1DomPunch(DriverContext* ctx, const Feed& f, std::uint16_t code) {
    const bool n = JudgeIsSet(ctx, ITM_zdmOutputOption2TypeFIN4NA2);
    const bool notExcluded = JudgeNotExcluded(ctx, FinFamily::Fin1Dom, P16(f.paper));
    // Turned feed on the matching image side first, then unturned feed on the other.
    const bool turnedL1 = f.Turned() && f.landscape, turnedL0 = f.Turned() && !f.landscape;
    // For one code the two tests need opposite image orientations, so at most one of them can hold
    // and their order does not change the result.
    const bool unturnedL0 = f.Unturned() && !f.landscape, unturnedL1 = f.Unturned() && f.landscape;
    switch (code) {
        case 1:
            if (turnedL1) return !n || IsA4OrLetter(f.paper);
            return unturnedL0 && !(n && f.paper == kB4);
        case 2:
        case 3:
            if (turnedL0) return !n || IsA4OrLetter(f.paper);
            return unturnedL1 && !(n && f.paper == kB4);
        case 17:
            if (turnedL1) return IsA4OrLetter(f.paper);
            return unturnedL0 && notExcluded;
        case 18:
        case 19:
            if (turnedL0) return IsA4OrLetter(f.paper);
            return unturnedL1 && notExcluded;
        case 33:
            // Codes 33 to 35 tie the paper to the feed: turned takes A4 only, unturned A3 only. A
            // portrait A3 sheet fed unturned passes code 33 unless excluded; a landscape A3 sheet
            // fed turned fails it.
            if (turnedL1) return f.paper == kA4;
            return unturnedL0 && f.paper == kA3 && notExcluded;
        case 34:
        case 35:
            if (turnedL0) return f.paper == kA4;
            return unturnedL1 && f.paper == kA3 && notExcluded;
        case 49: return f.FitsSide1();
        case 50:
        case 51: return f.FitsSide2();
        default: return 0;
    }
}

// ---- staple rules

std::int32_t StandardStaple(DriverContext* ctx, FinFamily family, const Feed& f, std::uint16_t code) {
    switch (code) {
        case staple::k21:
        case staple::k41: return f.FitsSide1();
        case staple::k22:
        case staple::k42:
        case staple::k43: return f.FitsSide2();
        case staple::k31:
        // No side test is needed, because the caller has already refused an empty feed mask.
        case staple::k32: return 1;
        // Depends on the family before the paper: Fin50 never offers it, Fin100 and FIN2 only with
        // FinBF installed as well. Whatever the family, it needs unturned feed and a paper other
        // than B5 and Legal.
        case staple::k44: {
            if (family == FinFamily::Fin50) return 0;
            if ((family == FinFamily::Fin100 || family == FinFamily::FIN2) &&
                !JudgeFamilyInstalled(ctx, FinFamily::FinBF))
                return 0;
            return f.Unturned() && f.paper != kB5 && f.paper != kLegal;
        }
        default: return 0;
    }
}

std::int32_t Fin1DomStaple(const Feed& f, std::uint16_t code) {
    // B5 is refused in unturned feed but not in turned feed. For code 0x21, portrait B5 with mask
    // 1 gives 0, while landscape B5 with mask 2 gives 1.
    const bool t = f.paper != kB5;
    switch (code) {
        case staple::k21:
        case staple::k41: return (f.Unturned() && !f.landscape) ? t : (f.Turned() && f.landscape);
        case staple::k22:
        case staple::k42:
        case staple::k43: return (f.Unturned() && f.landscape) ? t : (f.Turned() && !f.landscape);
        case staple::k31:
        // The mask is not 0 here, so a sheet that cannot be turned is fed unturned and falls under
        // the B5 rule.
        case staple::k32: return f.Turned() ? true : t;
        case staple::k44: return f.Unturned() ? t : false;
        default: return 0;
    }
}

// Only the orientation is taken from the Feed; paper and feed direction come from the numbered
// conditions, which read the context again. A4 held only unturned meets 789 and 790, so 0x21, 0x22
// and 0x44 pass, but 0x41 to 0x43 fail because they need 787 or 788.
std::int32_t FinBFStaple(DriverContext* ctx, const Feed& f, std::uint16_t code) {
    const auto c = [ctx](std::uint16_t id) { return JudgeFinBFCondition(ctx, id) != 0; };
    switch (code) {
        case staple::k21:
        case staple::k22: return c(787) || c(788) || c(789);
        case staple::k41: return (c(787) && !f.landscape) || (c(788) && f.landscape);
        case staple::k42:
        case staple::k43: return (c(787) && f.landscape) || (c(788) && !f.landscape);
        case staple::k44: return c(790);
        default: return 0;
    }
}

// ---- finishing position class

// Cells of the staple part: a class, or S1/S2 (the first or second edge as the image
// lies).
enum Cell : std::uint8_t { C0, C1, C3, S1, S2 };
// Columns: 0x21, 0x22, 0x41, 0x42 and 0x43, 0x31, 0x32, 0x44, any other code.
struct StapleClassRow {
    FinFamily family;
    std::array<Cell, 8> cells;
};
// Rows are found by family, so their order is free, but the cells must keep the column order that
// StapleColumn returns.
constexpr StapleClassRow kStapleClasses[] = {
    {FinFamily::Fin2000Fin3000, {S1, S2, S1, S2, C3, C3, C0, C0}},
    {FinFamily::Fin50, {S1, S2, S1, S2, C3, C3, C0, C0}},
    {FinFamily::FinMF, {S1, S2, S1, S2, C3, C3, C1, C0}},
    {FinFamily::FIN2, {S1, S2, S1, S2, C3, C3, C1, C0}},
    {FinFamily::Fin100, {S1, S2, S1, S2, C3, C3, C1, C0}},
    {FinFamily::Fin1Dom, {S1, S2, S1, S2, C3, C3, C1, C0}},
    {FinFamily::Quorvane, {S1, S2, S1, S2, C3, C3, C1, C0}},
    {FinFamily::Fin1000, {S1, S2, C0, C0, C0, C0, C0, C0}},
    {FinFamily::FinBF, {C3, C3, S1, S2, C0, C0, C1, C0}},
    {FinFamily::Type14, {C0, C0, C0, C0, S1, S2, C0, C0}},
    {FinFamily::Type15, {C0, C0, S1, S2, C3, C3, C0, C0}},
};
// Catches a family added without a row, though by count only: a doubled row beside a missing one
// would still pass.
static_assert(std::size(kStapleClasses) == kFinFamilyCount);

// Codes without a column of their own share the last one, so the result is always a valid index
// into the eight cells.
int StapleColumn(std::uint16_t code) {
    switch (code) {
        case staple::k21: return 0;
        case staple::k22: return 1;
        case staple::k41: return 2;
        case staple::k42:
        case staple::k43: return 3;
        case staple::k31: return 4;
        case staple::k32: return 5;
        case staple::k44: return 6;
        default: return 7;
    }
}

// The no-punch items of the punch part; a family without a punch part has none listed
// and is skipped by the caller.
struct NoPunchRow {
    FinFamily family;
    std::array<std::uint16_t, 2> items;  // 0: none
};
// FIN2 names the Fin100 no-punch member here, not its own.
constexpr NoPunchRow kPositionNoPunch[] = {
    {FinFamily::Fin2000Fin3000,
     {ITM_zdmOutputOptionTypeFin2000NoPunch, ITM_zdmOutputOption2TypeFin3000NoPunch}},
    {FinFamily::FinMF, {ITM_zdmOutputOption2TypeFIN1NoPunch, 0}},
    {FinFamily::FIN2, {ITM_zdmOutputOption2TypeFIN3NoPunch, 0}},
    {FinFamily::Fin50, {ITM_zdmOutputOption2TypeFIN2NoPunch, 0}},
    {FinFamily::Fin100, {ITM_zdmOutputOption2TypeFIN3NoPunch, 0}},
    {FinFamily::Fin1Dom, {ITM_zdmOutputOption2TypeFIN4NoPunch, 0}},
    {FinFamily::Quorvane, {ITM_zdmOutputOption2TypeFIN4NoPunch, 0}},
};

// The punch part: 1 or 2 when the punch code decides the edge, 0 when it does not.
std::uint16_t PunchClass(DriverContext* ctx, FinFamily family, bool landscape) {
    // Fin1000, FinBF, Type14 and Type15 have no row, so for them the row stays null and the staple
    // part decides.
    const NoPunchRow* row = nullptr;
    for (const NoPunchRow& r : kPositionNoPunch)
        if (r.family == family) row = &r;
    if (!row || !JudgeIsSet(ctx, ITM_zdmFuncSelectPunch)) return 0;
    // One set no-punch item is enough to leave the decision to the staple part, which matters for
    // the Fin2000Fin3000 row with its two items.
    for (std::uint16_t item : row->items)
        if (item && JudgeIsSet(ctx, item)) return 0;
    const std::uint16_t code = PunchCode(ctx);
    const bool fin2 = family == FinFamily::FIN2;
    switch (code) {
        case 1:
        case 17:
        // The edge follows the image: code 1 gives 1 in portrait and 2 in landscape, and codes
        // such as 2 and 3 give the reverse. This matches the S1 and S2 cells of the staple table.
        case 33: return landscape ? 2 : 1;
        case 2:
        case 3:
        case 18:
        case 19:
        case 34:
        case 35: return landscape ? 1 : 2;
        case 49: return fin2 ? 0 : (landscape ? 2 : 1);
        case 50:
        case 51: return fin2 ? 0 : (landscape ? 1 : 2);
        // The one code here whose class does not change with the orientation.
        case 66: return family == FinFamily::Fin100 ? 1 : 0;
        default: return 0;
    }
}

}  // namespace

std::int32_t JudgePortSet(DriverContext* ctx, FinFamily family) {
    const std::uint16_t p = JudgeOutputPaper(ctx);
    // These papers are turned away before the tray is asked. JudgeLandSet has no such exception,
    // so Type14 can still take them turned.
    if (family == FinFamily::Type14 && (p == 7 || p == kB5 || p == 93)) return 0;
    return JudgeFamilyInstalled(ctx, family) && JudgeInPaperList(ctx, family, P16(p), 1) && HeldUnturned(ctx, p);
}

std::int32_t JudgeLandSet(DriverContext* ctx, FinFamily family) {
    const std::uint16_t p = JudgeOutputPaper(ctx);
    return JudgeFamilyInstalled(ctx, family) && JudgeInPaperList(ctx, family, P16(p), 1) &&
           !JudgeIsLargePaper(P16(p)) && HeldTurned(ctx, p);
}

std::int32_t JudgeStaplePossible(DriverContext* ctx, FinFamily family) {
    if (!JudgeFamilyInstalled(ctx, family)) return 0;
    // FinBF leaves before the paper list and feed mask tests below; its conditions do their own
    // paper and tray checks.
    if (family == FinFamily::FinBF) return FinBFStaple(ctx, ReadFeed(ctx), StapleCode(ctx));
    const std::uint16_t code = StapleCode(ctx);
    switch (family) {
        case FinFamily::Fin1000:
            // Refusing other codes here lets the later choice for this family treat everything but
            // 0x21 as 0x22. Type14 relies on the same step for 0x31 and 0x32.
            if (code != staple::k21 && code != staple::k22) return 0;
            break;
        case FinFamily::Type14:
            if (code != staple::k31 && code != staple::k32) return 0;
            break;
        default: break;
    }
    const std::uint16_t p = JudgeOutputPaper(ctx);
    // The staple rules ask for the list with 0, while the punch rules and JudgePortSet pass 1 for
    // the relaxed reading, so a paper may be listed for one and not the other.
    if (!JudgeInPaperList(ctx, family, P16(p), 0)) return 0;
    Feed f = ReadFeed(ctx);
    if (f.mask == 0) return 0;
    switch (family) {
        case FinFamily::Fin1Dom: return Fin1DomStaple(f, code);
        case FinFamily::Fin1000: return code == staple::k21 ? f.FitsSide1() : f.FitsSide2();
        case FinFamily::Type14:
            // Clearing bit 0 leaves only turned feed. Portrait B5 with mask 3 then fails 0x31 but
            // passes 0x32; with mask 1 nothing is left and both fail.
            if (f.paper == kB5) f.mask &= static_cast<std::uint16_t>(~1u);  // B5 never fed unturned here
            return code == staple::k31 ? f.FitsSide1() : f.FitsSide2();
        case FinFamily::Type15:
            switch (code) {
                case staple::k41: return f.FitsSide1();
                case staple::k31:
                case staple::k32: return 1;
                case staple::k42:
                case staple::k43: return f.FitsSide2();
                default: return 0;
            }
        case FinFamily::Quorvane:
        case FinFamily::Fin50:
        case FinFamily::Fin100:
        case FinFamily::FinMF:
        case FinFamily::FIN2: return StandardStaple(ctx, family, f, code);
        default: return 0;  // Fin2000/Fin3000 has no staple condition
    }
}

std::int32_t JudgePunchPossible(DriverContext* ctx, FinFamily family) {
    const std::uint16_t noPunch = NoPunchMember(family);
    if (noPunch && JudgeIsSet(ctx, noPunch)) return 0;
    if (!JudgeFamilyInstalled(ctx, family)) return 0;
    const std::uint16_t p = JudgeOutputPaper(ctx);
    if (!JudgeInPaperList(ctx, family, P16(p), 1)) return 0;
    const Feed f = ReadFeed(ctx);
    if (f.mask == 0) return 0;
    const std::uint16_t code = PunchCode(ctx);
    // Has to come before the family rules, since those accept codes by geometry alone and do not
    // know which member is installed.
    if (!PunchCodeAllowed(ctx, family, code)) return 0;
    switch (family) {
        case FinFamily::Fin1Dom: return Fin1DomPunch(ctx, f, code);
        case FinFamily::Quorvane:
        case FinFamily::Fin50:
        case FinFamily::Fin100:
        case FinFamily::FinMF:
        case FinFamily::FIN2: return StandardPunch(ctx, family, f, code);
        default: return 0;
    }
}

std::int32_t JudgeFinBFCondition(DriverContext* ctx, std::uint16_t id) {
    const std::uint16_t p = JudgeOutputPaper(ctx);
    // Answered before the installation test, so 791 can hold without FinBF. B5 held turned passes
    // even when the strict list lacks it.
    if (id == 791) return JudgeInPaperList(ctx, FinFamily::FinBF, P16(p), 0) || (p == kB5 && HeldTurned(ctx, p));
    if (id < 787 || id > 790 || !JudgeFamilyInstalled(ctx, FinFamily::FinBF)) return 0;
    switch (id) {
        case 787: return JudgeIsLargePaper(P16(p)) && HeldUnturned(ctx, p);
        case 788: return (p == kLetter || p == kA4 || p == kB5) && HeldTurned(ctx, p);
        case 789: return IsA4OrLetter(p) && HeldUnturned(ctx, p);
        default:  // 790
            // Legal is ruled out by name first, so it fails even if it counts as large.
            return p != kLegal && (IsA4OrLetter(p) || JudgeIsLargePaper(P16(p))) && HeldUnturned(ctx, p);
    }
}

std::uint16_t JudgeFinishPositionClass(DriverContext* ctx) {
    const StapleClassRow* deciding = nullptr;
    // The lowest installed FinFamily value decides, so the order of that enumeration is the
    // priority when several families are installed.
    for (int i = 0; i < kFinFamilyCount && !deciding; ++i) {
        const auto family = static_cast<FinFamily>(i);
        if (!JudgeFamilyInstalled(ctx, family)) continue;
        for (const StapleClassRow& row : kStapleClasses)
            if (row.family == family) deciding = &row;
    }
    if (!deciding) return 0;
    const FinFamily family = deciding->family;
    if (!JudgeInPaperList(ctx, family, P16(JudgeOutputPaper(ctx)), 1)) return 0;
    const bool landscape = JudgeIsEffectiveLandscape(ctx) == 1;
    // A punch edge wins over any staple setting. Punch code 2 on a landscape image gives 1 without
    // the staple code being read.
    if (const std::uint16_t byPunch = PunchClass(ctx, family, landscape)) return byPunch;
    if (!JudgeIsSet(ctx, ITM_zdmFuncSelectStaple)) return 3;
    // For Fin50, staple code 0x42 selects column 3, which holds S2: 2 in portrait, 1 in landscape.
    // Code 0x44 on FinMF holds C1 and gives 1 either way.
    switch (deciding->cells[StapleColumn(StapleCode(ctx))]) {
        case C0: return 0;
        case C1: return 1;
        case C3: return 3;
        case S1: return landscape ? 2 : 1;
        case S2: return landscape ? 1 : 2;
    }
    return 0;
}
