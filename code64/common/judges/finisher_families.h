// Finisher families: the installable-option items of each kind of finisher, and the
// paper lists that say which output papers the family can finish.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <span>

// In the order in which the finishing position class looks for the deciding family.
enum class FinFamily : std::uint8_t {
    Fin2000Fin3000,
    Fin1000,
    FinBF,
    Type14,
    Type15,
    FinMF,
    FIN2,
    Fin50,
    Fin100,
    Fin1Dom,
    Quorvane,
};
inline constexpr int kFinFamilyCount = 11;

// The family's member items, in the order they are tested.
std::span<const std::uint16_t> JudgeFamilyMembers(FinFamily family);

// 1 when a member item of the family is nonzero.
std::int32_t JudgeFamilyInstalled(DriverContext* ctx, FinFamily family);
// 1 when the paper is in the family's paper list; else, with `relaxed`, when it is one
// of the family's relaxed additions (A5, and Statement as the family says).
std::int32_t JudgeInPaperList(DriverContext* ctx, FinFamily family, std::int16_t paper, std::int32_t relaxed);
// 1 when the paper is in the large-paper list (one list for all families).
std::int32_t JudgeIsLargePaper(std::int16_t paper);
// 0 when the paper is in the family's exclusion list, else 1 (also for families
// without one).
std::int32_t JudgeNotExcluded(DriverContext* ctx, FinFamily family, std::int16_t paper);
