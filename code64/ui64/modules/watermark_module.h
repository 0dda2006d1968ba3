// The watermark editor (module 1 of the feature-module table): the list of stored
// watermarks (stamps) on the layout page with its new, edit and delete buttons, the text,
// image and overlay dialogs that make and change a stamp, the font choice of the text
// watermark, of the header and footer and of the copy-protect text, and the two overlays
// of the preview picture. The stamps themselves are the settings storage's
// (settingsfiles/stamps.h); this module decides when they are read and written and keeps
// the stamp list in step with them.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The module's page and control messages; non-zero when it handled one.
std::int32_t UcfWatermarkMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void* state);
// Event 3: the delete button greyed on the fixed stamps, the new buttons once the list is
// full; event 7: the watermark and copy-protect overlays on a preview's paper.
std::int32_t UcfWatermarkEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);
