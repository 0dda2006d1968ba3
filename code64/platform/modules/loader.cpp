// LoadLibrary and friends over dlopen. One record per loaded file (by inode), counted as
// Windows counts module references; the record's address is the HMODULE. The loader lock
// is held while DllMain runs, as on Windows, and is recursive so DllMain may load or free
// other modules.
#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/host_file.h"
#include "modules/elf_resources.h"
#include "modules/module_registry.h"
#include "modules/module_search.h"
#include "modules/modules.h"
#include "strings/codepage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

// libFuzzer's driver: defined only in a fuzz target's program (which exports it, this
// library referring to it), null in every other process.
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*test)(const uint8_t* data, size_t size))
    __attribute__((weak));

namespace zunt::win {
namespace {

// libFuzzer keeps the coverage counters of every instrumented library it saw loaded and
// clears them before each run: a library unloaded by FreeLibrary would leave it writing
// into memory the process has since reused. A fuzzing process keeps libraries mapped.
bool KeepLibrariesMapped() { return LLVMFuzzerRunDriver != nullptr; }

// A resource module's file read for its resources alone (a data-file load): kept by the
// process while its file stays as it was, so that loading it again reads nothing.
struct DataImage {
  std::string bytes;
  ElfResources resources;  // into `bytes`
  HostPathInfo state;
  uint64_t serial = 0;  // the string tables found for it are kept with it
};

struct Module {
  void* library = nullptr;
  std::shared_ptr<const DataImage> image;  // a data-file load: no library, nothing run
  const link_map* map = nullptr;  // to tell the module's own symbols from its dependencies'
  ModuleFile file;
  std::u16string leaf;
  int references = 0;
  PDLL_MAIN dllMain = nullptr;
  bool threadCallsDisabled = false;
  uint64_t serial = 0;                   // new for each load: an address may be reused
  const char* resourceScript = nullptr;  // looked up at the first resource call
  bool resourceScriptLooked = false;
};

uint64_t NextSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

struct Loader {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Module>> loaded;  // in load order
  std::vector<std::shared_ptr<const DataImage>> images;  // the last data-file images read, newest last
  Module program;                               // the main program
  bool exitDetachDone = false;
};

Loader& TheLoader() {
  static Loader* loader = [] {
    auto* l = new Loader;  // outlives static destructors: modules are detached at exit
    l->program.library = dlopen(nullptr, RTLD_NOW);
    l->program.serial = NextSerial();
    link_map* map = nullptr;
    if (l->program.library && dlinfo(l->program.library, RTLD_DI_LINKMAP, &map) == 0) l->program.map = map;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string leaf = "program";
    if (n > 0) {
      exe[n] = 0;
      l->program.file.host = exe;
      std::string path(exe);
      leaf = path.substr(path.rfind('/') + 1);
    }
    if (leaf.find('.') == std::string::npos) leaf += ".exe";
    l->program.leaf = ToUtf16(leaf);
    l->program.file.windows = SystemDirectory() + u"\\" + l->program.leaf;
    return l;
  }();
  return *loader;
}

Module* Find(Loader& l, HMODULE handle) {
  if (!handle || handle == reinterpret_cast<HMODULE>(&l.program)) return &l.program;
  for (auto& m : l.loaded)
    if (reinterpret_cast<HMODULE>(m.get()) == handle) return m.get();
  return nullptr;
}

HMODULE HandleOf(Module* m) { return reinterpret_cast<HMODULE>(m); }

// The symbol of the module itself, not one that dlsym found in a library it depends on.
void* OwnSymbol(const Module& m, const char* name) {
  if (!m.library) return nullptr;
  void* symbol = dlsym(m.library, name);
  if (!symbol) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)) return nullptr;
  return owner == m.map ? symbol : nullptr;
}

