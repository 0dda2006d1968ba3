// Version checks of a device mode's private part and the stepwise upgrade of one
// written by an older minor version of this driver through the description's
// conversion rule.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// 2 when both majors (value / 100) are below 3 or a's major is below b's; 1 when the
// majors are equal and a's minor is below b's; 0 when a is the same or newer.
int DmCompareVersionNumbers(std::uint32_t a, std::uint32_t b);
// -1 without a device mode; else DmCompareVersionNumbers of its private version and
// this driver's. `length` is the number of bytes the caller holds at `devmode` (a device
// mode may come from another process or a print server): a record too short for its
// header, one whose sizes claim more than `length`, or a private part too short to hold
// the version word answers 2, so the caller takes the defaults rather than reading past
// the record.
int DmCompareVersion(const DEVMODEW* devmode, std::size_t length);
inline int DmCompareVersion(const DevmodeRecord* devmode) {
    return DmCompareVersion(reinterpret_cast<const DEVMODEW*>(devmode), sizeof(DevmodeRecord));
}
// When DmCompareVersion says 1: the conversion rule for every step from the device
// mode's version up to the driver's, then the driver's version into the context's
// record; returns the step result. Otherwise 0 and nothing done.
int DmUpgradeVersion(const DEVMODEW* devmode, std::size_t length, DriverContext* ctx);
inline int DmUpgradeVersion(const DevmodeRecord* devmode, DriverContext* ctx) {
    return DmUpgradeVersion(reinterpret_cast<const DEVMODEW*>(devmode), sizeof(DevmodeRecord), ctx);
}
// Runs "ZUD_ConvertDevmode" once per version from old + 1 to new, with
// wdmConvertVersion naming the version being reached; an action that moves
// wdmConvertVersion to new or beyond ends the walk. 0 when the rule is missing.
int DmStepConversionRule(std::uint32_t oldVersion, std::uint32_t newVersion, DriverContext* ctx);
