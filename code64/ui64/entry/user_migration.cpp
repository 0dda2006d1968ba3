/*
 * Decides whether a user's settings INI for a printer is current against the machine's and, when
 * it is not, corrects, copies or upgrades it. InstMigrateUserSettings drives the sequence:
 * connection set-up when asked, then on a terminal server the list-path correction, the stamp
 * comparison, the copy of list files, the upgrade and the batch replay. The install stamps in the
 * two INIs are the shared state that picks the path. The user's stamp is written only after the
 * upgrade's own work, so a failure before it leaves the old stamp to be judged again. Off a
 * terminal server the per-user steps are skipped and only a connection's data folder is checked.
 */
#include "entry/user_migration.h"

#include "core/sys_memory.h"
#include "entry/batch_install.h"
#include "entry/install_options.h"
#include "entry/printer_init.h"
#include "entry/printer_initialisation.h"
#include "install/printer_information.h"
#include "items/model_predicates.h"
#include "jobcontrol/job_control.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "rules/devmode_upgrade.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/default_lists.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/user_list_reload.h"
#include "storage/data_folders.h"
#include "storage/driver_registry.h"
#include "storage/file_utils.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_names.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "storage/system_info.h"
#include "text/user_paths.h"
#include "userlists/quality_keys.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Slot of the model constants whose text is stored as "DrvInstVersion"; that text is only tested
// for equality, not for order.
constexpr int kDriverVersionSlot = 57;
constexpr int kSettingsVersionSlot = 35;
// Four digits of year and two each for month, day, hour, minute and second: 4 + 5 * 2 = 14. Longer
// stored values are cut to this before they are compared.
constexpr std::uint32_t kStampChars = 14;
constexpr DWORD kSectionChars = 61440;
constexpr std::uint32_t kKeepExistingCopies = 0x1000;
constexpr std::uint16_t kUserUpgradeOpen = CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK;
// Passed as the default when "ZstVersion" is read, so a missing key can be told from a stored
// version. A stored 65535 would count as missing too.
constexpr UINT kNoVersion = 0xFFFF;

// Any value from 0 up is returned at once by the function concerned, before it touches the printer
// or an INI.
std::atomic<int> gForcedMigrate{-1};
std::atomic<int> gForcedReplay{-1};

using Text = std::u16string;

