#include "sheets/sheet_seams.h"

#include "messages/message_box.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex gCallsMutex;

std::map<std::string, long>& Calls() {
    static std::map<std::string, long> calls;
    return calls;
}

void Count(const char* name) {
    std::lock_guard lock(gCallsMutex);
    ++Calls()[name];
}

}  // namespace

int BidiQueryDeviceWithProgress(DriverContext*, HWND) {
    Count("BidiQueryDeviceWithProgress");
    return 0;
}

int BidiQueryDeviceData(DriverContext*, HWND) {
    Count("BidiQueryDeviceData");
    return 0;
}

void BidiWarnQueryFailed(DriverContext* ctx, HWND window) {
    constexpr std::uint16_t kMsgQueryFailed = 7002;
    MsgWarning(ctx, window, kMsgQueryFailed);
}

long SheetSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto found = Calls().find(name);
    return found == Calls().end() ? 0 : found->second;
}
