// Roll, cut-sheet and folding conditions: whether the selected roll or cut-sheet tray
// suits the output paper, and whether the folding unit can fold it the chosen way.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Which paper JudgeRollSizeSupported weighs.
enum class RollPaper : std::int32_t { Output = 0, Input = 1, StoredOutput = 2 };

// Conditions 743-745: the selected roll (287, 288) is of a width that carries the
// paper, or the selected cut-sheet tray (295, 296) holds it; other trays always suit.
std::int32_t JudgeRollSizeSupported(DriverContext* ctx, RollPaper which);
// Conditions 782-785: the tray's roll or sheet can be folded as the paper.
std::int32_t JudgeRollFoldingSupported(DriverContext* ctx, std::uint16_t tray, std::uint16_t paper);
// Condition 767: the same for the selected tray, after the stricter folding-size table.
std::int32_t JudgeFoldingSizeSupported(DriverContext* ctx);
// Condition 766: the folding type suits the installed folding unit and the paper.
std::int32_t JudgeFoldingFolderSupported(DriverContext* ctx);
// Conditions 768 and 769: corner folding, and folding with punching.
std::int32_t JudgeCornerFoldingSupported(DriverContext* ctx);
std::int32_t JudgeFoldingPunchSupported(DriverContext* ctx);
