/*
 * Works out where the driver's files are: the driver directory, the model, install and settings
 * INI files, the resource libraries and the help file. Most paths start from FindDriverDirectory
 * and are joined by Compose, which writes everything or leaves the output empty. The context
 * getters store their result in the context's work area and return a pointer to it. The three INI
 * paths are built once and reused while their field is not empty; driverDirectory is instead
 * shared by the directory, file, resource and help getters, so each such call overwrites the text
 * an earlier one returned.
 */
#include "storage/printer_paths.h"

#include "core/sys_memory.h"
#include "description/description_names.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/settings_ini_folders.h"

#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

using std::u16string_view;

// The spooler's driver folder under the system directory, for this (64-bit) platform.
constexpr u16string_view kSpoolerDriverFolder = u"\\spool\\drivers\\x64\\3\\";

// Null turns into an empty view, because a string view must not be built from a null pointer; a
// missing name then adds nothing to the path.
u16string_view View(const WCHAR* text) { return text ? u16string_view(text) : u16string_view(); }

void Clear(WCHAR* out, std::size_t capacity) {
    if (out && capacity) out[0] = 0;
}

// Writes the parts one after the other; false (and `out` empty) when they do not fit
// with the terminator.
bool Compose(WCHAR* out, std::size_t capacity, std::initializer_list<u16string_view> parts) {
    if (!out || capacity == 0) return false;
    std::size_t length = 0;
    // The total is known before the first character is written, so a failure cannot leave a
    // cut-off path. The parts must not lie in the output, which is overwritten from its start;
    // callers therefore hold the directory in an array of their own.
    for (u16string_view part : parts) length += part.size();
    if (length + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    WCHAR* at = out;
    for (u16string_view part : parts) at = std::copy(part.begin(), part.end(), at);
    *at = 0;
    return true;
}

// The directory of the driver file, with its trailing backslash; else the spooler's
// driver folder under the system directory. Empty when neither can be had.
bool FindDriverDirectory(HANDLE hPrinter, WCHAR* out, std::size_t capacity) {
    SysMemoryPtr<DRIVER_INFO_3W> driver(static_cast<DRIVER_INFO_3W*>(PrnGetDriverInfo(hPrinter, 3)));
    if (driver && driver->pDriverPath) {
        const u16string_view path(driver->pDriverPath);
        const std::size_t slash = path.find_last_of(u'\\');
        // A driver path without a backslash, or a directory too long for the output, does not end
        // the search; the spooler's folder is tried next.
        if (slash != u16string_view::npos && Compose(out, capacity, {path.substr(0, slash + 1)})) return true;
    }
    std::array<WCHAR, kPathCapacity> system{};
    const UINT n = GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
    if (n == 0 || n >= system.size()) {
        Clear(out, capacity);
        return false;
    }
    // The folder constant brings its own backslashes at both ends: C:\WINDOWS\system32 gives
    // C:\WINDOWS\system32\spool\drivers\x64\3\.
    return Compose(out, capacity, {u16string_view(system.data(), n), kSpoolerDriverFolder});
}

// A model INI leaf that stays in the driver directory: no folder, drive or stream part.
bool IsPlainLeaf(u16string_view leaf) {
    // The leaf comes out of an INI file and is appended to the driver directory, so ..\a.ini or
    // d:a.ini would lead elsewhere. An empty text, as read when the key is missing, fails too.
    return !leaf.empty() && leaf != u"." && leaf != u".." &&
           leaf.find_first_of(u"\\/:") == u16string_view::npos;
}

// The family's model INI in the driver directory; a model of the family that keeps its own
// language sections (presets, free sizes, stamps, profiles) names its own model INI under
// "ModelIni" of its driver-name section there, and that file is the model INI of its printers.
bool BuildModelIniPath(HANDLE hPrinter, const WCHAR* name, const WCHAR* driverName, WCHAR* out,
                       std::size_t capacity) {
    // A name with a drive letter is taken as it stands; neither the driver directory nor a
    // ModelIni entry is looked up.
    if (PathIsAbsolute(name)) return Compose(out, capacity, {View(name)});
    std::array<WCHAR, kPathCapacity + 1> directory{};
    if (!FindDriverDirectory(hPrinter, directory.data(), directory.size())) {
        Clear(out, capacity);
        return false;
    }
    if (!Compose(out, capacity, {directory.data(), View(name)})) return false;
    if (!driverName || !driverName[0]) return true;
    std::array<WCHAR, kPathCapacity + 1> own{};
    // At this point the output holds the family's INI path, and that is the file being read.
    // Without the entry the default is empty, IsPlainLeaf refuses it and the family's path remains
    // the result.
    IniReadString(driverName, u"ModelIni", u"", own.data(), static_cast<DWORD>(own.size()), out);
    if (!IsPlainLeaf(own.data())) return true;
    std::array<WCHAR, kPathCapacity + 1> family{};
    std::copy(out, out + std::char_traits<WCHAR>::length(out) + 1, family.begin());
    // A name too long for the buffer keeps the family's INI rather than no INI.
    if (!Compose(out, capacity, {directory.data(), View(own.data())})) Compose(out, capacity, {family.data()});
    return true;
}

const WCHAR* ModelName(const DriverContext* ctx, int slot) {
    return ModelText(ctx && ctx->model ? *ctx->model : CtxGetModelConstants(), slot);
}

bool IsPerUserSettings(const DriverContext* ctx) {
    // Both pointers are used unchecked, so the caller must have tested the context and its work
    // area. The machine-settings bit overrides the terminal server answer.
    return CtxSettingsIniOnTerminalServer(ctx->hPrinter) && !(ctx->work->kind & CTX_KIND_MACHINE_SETTINGS);
}

bool BuildSettingsIniPath(WCHAR* out, std::size_t capacity, std::uint32_t which, const FolderLookup& userFolder,
                          const FolderLookup& machineFolder) {
    const WCHAR* name = ModelText(CtxGetModelConstants(), kModelSettingsIniName);
    std::array<WCHAR, kPathCapacity + 1> folder{};
    // 1 asks for the user folder and every other value for the machine folder. There is no
    // fallback from one to the other, unlike in PathComposeSettingsIni.
    const std::size_t n = which == 1 ? userFolder(folder.data(), folder.size()) : machineFolder(folder.data(), folder.size());
    if (n == 0 || n >= folder.size()) {
        Clear(out, capacity);
        return false;
    }
    return Compose(out, capacity, {u16string_view(folder.data(), n), u"\\", View(name)});
}

}  // namespace