// A missing key and an empty value both come back as empty text, and the callers treat the two
// alike. `chars` is the buffer size, terminator included.
Text ReadText(const WCHAR* section, const WCHAR* key, const WCHAR* ini, DWORD chars = 260) {
    std::vector<WCHAR> out(chars);
    IniReadString(section, key, u"", out.data(), chars, ini);
    return Text(out.data());
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The result has no trailing backslash, and is empty when the path has none: "D:\data\a.ini" gives
// "D:\data", "a.ini" gives "".
Text FolderOf(const Text& path) {
    const std::size_t slash = path.rfind(u'\\');
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

// Ignores case, so a folder or version text that differs only in case counts as the same.
bool SameText(const Text& a, const Text& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

Text Decimal(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    return Text(digits.begin(), digits.end());
}

// The paths and section both settings INIs of one printer share.
struct UserIniPaths {
    WCHAR user[kPathCapacity] = {};
    WCHAR machine[kPathCapacity] = {};
    // Serves as the section name in both INIs as well as the printer's name; 260 characters and
    // the terminator.
    WCHAR printer[261] = {};
    // Succeeds only when the name and both paths are non-empty, so callers need not test the
    // members again. The name comes from `info` when it has one, which saves asking the spooler.
    bool Build(HANDLE hPrinter, const PRINTER_INFO_2W* info) {
        if (info && info->pPrinterName)
            lstrcpynW(printer, info->pPrinterName, 261);
        else
            CtxQueryPrinterName(hPrinter, printer, 261);
        return printer[0] && CtxBuildSettingsIniPathFromInfo(user, kPathCapacity, 1, hPrinter, info) && user[0] &&
               CtxBuildSettingsIniPathFromInfo(machine, kPathCapacity, 0, hPrinter, info) && machine[0];
    }
};

ContextPtr OpenUserContext(HANDLE hPrinter, std::uint16_t flags) {
    return ContextPtr(CtxOpenWithFlags(hPrinter, hPrinter, nullptr, flags, CTX_KIND_GENERAL),
                      ContextCloser{CTX_RELEASE_FREE});
}

const WCHAR* DriverVersion() { return ModelText(CtxGetModelConstants(), kDriverVersionSlot); }

// The sections a listed file carries for the printer, copied from the machine's copy into
// the user's.
void CopySections(const Text& from, const Text& to, const WCHAR* printer, bool withConditions) {
    // The section block goes from the read straight to the write, which replaces the whole section
    // in the target. A section that is empty or absent in the source is skipped, so the target
    // keeps its own. Without conditions the loop stops after the first name, the printer's.
    std::vector<WCHAR> section(kSectionChars);
    const WCHAR* names[] = {printer, u"condition", u"disable"};
    for (int i = 0; i < (withConditions ? 3 : 1); ++i)
        if (GetPrivateProfileSectionW(names[i], section.data(), kSectionChars, from.c_str()) > 0)
            WritePrivateProfileSectionW(names[i], section.data(), to.c_str());
}

// "PresetList<n>" / "QualityList<n>" of entry n, with "Name" when asked; "Comment" for presets.
Text PresetKey(std::int32_t n, const WCHAR* suffix = u"") { return u"PresetList" + Decimal(n) + suffix; }
// The suffix follows the number: entry 3 with "Name" gives "QualityList3Name", and without a
// suffix "QualityList3", the key that holds the file's path.
Text QualityKey(std::int32_t n, const WCHAR* suffix = u"") { return u"QualityList" + Decimal(n) + suffix; }

// Turns each byte into one UTF-16 unit, which is right only for ASCII; the callers here pass
// digits.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The local time as the stamps keep it: "%04d%02d%02d%02d%02d%02d".
std::u16string StampNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32] = {};
    // Zero padding keeps every field at a fixed width, so comparing two stamps as text gives their
    // order in time: hour 9 is written "09" and sorts before "10".
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return Widen(text);
}

}  // namespace

int InstStampInstallTime(HANDLE hPrinter, std::int32_t installType, std::int32_t selector) {
    if (!SysIsTerminalServer(hPrinter)) return 1;
    // Taken before the wait for the mutex, so the stamp tells when the call was made, not when the
    // lock was obtained.
    const std::u16string stamp = StampNow();
    const SettingsLockGuard lock(nullptr);
    WCHAR ini[kPathCapacity] = {};
    // Selectors 0 and 2 both lead to the machine's INI; they differ only in the first-install key
    // below.
    if (!CtxBuildSettingsIniPath(ini, kPathCapacity, selector == kStampUser ? 1 : 0, hPrinter) || !ini[0]) return 0;
    WCHAR printer[261] = {};
    if (!CtxQueryPrinterName(hPrinter, printer, 261) || !printer[0]) return 0;
    IniWriteString(printer, u"DrvInstTime", stamp.c_str(), ini);
    // Later stamps with selector 0 move "DrvInstTime" and leave this one, which stays the baseline
    // for telling whether a user's settings predate the installation.
    if (selector == kStampMachineFirst) IniWriteString(printer, u"DrvFirstInstTime", stamp.c_str(), ini);
    const std::u16string type = Widen(std::to_string(installType).c_str());
    IniWriteString(printer, u"DrvInstType", type.c_str(), ini);
    IniWriteString(printer, u"DrvInstVersion", ModelText(CtxGetModelConstants(), kDriverVersionSlot), ini);
    return 1;
}

