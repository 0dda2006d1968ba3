// Shared pieces of the host program: where the machine and the built modules are, the
// package manifest, and error reporting.
#pragma once

#include "core/handle_owners.h"

#include "base/wintypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zunthost {

// A failure of a command: main prints its message on one line and exits with 1.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The machine folder: ZUNT_MACHINE, else $XDG_DATA_HOME/zunt/machine, else
// ~/.local/share/zunt/machine. Sets ZUNT_MACHINE so the stand-in uses it.
std::string SelectMachine();
// Fails unless the selected machine has been created.
void RequireMachine();

// The folder of the built modules: the given one, else ZUNT_MODULE_PATH (first entry),
// else the build's module folder.
std::string ModuleDirectory(const std::string& given);
// Lets a bare module name ("zuntexc.dll") find the built modules after System32, as an
// application finds the driver's libraries: ZUNT_MODULE_PATH is set to the build's module
// folder when the caller has not set it.
void FindBuiltModulesByName();
std::string PackageDirectory(const std::string& given);

// The service library zuntexc.dll, loaded by name as an application loads it (after
// FindBuiltModulesByName), and its exports by name. `command` starts the message of each
// failure ("settings: cannot load zuntexc.dll ...").
class ServiceLibrary {
 public:
  explicit ServiceLibrary(const std::string& command);
  template <typename F>
  F Get(const char* name) const {
    // Through void*: an export is a plain address until it is given its type.
    auto p = reinterpret_cast<F>(reinterpret_cast<void*>(Export(name)));
    if (!p) throw HostError(command_ + ": zuntexc.dll has no export " + name);
    return p;
  }

 private:
  FARPROC Export(const char* name) const;
  std::string command_;
  ScopedModule module_;
};

// A small INI reader for the package manifest (host files, read by the host).
class Manifest {
 public:
  static Manifest Load(const std::string& path);
  std::string Get(const std::string& section, const std::string& key, const std::string& fallback = {}) const;
  // key=value pairs of a section in file order.
  std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;
  // The section names in file order.
  std::vector<std::string> SectionNames() const;

 private:
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// A host file's bytes, read in large blocks; a HostError naming `command` when it cannot
// be read.
std::vector<std::uint8_t> ReadHostFile(const std::string& path, const std::string& command);

// A device mode an application kept in a host file (settings ... --devmode FILE, sheet
// --devmode FILE): whole as its own sizes declare it; what it holds is the driver's to
// check. A HostError naming `command` when the file cannot be read or its sizes do not
// match it.
std::vector<std::uint8_t> ReadDevmodeFile(const std::string& path, const std::string& command);

std::u16string Wide(const std::string& utf8);
std::string Narrow(const WCHAR* text);
std::string ErrorText(DWORD code);

}  // namespace zunthost
