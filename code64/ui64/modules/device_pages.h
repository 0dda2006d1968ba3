// The print-method module's handling of the device-settings pages and of small steps of
// the main pages: the printer login (network key 4019 with its confirmation 4021, user
// name and password 4022 with its confirmation 4020), the hidden functions (1065) and the
// disk limit (4029), the version pages (1025, 4027) with the model's dummy version, the
// trays page (1010) with its device and job-control buttons, the print-post trays (1015)
// and the selections of the presets, paper and finishing pages.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Non-zero when the message was handled (the module's answer).
std::int32_t UcfDevicePagesMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