const WCHAR* CtxGetDriverDirectory(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    // Looked up afresh on each call, since the other getters leave whole file paths in this field.
    FindDriverDirectory(ctx->hPrinter, ctx->work->driverDirectory, std::size(ctx->work->driverDirectory));
    return ctx->work->driverDirectory;
}

WCHAR* CtxQueryDriverDirectory(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity) {
    if (!buffer) return nullptr;
    FindDriverDirectory(hPrinter, buffer, capacity);
    return buffer;
}

const WCHAR* CtxGetDriverFilePath(DriverContext* ctx, const WCHAR* fileName) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->driverDirectory;
    const std::size_t capacity = std::size(ctx->work->driverDirectory);
    // The size is taken from the field's type, so the two arrays stay equally long. The directory
    // is gathered here because Compose cannot read a part from the field it is writing.
    std::array<WCHAR, std::size(ContextWorkArea{}.driverDirectory)> directory{};
    if (FindDriverDirectory(ctx->hPrinter, directory.data(), directory.size()))
        Compose(field, capacity, {directory.data(), View(fileName)});
    else
        Clear(field, capacity);
    return field;
}

WCHAR* CtxMakeDriverFilePath(HANDLE hPrinter, WCHAR* buffer, const WCHAR* fileName, std::size_t capacity) {
    if (!buffer) return nullptr;
    std::array<WCHAR, kPathCapacity + 1> directory{};
    if (FindDriverDirectory(hPrinter, directory.data(), directory.size()))
        Compose(buffer, capacity, {directory.data(), View(fileName)});
    else
        Clear(buffer, capacity);
    return buffer;
}

const WCHAR* CtxGetModelIniPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->modelIniPath;
    // An empty first character means not built yet. A failed build leaves it empty, so the next
    // call tries again; once filled, the path stays even if the model or driver name changes.
    if (!field[0])
        BuildModelIniPath(ctx->hPrinter, ModelName(ctx, kModelIniName), CtxGetDriverName(ctx), field,
                          std::size(ctx->work->modelIniPath));
    return field;
}

WCHAR* CtxBuildModelIniPath(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity) {
    if (!buffer) return nullptr;
    // Zeroed, so that without a printer handle the driver name is empty and BuildModelIniPath
    // stops at the family's INI.
    std::array<WCHAR, 261> driver{};
    if (hPrinter) CtxQueryDriverName(hPrinter, driver.data());
    BuildModelIniPath(hPrinter, ModelText(CtxGetModelConstants(), kModelIniName), driver.data(), buffer, capacity);
    return buffer;
}

const WCHAR* CtxGetInstallIniPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->installIniPath;
    if (!field[0]) {
        std::array<WCHAR, kPathCapacity + 1> directory{};
        if (FindDriverDirectory(ctx->hPrinter, directory.data(), directory.size()))
            Compose(field, std::size(ctx->work->installIniPath),
                    {directory.data(), View(ModelName(ctx, kModelInstallIniName))});
    }
    return field;
}

