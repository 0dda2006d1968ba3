// Bitmap files the user chooses (BMP with a BITMAPINFOHEADER), read into a display bitmap.
// The file is outside input: its header is checked as every outside DIB is
// (resources/dib_checks.h) and every read must deliver exactly what it asks for.
#pragma once
#include "gdi/wingdi.h"
#include "windows.h"

#include <cstdint>

// Opens the file for reading; 1 with `file` open when the 32-bit value at offset 14 is 40
// (a BITMAPINFOHEADER), else 0 with nothing left open.
int ResOpenBitmapFile(const WCHAR* path, HANDLE* file);
// Reads exactly `count` bytes from the file's position into the locked global memory, in
// pieces of at most 16,384 bytes; false when the memory is too small or the file ends first.
bool ResReadFileToMemory(HANDLE file, HGLOBAL memory, std::size_t count);
// The file as a display bitmap (the caller deletes it); null when the file cannot be
// opened, its header is refused, it is compressed, it ends early, or memory or the bitmap
// cannot be had. `width` and `height` receive the header's (0 until it is read).
HBITMAP ResLoadBitmapFile(const WCHAR* path, std::int32_t* width, std::int32_t* height);
// The same from bytes in memory (the file's whole content).
HBITMAP ResLoadBitmapBytes(const void* data, std::size_t size, std::int32_t* width, std::int32_t* height);