// Checks run from the strongest reason to redo the settings down to the weakest, and the first
// that holds decides. With first = 10, machine = 30 and user = 20, the user is not older than the
// first installation but older than the last, so the state is 2, or 3 when "AdminChange" is set. A
// user stamp of 5 would give 1, and one of 30 gives 0.
int InstGetUserMigrationState(HANDLE hPrinter, const PRINTER_INFO_2W* info, std::uint16_t* state) {
    *state = 0;
    UserIniPaths paths;
    if (!paths.Build(hPrinter, info)) return 0;
    // The comma stores the state and then returns 1, the "state is valid" answer; the returns
    // below work the same way.
    if (!Exists(paths.user)) return *state = 1, 1;
    if (!Exists(paths.machine)) return *state = 5, 1;
    Text userTime, firstTime, machineTime;
    {
        // One hold of the mutex covers all three reads, so the stamps compared belong together.
        const SettingsLockGuard lock(nullptr);
        userTime = ReadText(paths.printer, u"DrvInstTime", paths.user).substr(0, kStampChars);
        firstTime = ReadText(paths.printer, u"DrvFirstInstTime", paths.machine).substr(0, kStampChars);
        machineTime = ReadText(paths.printer, u"DrvInstTime", paths.machine).substr(0, kStampChars);
    }
    // Tested before the machine's stamp: a user without a stamp gets state 1 even when the machine
    // has none either.
    if (userTime.empty() || userTime < firstTime) return *state = 1, 1;
    if (machineTime.empty()) return *state = 5, 1;
    if (machineTime <= userTime) return *state = 0, 1;
    // Printer data that cannot be read counts as no change. A non-zero value leads to state 3,
    // which makes the upgrade initialise without comparing versions.
    std::uint32_t adminChange = 0;
    if (PrnGetData(hPrinter, &adminChange, sizeof adminChange, u"AdminChange") && adminChange != 0)
        return *state = 3, 1;
    return *state = 2, 1;
}

// Copies files only and leaves the entries in the user's INI as they are; rewriting those is left
// to the correction and the replay.
int InstCopyUserListFiles(HANDLE hPrinter) {
    UserIniPaths paths;
    if (!paths.Build(hPrinter, nullptr)) return 0;
    const Text folder = FolderOf(paths.user);
    if (folder.empty()) return 0;
    PathCreateDirectory(folder.c_str());
    const SettingsLockGuard lock(nullptr);
    // `key` is called through a pointer, where default arguments do not apply, so the empty suffix
    // has to be passed explicitly.
    auto copyList = [&](const WCHAR* countKey, auto key, bool preset) {
        const UINT count = IniReadInt(paths.printer, countKey, 0, paths.machine);
        // A missing count reads as 0 and copies nothing; the second test caps the index at 65534
        // whatever the INI says.
        for (UINT n = 0; n < count && n < 0xFFFF; ++n) {
            const Text listed = ReadText(paths.printer, key(static_cast<std::int32_t>(n), u"").c_str(), paths.machine);
            WCHAR source[kPathCapacity] = {};
            // An entry without a path, or whose path cannot take the extension, is passed over and
            // the remaining entries are still copied.
            if (listed.empty() || !(preset ? PathSetPresetExtension(source, listed.c_str(), kPathCapacity)
                                           : PathSetQualityExtension(source, listed.c_str(), kPathCapacity)))
                continue;
            const Text target = folder + u"\\" + PathFindLeaf(source);
            PathCopyIfDifferent(target.c_str(), source, 2);
        }
    };
    copyList(u"Count", PresetKey, true);
    copyList(u"QualityCount", QualityKey, false);
    return 1;
}

