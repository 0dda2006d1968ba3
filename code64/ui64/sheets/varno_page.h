// The `varno` UI plug-in's page in the printer-properties sheet: the plug-in, when it is
// assigned to the printer and installed, stays loaded from the page's creation until the
// sheet ends. Its state lives in the context's work area (varnoUiAssigned, varnoUiFound,
// plugState).
#pragma once
#include "zunt/context/driver_context.h"

// Loads the plug-in, opens it, has it make its page and adds the page to the sheet being
// built (the sheet's callback in the frame state). 1 when a page was made; otherwise the
// plug-in is unloaded again and the sheet goes on without it.
int PlugAddVarnoUiPage(DriverContext* ctx);
// Closes the plug-in's handle, disposes of its table and frees the library (only when it
// was assigned, installed and loaded).
void PlugUnloadVarnoUi(DriverContext* ctx);
