// Internal: whole host files as the stores keep them (registry hives, INI files, spooler
// records, machine settings): whole-file reads, and replacement through a new file renamed
// over the old, so a write that fails or is killed half-way leaves the old content in
// place; the machine's temporary folder those new files live in; the few other reads and
// writes the stand-in makes on host files of its own.
#pragma once

#include "base/wintypes.h"
#include "host/host_paths.h"
#include "host/unique_fd.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zunt::win {

// Reads a whole host file. ERROR_FILE_NOT_FOUND when it does not exist (nor its folder:
// the stores read a file that was never written as empty), ERROR_PATH_NOT_FOUND when a
// file stands where a folder on the way should be, ERROR_ACCESS_DENIED for a folder.
DWORD ReadHostFile(const std::string& path, std::string& out);
// The same, also giving the state of the file the bytes came from.
DWORD ReadHostFile(const std::string& path, std::string& out, HostPathInfo& state);

// Whether files written are synced to the disk: true unless the stand-in was built for
// throw-away machines (the CMake option ZUNT_DURABLE_WRITES off, as the fuzz preset has it),
// where a replacement is still atomic against other processes but not against a crash of
// the host, and FlushFileBuffers only checks its handle.
bool DurableWrites();

// Replaces (or creates) `path` with `content`: a new temporary file (CreateTempFileFor),
// written and synced (DurableWrites), takes over the mode and the "user." extended attributes of the file
// it replaces, then is renamed over it. On failure the old file is untouched, the
// temporary file is gone, and a Windows error code is returned (ERROR_PATH_NOT_FOUND for a
// missing folder, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_WRITE_FAULT). `prepare`, when
// given, runs on the written temporary file just before the rename (the new file's own
// metadata); false fails the replacement with ERROR_ACCESS_DENIED.
// A replacement asked to be Volatile is not synced even then: still atomic against other
// processes and against its writer's death, not against a crash of the host (a record
// whose loss such a crash may take, as a job not yet ended).
enum class Durability { Durable, Volatile };
DWORD ReplaceHostFile(const std::string& path, std::string_view content,
                      const std::function<bool(const std::string& temporary)>& prepare = nullptr,
                      Durability durability = Durability::Durable);

// Host folder of the machine's temporary files ("tmp" beside "drives"): no Windows path
// reaches it, so a writer killed half-way leaves nothing that a search or a listing of
// the machine's drives shows. Empty when no machine is set.
std::string MachineTempFolder();

// Opens a new temporary file from which `target` is to be replaced by rename: in the
// machine's temporary folder when that lies on the target folder's file system (so the
// rename stays atomic), else beside the target (".zunt-new-" first). Its name carries the
// owner's process id ("<pid>-"). Returns the descriptor (close-on-exec, mode 0600) and
// sets `tempPath`, or returns an invalid one with errno set. Now and then, and at the
// first call of a process on a machine, stale temporary files of the machine are removed
// first (RemoveStaleTempFiles).
UniqueFd CreateTempFileFor(const std::string& target, std::string& tempPath);

// Removes the temporary files in `folder` that a writer left behind: those whose owner
// process no longer runs, and those older than an hour (a write takes milliseconds; the
// age also covers owners in another process namespace). Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder);

// Creates an empty file, or empties an existing one. ERROR_SUCCESS or a Windows error.
DWORD CreateEmptyHostFile(const std::string& path);

// Appends bytes to an existing file; `written` says how many went in, also on failure.
DWORD AppendToHostFile(const std::string& path, const void* data, DWORD size, DWORD& written);

// Opens an existing file for appending, kept open by a writer that appends often (close-on-exec).
// Invalid with `err` set to a Windows code on failure.
UniqueFd OpenHostFileForAppend(const std::string& path, DWORD& err);
// The same for a file made (or emptied) by the open, its folders made when missing.
UniqueFd CreateHostFileForAppend(const std::string& path, DWORD& err);
// Opens an existing file for reading only (close-on-exec); invalid when it cannot be.
UniqueFd OpenHostFileForReading(const std::string& path);
// Appends bytes to a file open for appending; `written` says how many went in, also on failure.
DWORD AppendToOpenHostFile(int fd, const void* data, DWORD size, DWORD& written);
// Syncs an open file's bytes to the disk (when DurableWrites); ERROR_SUCCESS or ERROR_WRITE_FAULT.
DWORD SyncHostFile(int fd);

// Reads or writes exactly `size` bytes at `offset` of an open file; false when fewer moved.
bool ReadHostBytesAt(int fd, void* data, size_t size, int64_t offset);
bool WriteHostBytesAt(int fd, const void* data, size_t size, int64_t offset);
// Cuts an open file to nothing.
bool TruncateHostFile(int fd);

}  // namespace zunt::win
