/*
 * Brings the parts of a device mode that follow from other items, the printer or the model up to
 * date. DmRefreshDerivedItems runs DmDeriveItems and then settles duplex and media type; the
 * derivation works through the context while a RecordScope for the caller's record stands, and
 * does nothing if that scope tests false. The other functions stand alone: they write the private
 * part's header fields, work out a version from a structure size and choose a font name.
 */
#include "defaults/derived_items.h"

#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "model/model_operations.h"
#include "paper/paper_items.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "validation/item_actions.h"
#include "validation/record_scope.h"

#include <cstring>

namespace {

constexpr std::uint32_t kEventItemsDerived = 53;

}  // namespace

void DmDeriveItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t kind) {
    if (!ctx) return;
    RecordScope scope(ctx, record);
    if (!scope) return;
    DmResolutionFromItem(ctx->devmode, ctx);
    DmSetSrcPaperAsGiven(static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmPaperSize)), ITM_dmPaperSize, ctx,
                         ctx->devmode);
    DmSetDstPaperAsGiven(static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize)), ITM_zdmOutPaperSize,
                         ctx, ctx->devmode);
    DmSetUiModeChangeFlag(ctx, ItmGetRawValue(ctx, ITM_zdmUIModeChange) != 0 ? 1 : 0);
    DmSetBidiEnabledFlag(ctx, PrnIsBidiEnabled(ctx) ? 1 : 0);
    DmSetConnectionFlag(ctx, PrnIsConnection(ctx) ? 1 : 0);
    // The only step that depends on kind; other kinds leave the model code text alone here.
    if (kind == 1 || kind == 3 || kind == 4) ItmStoreModelCodeText(ctx);
    ItmSetRawValue(ctx, ITM_wdmUIStart, 0);
    CtxFireModuleEvent(ctx, kEventItemsDerived, nullptr);
    // Written after the event, so a value set by a module during it is replaced.
    ItmSetRawValue(ctx, ITM_zdmExtOutputEMFSpool, 1);
}

void DmRefreshDerivedItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t kind) {
    DmDeriveItems(record, ctx, kind);
    // The scope inside DmDeriveItems has ended by now, so these calls are given the record itself.
    DmSetDuplexFromItems(record, ctx);
    DmSetMediaTypeFromItems(record, ctx);
}

void DmWriteCommonBlockHeader(DriverContext* ctx) {
    if (!ctx || !ctx->model) return;
    auto* part = reinterpret_cast<PrivateDevmode*>(CtxGetDmPrivatePart(ctx));
    if (!part) return;
    // Each field is zero-filled before the text goes in, so a shorter text leaves no old bytes;
    // one that fills the field has no terminating zero.
    ResWideToAnsi(part->iniFileName, ModelText(*ctx->model, 2), sizeof part->iniFileName);
    ResWideToAnsi(part->cdcVersion, ModelText(*ctx->model, 47), sizeof part->cdcVersion);
    ResWideToAnsi(part->zpjlVersion, ModelText(*ctx->model, 48), sizeof part->zpjlVersion);
    std::memset(part->commonMark, 0, sizeof part->commonMark);
    part->commonVersion = 0;
    // Only the interface library speaks the common block; the others mark it empty.
    if (zunt::CoreLibraryKind() == zunt::LibraryKind::Interface) {
        // Seven letters and the NUL.
        std::memcpy(part->commonMark, "ZCOMMON", 8);
        part->commonVersion = 5;
    }
    // This also drops a waiting request: its present byte becomes 0, and DmApplyCommonBlock acts
    // only on 1.
    std::memset(part->commonMember, 0, sizeof part->commonMember);
    std::memset(part->commonCaps, 0, sizeof part->commonCaps);
}

// A known structure size outranks the version field: a dmSize of 220 gives 0x401 whatever
// dmSpecVersion says.
std::uint16_t DmGetSpecVersion(const DEVMODEW* devmode) {
    if (!devmode) return 0;
    switch (devmode->dmSize) {
        case 188: return 0x320;
        case 212: return 0x400;
        case 220: return 0x401;
        default: return devmode->dmSpecVersion;
    }
}

// No size is passed in, so the buffer must hold the longer name: eight units and the zero, nine in
// all. A null context gets Arial.
void UlistGetUiFontName(DriverContext* ctx, WCHAR* buffer) {
    if (!buffer) return;
    // "ＭＳ Ｐゴシック" in UTF-16 units.
    static constexpr WCHAR kJapanese[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
    const std::u16string_view name = ctx && CtxIsJapaneseResource(ctx) ? kJapanese : u"Arial";
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
}
