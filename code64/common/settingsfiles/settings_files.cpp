#include "settingsfiles/settings_files.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/derived_items.h"
#include "description/option_nodes.h"
#include "install/install_services.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "rules/devmode_upgrade.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/data_folder_files.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "settingsfiles/userlist_events.h"
#include "storage/device_info.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "userlists/free_sizes.h"
#include "validation/item_actions.h"
#include "validation/public_field_tests.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ModelConstants slots the header uses.
constexpr int kSlotDevmodeVersion = 35;
constexpr int kSlotModelCode = 36;
constexpr int kSlotSettingsVersion = 58;

constexpr std::uint32_t kMissingHeaderValue = 0xFFFF;
constexpr std::uint32_t kWalkRows = 1249;
constexpr std::uint32_t kFreeSizeRows = 5;
// The merge that ends a plain load: a settings-file load with DM_IN_BUFFER.
constexpr std::uint32_t kPlainLoadMergeFlags = 0x10000008;

// Job-control kinds after a plain load: the user code comes from the library; the owner,
// job password, user ID, document name, stored password and authentication values go to it.
constexpr std::uint32_t kJcReadKinds = 0x1;
constexpr std::uint32_t kJcWriteKinds = 0x389E;

std::atomic<SfileRecordMerge> g_recordMerge{nullptr};

// Record of module event 24.
bool IsInterfaceLibrary() { return zunt::CoreLibraryKind() == zunt::LibraryKind::Interface; }

std::uint64_t ConstantOf(const DriverContext* ctx, int slot) {
    return ctx->model ? ctx->model->slot[slot] : CtxGetModelConstants().slot[slot];
}

std::u16string Decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The section a walk or transfer with `flags` addresses, escaped, into `out`.
void ChooseSection(DriverContext* ctx, std::uint32_t flags, std::array<WCHAR, kIniSectionCapacity>& out) {
    const bool reading = (flags & SFILE_READ) != 0;
    const WCHAR* name = nullptr;
    if (flags & SFILE_LANGUAGE_SECTION) name = reading ? CtxGetLanguageSection(ctx) : CtxGetPrinterName(ctx);
    else if ((flags & SFILE_INSTALL) && reading) name = CtxGetLanguageSection(ctx);
    else if (flags & SFILE_DEFAULTS_TEXT) name = kSfileDefaultsTextSection;
    else name = CtxGetPrinterName(ctx);
    out.fill(0);
    if (name) PathPutText(out.data(), static_cast<std::uint32_t>(out.size()), name);
    IniEscapeSectionName(out.data());
}

// A header number from the section in the file buffer, or through the profile API.
std::uint32_t ReadHeaderNumber(const WCHAR* file, const WCHAR* section, const WCHAR* key, const char* sectionStart,
                               std::uint32_t* position) {
    if (sectionStart) {
        std::uint32_t scratch = 0;
        return static_cast<std::uint32_t>(
            FastIniGetInt(key, static_cast<std::int32_t>(kMissingHeaderValue), sectionStart,
                          position ? position : &scratch));
    }
    return IniReadInt(section, key, static_cast<INT>(kMissingHeaderValue), file);
}

// The record of an older minor version is converted before its items are read.
void ConvertOlderMinor(DriverContext* ctx, std::uint32_t version) {
    const auto current = static_cast<std::uint32_t>(ConstantOf(ctx, kSlotDevmodeVersion));
    if (version >= 300 && current >= 300 && DmCompareVersionNumbers(version, current) == 1)
        DmStepConversionRule(version, current, ctx);
}

// Puts the whole record back when the scope ends (the save's expansion works on it).
class RecordCopy {
 public:
    explicit RecordCopy(DriverContext* ctx) : ctx_(ctx) {
        if (ctx_->devmode)
            copy_.reset(static_cast<std::uint8_t*>(SysAllocZeroed(DmGetRecordSize())));
        if (copy_) std::memcpy(copy_.get(), ctx_->devmode, DmGetRecordSize());
    }
    ~RecordCopy() {
        if (copy_ && ctx_->devmode) std::memcpy(ctx_->devmode, copy_.get(), DmGetRecordSize());
    }
    RecordCopy(const RecordCopy&) = delete;
    RecordCopy& operator=(const RecordCopy&) = delete;
    explicit operator bool() const { return copy_ != nullptr; }

