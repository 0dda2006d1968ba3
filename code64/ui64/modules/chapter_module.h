// The chapter pages module (module 4 of the feature-module table) on the property pages:
// the chapter dialog (1044) with its typed pages, its list of chapter rows and its tray
// box, the read-only list of the cover and mark-sheet overview (1042), and the tray boxes
// and labels of the cover pages (1030, 1031, 1043, 4014). The rows themselves, their store
// and the module's answers on settings alone are the core's (settingsfiles/chapters.h).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// 300 add the typed pages, 301 delete the selected row, 302 delete every row (each only
// while the chapter dialog is open; 1 in any case); 303-307 the media-type copies.
std::int32_t UcfChapterUiNotify(DriverContext* ctx, std::uint16_t code, void* state);
// The pages' and controls' messages; non-zero when it handled one.
std::int32_t UcfChapterMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void* state);
// Event 3 for the delete button (2802), and every event of the core's hook.
std::int32_t UcfChapterUiEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
