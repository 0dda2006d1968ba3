// File tests, copies, deletions and write-time comparisons, and the install copies of
// driver files from the driver directory into place.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The file opens for reading (a folder, or a file locked for writing, counts as missing).
bool PathFileExists(const WCHAR* name);
// Clears the attributes and deletes the file; true only when the file is gone. A file that
// cannot be deleted gets its attributes back.
bool PathDeleteFile(const WCHAR* name);
// "folder\pattern": deletes every matching file (folders are left alone); true when at
// least one was deleted. A pattern without a folder is refused (false, nothing deleted).
bool PathDeleteMatching(const WCHAR* pattern);
// CopyFileW, then the copy's attributes set to NORMAL and then ARCHIVE; stops at the first
// failure.
bool PathCopyFile(const WCHAR* existing, const WCHAR* target, bool failIfExists);
// Removes the read-only attribute when set. Always true.
bool PathClearReadOnly(const WCHAR* name);
// Compares last-write times: mode 0 equal; mode 1 the first is not later than the second.
// False when either file cannot be opened.
bool PathCompareWriteTimes(const WCHAR* first, const WCHAR* second, int mode);
// True when the folder was created or is already there as a folder.
bool PathCreateDirectory(const WCHAR* path);
// The number of bytes that really moved, or -1 when the call failed.
std::int32_t FileReadBytes(HANDLE file, void* buffer, std::uint32_t count);
std::int32_t FileWriteBytes(HANDLE file, const void* buffer, std::uint32_t count);

// Copy types: 1 installs only over a missing target; any other value also replaces a
// target by the rules below.
// A relative target lands in the system directory, from the driver directory's file of
// `sourceLeaf` (or the target's name); an absolute target from the driver directory's
// file of `sourceLeaf` (or the target's leaf). Mode 0 replaces whenever the write times
// differ, mode 1 only a missing or older target (relative targets always use mode 1).
// True when the names are the same file, or a copy was made; type 1 also when the
// target already exists.
bool PathInstallFileEx(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType, DriverContext* ctx,
                       int mode);
bool PathInstallFile(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType, DriverContext* ctx);
bool PathInstallToSystemDir(const WCHAR* target, const WCHAR* sourceLeaf, std::uint16_t copyType,
                            DriverContext* ctx);
// Both absolute: equal names true; type 1 copies over a missing target only; other types
// copy unless the source is missing or both write times are equal.
bool PathCopyIfDifferent(const WCHAR* target, const WCHAR* source, std::uint16_t copyType);
