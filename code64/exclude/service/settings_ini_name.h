// Where a printer's settings INI lies, for an outside application that reads or edits
// the printer's stored settings itself.
#pragma once
#include <cstdint>

// The settings INI of the printer (the per-user one on a terminal server, else the
// machine one) as an ANSI path with its NUL: 0 copied, 1 too small or no buffer
// (*length = the size needed), -1 when the printer cannot be opened or the path cannot be
// built or converted.
std::int32_t ExcQueryIniFileName(const char* printerName, std::int32_t size, void* buffer, std::int32_t* length);
