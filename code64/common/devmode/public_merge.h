// The public DEVMODEW fields of an incoming device mode reconciled with the printer
// description, and carried into the private items that the rules and the graphics
// library use.
//
// `merged` is the context's record (into which the merge has already copied the incoming
// private part); `incoming` is the merge's working copy of the caller's device mode,
// already brought into the driver's layout: only its stored section (1,236 bytes) is
// read, and only its public part at that.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Module event 32: a resolution the options do not accept; a module may replace `value`.
inline constexpr std::uint32_t kEventResolutionRejected = 32;
struct ResolutionRejectedEvent {
    DevmodeRecord* record;
    const ItemDescriptor* item;
    std::uint64_t value;
};
static_assert(sizeof(ResolutionRejectedEvent) == 24);
// Module event 44: a custom extent was taken into the record (its address is the data).
inline constexpr std::uint32_t kEventCustomExtentTaken = 44;
// Module event 36: the quality choices are back after a merge (no data).
inline constexpr std::uint32_t kEventQualityReapplied = 36;
// The notification the modules get when the public fields reached the items.
inline constexpr std::uint16_t kNotifyPublicApplied = 124;

// Each public field the incoming dmFields names is taken when the options accept it,
// else the option's or the model's default. Nothing happens when either record is null.
// The graphics library keeps a custom size in the orientation of the page.
void DmMergePublicFields(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx);
// dmPrintQuality of the incoming device mode against the resolution options, the user
// quality in force and the resolution limit.
void DmMergePrintQuality(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx);
// Duplex, media, resolution and paper items from the merged public fields, the user
// lists' choices again, the derived flags and the check pass. Nothing happens when either
// record is null.
void DmApplyPublicToItems(DevmodeRecord* merged, const DevmodeRecord* incoming, DriverContext* ctx);
