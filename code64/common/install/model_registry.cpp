/*
 * Keeps the shared model registry INI in step with the printer's install and model INIs, and runs
 * the helper programs that the model INI lists. Registration and verification take the same route:
 * the files are located, the models walked, and the expected values built for each one, to be
 * written or compared. Verification calls registration once its own walk has finished. Model names
 * pass through a single buffer in the work area, which each lookup overwrites.
 */
#include "install/model_registry.h"

#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"

#include "system/system.h"
#include "windows.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr WCHAR kRegistryIni[] = u"qardb.ini";
constexpr DWORD kValueChars = 260;
constexpr int kResourceLibrarySlot = 55;

using Value = std::array<WCHAR, kValueChars>;

// Returns the buffer by value, so several reads can stand in one expression without overwriting
// each other. A missing key gives an empty text.
Value Read(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
    Value value{};
    IniReadString(section, key, u"", value.data(), kValueChars, file);
    return value;
}

bool SameText(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

std::u16string NumberedSection(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return u"Models" + std::u16string(digits.begin(), digits.end());
}

// Clears the work area's name before the remaining checks, so after a failure no earlier model's
// name is left there. The returned pointer is that shared buffer.
const WCHAR* ReadModelName(DriverContext* ctx, const WCHAR* section) {
    if (!ctx || !ctx->work) return nullptr;
    WCHAR* out = ctx->work->modelName;
    out[0] = 0;
    const WCHAR* modelIni = CtxGetModelIniPath(ctx);
    const WCHAR* driver = CtxGetDriverName(ctx);
    if (!modelIni || !modelIni[0] || !driver || !driver[0]) return nullptr;
    std::array<WCHAR, kModelNameChars> read{};
    IniReadString(section, driver, u"", read.data(), kModelNameChars, modelIni);
    const WCHAR* name = read.data();
    while (*name == u' ') ++name;  // the device's name is matched without them
    if (!*name) return nullptr;
    CtxCopyField(out, kModelNameChars, name);
    return out;
}

// The files the registry is compared with and written from.
struct RegistryFiles {
    WCHAR registry[kValueChars] = {};
    const WCHAR* install = nullptr;
    const WCHAR* model = nullptr;
    const WCHAR* resourceLibrary = nullptr;  // slot 55, the single-model form's "ResDll"
};

// The pointers stored in `files` are borrowed from the context. A missing resource library does
// not fail the call; callers test for it separately with HasResourceLibrary.
bool OpenFiles(DriverContext* ctx, RegistryFiles& files) {
    if (!ctx || !ctx->model) return false;
    if (!PathInSystemDir(files.registry, kValueChars, kRegistryIni) || !files.registry[0]) return false;
    files.install = CtxGetInstallIniPath(ctx);
    files.model = CtxGetModelIniPath(ctx);
    files.resourceLibrary = ModelText(*ctx->model, kResourceLibrarySlot);
    return files.install && files.model;
}

bool HasResourceLibrary(const RegistryFiles& files) { return files.resourceLibrary && files.resourceLibrary[0]; }

// The three values a model's registry section should hold.
struct ModelEntry {
    Value loadDll, resDll, version;
};

// Call this only after HasResourceLibrary has answered true, since the single-model form copies
// that text. The install INI's keys carry a "32" suffix that the registry's keys lack. With
// several models, each one's own section of the model INI names its resource library instead of
// the one shared constant.
ModelEntry Expected(const RegistryFiles& files, const WCHAR* model, bool multiModel) {
    ModelEntry entry{Read(files.install, model, u"LoadDll32"), {}, Read(files.install, model, u"Version32")};
    if (multiModel)
        entry.resDll = Read(files.model, model, u"ResDll");
    else
        CtxCopyField(entry.resDll.data(), kValueChars, files.resourceLibrary);
    return entry;
}

// An empty value leaves whatever the registry already holds under that key.
void WriteEntry(const RegistryFiles& files, const WCHAR* model, const ModelEntry& entry) {
    IniKeyWrites writes(files.registry);
    if (entry.loadDll[0]) writes.Write(model, u"LoadDll", entry.loadDll.data());
    if (entry.resDll[0]) writes.Write(model, u"ResDll", entry.resDll.data());
    if (entry.version[0]) writes.Write(model, u"Version", entry.version.data());
}

bool Differs(const RegistryFiles& files, const WCHAR* model, const ModelEntry& entry) {
    return !SameText(entry.loadDll.data(), Read(files.registry, model, u"LoadDll").data()) ||
           !SameText(entry.resDll.data(), Read(files.registry, model, u"ResDll").data()) ||
           !SameText(entry.version.data(), Read(files.registry, model, u"Version").data());
}

// Calls `each` with every model of the multi-model form, or the single model; its
// answer: false when no model name exists.
template <class Each>
bool ForEachModel(DriverContext* ctx, Each&& each) {
    // The numbering must have no gaps: with Models1, Models2 and Models4 filled, the walk ends at
    // 3 and never reaches 4. The plain [Models] section is consulted only if number 1 names
    // nothing.
    for (std::int32_t n = 1;; ++n) {
        const WCHAR* name = InstGetModelNameOf(ctx, n);
        if (!name) {
            if (n == 1) break;
            return true;
        }
        // Copied because `name` points into the work area, where the next lookup replaces it.
        const std::u16string model(name);
        each(model.c_str(), true);
    }
    const WCHAR* name = InstGetModelName(ctx);
    if (!name) return false;
    const std::u16string model(name);
    each(model.c_str(), false);
    return true;
}

}  // namespace

