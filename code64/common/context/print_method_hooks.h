// The print-method module's part that works on settings alone (module 9 of the
// feature-module table), shared by the interface library's table and the table of the
// libraries without pages: the separation sheets' cycle that follows the copies, its
// judge-hook item, and the answers of the device-query and resolution events.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kUcfNotifyCopiesToSeparationCycle = 901;

// The record of events 21, 30 and 54 (an answer, 0 on entry).
struct UcfAnswerEvent {
    std::uint64_t answer;
};

// 901: zdmSeparationSheetCycle := dmCopies when dmCopies is above 0 (1); other numbers 0.
std::int32_t UcfPrintMethodNotify(DriverContext* ctx, std::uint16_t code, void* state);
// Events 21 and 54 answer 1 (query the tray details; fit to the small paper), event 30
// answers 0 (excluded resolutions stay out of the list); each returns 1. Other events 0.
std::int32_t UcfPrintMethodSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
// The module's judge-hook items 1404-1419: 1404 reads 1 while dmCopies is below
// zdmSeparationSheetCycle (both signed 16-bit); every other id reads 0.
std::int32_t UcfPrintMethodJudge(DriverContext* ctx, std::uint16_t item);
