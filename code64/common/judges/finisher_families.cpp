/*
 * Decides from constant tables whether a finisher family is installed and whether it takes a given
 * paper. Each family has one row in kFamilies with its member items, paper list, relaxed rules and
 * exclusions, and RowOf finds that row by using the enum value as the index. Papers are judged by
 * searching these lists. The settings are read, through JudgeIsSet, just to learn whether a member
 * item is set, which the relaxed answer for Statement can depend on. No state is kept here, so the
 * calls may come in any order.
 */
#include "judges/finisher_families.h"

#include "items/item_ids.h"
#include "judges/judge_items.h"

#include <algorithm>
#include <array>

namespace {

using paper::kA5;
using paper::kStatement;

// Members of each family.
constexpr std::uint16_t kFin2000Group[] = {
    ITM_zdmOutputOptionTypeFin2000, ITM_zdmOutputOptionTypeFin2000NA, ITM_zdmOutputOptionTypeFin2000EU,
    ITM_zdmOutputOptionTypeFin2000NE, ITM_zdmOutputOptionTypeFin2000NoPunch};
// The first five are the items of kFin2000Group, the rest are Fin3000 kinds. With
// ITM_zdmOutputOptionTypeFin3000 alone set, the family counts as installed but the group does not,
// and the relaxed test then refuses Statement.
constexpr std::uint16_t kFin2000Fin3000Members[] = {
    ITM_zdmOutputOptionTypeFin2000,       ITM_zdmOutputOptionTypeFin2000NA,
    ITM_zdmOutputOptionTypeFin2000EU,     ITM_zdmOutputOptionTypeFin2000NE,
    ITM_zdmOutputOptionTypeFin2000NoPunch, ITM_zdmOutputOptionTypeFin3000,
    ITM_zdmOutputOption2TypeFin3000NA2,   ITM_zdmOutputOption2TypeFin3000EU2,
    ITM_zdmOutputOption2TypeFin3000NA3,   ITM_zdmOutputOption2TypeFin3000NoPunch};
constexpr std::uint16_t kFin1000Members[] = {ITM_zdmOutputOptionTypeFin1000};
constexpr std::uint16_t kFinBFMembers[] = {ITM_zdmOutputOptionTypeFinBF};
constexpr std::uint16_t kType14Members[] = {ITM_zdmOutputOptionType14};
constexpr std::uint16_t kType15Members[] = {ITM_zdmOutputOptionType15};
constexpr std::uint16_t kFinMFMembers[] = {ITM_zdmOutputOption2TypeFinMF, ITM_zdmOutputOption2TypeFIN1NA,
                                           ITM_zdmOutputOption2TypeFIN1EU, ITM_zdmOutputOption2TypeFIN1NE,
                                           ITM_zdmOutputOption2TypeFIN1NoPunch};
constexpr std::uint16_t kFIN2Members[] = {ITM_zdmOutputOption2TypeFIN2NA, ITM_zdmOutputOption2TypeFIN2EU,
                                          ITM_zdmOutputOption2TypeFIN2NE, ITM_zdmOutputOption2TypeFIN2NoPunch};
// Holds the four FIN2 items too, so one of them set makes both FIN2 and Fin50 count as installed.
constexpr std::uint16_t kFin50Members[] = {ITM_zdmOutputOption2TypeFin50, ITM_zdmOutputOption2TypeFIN2NA,
                                           ITM_zdmOutputOption2TypeFIN2EU, ITM_zdmOutputOption2TypeFIN2NE,
                                           ITM_zdmOutputOption2TypeFIN2NoPunch};
constexpr std::uint16_t kFin100Members[] = {ITM_zdmOutputOption2TypeFin100, ITM_zdmOutputOption2TypeFIN3NA,
                                            ITM_zdmOutputOption2TypeFIN3EU, ITM_zdmOutputOption2TypeFIN3NE,
                                            ITM_zdmOutputOption2TypeFIN3NoPunch};
constexpr std::uint16_t kFin1DomMembers[] = {ITM_zdmOutputOption2TypeFin1Dom,    ITM_zdmOutputOption2TypeFIN4NA2,
                                             ITM_zdmOutputOption2TypeFIN4EU,     ITM_zdmOutputOption2TypeFIN4NE,
                                             ITM_zdmOutputOption2TypeFIN4NoPunch, ITM_zdmOutputOption2TypeFin2Dom};
// All five are also in kFin1DomMembers, so an installed Quorvane makes Fin1Dom count as installed
// as well. The reverse fails when just ITM_zdmOutputOption2TypeFin2Dom is set.
constexpr std::uint16_t kQuorvaneMembers[] = {ITM_zdmOutputOption2TypeFin1Dom, ITM_zdmOutputOption2TypeFIN4NA2,
                                              ITM_zdmOutputOption2TypeFIN4EU, ITM_zdmOutputOption2TypeFIN4NE,
                                              ITM_zdmOutputOption2TypeFIN4NoPunch};

// The paper lists, read-only and shared by the families that name them. Codes 7, 93, 513, 514 and 517 are no paper of this driver and the
// Quorvane list names Legal twice; the lists are kept as the finishers define them.
constexpr std::array<std::uint16_t, 13> kStandardList = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93};
constexpr std::array<std::uint16_t, 7> kFinBFList = {8, 9, 12, 1, 5, 3, 14};
constexpr std::array<std::uint16_t, 11> kType14List = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7};
constexpr std::array<std::uint16_t, 14> kType15List = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512};
constexpr std::array<std::uint16_t, 7> kFin1DomList = {8, 9, 12, 13, 1, 5, 3};
constexpr std::array<std::uint16_t, 13> kQuorvaneList = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7};
// Not the complement of the paper list: A4 (9) is in both, so it is listed for the family and
// still excluded, while A3 (8) is listed and not excluded.
constexpr std::array<std::uint16_t, 11> kStandardExclusionList = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93};
constexpr std::array<std::uint16_t, 11> kFin1DomExclusionList = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93};
constexpr std::array<std::uint16_t, 10> kQuorvaneExclusionList = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7};
constexpr std::array<std::uint16_t, 9> kLargePaperList = {8, 12, 5, 3, 514, 513, 14, 517, 512};

