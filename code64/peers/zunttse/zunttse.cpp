// zunttse.dll: the terminal-services helper that the driver finds in its driver directory.
// Its one export answers 1 when terminal services run in application mode on this
// machine (the terminal suite is present), 0 otherwise.
#include "windows.h"

extern "C" __attribute__((visibility("default"))) int WINAPI _IsTSE_WMICOM_ZUNT_Printer_Driver(void) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return 0;
    return (version.wSuiteMask & VER_SUITE_TERMINAL) ? 1 : 0;
}
