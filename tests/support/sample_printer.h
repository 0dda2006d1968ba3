// The sample printer as a user's machine holds it: installed from the driver package
// through its manifest, as `zunthost install` installs it. Shared by the tests, fuzz
// targets and benchmarks that open driver contexts on it.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <string_view>

namespace zunt::test {

inline constexpr char16_t kSamplePrinterName[] = u"ZUNT Sample";
inline constexpr char16_t kSampleDriverName[] = u"TAVIK Vornel TX 510 ZUNT";
inline constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Writes a file of the machine (a Windows path); false when it cannot be written whole.
bool WriteMachineFile(const std::u16string& windowsPath, std::string_view bytes);

// Installs the driver package on the current machine (the built libraries linked, not
// copied) and gives the description (zunt510.zpd) the bytes of `description`. Opens the
// printer with full access into `printer`. False when a step fails (a failed install is
// undone, and its reason written to standard error).
bool InstallSamplePrinter(std::string_view description, HANDLE* printer);

}  // namespace zunt::test
