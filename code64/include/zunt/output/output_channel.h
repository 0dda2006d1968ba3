// The two kinds of output channel the graphics library hands a job's bytes to, both
// outside the driver's own libraries and found by name: the driver's spool library
// ("zuntspl.dll" in the driver directory) and output filter plug-ins of kind
// "iZUNTFilter", which take the stream in its place.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>

// Spool library entries, each looked up by name when it is needed.
using SplStartDocFn = HANDLE(WINAPI*)(HANDLE printer, DWORD jobId);  // "DrvSplStartDocEx", "DrvSplStartDoc"
using SplWritePrinterFn = BOOL(WINAPI*)(HANDLE job, const void* bytes, DWORD count, DWORD* written);
using SplJobFn = BOOL(WINAPI*)(HANDLE job);  // "DrvSplStartPage", "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"

// The entries an output filter plug-in returns from "IZUNTGetInterface" (256, &interface).
// A stored layout shared with plug-ins built elsewhere: packed, pointers 8 bytes.
using FilterOpenFn = BOOL(WINAPI*)(HANDLE* job, char** files);  // files: the file list, ended by null
using FilterStartDocFn = BOOL(WINAPI*)(HANDLE job, HANDLE printer, DWORD jobId);
using FilterJobFn = BOOL(WINAPI*)(HANDLE job);  // Close, EndDoc, StartPage, EndPage
using FilterWriteFn = BOOL(WINAPI*)(HANDLE job, const void* bytes, DWORD count, DWORD* written);

#pragma pack(push, 1)
struct FilterInterface {
  std::uint32_t version;  // never read
  FilterOpenFn Open;
  FilterJobFn Close;
  FilterStartDocFn StartDoc;
  FilterJobFn EndDoc;
  FilterJobFn StartPage;
  FilterJobFn EndPage;
  FilterWriteFn Write;
};
#pragma pack(pop)
static_assert(sizeof(FilterInterface) == 60);
static_assert(offsetof(FilterInterface, Open) == 4);
static_assert(offsetof(FilterInterface, Close) == 12);
static_assert(offsetof(FilterInterface, StartDoc) == 20);
static_assert(offsetof(FilterInterface, EndDoc) == 28);
static_assert(offsetof(FilterInterface, StartPage) == 36);
static_assert(offsetof(FilterInterface, EndPage) == 44);
static_assert(offsetof(FilterInterface, Write) == 52);

inline constexpr DWORD kFilterInterfaceVersion = 256;
using FilterGetInterfaceFn = BOOL(WINAPI*)(DWORD version, FilterInterface** out);  // "IZUNTGetInterface"
using FilterDisposeInterfaceFn = void(WINAPI*)(FilterInterface* filter);          // "IZUNTDisposeInterface"
