/*
 * Answers capability queries for a printer, returning a number and, for some indexes, filling the
 * caller's buffer. UiDeviceCapabilities checks the index range, then tries the answers that need
 * no context: model constants, the printer's stored data and the stored device mode. The remaining
 * indexes go through a capabilities context opened for the one query, normally with the caller's
 * device mode merged in. For the lists built here, a null buffer asks for the count alone. No
 * buffer size is passed in, so the counting and filling paths must agree on the number of entries.
 */
#include "capabilities/device_capabilities.h"

#include "caps/device_caps.h"
#include "core/sys_memory.h"
#include "devmode/devmode_merge.h"
#include "entry/user_migration.h"
#include "entry/workers.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/item_table.h"
#include "items/model_predicates.h"
#include "language/resource_strings.h"
#include "lifecycle/context_life.h"
#include "paper/permitted_values.h"
#include "printer/printer_info.h"
#include "storage/lock_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "userlists/free_sizes.h"
#include "zunt/model/model_constants.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kLastIndex = DC_NUP;
constexpr std::int32_t kPersonalityChars = 32;
constexpr std::int32_t kMediaNameChars = 64;
constexpr std::uint32_t kTrayFields = 32;
constexpr std::uint32_t kMergeFlagsCapabilities = kMergeCapabilities | kMergeInBuffer;  // 0x1000008

// Default lock bits: duplex held (0x20); N-up held (0x08) unless freed again (0x10).
constexpr std::uint8_t kLockDuplex = 0x20;
constexpr std::uint8_t kLockNup = 0x08;
constexpr std::uint8_t kLockNupFree = 0x10;

DWORD Count(std::int32_t n) { return static_cast<DWORD>(n); }

// A failed read counts as no bits set, so callers treat the feature as not locked. The value is
// reset because the failing call may have touched it.
std::uint8_t LockBits(HANDLE hPrinter, std::uint16_t item) {
    std::uint8_t bits = 0;
    if (!PrnGetLockBits(hPrinter, &bits, item)) bits = 0;
    return bits;
}

// Reports one personality name. A non-null buffer must hold 32 characters, as the whole slot is
// zeroed before the name goes in.
DWORD Personality(WCHAR* out) {
    if (out) {
        std::fill_n(out, kPersonalityChars, WCHAR{0});
        ResAnsiToWide(out, "ZUNT", kPersonalityChars);
    }
    return 1;
}

// The indexes answered without a context; false for the others.
bool FixedAnswer(HANDLE hPrinter, std::uint16_t index, void* out, DWORD* answer) {
    const ModelConstants& model = CtxGetModelConstants();
    const DriverContext& model_template = CtxGetTemplate();
    switch (index) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
        *answer = Count(CapGetExtent(&model_template, static_cast<std::int16_t*>(out), index));
        return true;
    case DC_DUPLEX: *answer = UiCapDuplex(hPrinter); return true;
    case DC_SIZE: *answer = DmGetPublicSize(); return true;
    // The driver's private part is the full device mode size less the public part, cut to 16 bits,
    // the width of dmDriverExtra.
    case DC_EXTRA: *answer = static_cast<std::uint16_t>(DmGetDevmodeSize() - DmGetPublicSize()); return true;
    case DC_VERSION: *answer = static_cast<DWORD>(model.slot[0]); return true;
    case DC_DRIVER: *answer = static_cast<DWORD>(model.slot[1]); return true;
    case DC_FILEDEPENDENCIES: *answer = 0; return true;
    case DC_ORIENTATION: *answer = static_cast<DWORD>(model.slot[8]); return true;
    case DC_COPIES: *answer = static_cast<DWORD>(model.slot[5]); return true;
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_PRINTERMEM: *answer = kCapUnsupported; return true;
    case DC_PERSONALITY: *answer = Personality(static_cast<WCHAR*>(out)); return true;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: *answer = UiReadModelPpm(hPrinter); return true;
    case DC_PRINTRATEUNIT: *answer = PRINTRATEUNIT_PPM; return true;
    case DC_COLORDEVICE: *answer = UiCapColorDevice(hPrinter); return true;
    case DC_NUP:
        *answer = UiCapNup(hPrinter, LockBits(hPrinter, ITM_zdmLock000InfoBitDefault), static_cast<DWORD*>(out));
        return true;
    default: return false;
    }
}

