// The sample printer as the spooler holds it: its driver files in the driver directory,
// the driver record and the printer "ZUNT Sample". Shared by the tests and benchmarks
// that open driver contexts on it.
#pragma once

#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace zunt::test {

inline constexpr char16_t kSamplePrinterName[] = u"ZUNT Sample";
inline constexpr char16_t kSampleDriverName[] = u"TAVIK Vornel TX 510 ZUNT";
inline constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Writes a file of the machine (a Windows path); false when it cannot be written whole.
bool WriteMachineFile(const std::u16string& windowsPath, std::string_view bytes);

// Installs the sample driver and printer on the current machine. The driver files are
// placeholders; the description (zunt510.zpd) gets `description`. Opens the printer with
// full access into `printer`. False, with nothing more done, when a step fails.
bool InstallSamplePrinter(std::string_view description, HANDLE* printer);

}  // namespace zunt::test
