#include "context/context_seams.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "winspool.h"

namespace {

// Writes the default of one numeric member of the stored section into a record.
void PutStoredDefault(const DriverContext* ctx, DevmodeRecord* record, std::uint16_t id, std::uint64_t value) {
    const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (!item || ItmTypeSection(item->type) != 1 || ItmTypeIsBit(item->type) || item->offset < 0) return;
    const std::size_t size = ItmTypeSize(item->type);
    const std::size_t at = kDmSection1Start + static_cast<std::size_t>(item->offset);
    if (size > sizeof value || at + size > sizeof(DevmodeRecord)) return;
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + at, &value, size);  // little-endian low bytes
}

}  // namespace

DevmodeRecord* DmBuildDefaultDevmode(DriverContext* ctx, std::uint16_t) {
    if (!ctx || !ctx->model) return nullptr;
    auto* record = static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord)));
    if (!record) return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record);
    auto put = [&](std::size_t at, auto value) { std::memcpy(bytes + at, &value, sizeof value); };
    put(offsetof(DEVMODEW, dmSize), static_cast<WORD>(kDmPublicSize));
    put(offsetof(DEVMODEW, dmDriverExtra), static_cast<WORD>(kDmPrivateSize));
    std::memcpy(record->priv.signature, "ZUNT", 4);
    put(kDmModelWordAt, static_cast<std::uint32_t>(ctx->model->slot[33]));
    put(kDmPrivateSizeAt, static_cast<std::uint32_t>(kDmPrivateSize));
    put(kDmPrivateVersionAt, static_cast<std::uint32_t>(ctx->model->slot[35]));
    put(kDmSectionStartAt[0], kDmSection1Start);
    put(kDmSectionStartAt[1], kDmSection2Start);
    put(kDmSectionStartAt[2], kDmSection3Start);
    put(kDmMachineIdAt, static_cast<std::uint8_t>(ctx->model->slot[36]));
    // The language and unit decide which language resources the context loads.
    PutStoredDefault(ctx, record, ITM_zdmLanguageID, ctx->model->slot[40]);
    PutStoredDefault(ctx, record, ITM_zdmDspLanguageID, ctx->model->slot[41]);
    PutStoredDefault(ctx, record, ITM_zdmDspUnit, ctx->model->slot[42]);
    return record;
}

int BidiIsDeviceCacheFilled(DriverContext*) { return 0; }
int BidiLoadDeviceCache(DriverContext*) { return 0; }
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

std::int32_t RuleGetPermittedValues(DriverContext*, std::uint16_t, std::int32_t, std::int32_t*, std::int32_t* count) {
    if (count) *count = 0;
    return 0;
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