// Expects a context whose device mode is already merged where the index depends on it. An index
// without a case here ends as unsupported.
DWORD ContextAnswer(DriverContext* ctx, std::uint16_t index, void* out) {
    switch (index) {
    case DC_FIELDS: {
        DWORD fields = 0;
        // The public part is addressed by byte offset, so the field is copied out rather than read
        // through a cast pointer, which avoids alignment and aliasing trouble.
        std::memcpy(&fields, CtxGetDevmode(ctx)->publicPart + offsetof(DEVMODEW, dmFields), sizeof fields);
        return fields;
    }
    case DC_PAPERS: return Count(CapGetPapers(ctx, static_cast<std::uint16_t*>(out), ITM_dmPaperSize));
    case DC_PAPERSIZE: return Count(CapGetPaperSizes(ctx, static_cast<POINTL*>(out), ITM_dmPaperSize));
    case DC_BINS: return Count(CapGetBins(ctx, static_cast<std::uint16_t*>(out)));
    case DC_BINNAMES: return Count(CapGetBinNames(ctx, static_cast<WCHAR*>(out), kCapBinNameChars));
    case DC_ENUMRESOLUTIONS: return Count(CapGetResolutions(ctx, static_cast<std::int32_t*>(out)));
    case DC_TRUETYPE:
        // Only the lowest bit of the item decides whether DCTT_SUBDEV is added; DCTT_BITMAP is
        // reported either way.
        return (ItmGetRawValue(ctx, ITM_zdmFrontFunc) & 1u) ? (DCTT_BITMAP | DCTT_SUBDEV) : DCTT_BITMAP;
    case DC_PAPERNAMES:
        return Count(CapGetPaperNames(ctx, static_cast<WCHAR*>(out), kCapPaperNameChars, ITM_dmPaperSize));
    case DC_COLLATE: return CapCanCollate(ctx) ? 1 : 0;
    case DC_MEDIAREADY: return UiCapMediaReady(ctx, static_cast<WCHAR*>(out));
    case DC_STAPLE: return RuleHasPermittedValue(ctx, ITM_zdmStapleType) ? 1 : 0;
    default: return kCapUnsupported;  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED
    }
}

// The printer's capabilities context with the caller's device mode merged in, released
// into the capabilities table of the context cache after the answer.
DWORD UiCapFromContext(HANDLE hPrinter, std::uint16_t index, void* out, const DEVMODEW* devmode) {
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!info) return kCapUnsupported;
    // Unless the printer counts as renamed, the user settings must migrate with result 1 before
    // the context is opened; any other result ends the query as unsupported.
    if (!PrnIsRenamed(hPrinter, info.get()) && InstMigrateUserSettings(hPrinter, 0, info.get()) != 1)
        return kCapUnsupported;
    // Declared after the record, so the context is released before the record is freed.
    ContextPtr ctx(CtxOpenWithInfo(hPrinter, hPrinter, nullptr, CTX_KIND_CAPABILITIES, info.get()),
                   ContextCloser{CTX_RELEASE_CAPABILITIES});
    if (!ctx) return kCapUnsupported;
    // These two indexes skip the merge, so a device mode that cannot be merged does not make them
    // fail.
    if (index != DC_TRUETYPE && index != DC_DATATYPE_PRODUCED &&
        !DmMergeDevmode(ctx.get(), devmode, kMergeFlagsCapabilities))
        return kCapUnsupported;
    return ContextAnswer(ctx.get(), index, out);
}

}  // namespace