// When Statement joins the relaxed test.
enum class StatementRule : std::uint8_t { Never, FamilyInstalled, Fin2000GroupInstalled, Always };

// A list of codes kept in its row rather than pointed to, so the family table lies in
// read-only data the loader never writes.
template <std::size_t Capacity>
struct Codes {
    // Slots from count on stay 0 and are cut off by View, so the filler is not compared as a paper
    // code.
    std::uint16_t code[Capacity]{};
    std::size_t count = 0;

    constexpr Codes() = default;
    template <std::size_t N>
    constexpr Codes(const std::uint16_t (&list)[N]) : count(N) {
        // A list longer than the capacity stops the build. The longest lists fill their rows
        // exactly, with 10 members, 14 papers and 11 exclusions, so one more entry there needs a
        // larger Codes in FamilyRow.
        static_assert(N <= Capacity);
        std::copy(list, list + N, code);
    }
    template <std::size_t N>
    constexpr Codes(const std::array<std::uint16_t, N>& list) : count(N) {
        static_assert(N <= Capacity);
        std::copy(list.begin(), list.end(), code);
    }
    // The span points into this object and must not outlive it; the rows of kFamilies last as long
    // as the program.
    constexpr std::span<const std::uint16_t> View() const { return {code, count}; }
};

struct FamilyRow {
    FinFamily family;
    Codes<10> members;
    Codes<14> papers;
    bool relaxedA5;
    StatementRule relaxedStatement;
    Codes<11> exclusions;  // empty: nothing excluded
};

