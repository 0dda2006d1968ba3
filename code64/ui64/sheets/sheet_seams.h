// Steps of the sheets that belong to parts not built yet, under their final names. Each
// does the least the sheets can live with and counts its calls (SheetSeamCalls), so a
// test sees that a sheet asked; the issues that build them replace them here.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

long SheetSeamCalls(const char* name);