void Unlink(Loader& l, Module* m) {
  auto it = std::find_if(l.loaded.begin(), l.loaded.end(), [m](const auto& p) { return p.get() == m; });
  if (it == l.loaded.end()) return;
  std::unique_ptr<Module> doomed = std::move(*it);
  l.loaded.erase(it);
  // A data-file image's string tables go with the image: once no longer kept, nor used by
  // another load.
  const bool imageGone = doomed->image && doomed->image.use_count() == 1 &&
                         std::find(l.images.begin(), l.images.end(), doomed->image) == l.images.end();
  if (!doomed->image || imageGone) ForgetModuleStrings(doomed->serial);
  if (doomed->library) dlclose(doomed->library);
}

// At process exit the modules still loaded hear DLL_PROCESS_DETACH with a non-null
// reserved pointer, the last loaded first; they stay mapped, as Windows leaves them.
void DetachAllAtExit() {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  if (l.exitDetachDone) return;
  l.exitDetachDone = true;
  std::vector<Module*> order;
  for (auto& m : l.loaded) order.push_back(m.get());
  static int processTerminating = 1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // A detach may let go of a data-file module loaded before it (the one kind a
    // FreeLibrary still unloads now): such a module is gone from the list.
    const bool loaded = std::any_of(l.loaded.begin(), l.loaded.end(), [&](const auto& p) { return p.get() == *it; });
    if (loaded && (*it)->dllMain) (*it)->dllMain(HandleOf(*it), DLL_PROCESS_DETACH, &processTerminating);
  }
}

// The name a load asks for, parsed and not one of the modules the machine leaves out;
// false with the call's error set otherwise.
bool ParseLoadName(std::u16string_view given, ModuleName& name, const char* function) {
  if (DWORD error = ParseModuleName(given, name); error != ERROR_SUCCESS) {
    SetCallError(error, function);
    return false;
  }
  if (IsAbsentModule(name.leaf)) {
    SetCallError(ERROR_MOD_NOT_FOUND, function);
    return false;
  }
  return true;
}

HMODULE Load(std::u16string_view given, const char* function = __builtin_FUNCTION()) {
  ModuleName name;
  if (!ParseLoadName(given, name, function)) return nullptr;
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  // A bare name matches a module already loaded under that file name, wherever from.
  if (!name.hasFolder)
    for (auto& m : l.loaded)
      if (!m->image && EqualsIgnoreCase(m->leaf, name.leaf)) {
        ++m->references;
        return HandleOf(m.get());
      }
  ModuleFile file;
  if (DWORD error = LocateModule(name, file); error != ERROR_SUCCESS) {
    SetCallError(error, function);
    return nullptr;
  }
  for (auto& m : l.loaded)
    if (!m->image && m->file.device == file.device && m->file.inode == file.inode) {
      ++m->references;
      return HandleOf(m.get());
    }

  int flags = RTLD_NOW | RTLD_LOCAL;
  if (KeepLibrariesMapped()) flags |= RTLD_NODELETE;
  void* library = dlopen(file.host.c_str(), flags);
  if (!library) {
    const char* why = dlerror();
    // A missing dependency reads as a missing module; anything else as a bad image.
    bool missing = why && std::string_view(why).find("No such file") != std::string_view::npos;
    SetCallError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT, function);
    return nullptr;
  }
  auto record = std::make_unique<Module>();
  record->serial = NextSerial();
  Module* m = record.get();
  m->library = library;
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0) m->map = map;
  m->file = std::move(file);
  size_t cut = m->file.windows.find_last_of(u'\\');
  m->leaf = cut == std::u16string::npos ? m->file.windows : m->file.windows.substr(cut + 1);
  m->references = 1;
  m->dllMain = reinterpret_cast<PDLL_MAIN>(OwnSymbol(*m, "DllMain"));
  l.loaded.push_back(std::move(record));  // visible to GetModuleHandleW inside DllMain

  if (m->dllMain && !m->dllMain(HandleOf(m), DLL_PROCESS_ATTACH, nullptr)) {
    // As Windows does: the refused module hears the detach and is unloaded.
    m->dllMain(HandleOf(m), DLL_PROCESS_DETACH, nullptr);
    Unlink(l, m);
    SetCallError(ERROR_DLL_INIT_FAILED, function);
    return nullptr;
  }
  // Registered after the module's own static constructors registered their destructors,
  // so the exit detach runs while the module's state still stands.
  std::atexit(DetachAllAtExit);
  return HandleOf(m);
}

