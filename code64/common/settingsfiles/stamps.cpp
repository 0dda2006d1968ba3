#include "settingsfiles/stamps.h"

#include "context/context_extensions.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "storage/settings_lock.h"
#include "zunt/model/model_tables.h"

#include <array>
#include <string>

namespace {

constexpr char16_t kStampCountKey[] = u"StampCount";

using SectionName = std::array<WCHAR, kIniSectionCapacity>;

bool Usable(DriverContext* ctx) { return ctx && ctx->work && ctx->items; }

std::int32_t ReadCount(const WCHAR* section, const WCHAR* file) {
    if (!file || !file[0] || !section) return 0;
    return IniReadListCount(section, kStampCountKey, file);
}

// A section holds at least one key. A missing stamp reads as nothing, and moving or
// rewriting it must not copy the stamp read before it.
bool SectionExists(const WCHAR* section, const WCHAR* file) {
    WCHAR keys[8] = {};
    return IniReadString(section, nullptr, u"", keys, 8, file) > 0;
}

// One stamp-kind settings-file call on `file` with the section name in the place of the
// printer name. FALSE when the name cannot be put there: the call would reach the
// printer's own section.
BOOL RunInSection(DriverContext* ctx, const WCHAR* section, const WCHAR* file, bool save) {
    if (!Usable(ctx) || !section || !section[0] || !file || !file[0]) return FALSE;
    SfileSectionNameGuard name(ctx, section);
    if (!name.active()) return FALSE;
    return save ? SfileSave(ctx->hPrinter, file, SFILE_STAMP, ctx) : SfileLoad(ctx->hPrinter, file, SFILE_STAMP, ctx);
}

BOOL LoadIfPresent(DriverContext* ctx, const WCHAR* section, const WCHAR* file) {
    if (!Usable(ctx) || !section || !file || !file[0] || !SectionExists(section, file)) return FALSE;
    return RunInSection(ctx, section, file, false);
}

void RemoveSection(const WCHAR* section, const WCHAR* file) { IniWriteString(section, nullptr, nullptr, file); }

}  // namespace

std::int32_t UlistGetStampCount(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    const std::int32_t count = ReadCount(UlistGetLanguageCode(ctx), CtxGetSettingsIniPath(ctx));
    ctx->work->stampCountSeen = count + 1;
    return count;
}

bool UlistSetStampCount(DriverContext* ctx, std::int32_t count) {
    if (!ctx || !ctx->work) return false;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    if (!ini || !ini[0]) return false;
    const std::string digits = std::to_string(count);
    const std::u16string text(digits.begin(), digits.end());
    return IniWriteString(UlistGetLanguageCode(ctx), kStampCountKey, text.c_str(), ini) != FALSE;
}

bool UlistFormatStampSection(WCHAR* buffer, std::size_t capacity, std::int32_t n, DriverContext* ctx) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = 0;
    if (n < 0 || !ctx) return false;
    const std::string digits = std::to_string(n);
    std::u16string section = u"Stamp";
    section.append(digits.begin(), digits.end());
    section += UlistGetLanguageCode(ctx);
    if (section.size() >= capacity) return false;
    section.copy(buffer, section.size());
    buffer[section.size()] = 0;
    return true;
}

bool UlistStampExists(DriverContext* ctx, std::int32_t n) {
    SectionName section{};
    if (!Usable(ctx) || !UlistFormatStampSection(section.data(), section.size(), n, ctx)) return false;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    return ini && ini[0] && SectionExists(section.data(), ini);
}

std::vector<std::int32_t> UlistStoredStampNumbers(DriverContext* ctx) {
    const WCHAR* ini = Usable(ctx) ? CtxGetSettingsIniPath(ctx) : nullptr;
    const std::int32_t count = UlistGetStampCount(ctx);
    if (count == 0 || !ini || !ini[0]) return {};
    const WCHAR* language = UlistGetLanguageCode(ctx);
    std::vector<std::int32_t> numbers =
        IniNumberedNames(IniReadNameList(nullptr, ini), u"Stamp", {language ? language : u""}, count);
    // A section without keys holds no stamp.
    std::erase_if(numbers, [&](std::int32_t n) { return !UlistStampExists(ctx, n); });
    return numbers;
}

BOOL UlistLoadStampSection(DriverContext* ctx, const WCHAR* section) {
    return Usable(ctx) ? LoadIfPresent(ctx, section, CtxGetSettingsIniPath(ctx)) : FALSE;
}

BOOL UlistApplyStamp(DriverContext* ctx, std::int32_t n) {
    SectionName section{};
    if (!Usable(ctx) || !UlistFormatStampSection(section.data(), section.size(), n, ctx)) return FALSE;
    const BOOL loaded = UlistLoadStampSection(ctx, section.data());
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint32_t>(n));
    return loaded;
}

