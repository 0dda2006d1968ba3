// Input trays and paper matching: which paper each tray holds and whether turned,
// the automatic tray's scan over the unlocked trays, and the tray conditions.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Tray codes (stored dmDefaultSource values) the conditions name.
namespace tray {
inline constexpr std::uint16_t kTray1 = 1;
inline constexpr std::uint16_t kTray3 = 2;
inline constexpr std::uint16_t kTray2 = 3;
inline constexpr std::uint16_t kBypass = 4;           // manual feeder, else multi-purpose tray
inline constexpr std::uint16_t kAutomatic = 7;
inline constexpr std::uint16_t kLargeCapacity = 11;
inline constexpr std::uint16_t kTray4 = 256;
inline constexpr std::uint16_t kLargeCapacity261 = 261;
inline constexpr std::uint16_t kTray6 = 262;
inline constexpr std::uint16_t kTray7 = 263;
inline constexpr std::uint16_t kExtension = 286;
inline constexpr std::uint16_t kRoll1 = 287;
inline constexpr std::uint16_t kRoll2 = 288;
inline constexpr std::uint16_t kRoll3 = 289;
inline constexpr std::uint16_t kRoll4 = 290;
inline constexpr std::uint16_t kCutSheet1 = 295;
inline constexpr std::uint16_t kCutSheet2 = 296;
}  // namespace tray

// 1 when the tray's paper item equals the paper and its orientation item equals
// `orientation` (0 unturned, 1 turned); for the automatic tray, when any unlocked tray
// of its scan does. 0 for an unknown code and for code 4 without a feeder.
std::int32_t JudgeTrayHoldsPaper(DriverContext* ctx, std::int16_t tray, std::int16_t paper, std::int32_t orientation);
// Feed mask of the selected tray for the paper: bit 0 held unturned, bit 1 held turned
// (for the automatic tray, over its scan); 0 when no such tray holds it.
std::uint16_t JudgeTrayPaperOrientations(DriverContext* ctx, std::int16_t paper);
// As JudgeTrayHoldsPaper whatever the orientation.
std::int32_t JudgeTrayOffersPaper(DriverContext* ctx, std::int16_t tray, std::int16_t paper);
// The tray's paper and orientation item values and true; false, with nothing written,
// for the automatic tray, an unknown code or code 4 without a feeder. Code 286 (the
// extension tray) is known here only.
bool JudgeGetTrayPaper(DriverContext* ctx, std::int16_t tray, std::int16_t* paper, std::int32_t* orientation);
// The selected tray holds the paper in that orientation (held unturned: 0, turned: 1).
std::int32_t JudgeSelectedTrayHolds(DriverContext* ctx, std::int16_t paper, std::int32_t orientation);
// The same with an automatic selected tray counting as tray 1.
std::int32_t JudgeMainTrayHolds(DriverContext* ctx, std::int16_t paper, std::int32_t orientation);
// Conditions 836-840: the main tray holds the special tray's (the stored value of
// `specialTrayItem`) paper the same way.
std::int32_t JudgeSamePaperAsMainTray(DriverContext* ctx, std::uint16_t specialTrayItem);
