// DrvEscape: the standard printer escapes the library answers and the private ones
// through which the interface library and applications hand job values, job strings and
// passthrough data to the job, or read a few settings back.
#pragma once

#include "zunt/api/job_string_table.h"

#include "windows.h"

#include <cstdint>

struct Pdev;

// Escape codes.
inline constexpr ULONG kEscQueryEscSupport = 8;
inline constexpr ULONG kEscSetCopyCount = 17;
inline constexpr ULONG kEscPassthrough = 19;
inline constexpr ULONG kEscGetTechnology = 20;
inline constexpr ULONG kEscGetDeviceUnits = 42;
inline constexpr ULONG kEscUserCode = 111;
inline constexpr ULONG kEscOwnerName = 112;
inline constexpr ULONG kEscJobPassword = 113;
inline constexpr ULONG kEscUserId = 114;
inline constexpr ULONG kEscDocumentName = 115;
inline constexpr ULONG kEscTelNo = 116;
inline constexpr ULONG kEscTelLine = 117;
inline constexpr ULONG kEscStoredPassword = 118;
inline constexpr ULONG kEscTray = 119;
inline constexpr ULONG kEscPrintMethod = 120;
inline constexpr ULONG kEscSettingsIniPath = 121;
inline constexpr ULONG kEscJobStrings = kEscSetJobStrings;
inline constexpr ULONG kEscAuthenticationUserName = 123;
inline constexpr ULONG kEscAuthenticationNetworkKey = 124;
inline constexpr ULONG kEscAuthenticationPassword = 125;
inline constexpr ULONG kEscOutsideApplication = 126;
inline constexpr ULONG kEscVersion = 140;
inline constexpr ULONG kEscSpoolLibraryName = 141;

// The copy limit QUERYESCSUPPORT reports for SETCOPYCOUNT.
inline constexpr ULONG kMaxCopies = 999;
inline constexpr char kLibraryVersion[] = "KORVEL.LIB MASTER 1.66.00";

// 1 for the codes the library answers (PASSTHROUGH only in passthrough mode), else 0.
ULONG QueryEscapeSupport(const Pdev* pdev, ULONG code);
