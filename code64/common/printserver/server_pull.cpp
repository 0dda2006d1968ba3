/*
 * Takes a print server's configuration over to the local printer through a bound server library,
 * and later hands the fetched user lists on for merging. A pull asks the server type, has the
 * server clear its record of this client, connects, copies the files, loads the stored items,
 * disconnects, sets the device mode and finally writes a marker. ServerLibraryState carries the
 * connection, the server printer's name and the reported version between these steps, so their
 * order matters. Flags in the printer data and in the marker INI record progress: 1 after a pull
 * with user lists, 2 once those lists are merged.
 */
#include "printserver/server_pull.h"

#include "context/server_pull.h"
#include "core/ansi_text.h"
#include "core/handle_owners.h"
#include "items/devmode_members.h"
#include "printer/printer_info.h"
#include "settingsfiles/device_cache.h"
#include "storage/data_folders.h"
#include "storage/device_info.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "storage/system_info.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::int32_t kNarrowBytes = 260;
constexpr WCHAR kLocalPrefix[] = u"%SystemDrive%\\_zunt\\";
// Compared literally, with both percent signs on each side; no formatting step reduces them.
constexpr WCHAR kDriverPrefix[] = u"%%Driver%%";
constexpr WCHAR kSystemDrivePrefix[] = u"%SYSTEMDRIVE%";
constexpr WCHAR kConversionEntry[] = u"DrvConvertDevMode";
constexpr WCHAR kInterfaceLibrary[] = u"zuntui.dll";

// The fetched-file table: the file, its source folder on a server reporting a major
// version of 5 or later, on an older one, on Windows 9x (platform id 1), and what the merge
// does with the copy. The sources are the templates "%%SystemDrive%%\_zunt\%ws" and
// "%%SystemRoot%%\%ws" as wsprintf leaves them: the names reach the library unexpanded.
struct ServerFileRow {
    const WCHAR* name;
    const WCHAR* nt5;
    const WCHAR* older;
    const WCHAR* win9x;
    // Runs when the user lists are merged, through SrvApplyServerDeviceIni, not while the file is
    // being fetched.
    bool (*take)(const std::u16string& path, ServerLibraryState* state, DriverContext* ctx);
};

bool TakeServerDeviceIni(const std::u16string& path, ServerLibraryState* state, DriverContext* ctx);

constexpr ServerFileRow kServerFiles[] = {
    {u"zuntdev.ini", u"%SystemDrive%\\_zunt\\", u"%SystemRoot%\\", u"%SystemRoot%\\", TakeServerDeviceIni},
};

const WCHAR* SettingsIniName(DriverContext* ctx) {
    return ModelText(ctx && ctx->model ? *ctx->model : CtxGetModelConstants(), kModelSettingsIniName);
}

bool StartsWithNoCase(const std::u16string& text, const WCHAR* prefix) {
    const std::size_t n = std::char_traits<char16_t>::length(prefix);
    // The prefix is cut out as a string of its own because lstrcmpiW compares whole terminated
    // strings.
    return text.size() >= n && lstrcmpiW(text.substr(0, n).c_str(), prefix) == 0;
}

// The source folder the server's reported version chooses.
const WCHAR* SourceFolder(const ServerFileRow& row, const ServerLibraryState* state) {
    // The version must already have been filled by clientOsType. Major version 4 with platform id
    // 2, for example, takes the `older` folder.
    if (state->reportedVersion.dwMajorVersion >= 5) return row.nt5;
    return state->reportedVersion.dwPlatformId == 1 ? row.win9x : row.older;
}

bool SetPrinterFlag(HANDLE printer, const WCHAR* name, std::uint32_t value) {
    return PrnSetBinaryData(printer, &value, sizeof value, name);
}

bool PrinterFlagIs(HANDLE printer, const WCHAR* name, std::uint32_t value) {
    std::uint32_t stored = 0;
    // A value that cannot be read matches nothing, not even 0.
    return PrnGetData(printer, &stored, sizeof stored, name) && stored == value;
}