namespace {

// 0 the user's lists were corrected before; 2 a preset list without the mark; 3 no user
// settings or neither; 1 no path.
int TsCorrectionState(const UserIniPaths& paths) {
    if (!Exists(paths.user)) return 3;
    if (IniReadInt(paths.printer, u"TSIniCorrectDone", 0, paths.user) == 1) return 0;
    // 0x7FFF stands for a missing key, so a stored "Count" of 0 still counts as a list and answers
    // 2.
    return IniReadInt(paths.printer, u"Count", 0x7FFF, paths.user) != 0x7FFF ? 2 : 3;
}

// A user's list entries that still name the machine's data folder move to the user's own;
// 0 done, 3 the lists are inconsistent (redo by a full copy).
int CorrectUserListPaths(HANDLE hPrinter, const UserIniPaths& paths) {
    // The machine's folder is the yardstick: a listed file directly in it is moved, one in another
    // folder keeps its entry.
    const Text machineFolder = FolderOf(paths.machine);
    auto correct = [&](const WCHAR* countKey, auto key, bool preset) {
        const UINT count = IniReadInt(paths.printer, countKey, 0, paths.user);
        for (UINT n = 0; n < count && n < 0xFFFF; ++n) {
            const auto entry = static_cast<std::int32_t>(n);
            const Text listed = ReadText(paths.printer, key(entry, u"").c_str(), paths.user);
            // A path without a backslash has no folder to compare, so the list is given up as
            // inconsistent and the caller falls back to the full copy.
            if (listed.empty() || listed.find(u'\\') == Text::npos) return false;
            if (SameText(FolderOf(listed), machineFolder)) {
                WCHAR moved[kPathCapacity] = {};
                if (!PathInUserDataDir(moved, kPathCapacity, PathFindLeaf(listed.c_str()), hPrinter)[0]) return false;
                IniWriteString(paths.printer, key(entry, u"").c_str(), moved, paths.user);
                // The sections are read from the old path in `listed`, which is still at hand
                // although the INI entry already names the new one.
                CopySections(listed, moved, paths.printer, preset);
            }
            // Asked of every entry reached, moved or not. Entries rewritten before a failure stay
            // rewritten.
            if (ReadText(paths.printer, key(entry, u"Name").c_str(), paths.user).empty()) return false;
        }
        return true;
    };
    // A failure in the preset list ends the work before the quality list is touched.
    if (!correct(u"Count", PresetKey, true) || !correct(u"QualityCount", QualityKey, false)) return 3;
    if (!InstWriteUserDefaultPaths(hPrinter)) return 3;
    // Written last: after any earlier failure the mark is absent, and the next call does not take
    // the lists for corrected.
    IniWriteString(paths.printer, u"TSIniCorrectDone", u"1", paths.user);
    return 0;
}

// The listed entries of the machine's settings copied into the user's, each entry's
// file rewritten into the user's data folder with its sections.
void ReplayList(HANDLE hPrinter, const UserIniPaths& paths, const WCHAR* countKey, Text (*key)(std::int32_t, const WCHAR*),
                bool preset) {
    const Text count = ReadText(paths.printer, countKey, paths.machine);
    IniWriteString(paths.printer, countKey, count.c_str(), paths.user);
    const UINT n = IniReadInt(paths.printer, countKey, 0, paths.machine);
    for (UINT i = 0; i < n && i < 0xFFFF; ++i) {
        const auto entry = static_cast<std::int32_t>(i);
        const Text listed = ReadText(paths.printer, key(entry, u"").c_str(), paths.machine);
        if (listed.empty()) continue;
        WCHAR moved[kPathCapacity] = {};
        if (!PathInUserDataDir(moved, kPathCapacity, PathFindLeaf(listed.c_str()), hPrinter)[0]) continue;
        IniWriteString(paths.printer, key(entry, u"").c_str(), moved, paths.user);
        CopySections(listed, moved, paths.printer, preset);
        // The break on the first letter 'C' leaves out "Comment" for quality entries, which carry
        // only a name.
        for (const WCHAR* suffix : {u"Name", u"Comment"}) {
            if (!preset && suffix[0] == u'C') break;
            const Text value = ReadText(paths.printer, key(entry, suffix).c_str(), paths.machine, 513);
            // An empty value is not written, so one the user's INI already holds under that key
            // stays.
            if (!value.empty()) IniWriteString(paths.printer, key(entry, suffix).c_str(), value.c_str(), paths.user);
        }
    }
}

// The settings version ("ZstVersion" of the language section), kNoVersion when absent.
UINT SettingsVersion(const WCHAR* language, const WCHAR* ini) { return IniReadInt(language, u"ZstVersion", kNoVersion, ini); }

// What a connection's client needs after its data folder moved: its settings brought to
// this driver's version.
bool UpdateConnectionSettings(HANDLE hPrinter) {
    UserIniPaths paths;
    if (!paths.Build(hPrinter, nullptr)) return false;
    ContextPtr ctx = OpenUserContext(hPrinter, kUserUpgradeOpen);
    if (!ctx) return false;
    const WCHAR* language = CtxGetLanguageCode(ctx.get());
    // Without a language there is no section to read, so the version counts as missing and the
    // full initialisation below is chosen.
    const UINT v = language ? SettingsVersion(language, paths.machine) : kNoVersion;
    const int d = v == kNoVersion ? 2
                                  : DmCompareVersionNumbers(
                                        v, static_cast<std::uint32_t>(CtxGetModelConstants().slot[kSettingsVersionSlot]));
    if (d == 1) {
        JcResyncIdentity(ctx.get());
        InstProcessInstallIni(ctx.get(), kKeepExistingCopies);
        UlistReloadAll(hPrinter, ctx.get());
        InstCopyPrinterInformation(hPrinter, 1, ctx.get());
        if (ItmGetLockInfo(ctx.get()) && ItmIsDefaultLocked(ctx.get())) SfileRefreshDefaultData(ctx.get());
    } else if (d == 2) {
        // Closed before the initialisation, which opens a context of its own, and opened anew
        // after it so that the later steps work on a context read from the initialised state.
        ctx.reset();
        if (!InstInitializePrinter(hPrinter, nullptr, kInitConnection)) return false;
        ctx = OpenUserContext(hPrinter, kUserUpgradeOpen);
        if (!ctx) return false;
        JcResyncIdentity(ctx.get());
    } else {
        // Here neither a refresh nor an initialisation is called for by the settings version, so
        // the driver version alone decides. When it matches too, nothing is written.
        if (SameText(ReadText(paths.printer, u"DrvInstVersion", paths.machine), DriverVersion())) return true;
        JcResyncIdentity(ctx.get());
        InstProcessInstallIni(ctx.get(), kKeepExistingCopies);
        InstCopyPrinterInformation(hPrinter, 1, ctx.get());
    }
    // Both versions are stored only after the work above; an early false leaves the old values,
    // and the next call tries again.
    const Text version = Decimal(static_cast<std::uint32_t>(CtxGetModelConstants().slot[kSettingsVersionSlot]));
    if (language) IniWriteString(language, u"ZstVersion", version.c_str(), paths.machine);
    IniWriteString(paths.printer, u"DrvInstVersion", DriverVersion(), paths.machine);
    PathRepairDataDirSecurity(ctx.get());
    return true;
}

// A connection whose data folder printer data names: its settings updated there.
int CheckConnectionDataDir(HANDLE hPrinter) {
    if (!PrnIsConnectionOfHandle(hPrinter)) return 1;
    // No buffer is passed because only the sign matters: below 0 refuses, 0 means nothing to
    // update, above 0 leads to the settings update.
    const int folder = PathFromPrinterDataDir(hPrinter, u"_ZUNTDirectoryClient", nullptr, 0);
    if (folder < 0) return 0;
    if (folder == 0) return 1;
    return UpdateConnectionSettings(hPrinter) ? 1 : 0;
}

// A connection met on this client: initialised once, then kept at the driver's version.
int PrepareConnection(HANDLE hPrinter, const PRINTER_INFO_2W* info) {
    WCHAR machine[kPathCapacity] = {};
    // A missing path or name answers 1: the preparation is skipped and the migration goes on.
    if (!CtxBuildSettingsIniPathFromInfo(machine, kPathCapacity, 0, hPrinter, info) || !machine[0]) return 1;
    const WCHAR* printer = info->pPrinterName;
    if (!printer) return 1;
    // This key separates a first meeting from a later one; once it is non-zero, only a changed
    // driver version causes work.
    if (IniReadInt(printer, u"BatchInstallDone", 0, machine) == 0) {
        {
            // The braces end this scope before the stamping, copying and replay that follow.
            const PrinterInitInProgress scope;
            InstInitializePrinter(hPrinter, nullptr, kInitUserConnection);
        }
        InstStampInstallTime(hPrinter, 1, kStampMachine);
        IniWriteString(printer, u"DrvInstVersion", DriverVersion(), machine);
        // The order matters: the files are copied first, state 1 then initialises the user's
        // settings, and the batch package is laid over the result last. The first failure skips
        // the rest.
        if (!InstCopyUserListFiles(hPrinter) || !InstUpgradeUserSettings(hPrinter, 1) ||
            InstReplayBatchInstZst(hPrinter, info) == 1)
            return 0;
    } else if (!SameText(ReadText(printer, u"DrvInstVersion", machine), DriverVersion())) {
        {
            ContextPtr ctx = OpenUserContext(hPrinter, CTX_OPEN_NO_ADMIN_CHECK);
            if (ctx) {
                InstProcessInstallIni(ctx.get(), kKeepExistingCopies);
                UlistReloadAll(hPrinter, ctx.get());
                PathRepairDataDirSecurity(ctx.get());
            }
        }
        IniWriteString(printer, u"DrvInstVersion", DriverVersion(), machine);
    }
    return 1;
}

}  // namespace

