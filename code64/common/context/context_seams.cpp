#include "context/context_seams.h"

#include <cstddef>
#include <cstring>

#include "context/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"

int RuleJudgeEffectiveLandscape(DriverContext*) { return 0; }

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

void PrnLoadStartupItems(DriverContext*) {}

int PrnReadItemByMemberName(HANDLE, DriverContext*, const ItemDescriptor*) { return 0; }

void UlistPresetCache(DriverContext* ctx, void*, int mode) {
    if (!ctx || !ctx->work) return;
    if (mode == 0 || mode == 3)
        for (void*& entry : ctx->work->presetCache) {
            SysFreeMemory(entry);
            entry = nullptr;
        }
}

void JcPushValues(DriverContext*, std::uint32_t) {}

void ItmRefreshPaperItems(DriverContext*, std::uint16_t) {}
