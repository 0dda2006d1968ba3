// The value commit of a control: the value stored, the option's first active alert asked
// as a message box, the value kept or put back by the answer, the actions bound to the
// answer or the option's own actions and built-in function, a sub-dialog an action
// names (once per option while it is open), and the preset selection kept in step.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// 0 = the value stays, 1 = an alert refused it and the previous value is back. With
// store = 1 the control's item first takes `value` (an option value); with store = 0 it
// already holds the new one. A null page gives 0 at once.
int UiCommitControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value,
                         int store);
// The same with store = 1; the kind handlers call it.
int UiCommitControlValueAs(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value);
// The alert's message (its message-table row's string, caption string or the printer
// name) in a message box with the alert's buttons and icon; the answer, or 0 when the
// message reference has no row.
int UiShowAlertBox(DriverContext* ctx, const AlertEntry* alert, HWND window);
// The node's first active alert shown and the actions bound to the answer run, opening
// the sub-dialog they name; the answer, or 0 when no alert is active.
int UiRaiseNodeAlert(DriverContext* ctx, PageRecord* page, const OptionNode* node);
// Module event 47, the node's actions, the built-in function, then the sub-dialog the
// actions name (not while this node's own sub-dialog is open); 1 when one was opened.
int UiRunNodeActions(DriverContext* ctx, PageRecord* page, const OptionNode* node, std::int16_t builtInFunction);
// Whether the last sub-dialog an action or an alert's answer opened for this context ended
// with Cancel; the question is asked once (the answer is forgotten as it is read).
bool UiTakeActionDialogCancelled(DriverContext* ctx);
// 1 when any item carries change marks.
int UiAnyItemChanged(DriverContext* ctx);
