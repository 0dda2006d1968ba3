// Workers of exports whose behaviour is not written yet. Each answers its export's
// failure value and says why through the last error (ERROR_CALL_NOT_IMPLEMENTED), so a
// caller never takes a missing worker for a success. Each is replaced here by the real
// worker (same name, same contract) when it arrives.
#include "entry/workers.h"

namespace {

template <typename T>
T NotImplemented(T failure) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return failure;
}

}  // namespace

LONG UiDevicePropertySheets(PPROPSHEETUI_INFO, LPARAM) { return NotImplemented<LONG>(-1); }


