/*
 * Runs the printer queries with a progress dialog by handing the query code two callbacks: one
 * opens the dialog for message 7001 and returns it as a plain pointer, the other turns that
 * pointer back into a window and closes it.
 */
#include "sheets/device_query_calls.h"

#include "bidi/device_query.h"
#include "messages/message_box.h"

#include <cstdint>

namespace {

constexpr std::uint16_t kMsgQuerying = 7001;
constexpr std::uint16_t kMsgQueryFailed = 7002;

void* OpenProgress(DriverContext* ctx, void*) { return MsgShowProgress(ctx, kMsgQuerying); }
void CloseProgress(void* dialog) { MsgCloseProgress(static_cast<HWND>(dialog)); }

constexpr BidiProgressWindow kProgress{OpenProgress, CloseProgress};

}  // namespace

int BidiQueryDeviceWithProgress(DriverContext* ctx, HWND window) {
    return QueryDeviceInformation(ctx, window, kBidiShowProgress, &kProgress);
}

int BidiQueryDeviceData(DriverContext* ctx, HWND window) { return BidiQueryDeviceDataWith(ctx, window, &kProgress); }

void BidiWarnQueryFailed(DriverContext* ctx, HWND window) { MsgWarning(ctx, window, kMsgQueryFailed); }