constexpr FamilyRow kFamilies[] = {
    {FinFamily::Fin2000Fin3000, kFin2000Fin3000Members, kStandardList, true,
     StatementRule::Fin2000GroupInstalled, kStandardExclusionList},
    {FinFamily::Fin1000, kFin1000Members, kStandardList, false, StatementRule::Never, {}},
    {FinFamily::FinBF, kFinBFMembers, kFinBFList, false, StatementRule::Never, {}},
    {FinFamily::Type14, kType14Members, kType14List, false, StatementRule::Never, {}},
    {FinFamily::Type15, kType15Members, kType15List, false, StatementRule::Never, {}},
    {FinFamily::FinMF, kFinMFMembers, kStandardList, true, StatementRule::FamilyInstalled,
     kStandardExclusionList},
    {FinFamily::FIN2, kFIN2Members, kStandardList, true, StatementRule::FamilyInstalled,
     kStandardExclusionList},
    {FinFamily::Fin50, kFin50Members, kStandardList, true, StatementRule::FamilyInstalled,
     kStandardExclusionList},
    {FinFamily::Fin100, kFin100Members, kStandardList, true, StatementRule::FamilyInstalled,
     kStandardExclusionList},
    {FinFamily::Fin1Dom, kFin1DomMembers, kFin1DomList, false, StatementRule::FamilyInstalled,
     kFin1DomExclusionList},
    {FinFamily::Quorvane, kQuorvaneMembers, kQuorvaneList, true, StatementRule::Always,
     kQuorvaneExclusionList},
};
static_assert(std::size(kFamilies) == kFinFamilyCount);

// A row out of place would make RowOf answer for another family without any error, so the order is
// proved while compiling.
constexpr bool RowsInFamilyOrder() {
    for (std::size_t i = 0; i < std::size(kFamilies); ++i)
        if (static_cast<std::size_t>(kFamilies[i].family) != i) return false;
    return true;
}
static_assert(RowsInFamilyOrder());

// The index is not checked: family must be one of the enumerators.
const FamilyRow& RowOf(FinFamily family) { return kFamilies[static_cast<std::size_t>(family)]; }

bool InList(std::span<const std::uint16_t> list, std::uint16_t paper) {
    return std::find(list.begin(), list.end(), paper) != list.end();
}

bool AnySet(DriverContext* ctx, std::span<const std::uint16_t> items) {
    return std::any_of(items.begin(), items.end(), [ctx](std::uint16_t id) { return JudgeIsSet(ctx, id); });
}

}  // namespace

std::span<const std::uint16_t> JudgeFamilyMembers(FinFamily family) { return RowOf(family).members.View(); }

std::int32_t JudgeFamilyInstalled(DriverContext* ctx, FinFamily family) { return AnySet(ctx, RowOf(family).members.View()); }

// The plain list decides first, and alone unless relaxed is set. No paper list holds A5 or
// Statement, so these two rest on the row's relaxed rules. For FinMF and A5 (11) the answer is 0
// without relaxed and 1 with it, whether or not the finisher is installed.
std::int32_t JudgeInPaperList(DriverContext* ctx, FinFamily family, std::int16_t paper, std::int32_t relaxed) {
    const FamilyRow& row = RowOf(family);
    // The lists hold unsigned codes; a negative paper wraps, -1 to 65535, and matches none of
    // them.
    const auto code = static_cast<std::uint16_t>(paper);
    if (InList(row.papers.View(), code)) return 1;
    if (!relaxed) return 0;
    if (code == kA5) return row.relaxedA5;
    if (code != kStatement) return 0;
    switch (row.relaxedStatement) {
        case StatementRule::Never: return 0;
        case StatementRule::FamilyInstalled: return JudgeFamilyInstalled(ctx, family);
        case StatementRule::Fin2000GroupInstalled: return AnySet(ctx, kFin2000Group);
        // Holds even when no Quorvane item is set.
        case StatementRule::Always: return 1;
    }
    // Reached only by a value that is no enumerator, since each of the four returns above.
    return 0;
}

// Legal (5) counts as large here, A4 (9) and Letter (1) do not.
std::int32_t JudgeIsLargePaper(std::int16_t paper) {
    return InList(kLargePaperList, static_cast<std::uint16_t>(paper));
}

std::int32_t JudgeNotExcluded(DriverContext*, FinFamily family, std::int16_t paper) {
    // Nothing is found in an empty list, so Fin1000, FinBF, Type14 and Type15 answer 1 for every
    // paper.
    return !InList(RowOf(family).exclusions.View(), static_cast<std::uint16_t>(paper));
}