// A module loaded as a data file serves a new load of its file while the file keeps its
// size and write time. Its change time is left out here: a link added to or removed from
// the file (the tests' machines link the build's libraries) changes it, content untouched.
bool SameContent(const HostPathInfo& a, const HostPathInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// The kept image of the file when the file is as it was read (the same file, size and
// times, changed long enough ago that a later change would show); else the file read anew.
std::shared_ptr<const DataImage> ImageOf(Loader& l, const ModuleFile& file, DWORD& error) {
  constexpr size_t kKeptImages = 8;
  auto kept = std::find_if(l.images.begin(), l.images.end(), [&](const auto& image) {
    return SameHostState(image->state, file.state);
  });
  if (kept != l.images.end() && HostStateSettled((*kept)->state)) {
    auto image = *kept;
    l.images.erase(kept);
    l.images.push_back(image);
    return image;
  }
  auto image = std::make_shared<DataImage>();
  HostPathInfo read;
  if (ReadHostFile(file.host, image->bytes, read) != ERROR_SUCCESS) {
    error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(image->bytes.data());
  if (!FindElfResources({bytes, image->bytes.size()}, image->resources)) {
    error = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  image->state = read;
  image->serial = NextSerial();
  // An image of the file no longer as it was is let go (its string tables with it).
  auto stale = [&](const std::shared_ptr<const DataImage>& old) {
    return old->state.device == read.device && old->state.inode == read.inode;
  };
  for (auto it = l.images.begin(); it != l.images.end();) {
    if (stale(*it) || l.images.size() >= kKeptImages) {
      if (it->use_count() == 1) ForgetModuleStrings((*it)->serial);  // else when its last load ends
      it = l.images.erase(it);
    } else {
      ++it;
    }
  }
  l.images.push_back(image);
  return image;
}

// ZUNT-DEPARTURE: a data-file load reads the file's resources (its exported resource
// arrays, found through its ELF symbol table) and keeps the bytes; nothing is mapped as
// code, relocated or run. A module already loaded as code serves the load instead, as
// Windows does. The image is kept for the next load while the file stays as it was.
HMODULE LoadDataFile(std::u16string_view given, const char* function) {
  ModuleName name;
  if (!ParseLoadName(given, name, function)) return nullptr;
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  ModuleFile file;
  if (DWORD error = LocateModule(name, file); error != ERROR_SUCCESS) {
    SetCallError(error, function);
    return nullptr;
  }
  for (auto& m : l.loaded)
    if (m->file.device == file.device && m->file.inode == file.inode &&
        (!m->image || SameContent(m->image->state, file.state))) {
      ++m->references;
      return HandleOf(m.get());
    }
  DWORD error = ERROR_SUCCESS;
  auto image = ImageOf(l, file, error);
  if (!image) {
    SetCallError(error, function);
    return nullptr;
  }
  auto record = std::make_unique<Module>();
  Module* m = record.get();
  m->serial = image->serial;
  m->image = std::move(image);
  m->file = std::move(file);
  size_t cut = m->file.windows.find_last_of(u'\\');
  m->leaf = cut == std::u16string::npos ? m->file.windows : m->file.windows.substr(cut + 1);
  m->references = 1;
  m->resourceScript = m->image->resources.script.empty()
                          ? nullptr
                          : reinterpret_cast<const char*>(m->image->resources.script.data());
  m->resourceScriptLooked = true;
  l.loaded.push_back(std::move(record));
  return HandleOf(m);
}

}  // namespace

bool ModuleResources(HMODULE module, const char*& script, std::span<const BYTE>& files) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = Find(l, module);
  if (!m) return false;
  if (m->image) {
    script = m->resourceScript;
    files = m->image->resources.files;
    return true;
  }
  script = static_cast<const char*>(OwnSymbol(*m, "ZuntResourceScript"));
  files = {};
  if (void* archive = OwnSymbol(*m, "ZuntResourceFiles")) {
    // The archive's size is its symbol's.
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    if (dladdr1(archive, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) && symbol) {
      files = {static_cast<const BYTE*>(archive), static_cast<size_t>(symbol->st_size)};
    } else {
      // Without its symbol's size, the archive's own (it is the build's).
      uint32_t total = 0;
      std::memcpy(&total, static_cast<const BYTE*>(archive) + 4, 4);
      files = {static_cast<const BYTE*>(archive), std::max<size_t>(total, 12)};
    }
  }
  return true;
}

const char* ModuleResourceScript(HMODULE module, uint64_t& serial) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = Find(l, module);
  if (!m) return nullptr;
  if (!m->resourceScriptLooked) {
    m->resourceScript = static_cast<const char*>(OwnSymbol(*m, "ZuntResourceScript"));
    m->resourceScriptLooked = true;
  }
  serial = m->serial;
  return m->resourceScript;
}

