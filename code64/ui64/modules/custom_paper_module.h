// The custom paper size module (module 3 of the feature-module table): the free-size list
// (page 1017) with its ten stored sizes, the size-input dialog of the custom paper and
// print size (1041) and the unit dialog (1013). Its events work on settings alone and are
// shared with the libraries without pages (paper/custom_paper_events.h); the free sizes'
// cache and storage are the user lists' (userlists/free_sizes.h).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Built-in functions 200-205: bind the input dialog to the paper (200) or print size
// (201); every length at least its width (202); the input tray from the free size of
// dmPaperSize (203) or zdmOutPaperSize (204); the edited free size back into its slot
// (205). Each answers 1; other numbers 0.
std::int32_t UcfCustomPaperNotify(DriverContext* ctx, std::uint16_t code, void* state);

// The messages of pages 1013, 1017 and 1041; non-zero when the module handled one.
std::int32_t UcfCustomPaperMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                       std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                       void* state);