// "%SYSTEMDRIVE%" at the start of a local destination made the Windows directory's drive.
std::u16string ExpandLocal(const std::u16string& destination) {
    if (!StartsWithNoCase(destination, kSystemDrivePrefix)) return {};
    WCHAR windows[MAX_PATH] = {};
    if (GetWindowsDirectoryW(windows, MAX_PATH) < 2) return {};
    // With the Windows directory "C:\Windows", "%SystemDrive%\_zunt\P\zuntdev.ini" becomes
    // "C:\_zunt\P\zuntdev.ini". The first two characters are taken as the drive, and other
    // destinations give an empty string.
    return std::u16string(windows, 2) + destination.substr(std::char_traits<char16_t>::length(kSystemDrivePrefix));
}

// An empty local copy of a device-information INI the server holds empty.
void CreateEmptyDeviceIni(const std::u16string& destination) {
    const std::u16string path = ExpandLocal(destination);
    if (path.empty()) return;
    // OPEN_ALWAYS would keep the content of an existing file, so the old copy is deleted first.
    DeleteFileW(path.c_str());
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Asks the library for the file's size, then has it copy the file. Both paths go into buffers of
// the shared state, so each call overwrites the paths of the one before.
bool FetchFile(ServerLibraryState* state, const std::u16string& source, const std::u16string& destination,
               const std::u16string& fileName) {
    char* src = state->narrowPath[0];
    char* dst = state->narrowPath[1];
    ResWideToAnsi(src, source.c_str(), kNarrowBytes);
    ResWideToAnsi(dst, destination.c_str(), kNarrowBytes);
    // Ends both paths even when the conversion filled all 260 bytes.
    src[kNarrowBytes - 1] = dst[kNarrowBytes - 1] = 0;
    // The server printer's name goes along only for a source below the driver prefix; other
    // sources pass null.
    const char* serverPrinter = StartsWithNoCase(source, kDriverPrefix) ? state->serverPrinterNarrow : nullptr;
    std::uint32_t size = 0;
    if (state->regFileGetSize(state->connection, state->serverType, src, 1, serverPrinter, &size) != 0) return false;
    // An empty server file is a success without a transfer. Only the device-information INI gets
    // an empty local copy, so that an older one does not live on.
    if (size == 0) {
        if (StartsWithNoCase(fileName, u"zuntdev.ini")) CreateEmptyDeviceIni(destination);
        return true;
    }
    return state->getDataFile(state->connection, state->serverType, src, dst, nullptr, nullptr, size) == 0;
}

bool MakePrinterFolder(DriverContext* ctx) {
    WCHAR machine[MAX_PATH] = {};
    if (!PathGetMachineDataDir(machine, MAX_PATH, ctx)) return false;
    // CreateDirectoryW makes a single level, so the machine folder has to come first. Its result
    // is not needed: if the folder is really missing, creating the printer's folder below it
    // fails.
    CreateDirectoryW(machine, nullptr);
    const std::u16string folder = SrvPrinterFolder(ctx);
    if (folder.empty()) return false;
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The files a list of the server's settings INI names ("PresetList%d" under "Count",
// "QualityList%d" under "QualityCount"): fetched from the paths given, into the printer's
// folder. A path without a folder ends the lists (`done`).
bool FetchListedFiles(ServerLibraryState* state, DriverContext* ctx, const std::u16string& marker,
                      const WCHAR* countKey, const char* keyFormat, bool* done) {
    const UINT count = IniReadInt(state->serverPrinter, countKey, 0, marker.c_str());
    // The count comes from a fetched file, so the loop is capped at 65536 entries. A count of 3
    // reads entries 0 to 2.
    for (UINT i = 0; i < count && i < 0x10000; ++i) {
        char narrow[32];
        std::snprintf(narrow, sizeof narrow, keyFormat, i);
        WCHAR key[32] = {};
        ResAnsiToWide(key, narrow, 32);
        WCHAR value[MAX_PATH] = {};
        // A missing entry reads as an empty string, which has no backslash and so ends the lists
        // like a bare file name.
        IniReadString(state->serverPrinter, key, u"", value, MAX_PATH, marker.c_str());
        const std::u16string source(value);
        const std::size_t slash = source.rfind(u'\\');
        if (slash == std::u16string::npos) {
            *done = true;
            return true;
        }
        // Only the part after the last backslash is kept: "\\srv\share\a.ini" is stored as "a.ini"
        // in the printer's folder.
        const std::u16string name = source.substr(slash + 1);
        if (!FetchFile(state, source, SrvLocalDestination(ctx, name.c_str()), name)) return false;
    }
    return true;
}

bool LoadServerPrinterData(ServerLibraryState* state, DriverContext* ctx) {
    PrnLoadItemsEx(ctx->hPrinter, ctx, 2, kPrnLoadFromServer, state);
    // The refresh is noted in two places: as a 32-bit value in the printer data and as text in the
    // printer's section of the settings INI.
    SetPrinterFlag(ctx->hPrinter, u"PresetRefresh", 1);
    IniWriteString(CtxGetPrinterName(ctx), u"PresetRefresh", u"1", CtxGetSettingsIniPath(ctx));
    return true;
}

bool PullServerConfiguration(DriverContext* ctx) {
    ServerLibraryScope scope;
    ServerLibraryState* state = scope.get();
    if (!state || !SrvLoadLibrary(state)) return false;
    std::uint8_t type = SrvAskServerType(state, ctx);
    const bool clearOnly = type == kServerClearsOnly;
    // A server that only clears is asked with the configuration type, in the state as well as
    // here.
    if (clearOnly) type = state->serverType = kServerOffersConfiguration;
    if (type != kServerOffersConfiguration && type != kServerOffersDevmode) return false;
    // The clear call comes first in the condition, so it also runs for a clear-only server. The
    // pull then still reports false, and PullOnce sets no flags.
    if (state->saveInformationClear(CtxGetPrinterName(ctx), type) != 0 || clearOnly) return false;
    bool result = false;
    std::uint32_t unused = 0;
    // The version query belongs to the connection step because SourceFolder picks the server
    // folders by its answer.
    if (state->connectEx(type, &state->connection, state->connectionInformation, state->serverInformation,
                         &unused) == 0 &&
        state->clientOsType(state->connection, type, &state->reportedVersion) == 0)
        result = SrvFetchServerFiles(state, ctx) && LoadServerPrinterData(state, ctx);
    // Tests the connection and not `result`, so that a connection is closed after a failed fetch
    // too. A disconnect that fails turns a successful pull into a failed one.
    if (state->connection) {
        if (state->disconnect(state->connection, state->connectionInformation, type) != 0) result = false;
        state->connection = nullptr;
    }
    if (result) {
        // Reached only after a complete fetch and a good disconnect; setDevmode gets the server
        // type and names, not the connection.
        const WCHAR* library = CtxGetDriverFilePath(ctx, kInterfaceLibrary);
        result = library && library[0] &&
                 state->setDevmode(type, CtxGetPrinterName(ctx), library, kConversionEntry, 0, 0) == 0;
    }
    // Written last and into the fetched copy of the settings INI itself. SrvTakeServerUserLists
    // merges only while it finds this 1.
    if (result) IniWriteString(u"tervad", u"TervadFlg", u"1", SrvMarkerIniPath(ctx).c_str());
    return result;
}

// Pulls a printer not pulled yet; `marks` are the printer-data flags a success sets to 1.
std::int32_t PullOnce(DriverContext* ctx, std::initializer_list<const WCHAR*> marks) {
    // 0 and 1 are final answers here, and 1 counts as success without contacting the server again.
    // Any other state starts a pull.
    switch (SrvGetPullState(ctx)) {
        case 0: return 0;
        case 1: return 1;
        default: break;
    }
    if (!PullServerConfiguration(ctx)) return 0;
    for (const WCHAR* mark : marks) SetPrinterFlag(ctx->hPrinter, mark, 1);
    return 1;
}

bool TakeServerDeviceIni(const std::u16string& path, ServerLibraryState* state, DriverContext* ctx) {
    // The server's "BidiFlag" of its printer's section: with none, the local cache goes.
    if (IniReadInt(state->serverPrinter, u"BidiFlag", 7, path.c_str()) == 7) {
        // 7 is the default handed to the read, so it stands for a missing key; a stored 7 is
        // treated the same way.
        BidiDeleteDeviceCache(ctx);
        return true;
    }
    {
        // The file's section bears the server printer's name, so loading needs that name in the
        // context. The block ends before the save, which must run under the printer's own name.
        SrvServerNameScope serverName(ctx, state->serverPrinter);
        BidiLoadDeviceCacheFrom(path.c_str(), ctx);
    }
    BidiSaveDeviceCache(ctx);
    SetPrinterFlag(ctx->hPrinter, u"PresetRefresh", 1);
    IniWriteString(CtxGetPrinterName(ctx), u"PresetRefresh", u"1", CtxGetSettingsIniPath(ctx));
    return true;
}

}  // namespace

std::u16string SrvSanitizeName(const WCHAR* name) {
    std::u16string text = name ? name : u"";
    if (text.size() >= 260) return text;
    std::u16string clean;
    // Dropping backslashes keeps the result a single folder level: "\\srv\Laser" becomes
    // "srvLaser".
    for (char16_t c : text)
        if (std::u16string_view(u"\"*/<>?\\|").find(c) == std::u16string_view::npos) clean.push_back(c);
    return clean;
}

SrvServerNameScope::SrvServerNameScope(DriverContext* ctx, const WCHAR* serverPrinter) : ctx_(ctx) {
    if (!ctx_ || !ctx_->work) return;
    // Keeps a copy of the own name, since the field is overwritten next. CtxGetPrinterName returns
    // that same field, so code called during the scope sees the server's name.
    own_ = ctx_->work->printerName;
    lstrcpynW(ctx_->work->printerName, serverPrinter ? serverPrinter : u"",
              static_cast<int>(std::size(ctx_->work->printerName)));
}

SrvServerNameScope::~SrvServerNameScope() {
    if (ctx_ && ctx_->work)
        lstrcpynW(ctx_->work->printerName, own_.c_str(), static_cast<int>(std::size(ctx_->work->printerName)));
}

std::u16string SrvPrinterFolder(DriverContext* ctx) {
    WCHAR machine[MAX_PATH] = {};
    if (!PathGetMachineDataDir(machine, MAX_PATH, ctx)) return {};
    return std::u16string(machine) + u"\\" + SrvSanitizeName(CtxGetPrinterName(ctx));
}

std::u16string SrvMarkerIniPath(DriverContext* ctx) {
    const std::u16string folder = SrvPrinterFolder(ctx);
    // An empty folder is passed on as an empty path, which callers test before using the INI.
    return folder.empty() ? folder : folder + u"\\" + SettingsIniName(ctx);
}

// Files are written to this destination but read back through SrvPrinterFolder, so both have to
// lead to the same folder. Change them together.
std::u16string SrvLocalDestination(DriverContext* ctx, const WCHAR* fileName) {
    return std::u16string(kLocalPrefix) + SrvSanitizeName(CtxGetPrinterName(ctx)) + u"\\" + fileName;
}

bool SrvFetchServerFiles(ServerLibraryState* state, DriverContext* ctx) {
    // The folder has to exist before the library copies anything into it.
    if (!MakePrinterFolder(ctx)) return false;
    for (const ServerFileRow& row : kServerFiles)
        if (!FetchFile(state, std::u16string(SourceFolder(row, state)) + row.name,
                       SrvLocalDestination(ctx, row.name), row.name))
            return false;
    // The settings INI's name depends on the model, so it is no table row; it borrows the source
    // folders of the first row.
    const WCHAR* settingsIni = SettingsIniName(ctx);
    if (!FetchFile(state, std::u16string(SourceFolder(kServerFiles[0], state)) + settingsIni,
                   SrvLocalDestination(ctx, settingsIni), settingsIni))
        return false;
    // The lists are read from the local copy just fetched, which is why the settings INI comes
    // before them.
    const std::u16string marker = SrvMarkerIniPath(ctx);
    if (marker.empty()) return true;
    bool done = false;
    if (!FetchListedFiles(state, ctx, marker, u"Count", "PresetList%u", &done)) return false;
    // A preset entry without a folder ends the fetch as a success, and the quality list is skipped
    // as well.
    if (done) return true;
    return FetchListedFiles(state, ctx, marker, u"QualityCount", "QualityList%u", &done);
}

void SrvApplyServerDeviceIni(ServerLibraryState* state, DriverContext* ctx) {
    for (const ServerFileRow& row : kServerFiles) {
        // The library takes the variable unexpanded, but here the file is opened locally and needs
        // a real path.
        const std::u16string path = ExpandLocal(SrvLocalDestination(ctx, row.name));
        if (!path.empty()) row.take(path, state, ctx);
    }
}

std::int32_t SrvPullWithUserLists(DriverContext* ctx) {
    // Setting "TervadIni" to 1 is what lets SrvTakeServerUserLists run later.
    // SrvPullConfigurationOnce leaves it out, so its pull alone does not open that merge.
    return PullOnce(ctx, {u"TervadConnection", u"TervadIni"});
}

std::int32_t SrvPullConfigurationOnce(DriverContext* ctx) { return PullOnce(ctx, {u"TervadConnection"}); }

bool SrvClearServerInformation(DriverContext* ctx) {
    ServerLibraryScope scope;
    ServerLibraryState* state = scope.get();
    if (!ctx || !state || !SrvLoadLibrary(state)) return false;
    const std::uint8_t type = SrvAskServerType(state, ctx);
    if (type != kServerOffersConfiguration && type != kServerOffersDevmode && type != kServerClearsOnly) return false;
    const std::uint8_t asked = type == kServerClearsOnly ? kServerOffersConfiguration : type;
    // The clear is sent before the type is tested, so a clear-only server is cleared too although
    // the answer is false.
    return state->saveInformationClear(CtxGetPrinterName(ctx), asked) == 0 && type != kServerClearsOnly;
}

bool SrvGetServerDevmode(DriverContext* ctx, DevmodeRecord* out, std::int32_t* serverType) {
    if (serverType) *serverType = 0;
    if (!ctx || !SysDetectTerminalServer(ctx->hPrinter) || !SrvIsPullEnabled(ctx)) return false;
    ServerLibraryScope scope;
    ServerLibraryState* state = scope.get();
    if (!state || !SrvLoadLibrary(state)) return false;
    const std::uint8_t type = SrvAskServerType(state, ctx);
    // Reported before the type test, so the caller learns the type even when no device mode
    // follows.
    if (serverType) *serverType = type;
    if (type != kServerOffersDevmode) return false;
    bool result = false;
    std::uint32_t unused = 0, size = 0;
    // The size is checked before the read because the library writes that many bytes to `out`. A
    // different size or a null `out` gives false, and the connection is still closed below.
    if (state->connectEx(type, &state->connection, state->connectionInformation, state->serverInformation,
                         &unused) == 0 &&
        state->devmodeSize(state->connection, type, state->serverPrinterNarrow, &size) == 0 &&
        size == DmGetDevmodeSize() && out)
        result = state->devmode(state->connection, type, state->serverPrinterNarrow, size, out) == 0;
    if (state->connection) state->disconnect(state->connection, state->connectionInformation, type);
    state->connection = nullptr;
    return result;
}

bool SrvTakeServerUserLists(DriverContext* ctx) {
    // Both stores must agree: the printer data flag is tested here, before the library is loaded,
    // and the marker INI further down.
    if (!ctx || SrvGetPullState(ctx) != 1 || !PrinterFlagIs(ctx->hPrinter, u"TervadIni", 1)) return false;
    ServerLibraryScope scope;
    ServerLibraryState* state = scope.get();
    if (!state || !SrvLoadLibrary(state)) return false;
    SrvAskServerType(state, ctx);  // the server printer's name; any type will do
    const std::u16string marker = SrvMarkerIniPath(ctx);
    if (marker.empty() || IniReadInt(u"tervad", u"TervadFlg", 0, marker.c_str()) != 1 ||
        !SrvMergeServerUserLists(state, ctx))
        return false;
    SrvApplyServerDeviceIni(state, ctx);
    // The flags move to 2 only after the merge, so a merge that failed leaves them at 1 and can be
    // tried again, while a finished one is not repeated.
    SetPrinterFlag(ctx->hPrinter, u"TervadIni", 2);
    IniWriteString(u"tervad", u"TervadFlg", u"2", marker.c_str());
    return true;
}
