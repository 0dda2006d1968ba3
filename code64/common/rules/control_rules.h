// The enabled, shown and locked state of property-sheet controls as the option rules
// decide it, and the walk over an option node's entries. The control and page records
// belong to the sheet layer; the core reads their node and ids and keeps bits 0-3 of
// the state word (0-1 excluded, 2-3 disabled).
#pragma once
#include "description/builder.h"
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

const OptionNode* ItmGetRuleNode(DriverContext* ctx, std::uint16_t uiNumber);
// The value of one entry: its value id for PickOne/PickMany (type low byte 1, 2), the
// first u16 for type 16, 0 for other kinds. With `conditions`, also the node's first
// per-value condition entry (null when it has none or the value is 0).
std::uint16_t ItmGetNodeEntryValue(const OptionNode* node, const void* entry,
                                   const ValueConditionEntry** conditions = nullptr);
const void* ItmGetNextNodeEntry(const OptionNode* node, const void* entry);

std::int32_t ItmIsHidden(DriverContext* ctx, std::uint16_t uiNumber);
std::int32_t ItmIsControlExcluded(DriverContext* ctx, const OptionNode* node, std::uint16_t controlId);
// The disabled state (0-3), also into bits 2-3 of the control's state word.
std::int32_t ItmUpdateControlState(DriverContext* ctx, PageRecord* page, ControlRecord* control);
bool ItmProgramReadsChangedItem(DriverContext* ctx, const zunt::desc::ConditionCell* program);
bool ItmControlStateChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control);
bool ItmControlExclusionChanged(DriverContext* ctx, ControlRecord* control);
bool ItmIsControlLocked(DriverContext* ctx, const ControlRecord* control);

// What feature modules receive with event 3; a module that decides the control's state
// writes it into the control and answers non-zero (setting `handled` counts as well).
struct ControlStateEvent {
    ControlRecord* control;
    PageRecord* page;
    std::uint16_t state;
    const OptionNode* node;
    std::uint16_t controlId;
    std::int32_t handled;
};