int InstUpgradeUserSettings(HANDLE hPrinter, std::int32_t state) {
    ContextPtr ctx = OpenUserContext(hPrinter, kUserUpgradeOpen);
    if (!ctx) return 0;
    // Preset to the full initialisation; only state 2 replaces it with the outcome of a version
    // comparison.
    int d = 2;
    if (state == 2) {
        UserIniPaths paths;
        const WCHAR* language = CtxGetLanguageCode(ctx.get());
        if (!paths.Build(hPrinter, nullptr) || !language) return 0;
        UINT user = kNoVersion, machine = kNoVersion;
        {
            const SettingsLockGuard lock(nullptr);
            user = SettingsVersion(language, paths.user);
            machine = SettingsVersion(language, paths.machine);
        }
        // With a version missing there is nothing to compare. The answer is success, but no stamp
        // is written, so the user's stamp stays as it was.
        if (user == kNoVersion || machine == kNoVersion) return 1;
        d = DmCompareVersionNumbers(user, machine);
    }
    JcResyncIdentity(ctx.get());
    CtxQueryPrintNotification(ctx.get(), 1);
    if (d == 1) {
        InstProcessInstallIni(ctx.get(), kKeepExistingCopies);
        UlistReloadAll(hPrinter, ctx.get());
        InstCopyPrinterInformation(hPrinter, 1, ctx.get());
        if (ItmGetLockInfo(ctx.get()) && ItmIsDefaultLocked(ctx.get())) SfileRefreshDefaultData(ctx.get());
    } else if (d == 2) {
        if (!InstInitializePrinter(hPrinter, nullptr, kInitUserUpgrade)) return 0;
        InstCopyPrinterInformationEx(hPrinter, 0, ctx.get(), 1);
    } else {
        InstProcessInstallIni(ctx.get(), kKeepExistingCopies);
        InstCopyPrinterInformation(hPrinter, 1, ctx.get());
    }
    InstWriteUserDefaultPaths(hPrinter);
    // Once this stamp is at least as late as the machine's, the next state query answers 0. It
    // comes after the settings work so that a failed initialisation is not marked as current.
    if (!InstStampInstallTime(hPrinter, 1, kStampUser)) return 0;
    PathRepairDataDirSecurity(ctx.get());
    return 1;
}

