#include "storage/folder_security.h"

#include "core/handle_owners.h"
#include "storage/data_folders.h"
#include "storage/file_utils.h"
#include "storage/path_compose.h"
#include "storage/system_info.h"

#include "windows.h"

#include <string>
#include <string_view>

namespace {

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A file that also has a name outside the folder (a hard link planted there) is not the
// folder's own: its rights stay as they are. A file that cannot be asked counts as such.
bool HasOtherNames(const WCHAR* path) {
    ScopedFile file(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return true;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return true;
    return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1;
}

bool IsDotEntry(std::u16string_view leaf) { return leaf == u"." || leaf == u".."; }

// Every entry of a folder but "." and "..", with its find data.
template <typename Visit>
bool ForEachEntry(const std::u16string& folder, Visit visit) {
    const std::u16string pattern = folder + u"\\*.*";
    WIN32_FIND_DATAW data{};
    ScopedFind find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return false;
    do {
        if (!IsDotEntry(data.cFileName)) visit(folder + u'\\' + data.cFileName, data.dwFileAttributes);
    } while (FindNextFileW(find.get(), &data));
    return true;
}

bool ApplySecurity(const WCHAR* path, const OwnedDescriptor& descriptor, std::uint32_t flags,
                   SECURITY_INFORMATION information) {
    if (!descriptor) return false;
    // A link in place of the folder is not secured, and not walked through.
    if (IsLink(GetFileAttributesW(path)) || HasOtherNames(path)) return true;
    SetFileSecurityW(path, information, descriptor.get());
    if (!(flags & kWalkFolderOnly)) PathApplySecurityToEntries(path, descriptor.get(), flags, information);
    return true;
}

std::u16string MachineDataDirOf(HANDLE hPrinter) {
    WCHAR folder[MAX_PATH] = {};
    const std::uint32_t n = PathGetMachineDataDirOfHandle(folder, MAX_PATH, hPrinter);
    return std::u16string(folder, n);
}

bool TreeDelete(const std::u16string& folder) {
    return ForEachEntry(folder, [](const std::u16string& path, DWORD attributes) {
        if (IsLink(attributes)) {
            // Only the link goes; whatever it points at stays untouched.
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
            else DeleteFileW(path.c_str());
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            TreeDelete(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    });
}

}  // namespace

OwnedDescriptor PathBuildEveryoneSecurity() {
    return SecBuildSingleAceDescriptor(SecEveryoneSid(), kDataFolderRights, kDataFolderAceFlags);
}

OwnedDescriptor PathBuildAdminOwnerSecurity() { return SecBuildOwnerDescriptor(SecAdministratorsSid()); }

bool PathSetEveryoneDacl(const WCHAR* path, std::uint32_t flags) {
    if (!path) return false;
    return ApplySecurity(path, PathBuildEveryoneSecurity(), flags, DACL_SECURITY_INFORMATION);
}

bool PathSetAdminOwner(const WCHAR* path, std::uint32_t flags) {
    if (!path) return false;
    return ApplySecurity(path, PathBuildAdminOwnerSecurity(), flags, OWNER_SECURITY_INFORMATION);
}

void PathApplySecurityToEntries(const WCHAR* folder, PSECURITY_DESCRIPTOR descriptor, std::uint32_t flags,
                                SECURITY_INFORMATION information) {
    if (!folder || !descriptor) return;
    ForEachEntry(folder, [&](const std::u16string& path, DWORD attributes) {
        if (IsLink(attributes)) return;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!HasOtherNames(path.c_str())) SetFileSecurityW(path.c_str(), information, descriptor);
            return;
        }
        if (flags & kWalkSetFolders) SetFileSecurityW(path.c_str(), information, descriptor);
        if (flags & kWalkRecurse) PathApplySecurityToEntries(path.c_str(), descriptor, flags, information);
    });
}

bool PathCreateMachineDataDirOfHandle(HANDLE hPrinter) {
    const std::u16string folder = MachineDataDirOf(hPrinter);
    if (folder.empty()) return false;
    const bool created = PathCreateDirectory(folder.c_str());
    if (!IsLink(GetFileAttributesW(folder.c_str()))) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    PathSetAdminOwner(folder.c_str(), kWalkFolderOnly);
    PathSetEveryoneDacl(folder.c_str(), kWalkFolderOnly);
    return created;
}

bool PathCreateMachineDataDir(DriverContext* ctx) {
    return ctx && PathCreateMachineDataDirOfHandle(ctx->hPrinter);
}

bool PathSecureMachineDataDir(HANDLE hPrinter) {
    const std::u16string folder = MachineDataDirOf(hPrinter);
    if (folder.empty()) return false;
    PathSetAdminOwner(folder.c_str(), 0);
    return PathSetEveryoneDacl(folder.c_str(), 0);
}

void SrvSecureDeviceIni(DriverContext* ctx) {
    WCHAR path[MAX_PATH] = {};
    if (!PathInDataDir(path, MAX_PATH, u"zuntdev.ini", ctx)[0]) return;
    const OwnedDescriptor everyone = PathBuildEveryoneSecurity();
    if (!everyone) return;
    const auto secureExisting = [&] {
        const DWORD attributes = GetFileAttributesW(path);
        // A link planted in the file's place, or a file with a name elsewhere, keeps its rights.
        if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes) || HasOtherNames(path)) return;
        SetFileSecurityW(path, DACL_SECURITY_INFORMATION, everyone.get());
    };
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        secureExisting();
        return;
    }
    // Made only when no file is there: a cache another program wrote meanwhile is never
    // emptied, and a link is never followed.
    SECURITY_ATTRIBUTES security{sizeof security, everyone.get(), FALSE};
    ScopedFile file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        if (GetLastError() == ERROR_FILE_EXISTS) secureExisting();
        return;
    }
    DWORD written = 0;
    WriteFile(file.get(), "\r\n", 2, &written, nullptr);
}

void PathSecureDeviceIni(DriverContext* ctx) { SrvSecureDeviceIni(ctx); }

void PathRepairDataDirSecurity(DriverContext* ctx) {
    // The device-information cache exists on every system, writable by every user: a user
    // without the right to write printer data keeps the device's answer there.
    SrvSecureDeviceIni(ctx);
    if (SysIsNt5OrLater()) PathSecureMachineDataDir(ctx ? ctx->hPrinter : nullptr);
}

bool PathDeleteTree(const WCHAR* folder) {
    if (!folder || IsLink(GetFileAttributesW(folder))) return false;
    return TreeDelete(folder);
}

bool PathRemoveRootDataDir() {
    WCHAR root[MAX_PATH] = {};
    if (!PathGetRootDataDir(root, MAX_PATH)) return false;
    // A link planted in the folder's place goes as a link; nothing behind it is walked.
    if (IsLink(GetFileAttributesW(root))) return RemoveDirectoryW(root) != FALSE;
    if (!PathDeleteTree(root)) return false;
    return RemoveDirectoryW(root) != FALSE;
}
