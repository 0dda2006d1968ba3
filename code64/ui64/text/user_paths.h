// The per-user data path of a file.
#pragma once
#include "windows.h"

#include <cstdint>

// The printer's per-user data folder, a backslash and `name` into `buffer` of `size`
// characters; the empty string when there is no folder or the whole path does not fit.
// A null buffer or name, or a size of 0, leaves the buffer untouched. Returns the buffer.
WCHAR* PathInUserDataDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, HANDLE hPrinter);