 private:
    DriverContext* ctx_;
    SysMemoryPtr<std::uint8_t> copy_;
};

std::int32_t RawInt(DriverContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(ItmGetRawValue(ctx, id)); }

// What a plain load leaves behind, in this order: the user-information items as they
// were, the free sizes, stamp and quality of the loaded choices in their lists, the
// colour management of an older OS class, the public media type, the preset number, the
// locale, the job-control values, and the merge of the record into itself.
void NormalisePlainLoad(DriverContext* ctx, const WCHAR* printerName, std::int32_t osClass,
                        const std::array<std::uint64_t, 16>& special) {
    for (std::uint16_t i = 0; i < 16; ++i) ItmSetRawValue(ctx, static_cast<std::uint16_t>(ITM_wdmSpecial1 + i), special[i]);

    if (const std::int32_t n = ItmGetOutputFreeSizeIndex(ctx); n >= 0) {
        UlistSaveFreeSize(ctx, n);
        UlistFreeSizeFromCurrent(ctx, static_cast<std::uint16_t>(n));
    }
    // A source size without width or length was not in the file: storing it would wipe
    // the user's free size n.
    const bool sourceHasExtent =
        ItmGetRawValue(ctx, ITM_wdmSrcFreeSizeWidth) != 0 && ItmGetRawValue(ctx, ITM_wdmSrcFreeSizeLength) != 0;
    if (const std::int32_t n = ItmGetPaperFreeSizeIndex(ctx); n >= 0 && sourceHasExtent) {
        UlistFreeSizeFromSource(ctx, static_cast<std::uint16_t>(n));
        UlistFreeSizeToCurrent(ctx, static_cast<std::uint16_t>(n));
        UlistSaveFreeSize(ctx, n);
    }
    if (std::int32_t n = ItmGetStampIndex(ctx); n >= 0) {
        const std::int32_t count = UlistGetStampCount(ctx);
        if (n >= count) {
            n = count;
            ItmSetRawValue(ctx, ITM_zdmWmID, static_cast<std::uint32_t>(count));
        }
        UlistSaveStamp(ctx, n);
    }
    const auto fields = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmFields));
    if (osClass == 0 || osClass == 1) {
        ItmSetRawValue(ctx, ITM_dmICMMethod, 1);
        ItmSetRawValue(ctx, ITM_dmICMIntent, 1);
        ItmSetRawValue(ctx, ITM_dmFields, fields & ~(DM_ICMMETHOD | DM_ICMINTENT));
        ItmSetRawValue(ctx, ITM_zdmColorMatching, 0);
        ItmSetValue(ctx, ITM_zdmICMType, DescGetOptionDefault(ITM_zdmICMType, ctx));
        ItmSetValue(ctx, ITM_zdmICMIntent, DescGetOptionDefault(ITM_zdmICMIntent, ctx));
    }
    const auto nowFields = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmFields));
    ItmSetRawValue(ctx, ITM_dmFields,
                   (osClass == 0 || osClass == 3) ? (nowFields | DM_MEDIATYPE) : (nowFields & ~DM_MEDIATYPE));
    ItmSetRawValue(ctx, ITM_707, static_cast<std::uint32_t>(osClass));
    if (const std::int32_t n = ItmGetUserQualityIndex(ctx); n >= 0) UlistSaveQuality(ctx, n);

    ItmSetRawValue(ctx, ITM_zdmPresetNo, 255);
    const bool uiModeChange = RawInt(ctx, ITM_zdmUIModeChange) == 1;
    if (uiModeChange) ItmSetRawValue(ctx, ITM_zdmUIModeChange, 0);
    InstApplyLocaleCountry(ctx);

    bool adjustMode = false;
    switch (zunt::CoreLibraryKind()) {
        case zunt::LibraryKind::Interface: {
            SfileSectionNameGuard printer(ctx, printerName);
            JcOpen(ctx);
            JcReadValues(ctx, kJcReadKinds);
            JcWriteValues(ctx, kJcWriteKinds);
            JcClose(ctx);
            break;
        }
        case zunt::LibraryKind::Service:
            adjustMode = RawInt(ctx, ITM_zdmAdjustMode) == 1;
            if (adjustMode) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 0);
            break;
        default: break;
    }
    if (const SfileRecordMerge merge = g_recordMerge.load(std::memory_order_acquire)) merge(ctx, kPlainLoadMergeFlags);
    CtxFireRevalidateEvent(ctx);
    if (adjustMode) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 1);
    if (uiModeChange) ItmSetRawValue(ctx, ITM_zdmUIModeChange, 1);
}