bool PathComposeSettingsIni(WCHAR* out, std::size_t capacity, const WCHAR* name, bool perUser,
                            const FolderLookup& userFolder, const FolderLookup& machineFolder) {
    if (!out || capacity == 0 || !name || !name[0]) {
        Clear(out, capacity);
        return false;
    }
    if (PathIsAbsolute(name)) return Compose(out, capacity, {View(name)});
    std::array<WCHAR, kPathCapacity + 1> folder{};
    // For machine settings n starts at 0, which leads straight to the machine folder below. A user
    // folder that is missing or too long ends up there as well.
    std::size_t n = perUser ? userFolder(folder.data(), folder.size()) : 0;
    if (n == 0 || n >= folder.size()) n = machineFolder(folder.data(), folder.size());
    // A half-built path would send later writes to another file: no folder, no path.
    if (n == 0 || n >= folder.size()) {
        Clear(out, capacity);
        return false;
    }
    return Compose(out, capacity, {u16string_view(folder.data(), n), u"\\", View(name)});
}

const WCHAR* CtxGetSettingsIniPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->settingsIniPath;
    if (field[0]) return field;
    // The folder lookups are passed as functions, so the user folder is asked for only when the
    // settings are per user, and neither one when the name is absolute.
    PathComposeSettingsIni(
        field, std::size(ctx->work->settingsIniPath), ModelName(ctx, kModelSettingsIniName), IsPerUserSettings(ctx),
        [ctx](WCHAR* buffer, std::size_t capacity) { return CtxSettingsIniUserFolder(ctx, buffer, capacity); },
        [ctx](WCHAR* buffer, std::size_t capacity) { return CtxSettingsIniMachineFolder(ctx, buffer, capacity); });
    return field;
}

int CtxBuildSettingsIniPath(WCHAR* buffer, std::size_t capacity, std::uint32_t which, HANDLE hPrinter) {
    return BuildSettingsIniPath(
        buffer, capacity, which,
        [hPrinter](WCHAR* b, std::size_t c) { return CtxSettingsIniUserFolderOfHandle(hPrinter, b, c); },
        [hPrinter](WCHAR* b, std::size_t c) { return CtxSettingsIniMachineFolderOfHandle(hPrinter, b, c); });
}

int CtxBuildSettingsIniPathFromInfo(WCHAR* buffer, std::size_t capacity, std::uint32_t which, HANDLE hPrinter,
                                    const PRINTER_INFO_2W* info) {
    // Only the machine folder is derived from the given printer information; the user folder still
    // comes from the handle.
    return BuildSettingsIniPath(
        buffer, capacity, which,
        [hPrinter](WCHAR* b, std::size_t c) { return CtxSettingsIniUserFolderOfHandle(hPrinter, b, c); },
        [hPrinter, info](WCHAR* b, std::size_t c) { return CtxSettingsIniMachineFolderOfInfo(hPrinter, info, b, c); });
}

bool PathIsResourceLibraryName(u16string_view name) {
    // Two dots in a row are refused anywhere in the name, so a..dll fails as well as a parent
    // folder.
    return !name.empty() && name.find_first_of(u"\\/:") == u16string_view::npos &&
           name.find(u"..") == u16string_view::npos;
}

bool PathBuildResourceLibraryPath(WCHAR* out, std::size_t capacity, u16string_view directory, u16string_view name,
                                  u16string_view code) {
    const std::size_t dot = name.find_last_of(u'.');
    // Compose stands last, so the output is written only once the name and code are known to fit
    // the pattern: two characters before the last dot and a code of exactly two.
    if (!PathIsResourceLibraryName(name) || dot == u16string_view::npos || dot < 2 || code.size() != 2 ||
        !Compose(out, capacity, {directory, name})) {
        Clear(out, capacity);
        return false;
    }
    // The name starts right after the directory, so positions found in the name hold here. With
    // resXX.dll the dot is at 5, and code JP replaces positions 3 and 4 to give resJP.dll.
    WCHAR* stem = out + directory.size();
    stem[dot - 2] = code[0];
    stem[dot - 1] = code[1];
    return true;
}

bool PathBuildNeutralResourceLibraryPath(WCHAR* out, std::size_t capacity, u16string_view directory,
                                         u16string_view name) {
    const std::size_t n = name.size();
    // Eight characters is the least that the writes below need, and the dot must stand before a
    // three-character extension.
    if (!PathIsResourceLibraryName(name) || n < 8 || name[n - 4] != u'.' || !Compose(out, capacity, {directory, name})) {
        Clear(out, capacity);
        return false;
    }
    const std::size_t length = directory.size() + n;
    // Counted from the end, with the character at length - 7 left alone: resA0JP.dll becomes
    // resC0XX.dll.
    out[length - 8] = u'C';
    out[length - 6] = u'X';
    out[length - 5] = u'X';
    return true;
}