// Copies the printer's stored device mode into a zeroed record. It returns false, with the record
// left all zero, when there is no printer information or no stored device mode.
bool UiGetPrinterDevmode(HANDLE hPrinter, DevmodeRecord* out) {
    std::memset(out, 0, sizeof *out);
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!info || !info->pDevMode) return false;
    const DEVMODEW* stored = info->pDevMode;
    const std::size_t own = std::size_t{stored->dmSize} + stored->dmDriverExtra;
    // The copy is bounded by both sizes: with a stored size of 220 plus 100 extra, at most 320
    // bytes are read, and fewer if the driver's own device mode is smaller. A shorter stored mode
    // leaves the tail zero.
    std::memcpy(out, stored, std::min<std::size_t>(own, DmGetDevmodeSize()));
    return true;
}

// Duplex is reported when the stored option value is nonzero or, failing that, when the duplex
// lock bit is set. The lock is consulted only after a successful read, so a missing value gives
// unsupported even with the bit set.
DWORD UiCapDuplex(HANDLE hPrinter) {
    const StaticItemRow* row = ItmFindStaticRow(ITM_zdmSourceOptionTypeDuplex);
    if (!row || !row->storageName) return kCapUnsupported;
    DWORD type = 0;
    DWORD needed = 0;
    // Starts at zero so that a stored value shorter than four bytes leaves the remaining bytes
    // clear. A longer one fails the read and gives unsupported.
    std::uint32_t installed = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(row->storageName), &type, reinterpret_cast<LPBYTE>(&installed),
                        sizeof installed, &needed) != ERROR_SUCCESS)
        return kCapUnsupported;
    if (installed) return 1;
    return (LockBits(hPrinter, ITM_zdmLock000InfoBitDefault) & kLockDuplex) ? 1 : 0;
}

// Needs the stored device mode as well as the colour lock bits; without the former the answer is
// unsupported, not "no colour".
DWORD UiCapColorDevice(HANDLE hPrinter) {
    SysMemoryPtr<DevmodeRecord> stored = SysAllocRecord<DevmodeRecord>();
    if (!stored || !UiGetPrinterDevmode(hPrinter, stored.get())) return kCapUnsupported;
    return static_cast<DWORD>(CapIsColorDevice(LockBits(hPrinter, ITM_zdmLock001InfoBitColor), stored.get()));
}

DWORD UiCapNup(HANDLE hPrinter, std::uint8_t defaultLockBits, DWORD* out) {
    std::int32_t rows = 0;
    const NupRow* table = CapGetNupTable(&rows);
    // The full table applies unless N-up is held and not freed: bits 0x00, 0x10 and 0x18 take this
    // branch, while 0x08 alone goes on to the filtered list.
    if (!(defaultLockBits & kLockNup) || (defaultLockBits & kLockNupFree)) {
        if (out)
            for (std::int32_t i = 0; i < rows; ++i) out[i] = static_cast<DWORD>(table[i].pages);
        return static_cast<DWORD>(rows);
    }
    // N-up held by the lock: the single page and the stored kind. The size call reads the
    // stored device mode as the filling call does, so both answer the number written.
    SysMemoryPtr<DevmodeRecord> stored = SysAllocRecord<DevmodeRecord>();
    // Failure here answers 0 entries, unlike the duplex and colour queries, which answer
    // kCapUnsupported.
    if (!stored || !UiGetPrinterDevmode(hPrinter, stored.get())) return 0;
    const std::int32_t kind = DmGetNupPostKindOf(stored.get());
    DWORD written = 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        // Rows of kind 0 pass whatever is stored; others must match the stored kind. If the stored
        // kind is 0, only the kind 0 rows remain.
        if (table[i].kind != 0 && table[i].kind != kind) continue;
        // Indexed by the entries kept, not by the table row, so skipped rows leave no gaps in the
        // output.
        if (out) out[written] = static_cast<DWORD>(table[i].pages);
        ++written;
    }
    return written;
}

