/*
 * Preset names live in the printer's section of the settings ini, and each check here reads them
 * afresh, so no list is cached between calls. The name lookup and the duplicate check both go
 * through one reader and compare exactly, case included. The list reader instead takes the ini key
 * from the text of a list entry.
 */
#include "modules/preset_names.h"

#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "controls/wincontrols.h"

#include <array>
#include <string>

namespace {

constexpr DWORD kCompareChars = 260;
constexpr DWORD kKeyValueChars = 1025;
constexpr UINT kDuplicateName = 0x8004;
constexpr int kNameField = 2145;

using Name = std::array<WCHAR, kCompareChars>;

Name StoredName(DriverContext* ctx, std::int32_t entry) {
    WCHAR key[kUlistPresetKeyChars] = {};
    UlistFormatPresetKey(key, entry, 1);
    Name name{};
    IniReadString(CtxGetPrinterName(ctx), key, u"", name.data(), kCompareChars, CtxGetSettingsIniPath(ctx));
    return name;
}

bool Same(const Name& a, const Name& b) { return std::u16string_view(a.data()) == std::u16string_view(b.data()); }

}  // namespace

// The first match wins unless `preferred` matches too: with entries 1 and 3 of the same name,
// preferred 3 gives 3, preferred 2 gives 1. No match gives -1.
std::int32_t UcfFindPresetByName(DriverContext* ctx, const WCHAR* name, std::int32_t preferred) {
    if (!ctx || !name) return -1;
    const std::u16string_view wanted(name);
    const std::int32_t count = UlistGetPresetCount(ctx);
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::u16string_view(StoredName(ctx, i).data()) != wanted) continue;
        if (found < 0) found = i;
        if (preferred != -1 && i == preferred) return i;
    }
    return found;
}

// Index -1 compares each pair of stored names; another index compares the dialog's typed text with
// the other entries.
std::int32_t UcfPostDuplicatePresetName(DriverContext* ctx, HWND dialog, std::int32_t index) {
    if (!ctx) return -1;
    const std::int32_t count = UlistGetPresetCount(ctx);
    const bool all = index == -1;
    for (std::int32_t i = all ? 0 : index; i < count && (all || i == index); ++i) {
        Name mine{};
        if (all) mine = StoredName(ctx, i);
        else if (dialog) GetDlgItemTextW(dialog, kNameField, mine.data(), static_cast<int>(kCompareChars));
        for (std::int32_t j = all ? i + 1 : 0; j < count; ++j) {
            if (j == i || !Same(mine, StoredName(ctx, j))) continue;
            // Entry 0 is not the one reported: index 0 clashing with 2 gives 2, index 2 clashing
            // with 0 gives 2. A full check gives the later of the pair.
            const std::int32_t found = (j == 0 || index > 0) ? i : j;
            if (dialog) PostMessageW(dialog, kDuplicateName, static_cast<WPARAM>(found), 0);
            return found;
        }
    }
    return -1;
}

// `buffer` must hold 1025 characters; it is emptied first, so an early return leaves an empty
// string.
void UcfReadPresetListKey(DriverContext* ctx, HWND list, std::int32_t entry, std::int32_t kind, WCHAR* buffer) {
    if (!buffer) return;
    buffer[0] = 0;
    if (!ctx || !list || entry < 0) return;
    WCHAR className[16] = {};
    GetClassNameW(list, className, 16);
    const bool combo = std::u16string_view(className) == WC_COMBOBOXW;
    // The length is checked first because the text messages take no buffer size.
    const LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(entry), 0);
    if (length < 0 || length >= static_cast<LRESULT>(kUlistPresetKeyChars)) return;
    WCHAR key[kUlistPresetKeyChars + 8] = {};
    SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(key));
    std::u16string name(key);
    if (kind == 1) name += u"Name";
    else if (kind == 2) name += u"Comment";
    IniReadString(CtxGetPrinterName(ctx), name.c_str(), u"", buffer, kKeyValueChars, CtxGetSettingsIniPath(ctx));
}