bool ModuleHostPath(HMODULE module, std::string& hostPath) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = Find(l, module);
  if (!m) return false;
  hostPath = m->file.host;
  return true;
}

}  // namespace zunt::win

using namespace zunt::win;

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) {
  if (!fileName) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(WideView(fileName));
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (!fileName) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide;
  if (!AnsiToWide(fileName, wide)) {
    SetCallError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return Load(wide);
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  constexpr DWORD kKnown = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
                           LOAD_IGNORE_CODE_AUTHZ_LEVEL | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                           LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                           LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (!fileName || file || (flags & ~kKnown)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    return LoadDataFile(WideView(fileName), "LoadLibraryExW");
  return Load(WideView(fileName));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = Find(l, module);
  if (!m) {
    SetCallError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // ZUNT-DEPARTURE: export ordinals (values below 0x10000 in place of a name) are not kept:
  // the host's shared objects have none, so a lookup by ordinal finds nothing.
  if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
    SetCallError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = m->image ? nullptr : OwnSymbol(*m, procName);  // a data file runs nothing
  if (!symbol) {
    SetCallError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = module ? Find(l, module) : nullptr;
  if (!m) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m == &l.program) return TRUE;  // the program stays
  if (--m->references > 0 || (l.exitDetachDone && !m->image)) return TRUE;
  if (m->dllMain) m->dllMain(module, DLL_PROCESS_DETACH, nullptr);
  Unlink(l, m);
  return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
  Loader& l = TheLoader();
  if (!moduleName) return HandleOf(&l.program);
  ModuleName name;
  if (DWORD error = ParseModuleName(WideView(moduleName), name); error != ERROR_SUCCESS) {
    SetCallError(error);
    return nullptr;
  }
  std::u16string wantedPath;
  if (name.hasFolder && NormalizeWindowsPath(name.name, wantedPath) != ERROR_SUCCESS) {
    SetCallError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  for (auto& m : l.loaded) {
    if (m->image) continue;  // a data-file load is no loaded module
    bool match = name.hasFolder ? EqualsIgnoreCase(m->file.windows, wantedPath) : EqualsIgnoreCase(m->leaf, name.leaf);
    if (match) return HandleOf(m.get());
  }
  if (EqualsIgnoreCase(l.program.leaf, name.leaf)) return HandleOf(&l.program);
  SetCallError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path;
  {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    Module* m = Find(l, module);
    if (!m) {
      SetCallError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->file.windows;
  }
  if (!fileName || size == 0) {
    SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Too small: as much as fits, terminated, the buffer size returned.
  if (path.size() >= size) {
    std::copy_n(path.begin(), size - 1, fileName);
    fileName[size - 1] = 0;
    SetCallError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(path.begin(), path.end(), fileName);
  fileName[path.size()] = 0;
  return static_cast<DWORD>(path.size());
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  Module* m = module ? Find(l, module) : nullptr;
  if (!m) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // No thread notifications are sent anyway; the flag is kept for what it says.
  m->threadCallsDisabled = true;
  return TRUE;
}