const WCHAR* InstGetModelName(DriverContext* ctx) { return ReadModelName(ctx, u"Models"); }

const WCHAR* InstGetModelNameOf(DriverContext* ctx, std::int32_t n) {
    return ReadModelName(ctx, NumberedSection(n).c_str());
}

// True means that a model name was found; without a resource library the walk still succeeds
// although nothing is written.
bool InstRegisterModel(DriverContext* ctx) {
    RegistryFiles files;
    if (!OpenFiles(ctx, files)) return false;
    return ForEachModel(ctx, [&](const WCHAR* model, bool multiModel) {
        if (HasResourceLibrary(files)) WriteEntry(files, model, Expected(files, model, multiModel));
    });
}

bool InstVerifyModelRegistration(DriverContext* ctx) {
    RegistryFiles files;
    if (!OpenFiles(ctx, files)) return false;
    // Differences are just noted during the walk. Registering from inside it would start a second
    // walk over the same name buffer; done afterwards, one call renews all models.
    bool differs = false;
    const bool found = ForEachModel(ctx, [&](const WCHAR* model, bool multiModel) {
        if (HasResourceLibrary(files) && Differs(files, model, Expected(files, model, multiModel))) differs = true;
    });
    if (found && differs) InstRegisterModel(ctx);
    // The answer tells whether a model exists, not whether the registry had to be renewed or
    // whether that succeeded.
    return found;
}

namespace {

// Starts one program hidden in `folder` and waits for its end; one that does not start is
// skipped.
void RunHidden(const std::u16string& program, const WCHAR* folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores wShowWindow and the program's window could appear.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = 0;  // SW_HIDE
    PROCESS_INFORMATION process{};
    // The path is passed as the application name with no command line, so the whole INI value is
    // taken as one file name: arguments in it would not be split off, and the search path is not
    // used.
    if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process))
        return;
    // Waits without a time limit, so a program that never ends holds up the caller; this is also
    // what keeps the programs strictly one after another.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

// "<prefix><n>" for n = 1 .. count of [Expand File], each appended to `folder`.
void RunListed(const WCHAR* modelIni, const WCHAR* prefix, UINT count, const std::u16string& folder,
               const WCHAR* currentDirectory) {
    // Unlike the model sections, a missing number here is passed over and the loop goes on to
    // `count`.
    for (UINT n = 1; n <= count; ++n) {
        const std::string digits = std::to_string(n);
        const std::u16string key = prefix + std::u16string(digits.begin(), digits.end());
        const Value program = Read(modelIni, u"Expand File", key.c_str());
        // Folder and value are joined without a separator. The driver directory brings its own
        // backslash, but the system directory normally has none, so a "SystemDir<n>" value has to
        // begin with one: "C:\Windows\System32" + "\a.exe".
        if (program[0]) RunHidden(folder + program.data(), currentDirectory);
    }
}

}  // namespace

void InstRunExpandFiles(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const WCHAR* modelIni = CtxGetModelIniPath(ctx);
    if (!modelIni || !modelIni[0]) return;
    // A count is never taken beyond what a list of the driver's INI files can hold.
    const UINT systemFiles = std::min<UINT>(IniReadInt(u"Expand File", u"SystemDirfiles", 0, modelIni), kIniMaxListCount);
    const UINT driverFiles = std::min<UINT>(IniReadInt(u"Expand File", u"DriverDirfiles", 0, modelIni), kIniMaxListCount);
    if (systemFiles == 0 && driverFiles == 0) return;
    std::array<WCHAR, kValueChars> system{};
    const UINT length = GetSystemDirectoryW(system.data(), kValueChars);
    // If the system directory cannot be had, its programs are skipped and those of the driver
    // directory still run.
    if (length > 0 && length < kValueChars)
        RunListed(modelIni, u"SystemDir", systemFiles, system.data(), system.data());
    // The driver directory ends in a backslash; the programs start in it without one.
    const std::u16string driverDirectory = CtxGetDriverDirectory(ctx) ? CtxGetDriverDirectory(ctx) : u"";
    if (driverDirectory.empty()) return;
    std::u16string folder = driverDirectory;
    // The length test spares a drive root: "C:\drv\" becomes "C:\drv", but "C:\" stays, since "C:"
    // alone would mean the current directory of that drive.
    if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    RunListed(modelIni, u"DriverDir", driverFiles, driverDirectory, folder.c_str());
}