// Fills in what the user lists hold for the current choices (the save's expansion).
void ExpandUserLists(DriverContext* ctx) {
    if (const std::int32_t n = ItmGetPaperFreeSizeIndex(ctx); n >= 0) UlistLoadSourceFreeSize(ctx, n);
    if (const std::int32_t n = ItmGetOutputFreeSizeIndex(ctx); n >= 0) UlistLoadFreeSize(ctx, n);
    if (const std::int32_t n = ItmGetStampIndex(ctx); n >= 0) UlistApplyStamp(ctx, n);
    if (const std::int32_t n = ItmGetUserQualityIndex(ctx); n >= 0) UlistApplyQuality(ctx, n);
    UlistFireModuleEvent12(ctx);
    DmRefreshDerivedItems(ctx->devmode, ctx, 0);
}

// Whether the internal-item transfer takes item `id` for a plain load or a plain save.
bool TakesInternalItem(DriverContext* ctx, std::uint32_t id, bool plainSave) {
    const bool authentication = id == ITM_zdmPrnFuncAuthenticationMode || id == ITM_zdmPrnFuncAuthenticationSecureMode;
    return (authentication && (plainSave || BidiCanWritePrinterData(ctx))) || (plainSave && SfileIsLockItem(id));
}

// The internal items a plain save carries (the two authentication modes and the lock
// items), as key lines added to the section block: the file then goes from the old
// section to the new one, lock keys included, in its one rewrite. TRUE when every line
// was made.
BOOL AppendInternalItemLines(DriverContext* ctx, const WCHAR* section, const WCHAR* file, FastIniBlock& block,
                             char* line) {
    BOOL result = TRUE;
    for (std::uint32_t id = kSfileInternalFirst; id <= kSfileInternalLast; ++id) {
        if (!TakesInternalItem(ctx, id, true)) continue;
        ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
        const WCHAR* key = ItmGetMemberName(ctx, static_cast<std::uint16_t>(id));
        if (!item || !key || !key[0]) continue;
        if (id == ITM_zdmLockInfoLockInfo) {
            // Whether any lock is set, not the stored lock word.
            if (!block.AppendKey(key, ItmHasAnyLock(ctx) ? u"1" : u"0")) result = FALSE;
            continue;
        }
        StorageRedirect redirect(item, section, key);
        std::uint32_t length = 0;
        if (!WriteItemToIni(nullptr, ctx, item, file, line, &length)) result = FALSE;
        block.AppendLines(line, length);
    }
    return result;
}

// The item walk; with `internal` set (a plain save) the internal items' lines join the
// section block and *internal receives whether they were all made.
BOOL Walk(HANDLE, const WCHAR* file, std::uint32_t flags, DriverContext* ctx, BOOL* internal,
          const SfileWalkFinish* finish = nullptr);

}  // namespace

SfileSectionNameGuard::SfileSectionNameGuard(DriverContext* ctx, const WCHAR* name) : ctx_(ctx) {
    if (!ctx_ || !ctx_->work || !name) return;
    CtxGetPrinterName(ctx_);  // filled from the spooler first, so the restore is whole
    const std::size_t length = std::char_traits<WCHAR>::length(name);
    if (length >= std::size(kept_)) return;
    std::u16string next(name, length);  // `name` may be the printer name itself
    std::memcpy(kept_, ctx_->work->printerName, sizeof kept_);
    std::fill(std::begin(ctx_->work->printerName), std::end(ctx_->work->printerName), WCHAR{0});
    std::copy(next.begin(), next.end(), ctx_->work->printerName);
    active_ = true;
}

