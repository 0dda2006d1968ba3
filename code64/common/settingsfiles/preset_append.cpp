/*
 * Adds entries to the printer's preset list in the settings INI and empties that list. Both
 * functions free the preset value cache afterwards, because its slots belong to list keys whose
 * meaning may just have changed.
 */
#include "settingsfiles/preset_append.h"

#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"

#include <cstdint>
#include <string>

namespace {

std::u16string Decimal(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::int32_t UcfAppendPreset(DriverContext* ctx, const WCHAR* file, const WCHAR* name, const WCHAR* comment) {
    if (!ctx || !file) return -1;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    if (!ini || !ini[0] || !section) return -1;
    // From the count's read to its write: another process adding at once takes the next
    // number, not this one.
    SettingsLockGuard lock(ctx);
    const auto n = static_cast<std::int32_t>(IniReadInt(section, u"Count", 0, ini));
    // With "Count" at 3 the new entry is PresetList3 and "Count" becomes 4. The count is written
    // last, so it does not cover the entry before its keys are written.
    const std::u16string key = u"PresetList" + Decimal(n);
    IniWriteString(section, key.c_str(), file, ini);
    IniWriteString(section, (key + u"Name").c_str(), name ? name : u"", ini);
    IniWriteString(section, (key + u"Comment").c_str(), comment ? comment : u"", ini);
    IniWriteString(section, u"Count", Decimal(static_cast<std::int64_t>(n) + 1).c_str(), ini);
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    return n;
}

void UcfClearPresetList(DriverContext* ctx) {
    if (!ctx) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    if (!ini || !ini[0] || !section) return;
    // The PresetList keys themselves stay in the INI; later appends start again at 0 and overwrite
    // them.
    IniWriteString(section, u"Count", u"0", ini);
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
}
