#include "sheets/file_dialogs.h"

#include "core/ansi_text.h"
#include "printer/printer_info.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "comdlg/commdlg.h"
#include "controls/wincontrols.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kOverlayPage = 1037;

struct FolderKey {
    std::uint16_t flag;
    const WCHAR* key;
};
constexpr FolderKey kFolderKeys[] = {{0x100, u"OpenFilePath"}, {0x200, u"SaveFilePath"}, {0x4000, u"RefFile2Path"},
                                     {0x400, u"RefFilePath"},   {0x1000, u"ZporefPath"},  {0x2000, u"ZstSavePath"}};

// The folder part of a path: up to its last "\", which a drive root ("C:\") keeps.
std::u16string FolderOf(const WCHAR* path) {
    const std::u16string text(path ? path : u"");
    const std::size_t slash = text.rfind(u'\\');
    if (slash == std::u16string::npos) return text;
    return text.substr(0, slash == 2 ? 3 : slash);
}

// A file's identity: its volume and index, as an open handle reports them.
std::optional<std::pair<DWORD, ULONGLONG>> IdentityOf(const WCHAR* path) {
    if (!path || !path[0]) return std::nullopt;
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber,
                          (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace

const WCHAR* UiGetFileDialogFilter(const PageRecord* page, HWND typeList) {
    if (!page) return u"*.zst";
    if (page->flags & 0x4000)
        return typeList && SendMessageW(typeList, CB_GETCURSEL, 0, 0) > 0 ? u"*.*" : u"*.zcm";
    if (page->flags & 0x400) return u"*.bmp";
    if ((page->flags & (0x800 | 0x1000)) || page->pageId == kOverlayPage) return u"*.zpo";
    return u"*.zst";
}

const WCHAR* UiGetFileFolderKey(const PageRecord* page) {
    if (!page) return nullptr;
    for (const FolderKey& k : kFolderKeys)
        if (page->flags & k.flag) return k.key;
    return nullptr;
}

DWORD UiRecallFileFolder(DriverContext* ctx, const PageRecord* page, WCHAR* buffer) {
    if (!buffer) return 0;
    buffer[0] = 0;
    const WCHAR* key = UiGetFileFolderKey(page);
    if (!ctx || !key) return 0;
    return IniReadString(CtxGetPrinterName(ctx), key, u"", buffer, MAX_PATH, CtxGetSettingsIniPath(ctx));
}

void UiRememberFileFolder(DriverContext* ctx, const PageRecord* page, const WCHAR* path) {
    const WCHAR* key = UiGetFileFolderKey(page);
    if (!ctx || !key || !path) return;
    IniWriteString(CtxGetPrinterName(ctx), key, FolderOf(path).c_str(), CtxGetSettingsIniPath(ctx));
}

bool UiHasDialogExtension(const PageRecord* page, const WCHAR* name) {
    const std::u16string pattern(UiGetFileDialogFilter(page));
    if (pattern == u"*.*") return true;
    const std::u16string extension = pattern.substr(1);  // ".zst"
    const std::u16string text(name ? name : u"");
    if (text.size() < extension.size()) return false;
    const std::u16string end = text.substr(text.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const WCHAR e = extension[i];
        const WCHAR upper = e >= u'a' && e <= u'z' ? static_cast<WCHAR>(e - u'a' + u'A') : e;
        if (end[i] != e && end[i] != upper) return false;
    }
    return true;
}

int UiCanOpenFile(const WCHAR* path) {
    if (!path) return 0;
    // A name the ANSI code page cannot hold cannot be opened by it.
    BOOL lossy = FALSE;
    char narrow[1025] = {};
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, narrow, sizeof narrow, nullptr, &lossy);
    if (length <= 0 || lossy) return 0;
    std::vector<WCHAR> wide(1025, 0);
    ResAnsiToWide(wide.data(), narrow, static_cast<std::int32_t>(wide.size()));
    HANDLE file = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

int UiIsSettingsFileInUse(DriverContext* ctx, const WCHAR* path) {
    if (!ctx) return 0;
    const auto wanted = IdentityOf(path);
    if (!wanted) return 0;
    const WCHAR* section = CtxGetPrinterName(ctx);
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const auto listed = [&](const WCHAR* format, std::int32_t count) {
        for (std::int32_t n = 0; n < count; ++n) {
            WCHAR key[32] = {};
            wsprintfW(key, format, static_cast<int>(n));
            WCHAR file[MAX_PATH] = {};
            IniReadString(section, key, u"", file, MAX_PATH, ini);
            if (IdentityOf(file) == wanted) return true;
        }
        return false;
    };
    return listed(u"PresetList%d", UlistGetPresetCount(ctx)) || listed(u"QualityList%d", UlistGetQualityCount(ctx)) ? 1
                                                                                                                      : 0;
}