SfileSectionNameGuard::~SfileSectionNameGuard() {
    if (active_) std::memcpy(ctx_->work->printerName, kept_, sizeof kept_);
}

BOOL SfileSameMajorVersion(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint16_t>(a) / 100) == (b / 100) ? TRUE : FALSE;
}

void SfileWriteHeader(const WCHAR* file, FastIniBlock* block, DriverContext* ctx, const WCHAR* section,
                      BOOL versionOnly) {
    if (!ctx) return;
    const auto put = [&](const WCHAR* key, std::int64_t value) {
        const std::u16string text = Decimal(value);
        if (block) block->AppendKey(key, text.c_str());
        else IniWriteString(section, key, text.c_str(), file);
    };
    put(kSfileVersionKey, static_cast<std::int64_t>(ConstantOf(ctx, kSlotSettingsVersion)));
    if (versionOnly) return;
    put(kSfileMachineKey, static_cast<std::int64_t>(ConstantOf(ctx, kSlotModelCode)));
    put(kSfileLanguageKey, RawInt(ctx, ITM_zdmLanguageID));
    put(kSfileOsKindKey, RawInt(ctx, ITM_707));
}

BOOL SfileCheckHeader(const WCHAR* file, const WCHAR* section, std::uint32_t flags, BOOL warn, DriverContext* ctx,
                      const char* sectionStart, FastIniBlock* block, std::uint32_t* position, BOOL sameMajor) {
    if (!ctx) return FALSE;
    const bool reading = (flags & SFILE_READ) != 0;
    const bool languageSection = (flags & SFILE_LANGUAGE_SECTION) != 0;
    if (flags & (SFILE_STAMP | SFILE_FREESIZE)) {
        if (!reading) {
            SfileWriteHeader(file, block, ctx, section, TRUE);
        } else if (!languageSection) {
            const std::uint32_t v = ReadHeaderNumber(file, section, kSfileVersionKey, sectionStart, position);
            if (v != kMissingHeaderValue) ConvertOlderMinor(ctx, v);
        }
        return TRUE;
    }
    if (flags & (SFILE_SOURCE_FREESIZE | SFILE_INSTALL)) return TRUE;
    if (!reading) {
        SfileWriteHeader(file, block, ctx, section, FALSE);
        return TRUE;
    }
    if (languageSection) return TRUE;

    const std::uint32_t v = ReadHeaderNumber(file, section, kSfileVersionKey, sectionStart, position);
    const std::uint32_t m = ReadHeaderNumber(file, section, kSfileMachineKey, sectionStart, position);
    const std::uint32_t l = ReadHeaderNumber(file, section, kSfileLanguageKey, sectionStart, position);
    const auto ours = static_cast<std::uint32_t>(ConstantOf(ctx, kSlotSettingsVersion));
    const bool versionMatches = sameMajor ? SfileSameMajorVersion(v, ours) != FALSE : v == ours;
    const bool accepted = v != kMissingHeaderValue && m != kMissingHeaderValue && l != kMissingHeaderValue &&
                          m == static_cast<std::uint32_t>(ConstantOf(ctx, kSlotModelCode)) &&
                          l == (ItmGetRawValue(ctx, ITM_zdmLanguageID) & 0xFFFF) && versionMatches;
    if (accepted) {
        ConvertOlderMinor(ctx, v);
        return TRUE;
    }
    if (warn && !(flags & SFILE_QUALITY) && IsInterfaceLibrary())
        MsgWarningWithText(ctx, nullptr, kSfileWarningHeaderMismatch, file);
    return FALSE;
}

BOOL WalkSettingsItems(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    return Walk(hPrinter, file, flags, ctx, nullptr);
}