int InstReplayBatchInstZst(HANDLE hPrinter, const PRINTER_INFO_2W* info) {
    if (gForcedReplay >= 0) return gForcedReplay;
    UserIniPaths paths;
    if (!paths.Build(hPrinter, info)) return 1;
    // Held over the whole replay, so others that take the mutex do not meet a new count beside old
    // entries.
    const SettingsLockGuard lock(nullptr);
    const Text package = ReadText(paths.printer, u"BatchInstZst", paths.machine);
    if (package.empty()) return 0;
    IniWriteString(paths.printer, u"BatchInstZst", package.c_str(), paths.user);
    {
        ContextPtr ctx = OpenUserContext(hPrinter, kUserUpgradeOpen | 1);
        if (!ctx) return 1;
        InstLoadDefaultZst(package.c_str(), ctx.get());
        InstLoadFreeSizesOfFile(package.c_str(), ctx.get());
        InstLoadStampsOfFile(package.c_str(), ctx.get());
        // The save takes the context that the three loads were given, so it has to follow them and
        // come before the block closes that context.
        PrnSaveItems(hPrinter, ctx.get(), 3, 0);
    }
    ReplayList(hPrinter, paths, u"Count", PresetKey, true);
    ReplayList(hPrinter, paths, u"QualityCount", QualityKey, false);
    return 0;
}

