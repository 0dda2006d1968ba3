// Small operations of the model tables that act on a context's items.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Items whose empty settings-INI value is a value of its own, not an absent one.
bool ItmIsEmptyIniStringKept(std::uint16_t item);
// Whether a paper is fitted to the output, given the fit paper (one of the model
// predicates): for A4 (9) or Letter (1) the list before the 1027 separator, else the
// list after it.
bool ItmIsFitSourceSizeFor(std::int32_t fitPaper, std::int32_t paper);
// After a sub-dialog other than 1020 and 1025 is applied, the sheet counts as changed.
bool ItmIsSheetChangingDialog(std::uint16_t dialog);
// A device reply's installed option: nothing to do in this family.
void ItmOnDeviceOption(std::uint16_t item, std::uint32_t code, std::int32_t state, DriverContext* ctx);
// zdmBalanceMacro := 17 for 200, 300, 400 and 600 dpi, 18 for any other, unless the
// resolution lock is on or a user macro is in use.
void ItmSetBalanceMacro(std::int32_t resolution, DriverContext* ctx);
// zdmOther := the model code text of zdmDriverType, zero-filled to the item's capacity.
void ItmStoreModelCodeText(DriverContext* ctx);
// Build switches of the user-code provider path.
inline constexpr int CtxFeatureSwitchOff() { return 0; }
inline constexpr int CtxFeatureSwitchOn() { return 1; }
