/*
 * Ties the device query to the message windows: the query gets the address of a pair of callbacks
 * that open and close its progress window.
 */
#include "messages/device_query_window.h"

#include "bidi/device_query.h"
#include "messages/message_box.h"

namespace {

// The window passes through the query as an untyped pointer; CloseProgress turns it back into a
// handle.
void* OpenProgress(DriverContext* ctx, void*) { return MsgShowProgress(ctx, kMsgDeviceQueryProgress); }
void CloseProgress(void* window) { MsgCloseProgress(static_cast<HWND>(window)); }

constexpr BidiProgressWindow kProgress{OpenProgress, CloseProgress};

}  // namespace

BOOL BidiQueryDeviceWithProgress(DriverContext* ctx, HWND window) {
    return QueryDeviceInformation(ctx, window, kBidiShowProgress, &kProgress);
}

BOOL BidiQueryDeviceData(DriverContext* ctx, HWND window) { return BidiQueryDeviceDataWith(ctx, window, &kProgress); }

void BidiWarnQueryFailed(DriverContext* ctx, HWND window) { MsgWarning(ctx, window, kMsgDeviceQueryProblem); }
