// The font-substitution module (module 6 of the feature-module table): the device settings'
// fonts page (1009) and the user's fonts dialog (4004) list every TrueType face of the
// machine beside the printer font that replaces it; choosing a printer font for a face
// edits the record's substitution table. The table itself, its default and its storage
// are the settings storage's (settingsfiles/font_tables.h).
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"

#include <cstdint>

// The module's page and control messages; non-zero when it handled one.
std::int32_t UcfFontSubstMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void* state);
// Event 3: the printer-font list is greyed while a document's settings are edited and on
// the user's fonts dialog.
std::int32_t UcfFontSubstEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);

// What the font enumeration hands on: the TrueType list of the fonts page gets a row per
// face with its substitute, any other control (the watermark editor's font choice) the
// face name with its entry's index as item data.
struct UcfFontEnumData {
    DriverContext* ctx;
    ControlRecord* control;
    WCHAR* text;  // room for one row
};
// EnumFontFamiliesW's callback over UcfFontEnumData: TrueType faces only, vertical faces
// ('@') left out; always goes on.
int CALLBACK UcfFontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);