int InstMigrateUserSettings(HANDLE hPrinter, std::uint32_t flags, const PRINTER_INFO_2W* info) {
    if (gForcedMigrate >= 0) return gForcedMigrate;
    // Owns the printer information read here; `info` points into it, so it must live until the
    // function returns.
    SysMemoryPtr<PRINTER_INFO_2W> read;
    if (!info) {
        read.reset(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
        info = read.get();
        if (!info) return 1;
    }
    // Comes before the terminal-server test, so connections are prepared on ordinary clients as
    // well.
    if ((flags & 1) && PrnIsConnectionInfo(info) && !PrepareConnection(hPrinter, info)) return 0;
    if (!SysIsTerminalServer(hPrinter)) return CheckConnectionDataDir(hPrinter);
    WCHAR profile[kPathCapacity] = {};
    if (!PathGetUserProfileDirStrict(profile, kPathCapacity, hPrinter)) return 1;

    UserIniPaths paths;
    // Starts as "no path", so a failed Build refuses the request without a branch of its own.
    int correction = 1;
    if (paths.Build(hPrinter, info)) {
        const SettingsLockGuard lock(nullptr);
        correction = TsCorrectionState(paths);
        if (correction == 2) correction = CorrectUserListPaths(hPrinter, paths);
    }
    if (correction == 1) return 0;

    std::uint16_t state = 0;
    if (!InstGetUserMigrationState(hPrinter, info, &state)) return 0;
    if (state == 5) {
        // Gives later comparisons a machine stamp to work with. The user is then handled as new
        // and stamped afterwards, so with the clock running forward the next call finds the user's
        // stamp no older and answers 0.
        InstStampInstallTime(hPrinter, 1, kStampMachine);
        state = 1;
    }
    // Overrides even state 0: current stamps do not help when the user's lists are missing or
    // inconsistent.
    if (correction == 3) state = 1;
    if (state == 1 && !InstCopyUserListFiles(hPrinter)) return 0;
    if (state >= 1 && state <= 4) {
        if (!InstUpgradeUserSettings(hPrinter, state)) return 0;
        if (InstReplayBatchInstZst(hPrinter, info) == 1) return 0;
    }
    return 1;
}

int InstCheckUserMigration(HANDLE hPrinter) { return InstMigrateUserSettings(hPrinter, 1, nullptr); }

// The answers last until the next call, so -1 for both has to be set to get the real behaviour
// back.
void InstForceMigrationAnswers(int migrate, int replay) {
    gForcedMigrate = migrate;
    gForcedReplay = replay;
}
