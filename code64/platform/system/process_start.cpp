// CreateProcessW over posix_spawn: a machine's program is a host executable reached
// through the machine's drives; its process handle waits with waitpid.
#include "base/errors.h"
#include "base/kernel_object.h"
#include "base/machine.h"
#include "base/text.h"
#include "sync/sync.h"
#include "sync/waitable.h"
#include "system/system.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zunt::win {
namespace {

// Holds a child's pid and, once Wait has seen it end, its exit code. The host gives out a child's
// status only once, so the result is kept here for later calls; the mutex guards ended_ and
// exitCode_.
class ProcessObject final : public WaitableObject {
 public:
  // The pid must be a child of this process that has not been waited for, since waitpid accepts no
  // other.
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  ~ProcessObject() override {
    // A process nobody waited for is reaped when it ends, not left a zombie of the host.
    if (!ended_) waitpid(pid_, nullptr, WNOHANG);
  }
  ObjectKind Kind() const override { return ObjectKind::Process; }
  DWORD Wait(DWORD milliseconds) override {
    std::lock_guard lock(mutex_);
    // The child is already reaped, and a second waitpid on its pid would fail, so the kept result
    // answers.
    if (ended_) return WAIT_OBJECT_0;
    // With flags 0 waitpid blocks until the child ends; with WNOHANG it returns 0 at once while
    // the child still runs.
    const int flags = milliseconds == INFINITE ? 0 : WNOHANG;
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, flags);
      if (got == pid_) {
        ended_ = true;
        // A normal exit with 3 gives 3. A child ended by a signal has no exit status and is
        // reported as 1.
        exitCode_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
        return WAIT_OBJECT_0;
      }
      if (got == 0) return WAIT_TIMEOUT;  // a time-out other than INFINITE only looks
      // A signal handled by this thread can interrupt the wait without the child having ended, so
      // it is asked again.
      if (errno == EINTR) continue;
      SetCallError(ERROR_INVALID_HANDLE, "WaitForSingleObject");
      return WAIT_FAILED;
    }
  }
  DWORD ExitCode() {
    std::lock_guard lock(mutex_);
    // WEXITSTATUS yields 0 to 255, so a recorded code cannot be mistaken for STILL_ACTIVE, 259.
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }
  pid_t Pid() const { return pid_; }

 private:
  std::mutex mutex_;
  pid_t pid_;
  bool ended_ = false;
  DWORD exitCode_ = 0;
};

// Carries no state and is not a WaitableObject; it gives hThread an object of its own to refer to.
class ThreadObject final : public KernelObject {
 public:
  ObjectKind Kind() const override { return ObjectKind::Thread; }
};

// The host path of a Windows file or folder that exists; empty with the error set.
std::string HostPathOf(const WCHAR* windowsPath, bool folder) {
  MappedPath mapped;
  if (DWORD err = MapWindowsPath(windowsPath, mapped); err != ERROR_SUCCESS) {
    SetCallError(err, "CreateProcessW");
    return {};
  }
  struct stat st {};
  // The last test refuses a folder where a program is wanted and a file where a folder is wanted.
  if (!mapped.exists || stat(mapped.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != folder) {
    SetCallError(folder ? ERROR_DIRECTORY : ERROR_FILE_NOT_FOUND, "CreateProcessW");
    return {};
  }
  return mapped.host;
}

// ZUNT-DEPARTURE: the command line is split at blanks, without Windows' quoting rules;
// with none the program gets its own path as its one argument.
std::vector<std::string> Arguments(const std::string& program, LPWSTR commandLine) {
  // Quotes are ordinary characters here: the line /p "a b" gives the three arguments /p, "a and
  // b".
  std::vector<std::string> args;
  if (commandLine && commandLine[0]) {
    const std::string line = ToUtf8(WideView(commandLine));
    std::size_t at = 0;
    while (at < line.size()) {
      // Passes over a run of blanks, so doubled blanks make no empty argument and trailing ones
      // end the loop.
      const std::size_t start = line.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      const std::size_t end = line.find(' ', start);
      args.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
      at = end == std::string::npos ? line.size() : end;
    }
  }
  // Also covers a command line made of blanks alone.
  if (args.empty()) args.push_back(program);
  return args;
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

// Checks the program and the folder before spawning, so a refusal there leaves no child behind.
// The process information is filled in only after the spawn has succeeded.
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR lpCurrentDirectory,
                           LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  // The application name is required: the program is not taken from the command line.
  if (!lpApplicationName || !lpStartupInfo || !lpProcessInformation) {
    SetCallError(ERROR_INVALID_PARAMETER, "CreateProcessW");
    return FALSE;
  }
  const std::string program = HostPathOf(lpApplicationName, false);
  if (program.empty()) return FALSE;
  if (access(program.c_str(), X_OK) != 0) {
    SetCallError(ERROR_BAD_EXE_FORMAT, "CreateProcessW");
    return FALSE;
  }
  std::string folder;
  if (lpCurrentDirectory && lpCurrentDirectory[0]) {
    folder = HostPathOf(lpCurrentDirectory, true);
    if (folder.empty()) return FALSE;
  }
  const std::vector<std::string> args = Arguments(program, lpCommandLine);
  // The pointers lead into the strings of args, which must stay unchanged until posix_spawn has
  // returned. The null entry at the end marks the end of the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder change takes place in the child, so the caller's current directory is untouched.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // posix_spawn returns the error number itself, which is why failed is tested and not errno.
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    SetCallError(failed == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED, "CreateProcessW");
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>(pid);
  lpProcessInformation->hProcess = RegisterHandle(process);
  lpProcessInformation->hThread = RegisterHandle(std::make_shared<ThreadObject>());
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  // On Linux the first thread of a process has the process id as its thread id.
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = LookupHandleAs<ProcessObject>(hProcess, ObjectKind::Process);
  // A null lpExitCode is reported with the same error as a handle that is not a process.
  if (!process || !lpExitCode) {
    SetCallError(ERROR_INVALID_HANDLE, "GetExitCodeProcess");
    return FALSE;
  }
  *lpExitCode = process->ExitCode();
  return TRUE;
}
