// What the property sheets do with device information as they open and close: ask the
// device again or take what is kept, and apply the device's default trays to the tray
// settings once, until the user has confirmed the printing preferences.
#pragma once
#include "zunt/context/driver_context.h"

// Raises module event 17 (the print-method module answers it with the interactive query)
// and returns its answer; 0 when no module answers.
int BidiQueryThroughHooks(DriverContext* ctx, void* window);
// The printing preferences opening: the device is asked when nothing is known of it,
// else the device-information flag follows what is kept. TRUE when the query is switched
// off.
int BidiRefreshForDocumentSheets(DriverContext* ctx, void* window);
// Unless the defaults were taken once already: the cover, back-cover, mark and
// back-cover-reverse trays and the chapter tray take the device's default trays (the
// chapter tray also into the settings INI).
void BidiApplyDefaultTrays(DriverContext* ctx);