BOOL UlistSaveStampSection(DriverContext* ctx, const WCHAR* section) {
    if (!Usable(ctx)) return FALSE;
    const BOOL saved = RunInSection(ctx, section, CtxGetSettingsIniPath(ctx), true);
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    return saved;
}

BOOL UlistSaveStamp(DriverContext* ctx, std::int32_t n) {
    SectionName section{};
    if (!Usable(ctx) || !UlistFormatStampSection(section.data(), section.size(), n, ctx)) return FALSE;
    SettingsLockGuard lock(ctx);
    const std::int32_t asked = n;
    bool adding = false;
    if (n != kStampOutsideList) {
        // The count is read again under the lock. A number at the end of the list as this
        // context last saw it is an addition: another program may have added a stamp since,
        // which this one must not write over, so it goes to the end as the list stands now.
        adding = n == ctx->work->stampCountSeen - 1;
        const std::int32_t count = UlistGetStampCount(ctx);
        if (adding && n < count && !UlistFormatStampSection(section.data(), section.size(), n = count, ctx))
            return FALSE;
        if (n >= count) UlistSetStampCount(ctx, n + 1);
    }
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint32_t>(n));
    const BOOL saved = UlistSaveStampSection(ctx, section.data());
    // The caller's list now ends after its addition, so its next number adds again (set
    // last: the save itself may read the count).
    if (adding) ctx->work->stampCountSeen = asked + 2;
    return saved;
}

std::int32_t UlistAppendStamp(DriverContext* ctx) {
    if (!Usable(ctx)) return -1;
    SettingsLockGuard lock(ctx);
    const std::int32_t n = UlistGetStampCount(ctx);
    return UlistSaveStamp(ctx, n) ? n : -1;
}

BOOL UlistDeleteStamp(DriverContext* ctx, std::int32_t n) {
    if (!Usable(ctx)) return FALSE;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    // Held throughout: another process sees the list before the delete or after it.
    SettingsLockGuard lock(ctx);
    const std::int32_t count = UlistGetStampCount(ctx);
    if (n < 0 || n >= count) return FALSE;
    CtxPushSnapshot(ctx);
    // Each save stays below the count, so the count is written once, at the end.
    for (std::int32_t c = n + 1; c < count; ++c) {
        if (UlistApplyStamp(ctx, c)) {
            UlistSaveStamp(ctx, c - 1);
        } else {
            SectionName below{};
            if (UlistFormatStampSection(below.data(), below.size(), c - 1, ctx)) RemoveSection(below.data(), ini);
        }
    }
    CtxPopSnapshot(ctx, 1);
    const bool counted = UlistSetStampCount(ctx, count - 1);
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    return counted ? TRUE : FALSE;
}

void UlistRefreshStamps(DriverContext* ctx) {
    if (!Usable(ctx)) return;
    SettingsLockGuard lock(ctx);
    CtxPushSnapshot(ctx);
    for (const std::int32_t i : UlistStoredStampNumbers(ctx))
        if (UlistApplyStamp(ctx, i)) UlistSaveStamp(ctx, i);
    CtxPopSnapshot(ctx, 1);
}

void UlistReapplyStamp(DriverContext* ctx) {
    if (!Usable(ctx) || !ctx->devmode) return;
    if (ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark) == 0) return;
    const auto kind = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmWmKind));
    if (!ItmIsSupportedValue(ITM_zdmWmKind, kind)) return;
    UlistApplyStamp(ctx, static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmWmID)));
}

std::int32_t UlistGetDefaultStampCount(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    return ReadCount(UlistGetLanguageCode(ctx), CtxGetModelIniPath(ctx));
}

BOOL UlistLoadDefaultStampSection(DriverContext* ctx, const WCHAR* section) {
    return Usable(ctx) ? LoadIfPresent(ctx, section, CtxGetModelIniPath(ctx)) : FALSE;
}

BOOL UlistLoadDefaultStamp(DriverContext* ctx, std::int32_t n) {
    SectionName section{};
    if (!Usable(ctx) || !UlistFormatStampSection(section.data(), section.size(), n, ctx)) return FALSE;
    return UlistLoadDefaultStampSection(ctx, section.data());
}

std::int32_t UlistGetStampCountOfFile(const WCHAR* file, const WCHAR* section, DriverContext*) {
    return ReadCount(section, file);
}

BOOL UlistLoadStampSectionOfFile(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
    return LoadIfPresent(ctx, section, file);
}

BOOL UlistLoadStampOfFile(const WCHAR* file, std::int32_t n, DriverContext* ctx) {
    SectionName section{};
    if (!Usable(ctx) || !UlistFormatStampSection(section.data(), section.size(), n, ctx)) return FALSE;
    return UlistLoadStampSectionOfFile(file, section.data(), ctx);
}