// Works in two passes: it collects the distinct papers of the trays in use, then writes one
// 64-character name for each. The count is settled before any name is loaded, so a name that fails
// to load does not change it.
DWORD UiCapMediaReady(DriverContext* ctx, WCHAR* out) {
    struct Loaded {
        std::uint16_t paper;   // stored paper code
        std::uint64_t string;  // the value through the item's value map: its name's id
    };
    std::vector<Loaded> papers;
    for (std::uint32_t j = 0; j < kTrayFields; ++j) {
        // A tray whose field has zero in its low 16 bits is skipped. The tray fields and tray
        // papers are both reached by adding j, so each set of 32 item ids must stay consecutive
        // and in the same order.
        if ((ItmGetRawValue(ctx, static_cast<std::uint16_t>(ITM_zdmTrayField0 + j)) & 0xFFFFu) == 0) continue;
        const auto item = static_cast<std::uint16_t>(ITM_zdmTray1Paper + j);
        const auto paper = static_cast<std::uint16_t>(ItmGetRawValue(ctx, item));
        // Papers appear once, in the order of the first tray holding them: trays with 9, 0, 9 and
        // 1 give 9 and 1, a count of 2.
        if (paper == 0 || std::any_of(papers.begin(), papers.end(), [&](const Loaded& p) { return p.paper == paper; }))
            continue;
        papers.push_back({paper, ItmGetValue(ctx, item)});
    }
    if (!out) return static_cast<DWORD>(papers.size());
    bool freeSizesLoaded = false;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        // Slots have a fixed width, so the third name starts at character 128 however short the
        // earlier ones are.
        WCHAR* slot = out + i * kMediaNameChars;
        std::fill_n(slot, kMediaNameChars, WCHAR{0});
        // Free sizes take their name from the context's work area. Without one, the paper falls
        // through to the resource string like a standard size.
        if (UlistIsFreeSizePaper(papers[i].paper) && ctx->work) {
            // Loaded on the first free-size paper only, so a list without any skips the work and a
            // list with several does it once.
            if (!freeSizesLoaded) UlistLoadAllFreeSizes(ctx);
            freeSizesLoaded = true;
            // The row's list name is narrow text that need not end within its bytes.
            std::array<char, kFreeSizeRowTextBytes + 1> text{};
            const std::uint16_t row = UlistPaperToFreeSizeIndex(papers[i].paper, ctx);
            std::memcpy(text.data(), ctx->work->freeSizes[row].bytes + kFreeSizeRowListNameAt, kFreeSizeRowTextBytes);
            ResAnsiToWide(slot, text.data(), kMediaNameChars);
        } else {
            ResLoadString(ctx, static_cast<std::uint16_t>(papers[i].string), slot, kMediaNameChars, 1);
        }
    }
    return static_cast<DWORD>(papers.size());
}

// Looks up the "PPM" entry in the model's ini file, under a section named after the driver. A
// missing entry or a failed name or path lookup gives 0.
DWORD UiReadModelPpm(HANDLE hPrinter) {
    std::array<WCHAR, 260> driver{};
    std::array<WCHAR, kPathCapacity> ini{};
    if (!CtxQueryDriverName(hPrinter, driver.data()) || !CtxBuildModelIniPath(hPrinter, ini.data(), ini.size()))
        return 0;
    return static_cast<DWORD>(GetPrivateProfileIntW(driver.data(), u"PPM", 0, ini.data()));
}

DWORD UiDeviceCapabilities(HANDLE hPrinter, PWSTR, WORD capability, PVOID output, PDEVMODEW devmode) {
    const std::uint16_t index = capability;
    if (index == 0 || index > kLastIndex) return kCapUnsupported;
    DWORD answer = kCapUnsupported;
    // Tried first so that these indexes avoid the cost and the failure cases of opening a context.
    // On false, the answer has not been set.
    if (FixedAnswer(hPrinter, index, output, &answer)) return answer;
    return UiCapFromContext(hPrinter, index, output, devmode);
}