bool PathReplaceExtension(WCHAR* path, u16string_view extension) {
    const u16string_view text = View(path);
    const std::size_t dot = text.find_last_of(u'.');
    // A last dot that is followed by a separator belongs to a folder, as in C:\d.x\file, and is no
    // extension. The new extension must be as long as the old one, so the text keeps its length
    // and terminator and no capacity is needed.
    if (dot == u16string_view::npos || text.find_first_of(u"\\/", dot) != u16string_view::npos ||
        text.size() - dot - 1 != extension.size())
        return false;
    std::copy(extension.begin(), extension.end(), path + dot + 1);
    return true;
}

const WCHAR* CtxGetResourceDllPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->driverDirectory;
    const std::size_t capacity = std::size(ctx->work->driverDirectory);
    // Own copies of the name and code, so that overwriting the field cannot disturb them wherever
    // the returned pointers lead.
    const std::u16string name(View(DescGetUiResDllName(ctx)));
    const std::u16string code(View(CtxGetLanguageCode(ctx)));
    std::array<WCHAR, std::size(ContextWorkArea{}.driverDirectory)> directory{};
    if (!FindDriverDirectory(ctx->hPrinter, directory.data(), directory.size()) ||
        !PathBuildResourceLibraryPath(field, capacity, directory.data(), name, code))
        Clear(field, capacity);
    return field;
}

const WCHAR* CtxGetNeutralResourceDllPath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    WCHAR* field = ctx->work->driverDirectory;
    const std::size_t capacity = std::size(ctx->work->driverDirectory);
    const std::u16string name(View(DescGetUiResDllName(ctx)));
    std::array<WCHAR, std::size(ContextWorkArea{}.driverDirectory)> directory{};
    if (!FindDriverDirectory(ctx->hPrinter, directory.data(), directory.size()) ||
        !PathBuildNeutralResourceLibraryPath(field, capacity, directory.data(), name))
        Clear(field, capacity);
    return field;
}

bool CtxIsJapaneseResource(DriverContext* ctx) {
    const u16string_view path = View(CtxGetResourceDllPath(ctx));
    // Relies on a three-character extension: in resJP.dll, 9 characters long, the code is at 3 and
    // 4. A path that could not be built is empty and gives false. Asking also replaces what
    // driverDirectory held.
    if (path.size() < 6) return false;
    const WCHAR a = path[path.size() - 6], b = path[path.size() - 5];
    return (a == u'j' || a == u'J') && (b == u'p' || b == u'P');
}

const WCHAR* CtxGetHelpFilePath(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    const std::u16string help = PrnGetHelpFileName(ctx->hPrinter);
    if (help.empty()) {
        // The cast is sound because the context and work area were tested above, so the pointer
        // leads to the writable driverDirectory field and not to the constant empty string.
        WCHAR* path = const_cast<WCHAR*>(CtxGetResourceDllPath(ctx));
        // With no help file name from the printer, the help file is the resource library's path
        // with hlp in place of its extension, resJP.dll giving resJP.hlp. If the extension cannot
        // be swapped the path is emptied, so the library is not returned as help.
        if (path[0] && !PathReplaceExtension(path, u"hlp")) path[0] = 0;
        return path;
    }
    return CtxGetDriverFilePath(ctx, help.c_str());
}

void CtxLoadDriverId(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const WCHAR* iniPath = CtxGetModelIniPath(ctx);
    std::int32_t id = 0;
    // A path that could not be built is empty and fails this test, so no INI is read and the id
    // stays 0.
    if (PathIsAbsolute(iniPath))
        id = static_cast<std::int32_t>(IniReadInt(CtxGetDriverName(ctx), u"DriverID", 0, iniPath));
    // Stored in either case, so an id from an earlier load does not survive. A negative id keeps
    // its bits: -1 is stored as 0xFFFFFFFF.
    ItmSetRawValue(ctx, ITM_zdmDriverID, static_cast<std::uint32_t>(id));
}

void CtxSetLastError(DriverContext* ctx, std::int32_t code) {
    // Without a work area the code is dropped, and CtxGetLastError then answers 0.
    if (ctx && ctx->work) ctx->work->lastError = code;
}

std::int32_t CtxGetLastError(const DriverContext* ctx) { return ctx && ctx->work ? ctx->work->lastError : 0; }
