/*
 * Finds a file's data folder by comparing full paths as text, then looks for links on the way
 * down. Both sides go through GetFullPathNameW first, so a ".." segment is resolved before the
 * prefix test. A file path that cannot be resolved is refused.
 */
#include "settingsfiles/data_folder_files.h"

#include "storage/data_folders.h"
#include "storage/path_compose.h"

#include "windows.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kPathChars = MAX_PATH + 1;

std::u16string FullPath(const WCHAR* path) {
    std::array<WCHAR, kPathChars> out{};
    const DWORD n = GetFullPathNameW(path, kPathChars, out.data(), nullptr);
    // A buffer that is too small makes the call return the size it needs, so 261 or more means no
    // usable text.
    if (n == 0 || n >= kPathChars) return {};
    std::u16string full(out.data(), n);
    while (full.size() > 3 && full.back() == u'\\') full.pop_back();
    return full;
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

bool IsLink(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that does not exist counts as no link, so a file yet to be created can pass.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// `file` lies strictly below `folder`, and nothing from the folder down is a link.
bool IsBelowWithoutLinks(const std::u16string& file, const std::u16string& folder) {
    // The separator test keeps "C:\Data" from matching "C:\Database\a.zsd", where index 7 holds
    // "b".
    if (folder.empty() || file.size() <= folder.size() + 1 || file[folder.size()] != u'\\') return false;
    if (!EqualIgnoringCase(file.substr(0, folder.size()), folder)) return false;
    // The first pass tests the folder itself.
    for (std::size_t at = folder.size(); at != std::u16string::npos; at = file.find(u'\\', at + 1))
        if (IsLink(file.substr(0, at))) return false;
    return !IsLink(file);
}

}  // namespace

bool SfileIsInDataFolders(const WCHAR* file, DriverContext* ctx) {
    if (!file || !ctx || !PathIsAbsolute(file)) return false;
    const std::u16string full = FullPath(file);
    if (full.empty()) return false;
    using Lookup = std::uint32_t (*)(WCHAR*, std::uint32_t, DriverContext*);
    for (Lookup lookup : {Lookup{PathGetMachineDataDir}, Lookup{PathGetDataDir}, Lookup{PathGetUserDataDir}}) {
        std::array<WCHAR, kPathChars> folder{};
        if (lookup(folder.data(), kPathChars, ctx) == 0) continue;
        if (IsBelowWithoutLinks(full, FullPath(folder.data()))) return true;
    }
    return false;
}
