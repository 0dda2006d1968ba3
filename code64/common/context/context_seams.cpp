#include "context/context_seams.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "winspool.h"

int BidiIsDeviceCacheFilled(DriverContext*) { return 0; }
int BidiDeleteDeviceCache(DriverContext*) { return 1; }

int BidiCanWritePrinterData(DriverContext* ctx) {
    if (!ctx) return 0;
    std::uint32_t flag = 0;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"BidiFlag";
    if (GetPrinterDataW(ctx->hPrinter, name, &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed) !=
        ERROR_SUCCESS)
        return 0;
    return SetPrinterDataW(ctx->hPrinter, name, type, reinterpret_cast<BYTE*>(&flag), needed) == ERROR_SUCCESS;
}

int SrvCopyServerPrinterData(HANDLE, const WCHAR*, DWORD*, void*, DWORD, DWORD*, DWORD, void*) { return 0; }

void UlistPresetCache(DriverContext* ctx, void*, int mode) {
    if (!ctx || !ctx->work) return;
    if (mode == 0 || mode == 3)
        for (void*& entry : ctx->work->presetCache) {
            SysFreeMemory(entry);
            entry = nullptr;
        }
}

namespace {
std::atomic<JcPushHandler> g_jcPush{nullptr};
}  // namespace

void JcSetPushHandler(JcPushHandler handler) { g_jcPush.store(handler); }

int JcPushValues(DriverContext* ctx, std::uint32_t kindMask) {
    const JcPushHandler push = g_jcPush.load();
    return push ? push(ctx, kindMask) : 0;
}

std::uint16_t UlistPaperToFreeSizeIndex(std::uint32_t paper, DriverContext*) {
    const std::uint16_t code = static_cast<std::uint16_t>(paper);
    if (code >= 384 && code <= 393) return static_cast<std::uint16_t>(code - 384);
    if (code == 256) return 10;
    if (code == 448) return 11;
    return 0;
}

void UlistFreeSizeFromCustom(DriverContext* ctx, std::uint32_t paper, std::uint16_t index) {
    if (!ctx || !ctx->work || index >= std::size(ctx->work->freeSizes)) return;
    std::uint16_t first;
    if (paper == 256) first = ITM_zdmPaperFreeSizeWidth;
    else if (paper == 448) first = ITM_zdmPrintFreeSizeWidth;
    else return;
    std::uint8_t* row = ctx->work->freeSizes[index].bytes;
    const std::uint32_t width = static_cast<std::uint32_t>(ItmGetValue(ctx, first));
    const std::uint32_t length = static_cast<std::uint32_t>(ItmGetValue(ctx, first + 1));
    const std::uint16_t tray = static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 2));
    const std::uint16_t orient = static_cast<std::uint16_t>(ItmGetRawValue(ctx, first + 3));
    std::memcpy(row + kFreeSizeRowWidthAt, &width, sizeof width);
    std::memcpy(row + kFreeSizeRowLengthAt, &length, sizeof length);
    std::memcpy(row + kFreeSizeRowTrayAt, &tray, sizeof tray);
    std::memcpy(row + kFreeSizeRowOrientAt, &orient, sizeof orient);
}

void UlistLoadFreeSize(DriverContext*, std::int32_t) {}

int UcfGetFreeSizeControlRange(DriverContext*, const ControlRecord*, std::int32_t*, std::int32_t*) { return 0; }
