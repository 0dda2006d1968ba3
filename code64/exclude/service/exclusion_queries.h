// Read-only questions an application asks on an exclusion handle: the words a printer
// option allows on the installed hardware, and a printer-side setting as its PJL word.
// They read the handle's context as the base and updates left it and change nothing.
#pragma once
#include "service/exclusion_handle.h"

#include <cstdint>

// The words of the printer option `name` (COLLATE, OUTBIN, TRAY, PAPER) whose value rows
// are offered under the stored settings, NUL-separated with a final NUL; nothing (0,
// length 0) for a name that is no printer option. Buffer convention of the read exports;
// -1 for a handle without context or when memory runs out.
std::int32_t ExcListPrinterOption(ExcHandle& handle, const char* name, std::int32_t size, void* buffer,
                                  std::int32_t* length);

// The current value of the printer value `name` (MEMORYSIZE, USERCODE, the roll and tray
// papers, orientations and media) as its word with a NUL: a choice's name, a text in
// double quotes; nothing (0, length 0) for a name that is no printer value, an item
// without an option node, or an empty text.
std::int32_t ExcReadPrinterValue(ExcHandle& handle, const char* name, std::int32_t size, void* buffer,
                                 std::int32_t* length);