BOOL WalkSettingsItemsWith(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx,
                           const SfileWalkFinish& finish) {
    return Walk(hPrinter, file, flags, ctx, nullptr, finish ? &finish : nullptr);
}

namespace {

BOOL Walk(HANDLE, const WCHAR* file, std::uint32_t flags, DriverContext* ctx, BOOL* internal,
          const SfileWalkFinish* finish) {
    if (internal) *internal = FALSE;
    if (!ctx || !ctx->work || !ctx->items) return FALSE;
    CtxSetLastError(ctx, kSfileStatusOk);
    if (!PathIsAbsolute(file)) return FALSE;
    const bool reading = (flags & SFILE_READ) != 0;

    std::array<WCHAR, kIniSectionCapacity> section{};
    ChooseSection(ctx, flags, section);

    SysMemoryPtr<char> buffer;
    const char* sectionStart = nullptr;
    FastIniBlock block;
    if (reading) {
        buffer.reset(FastIniReadFile(file));
        if (!buffer) {
            CtxSetLastError(ctx, kSfileStatusUnreadable);
            return FALSE;
        }
        sectionStart = FastIniFindSection(section.data(), buffer.get());
    } else {
        block.BeginSection(section.data());
    }
    // The header's keys and the items' are looked up in the one section image in turn.
    FastIniCursor image(sectionStart);
    std::uint32_t& position = image.position();

    if (!SfileCheckHeader(file, section.data(), flags, (flags & SFILE_QUIET) ? FALSE : TRUE, ctx, sectionStart,
                          reading ? nullptr : &block, &position, TRUE)) {
        // Only reading fails its check: the file is not for this model, language or version.
        CtxSetLastError(ctx, kSfileStatusHeaderMismatch);
        return TRUE;
    }
    if (flags == SFILE_READ && ItmHasAnyLock(ctx) && !SfileCheckLockItems(ctx, file, section.data(), flags)) {
        if (IsInterfaceLibrary()) MsgWarningWithText(ctx, nullptr, kSfileWarningLockDisagreement, file);
        CtxSetLastError(ctx, kSfileStatusLockDisagreement);
        return FALSE;
    }

    const bool freeSize = (flags & (SFILE_FREESIZE | SFILE_SOURCE_FREESIZE)) != 0;
    const bool sourceFreeSize = (flags & SFILE_SOURCE_FREESIZE) != 0;
    const auto tableRows = static_cast<std::uint32_t>(std::max<std::int64_t>(ctx->items->count, 0));
    std::uint32_t rows = (flags & SFILE_DEVICE_CACHE) ? tableRows : std::min(kWalkRows, tableRows);
    if (freeSize) rows = std::min(kFreeSizeRows, tableRows);

    // One item's line is made in a buffer of the fixed block's size, then added to the
    // growing block: a plain save passes 32 KB. Each line is laid at the buffer's start, so
    // nothing in it is read unwritten.
    std::unique_ptr<char[]> line;
    if (!reading) line = std::make_unique_for_overwrite<char[]>(kFastIniBlockCapacity);
    BOOL result = TRUE;
    for (std::uint32_t row = 0; row < rows; ++row) {
        if (!SfileRowPassesGroupTests(ctx, row, flags)) continue;
        ItemDescriptor* item = &ItmOwnRows(ctx->items)[row];
        const WCHAR* sizeKey = nullptr;
        if (freeSize) {
            item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>((sourceFreeSize ? ITM_wdmSrcFreeSizeName
                                                                                     : ITM_wdmFreeSizeName) + row));
            if (!item) continue;
            // Free-size sections hold the keys of items 915-919 alone: the source items
            // are read and written under those keys.
            if (sourceFreeSize) sizeKey = ItmGetMemberName(ctx, static_cast<std::uint16_t>(ITM_wdmFreeSizeName + row));
        }
        WCHAR fallback[12] = {};
        const WCHAR* key = SfileItemPassesTests(ctx, row, item, flags, fallback);
        if (!key) continue;
        if (sizeKey && sizeKey[0]) key = sizeKey;

        StorageRedirect redirect(item, section.data(), key);
        if (reading) {
            // A key the section lacks leaves the item as it is; that is no failure.
            IniReadItem(ctx, item, file, sectionStart ? &image : nullptr);
            if (flags == SFILE_READ && item->id == ITM_zdmPresetNo) ItmSetRawValue(ctx, ITM_zdmPresetNo, 255);
        } else {
            std::uint32_t length = 0;
            if (!WriteItemToIni(nullptr, ctx, item, file, line.get(), &length)) result = FALSE;
            block.AppendLines(line.get(), length);
        }
    }

