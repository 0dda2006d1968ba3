/*
 * Wraps Win32 file calls into bool or byte-count results and builds the installing of driver files
 * on top of them. An install composes the source and target paths, takes equal names as already
 * done, then either keeps an existing target (copy type 1) or compares last-write times and
 * replaces the target by delete and copy. For the other copy types, false covers both a failure
 * and a target that needed no copy. No state is kept between calls.
 */
#include "storage/file_utils.h"

#include "core/handle_owners.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"

#include "windows.h"

#include <string>

namespace {

bool LastWriteTime(const WCHAR* name, FILETIME& time) {
    // Access 0 is enough to query the times, so the file need not be readable by the caller.
    ScopedFile file(CreateFileW(name, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
    time = info.ftLastWriteTime;
    return true;
}

// The install "copy": the old target goes first, then the copy may overwrite.
bool ReplaceCopy(const WCHAR* source, const WCHAR* target) {
    // The delete's result is ignored: the copy decides the outcome. PathDeleteFile also lifts a
    // read-only attribute that would make the overwrite fail.
    if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) PathDeleteFile(target);
    return PathCopyFile(source, target, false);
}

// Compares text without regard to case, not file identity: two different spellings of one file's
// path count as different.
bool SameName(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// Copy type 1 and the time-driven copy, shared by the install operations.
bool InstallFrom(const WCHAR* source, const WCHAR* target, std::uint16_t copyType, int mode) {
    if (copyType == 1) {
        if (!PathFileExists(source)) return false;
        if (PathFileExists(target)) return true;
        return PathCopyFile(source, target, false);
    }
    // A missing target makes the time comparison false, so the copy goes ahead.
    if (!PathFileExists(source) || PathCompareWriteTimes(source, target, mode)) return false;
    return ReplaceCopy(source, target);
}

}  // namespace

// Tests by opening for reading, so a folder, or a file that is there but cannot be opened this
// way, also gives false.
bool PathFileExists(const WCHAR* name) {
    if (!name) return false;
    const ScopedFile file(
        CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

bool PathDeleteFile(const WCHAR* name) {
    if (!name) return false;
    const DWORD before = GetFileAttributesW(name);
    // DeleteFileW refuses a read-only file, so the attributes are reset first and put back if the
    // delete still fails.
    if (!SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL)) return false;
    if (DeleteFileW(name)) return true;
    const DWORD error = GetLastError();
    if (before != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(name, before);
    // Restoring the attributes may change the last error; the caller gets the one from the delete.
    SetLastError(error);
    return false;
}

// True when at least one file was deleted; a file that cannot be deleted does not stop the loop.
// For "C:\a\*.tmp" the folder is "C:\a", and each name found is joined to it.
bool PathDeleteMatching(const WCHAR* pattern) {
    if (!pattern) return false;
    const std::u16string_view given(pattern);
    if (given.size() >= MAX_PATH) return false;
    const std::size_t slash = given.rfind(u'\\');
    // Without a folder the search lists the current folder, but the names it finds would
    // be joined to an empty folder and deleted at the drive's root: refused.
    if (slash == std::u16string_view::npos) return false;
    const std::u16string folder(given.substr(0, slash));
    WIN32_FIND_DATAW data{};
    ScopedFind find(FindFirstFileW(pattern, &data));
    if (!find) return false;
    bool any = false;
    do {
        const std::u16string_view leaf(data.cFileName);
        if (leaf == u"." || leaf == u".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::u16string path = folder + u'\\' + std::u16string(leaf);
        if (PathDeleteFile(path.c_str())) any = true;
    } while (FindNextFileW(find.get(), &data));
    return any;
}

bool PathCopyFile(const WCHAR* existing, const WCHAR* target, bool failIfExists) {
    if (!existing || !target) return false;
    // CopyFileW carries the source's attributes over; these calls leave the target with the
    // archive attribute alone. A failure to set them gives false although the copy exists.
    return CopyFileW(existing, target, failIfExists ? TRUE : FALSE) &&
           SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL) && SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE);
}

bool PathClearReadOnly(const WCHAR* name) {
    const DWORD attributes = name ? GetFileAttributesW(name) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(name, attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

// Mode 0 asks for equal times, any other mode for a first file no later than the second. With
// first at 10:00 and second at 12:00, order is -1: false in mode 0, true in mode 1. A file that
// cannot be opened gives false.
bool PathCompareWriteTimes(const WCHAR* first, const WCHAR* second, int mode) {
    if (!first || !second) return false;
    FILETIME a{}, b{};
    if (!LastWriteTime(first, a) || !LastWriteTime(second, b)) return false;
    const LONG order = CompareFileTime(&a, &b);
    return mode == 0 ? order == 0 : order <= 0;
}

bool PathCreateDirectory(const WCHAR* path) {
    if (!path) return false;
    if (CreateDirectoryW(path, nullptr)) return true;
    // A folder that already exists counts as success, a file of that name does not.
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int32_t FileReadBytes(HANDLE file, void* buffer, std::uint32_t count) {
    DWORD moved = 0;
    // The limit keeps the count within the signed result, where -1 means failure. At the end of a
    // file the result is 0.
    if (!buffer || count > 0x7FFFFFFFu || !ReadFile(file, buffer, count, &moved, nullptr)) return -1;
    return static_cast<std::int32_t>(moved);
}

std::int32_t FileWriteBytes(HANDLE file, const void* buffer, std::uint32_t count) {
    DWORD moved = 0;
    if (!buffer || count > 0x7FFFFFFFu || !WriteFile(file, buffer, count, &moved, nullptr)) return -1;
    return static_cast<std::int32_t>(moved);
}

bool PathInstallFileEx(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType, DriverContext* ctx,
                       int mode) {
    if (!target) return false;
    // A relative target goes to the system folder, where `mode` is not passed on and 1 applies.
    if (!PathIsAbsolute(target)) return PathInstallToSystemDir(target, sourceLeaf, copyType, ctx);
    const HANDLE printer = ctx ? ctx->hPrinter : nullptr;
    WCHAR source[MAX_PATH] = {};
    PathInDriverDir(source, MAX_PATH, sourceLeaf ? sourceLeaf : PathFindLeaf(target), printer);
    if (!source[0]) return false;
    if (SameName(source, target)) return true;
    return InstallFrom(source, target, copyType, mode);
}

bool PathInstallFile(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType, DriverContext* ctx) {
    // Mode 0: any difference in time triggers the copy, so an older source also replaces a newer
    // target.
    return PathInstallFileEx(target, sourceLeaf, copyType, ctx, 0);
}

bool PathInstallToSystemDir(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType,
                            DriverContext* ctx) {
    if (!target) return false;
    const HANDLE printer = ctx ? ctx->hPrinter : nullptr;
    WCHAR source[MAX_PATH] = {}, destination[MAX_PATH] = {};
    PathInDriverDir(source, MAX_PATH, sourceLeaf ? sourceLeaf : target, printer);
    PathInSystemDir(destination, MAX_PATH, target);
    if (!source[0] || !destination[0]) return false;
    if (SameName(source, destination)) return true;
    // Mode 1 copies only when the source is later than the target, so a newer system file stays.
    return InstallFrom(source, destination, copyType, 1);
}

bool PathCopyIfDifferent(const WCHAR* target, const WCHAR* source, std::uint16_t copyType) {
    if (!PathIsAbsolute(target) || !PathIsAbsolute(source)) return false;
    // Without this, one file given twice would compare equal in time and return false.
    if (SameName(target, source)) return true;
    if (copyType == 1) {
        if (!PathFileExists(source)) return false;
        if (PathFileExists(target)) return true;
        return PathCopyFile(source, target, false);
    }
    if (!PathFileExists(source) || PathCompareWriteTimes(source, target, 0)) return false;
    return ReplaceCopy(source, target);
}
