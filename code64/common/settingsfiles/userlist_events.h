// Module events the user lists fire.
#pragma once
#include "zunt/context/driver_context.h"

// Module event 12, with the record {1, 0, 0} (three 64-bit words): the user-list entries
// for the current choices were just put into the record.
void UlistFireModuleEvent12(DriverContext* ctx);

// Asks the feature-module hooks whether a plug-in takes the user lists over: module event
// 12 with the record's value preset to 1; the answer is the value the hooks leave.
std::int32_t UlistQueryPluginHook(DriverContext* ctx);