    if (!reading) {
        if (internal) *internal = AppendInternalItemLines(ctx, section.data(), file, block, line.get());
        if (flags == SFILE_WRITE) SfileWriteDefaultsText(nullptr, SFILE_INSTALL, ctx);
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
        const bool itemsMade = result != FALSE;
        const BOOL written =
            finish ? FastIniReplaceSection(ctx, file, section.data(), block.data(), block.size(),
                                           [&](std::string& text, std::string_view rest) {
                                               (*finish)(text, rest, itemsMade);
                                           })
                   : FastIniReplaceSection(ctx, file, section.data(), block.data(), block.size());
        if (!written) result = FALSE;
    }
    UcfFileWalkRecord record{flags, 0, file};
    CtxFireModuleEvent(ctx, kUcfEventFileWalked, &record);
    return result;
}

}  // namespace

BOOL SfileTransferInternalItems(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, std::uint16_t first,
                                std::uint16_t last) {
    const bool plainLoad = flags == SFILE_READ;
    const bool plainSave = flags == SFILE_WRITE;
    if (!plainLoad && !plainSave) return TRUE;
    if (!ctx || !ctx->work || !PathIsAbsolute(file)) return FALSE;
    std::array<WCHAR, kIniSectionCapacity> section{};
    ChooseSection(ctx, flags, section);

    BOOL result = TRUE;
    for (std::uint32_t id = first; id <= last; ++id) {
        if (!TakesInternalItem(ctx, id, plainSave)) continue;
        ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
        const WCHAR* key = ItmGetMemberName(ctx, static_cast<std::uint16_t>(id));
        if (!item || !key || !key[0]) continue;
        if (plainSave && id == ITM_zdmLockInfoLockInfo) {
            // Whether any lock is set, not the stored lock word.
            if (!IniWriteString(section.data(), key, ItmHasAnyLock(ctx) ? u"1" : u"0", file)) result = FALSE;
            continue;
        }
        StorageRedirect redirect(item, section.data(), key);
        if (plainSave) {
            if (!WriteItemToIni(nullptr, ctx, item, file)) result = FALSE;
            continue;
        }
        if (!IniReadItem(ctx, item, file)) {
            // A file that does not carry the item (a preset, a file saved before the item
            // was carried) leaves it as it is, as the walk does; only a key the file holds
            // and that cannot be read fails the load.
            WCHAR probe[2] = {};
            if (IniReadString(section.data(), key, u"\x01", probe, 2, file) != 1 || probe[0] != u'\x01') result = FALSE;
            continue;
        }
        if (result) PrnWriteItemData(ctx->hPrinter, ctx, item);
    }
    return result;
}

void SfileSetRecordMerge(SfileRecordMerge merge) { g_recordMerge.store(merge, std::memory_order_release); }

