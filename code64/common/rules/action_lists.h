// Action lists: condition-guarded steps that set items, name a page (sub-dialog) to
// open or run a built-in function, and the actions bound to the user's answer to an
// alert. Setting an item only writes it and marks it changed; it never runs that
// item's own rules, so actions never chain into further lists within one call.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Runs the entries in order; returns the page id of the first page step reached (the
// rest of the list does not run), else 0. In the interface library a step on
// wdmBuiltInFunc runs that built-in function; the other two libraries have none and
// write the item like any other.
std::uint16_t RuleRunActionList(const ActionEntry* list, DriverContext* ctx);
// The actions of the node's rules; 0 without them.
std::uint16_t RuleRunNodeActions(const OptionNode* node, DriverContext* ctx);
// The actions of the Exclusive entry with that UI number (named rules such as the
// device-mode conversion); 0 when the description has none.
std::uint16_t RuleRunExclusive(std::uint16_t uiNumber, DriverContext* ctx);
// The actions bound to `answer` in the alert's answers (0 when it lists none), then
// the focus to the control that the answer names on its page when that page is open.
// `node` is not used.
std::uint16_t RuleRunAlertAnswer(const OptionNode* node, const AlertEntry* alert, std::uint16_t answer,
                                 DriverContext* ctx);

// Runs a built-in function that a rule action names (interface library): 1, 3 and 4
// refresh the paper items, 2 asks the sheet for a full refresh, others go to the
// feature modules' notify hooks. A null context does nothing.
void UiRunBuiltInFunction(DriverContext* ctx, std::uint16_t number);
// The paper refresh of functions 1, 3 and 4 (the paper layer's ItmRefreshPaperItems),
// which the core installs when it starts (CoreInstallLayerHooks); until then they do
// nothing.
using RulePaperRefresh = void (*)(DriverContext* ctx, std::uint16_t what);
void RuleSetPaperRefresh(RulePaperRefresh refresh);