BOOL SfileLoad(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx || !ctx->work) return FALSE;
    SettingsLockGuard lock(ctx);
    const std::u16string printerName = CtxGetPrinterName(ctx) ? CtxGetPrinterName(ctx) : u"";
    const std::u16string driverName = CtxGetDriverName(ctx) ? CtxGetDriverName(ctx) : u"";
    const bool plainSteps = (flags & ~SFILE_QUIET) == 0;

    // A plain save writes the driver-name section; a file that holds one is read there.
    std::optional<SfileSectionNameGuard> driverSection;
    if (plainSteps || (flags & SFILE_PRESET_TEST)) {
        std::array<WCHAR, kIniSectionCapacity> version{};
        IniReadString(driverName.c_str(), kSfileVersionKey, u"*", version.data(),
                      static_cast<DWORD>(version.size()), file);
        if (std::u16string_view(version.data()) != u"*") driverSection.emplace(ctx, driverName.c_str());
    }

    std::int32_t osClass = 0;
    std::array<std::uint64_t, 16> special{};
    if (plainSteps) {
        osClass = RawInt(ctx, ITM_707);
        for (std::uint16_t i = 0; i < 16; ++i)
            special[i] = ItmGetRawValue(ctx, static_cast<std::uint16_t>(ITM_wdmSpecial1 + i));
    }

    BOOL ok = WalkSettingsItems(hPrinter, file, flags | SFILE_READ, ctx);
    const std::int32_t status = CtxGetLastError(ctx);
    // A refused header took nothing: a plain load then moves no internal item either.
    const bool refused = status == kSfileStatusLockDisagreement ||
                         (plainSteps && status == kSfileStatusHeaderMismatch);
    const BOOL internal =
        refused ? FALSE
                : SfileTransferInternalItems(file, flags | SFILE_READ, ctx, kSfileInternalFirst, kSfileInternalLast);
    if (plainSteps && status == kSfileStatusHeaderMismatch) ok = FALSE;
    if (ok) {
        if (!internal) {
            ok = FALSE;
        } else if (status == kSfileStatusHeaderMismatch && (flags & SFILE_QUALITY)) {
            // The repair writes the file: only one below the data folders, whoever asked
            // (the name may come from the user-writable settings INI).
            std::array<WCHAR, MAX_PATH> copy{};
            if (SfileIsInDataFolders(file, ctx) &&
                PathMakeQualityCopyName(copy.data(), file, static_cast<std::uint32_t>(copy.size()), ctx))
                SfileRewriteCopy(file, copy.data(), SFILE_QUALITY, ctx);
            ok = TRUE;
        }
    }
    if (plainSteps && status != kSfileStatusLockDisagreement) NormalisePlainLoad(ctx, printerName.c_str(), osClass, special);
    CtxSetLastError(ctx, status);
    return ok;
}

BOOL SfileSaveLocked(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx || !ctx->work) return FALSE;
    SettingsLockGuard lock(ctx);
    const std::uint32_t w = flags | SFILE_WRITE;
    std::optional<RecordCopy> kept;
    if ((flags & ~(SFILE_QUIET | SFILE_PRESET | SFILE_WRITE)) == 0 && ctx->devmode) {
        kept.emplace(ctx);
        if (!*kept) return FALSE;
        ExpandUserLists(ctx);
    }
    // A plain save's internal items go into the walk's one rewrite: a save cut short
    // leaves the old file or the new one, never the new section without its lock keys.
    BOOL internal = FALSE;
    const BOOL walked = w == SFILE_WRITE ? Walk(hPrinter, file, w, ctx, &internal)
                                         : WalkSettingsItems(hPrinter, file, w, ctx);
    if (w != SFILE_WRITE)
        internal = SfileTransferInternalItems(file, w, ctx, kSfileInternalFirst, kSfileInternalLast);
    return walked && internal ? TRUE : FALSE;
}

BOOL SfileSave(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx || !ctx->work) return FALSE;
    if (flags & SFILE_SAVE_LANGUAGE) {
        SfileSectionNameGuard language(ctx, CtxGetFileSectionName(ctx));
        return SfileSaveLocked(hPrinter, file, flags & ~SFILE_SAVE_LANGUAGE, ctx);
    }
    if (flags & ~(SFILE_QUIET | SFILE_WRITE)) return SfileSaveLocked(hPrinter, file, flags, ctx);
    // The chapter data (the limits and rows, read once per context by module event 12,
    // which the save's expansion raises) come from the printer's own section: read before
    // the section is named after the driver, so the first save from a fresh context
    // carries the limits as every later one does.
    if (ctx->devmode) UlistFireModuleEvent12(ctx);
    SfileSectionNameGuard driver(ctx, CtxGetDriverName(ctx));
    return SfileSaveLocked(hPrinter, file, flags, ctx);
}
