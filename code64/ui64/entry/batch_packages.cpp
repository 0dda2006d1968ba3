// The settings packages of the installation: the batch INI's "DefaultZst" loaded into a
// printer's settings with its lists, free sizes and stamps, and the model INI's package
// default file where the batch INI names none.
#include "context/context.h"
#include "core/ansi_text.h"
#include "description/char_class.h"
#include "entry/batch_install.h"
#include "install/default_keys.h"
#include "install/install_services.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "jobcontrol/job_control.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "settingsfiles/default_lists.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/stamps.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "storage/system_info.h"
#include "userlists/free_sizes.h"

#include "windows.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Path = std::array<WCHAR, MAX_PATH>;

// The bits belong together at both calls that pass them, the presets and the qualities of
// InstRunBatchInstall. The lists of LoadPackage take the caller's flags instead.
constexpr std::uint32_t kBatchListFlags = 0x102;  // installed into the data folder, batch mode
constexpr std::uint32_t kJobValuesOfPackage = kJcBatchInstallMask;
// Joins the job-value mask only when HandOnJobValues takes the user code from the package.
constexpr std::uint32_t kKindUserCode = 0x0001;

// True for a folder as well as a file, since only the attribute query's success counts.
bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// "DefaultZst" of a section, when the INI's path has a drive letter.
bool ReadDefaultZst(const WCHAR* ini, const WCHAR* section, Path& out) {
    // Emptied before the drive test, so a refusal still leaves a terminated, empty path.
    out[0] = 0;
    if (!PathIsAbsolute(ini)) return false;
    // A missing key falls back to the empty default and so counts the same as a key with no text.
    return IniReadString(section, u"DefaultZst", u"", out.data(), MAX_PATH, ini) > 0;
}

// A package's file name: an extension of one to three characters.
bool HasShortExtension(const WCHAR* path) {
    const std::u16string_view name(path);
    const auto dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const auto extension = name.substr(dot + 1);
    // The backslash test catches a dot that belongs to a folder. In "a.b\c" the last dot leaves
    // "b\c", which is three characters long and would pass the length test alone.
    return !extension.empty() && extension.size() <= 3 && extension.find(u'\\') == std::u16string_view::npos;
}

// Gives an empty string when the item is not found, so callers cannot tell a missing item from an
// empty one.
std::u16string Text(DriverContext* ctx, std::uint16_t id) {
    std::array<WCHAR, 260> text{};
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (item) ItmGetString(ctx, item, text.data(), text.size());
    return text.data();
}

void SetText(DriverContext* ctx, std::uint16_t id, const std::u16string& text) {
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmSetString(ctx, item, text.c_str());
}

// A missing item reads 0, the same as a stored option of 0.
std::uint64_t Option(DriverContext* ctx, std::uint16_t id) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    return item ? ItmGetOptionValue(ctx, item) : 0;
}

void SetOption(DriverContext* ctx, std::uint16_t id, std::uint64_t option) {
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmStoreOptionValue(ctx, item, option);
}

// What the batch keys set before the package is loaded over them.
struct KeptIdentity {
    // For the first two texts, empty means "not set". The other members carry no such sign, so
    // whether they go back depends on the keep flags.
    std::u16string userId, owner, networkKey, userName;
    std::uint64_t mode = 0, secureMode = 0;
};

// Has to run before InstLoadDefaultZst writes the package over the items. The initialisers fill
// KeptIdentity by position, so their order must match its members.
KeptIdentity Keep(DriverContext* ctx) {
    return {Text(ctx, ITM_zdmUserID),
            Text(ctx, ITM_zdmOwnerName),
            Text(ctx, ITM_wdmAuthenticationNetworkKey),
            Text(ctx, ITM_wdmAuthenticationUserName),
            Option(ctx, ITM_zdmPrnFuncAuthenticationMode),
            Option(ctx, ITM_zdmPrnFuncAuthenticationSecureMode)};
}

// Two different rules apply: the user ID and owner go back whenever they are not empty, while the
// network key and user name go back only when their flag bit is set. With the bit set, even an
// empty text replaces the package's.
void PutTextsBack(DriverContext* ctx, const KeptIdentity& kept, std::uint8_t keep) {
    if (!kept.userId.empty()) SetText(ctx, ITM_zdmUserID, kept.userId);
    if (!kept.owner.empty()) SetText(ctx, ITM_zdmOwnerName, kept.owner);
    if (keep & kBatchKeepNetworkKey) SetText(ctx, ITM_wdmAuthenticationNetworkKey, kept.networkKey);
    if (keep & kBatchKeepUserName) SetText(ctx, ITM_wdmAuthenticationUserName, kept.userName);
}

// The package over the device mode, keeping the batch keys' values; the record as it was
// when its lists cannot be installed. Whether the lists went in.
bool LoadPackage(const WCHAR* package, std::uint32_t listFlags, DriverContext* ctx) {
    // A full copy of the record, taken before the package touches it, is the only way back if the
    // lists fail below.
    const auto saved = std::make_unique<DevmodeRecord>(*ctx->devmode);
    const KeptIdentity kept = Keep(ctx);
    const std::uint8_t keep = ctx->work->batchKeepFlags;
    InstLoadDefaultZst(package, ctx);
    PutTextsBack(ctx, kept, keep);
    // kInstListBatch is added whatever flags the caller passed.
    if (!InstInstallDefaultLists(package, listFlags | kInstListBatch, ctx)) {
        // Also undoes the texts just put back, which loses nothing because the saved record was
        // copied while it still held them.
        std::memcpy(ctx->devmode, saved.get(), sizeof(DevmodeRecord));
        return false;
    }
    // The two authentication options wait until the lists are in, so the batch values have the
    // last word over both package and lists. After a failure they need no restoring, as the copied
    // record has them.
    if (keep & kBatchKeepAuthenticationMode) SetOption(ctx, ITM_zdmPrnFuncAuthenticationMode, kept.mode);
    if (keep & kBatchKeepSecureMode) SetOption(ctx, ITM_zdmPrnFuncAuthenticationSecureMode, kept.secureMode);
    return true;
}

// The package's job values to the open job-control handle and printer data, where the
// next full open hands them on; its user code too when the batch keys set none.
void HandOnJobValues(const WCHAR* ini, const WCHAR* section, DriverContext* ctx) {
    std::uint32_t mask = kJobValuesOfPackage;
    Path named{};
    // Reads the package name from the INI a second time. This works only while "DefaultZst" is
    // still there, so InstApplyBatchDefaultZst must remove the key after this call and not before.
    if (ctx->work->batchUserCodeSet == 0 && ReadDefaultZst(ini, section, named)) {
        PathMakeDriverDirRelative(named.data(), MAX_PATH, ctx);
        // Eight characters and the terminator.
        std::array<WCHAR, 9> code{};
        const WCHAR* key = ItmGetMemberName(ctx, ITM_zdmUserCode);
        if (key) IniReadString(CtxGetFileSectionName(ctx), key, u"", code.data(), 9, named.data());
        std::array<char, 32> ansi{};
        ResWideToAnsi(ansi.data(), code.data(), static_cast<std::int32_t>(ansi.size()));
        // The first test keeps an empty code out whatever the digit test says of an empty string.
        // A code with other characters is ignored and the mask stays without the user code.
        if (code[0] && zunt::desc::DescIsDigitString(ansi.data())) {
            DmClearBatchUserCodeFlag(ctx);
            mask |= kKindUserCode;
        }
    }
    // Both calls take the same mask, so the job-control handle and the printer data receive the
    // same set of values.
    JcWriteValues(ctx, mask);
    JcWriteItemsToPrinterData(ctx, mask);
    InstClearReadOnly(ini);
    InstWriteDrvInstSet(ini, section, 1);
    // Use flag and code are stored with the printer only when the package supplied them; a code
    // set by the batch keys is not written here.
    if (mask & kKindUserCode) {
        for (const std::uint16_t id : {ITM_zdmLogCodeUse, ITM_zdmLogCode})
            if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) PrnWriteItemData(ctx->hPrinter, ctx, item);
    }
}

// Turns a null path into an empty string, so callers can pass the result on without a test.
const WCHAR* SettingsIni(DriverContext* ctx) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    return ini ? ini : u"";
}

}  // namespace

// Loads the package's settings first and its default texts second. The mode-change flag comes last
// because it is derived from an item the load may have changed.
void InstLoadDefaultZst(const WCHAR* package, DriverContext* ctx) {
    if (!package || !ctx) return;
    SfileLoad(ctx->hPrinter, package, SFILE_INSTALL, ctx);
    SfileTransferDefaultsText(package, SFILE_INSTALL | SFILE_READ, ctx);
    if (ItmGetRawValue(ctx, ITM_zdmUIModeChange) != 0)
        DmMarkUiModeChangeFlag(ctx);
    else
        DmClearUiModeChangeFlag(ctx);
}

// Uses the context's own free-size items as a working area: each slot is cleared, loaded from the
// package's section and saved under its number.
void InstLoadFreeSizesOfFile(const WCHAR* package, DriverContext* ctx) {
    if (!package || !ctx || !ctx->work) return;
    const std::int32_t count = IniReadListCount(CtxGetFileSectionName(ctx), u"FreeSizeCount", package);
    // A count of zero or below loads nothing, and a count above kFreeSizeSlots is cut to that
    // number.
    for (std::int32_t n = 0; n < count && n < kFreeSizeSlots; ++n) {
        std::array<WCHAR, kIniSectionCapacity> section{};
        if (!UlistFormatFreeSizeSection(section.data(), section.size(), n, ctx)) continue;
        // Clears the whole range of item numbers, both ends included. Without this, a key missing
        // from one section would keep the value loaded for the slot before it.
        for (std::uint16_t id = ITM_wdmFreeSizeName; id <= ITM_wdmFreeSizeOrient; ++id)
            if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmWriteMember(ctx, item, 0);
        BOOL loaded = FALSE;
        {
            // The guard swaps the section name only for the load. The inner block ends it before
            // UlistSaveFreeSize, which therefore runs under the context's usual section name.
            SfileSectionNameGuard name(ctx, section.data());
            if (name.active()) loaded = SfileLoad(ctx->hPrinter, package, SFILE_FREESIZE, ctx);
        }
        // A slot whose section could not be loaded keeps what was stored for it.
        if (loaded) UlistSaveFreeSize(ctx, n);
    }
}

void InstLoadStampsOfFile(const WCHAR* package, DriverContext* ctx) {
    if (!package || !ctx) return;
    const std::int32_t count = UlistGetStampCountOfFile(package, CtxGetFileSectionName(ctx), ctx);
    // The stored count only grows. With 5 stamps stored and 3 in the package, slots 0 to 2 are
    // overwritten, 3 and 4 stay, and the count remains 5.
    if (UlistGetStampCount(ctx) < count) UlistSetStampCount(ctx, count);
    // Remembered because every stamp of the loop passes through the context's items; the selected
    // stamp is put back at the end.
    const std::uint64_t current = ItmGetRawValue(ctx, ITM_zdmWmID);
    for (std::int32_t n = 0; n < count; ++n) {
        UlistLoadStampOfFile(package, n, ctx);
        UlistSaveStamp(ctx, n);
    }
    ItmSetRawValue(ctx, ITM_zdmWmID, current);
}

// Returns 0 when there is no usable INI or section, or when keys are pending but name no package.
// With nothing pending the result is 1.
int InstRunBatchInstall(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    const std::u16string ini = InstGetBatchIniPath(ctx);
    const WCHAR* section = CtxGetSectionName(ctx);
    if (ini.empty() || !Exists(ini.c_str()) || !section) return 0;
    int result = 1;
    if (!InstNoPendingBatchKeys(ini.c_str(), section)) {
        Path package{};
        // When a package is named, only presets and qualities are installed here and no done mark
        // is written. InstApplyBatchDefaultZst does that after it has dealt with the package.
        if (ReadDefaultZst(ini.c_str(), section, package)) {
            PathMakeDriverDirRelative(package.data(), MAX_PATH, ctx);
            const WCHAR* language = CtxGetLanguageCode(ctx);
            InstInstallDefaultPresets(package.data(), language, kBatchListFlags, ctx, 0, nullptr);
            InstInstallDefaultQualities(package.data(), language, kBatchListFlags, ctx);
        } else {
            result = 0;
            InstClearReadOnly(ini.c_str());
            InstWriteBatchInstallDone(ini.c_str(), section, 1);
            InstMarkBatchInstallDone(SettingsIni(ctx), section, 1, ctx->hPrinter);
        }
    }
    // User code, identity and spool folder are applied whether or not keys were pending or a
    // package was named.
    InstApplyBatchUserCode(ini.c_str(), section, ctx);
    InstApplyBatchIdentity(ini.c_str(), section, ctx);
    // The model INI goes first so that a spool folder in the batch INI can replace the model's.
    InstApplySpoolDirectory(CtxGetModelIniPath(ctx), section, ctx);
    InstApplySpoolDirectory(ini.c_str(), section, ctx);
    return result;
}

// Returns 1 only when the package was loaded with its lists. A package that is refused or fails is
// still marked done, so it is tried once.
int InstApplyBatchDefaultZst(std::uint32_t listFlags, DriverContext* ctx, std::int32_t replay) {
    if (!ctx || !ctx->work || !ctx->devmode) return 0;
    const std::u16string batch = InstGetBatchIniPath(ctx);
    const std::u16string printer = CtxGetSectionName(ctx) ? CtxGetSectionName(ctx) : u"";
    const WCHAR* ini = batch.c_str();
    const WCHAR* section = printer.c_str();
    const bool pending = Exists(ini) && !InstNoPendingBatchKeys(ini, section);
    const bool terminalServer = SysIsTerminalServer(ctx->hPrinter);
    // A replay needs all of this: no pending keys, a caller asking for it, a terminal server, and
    // a batch INI that records a finished installation.
    const bool replaying = !pending && replay == 1 && terminalServer && IniReadInt(section, u"BatchInstallDone", 0, ini) != 0;
    if (!pending && !replaying) return 0;

    Path package{};
    // A replay reads the name from the settings INI, because the first run removed "DefaultZst"
    // from the batch INI.
    const bool named = !pending && terminalServer ? ReadDefaultZst(SettingsIni(ctx), section, package)
                                                  : ReadDefaultZst(ini, section, package);
    if (!named) {
        InstCopyDefaultKeys(ctx, kDefaultKeysDeleteBatchFile, nullptr);
        return 0;
    }
    // Keeps the name as the INI spelled it, before the path is made relative to the driver folder.
    // This spelling is what gets recorded as "DefaultZstName".
    const std::u16string name(package.data());
    PathMakeDriverDirRelative(package.data(), MAX_PATH, ctx);
    int result = 0;
    const WCHAR* language = CtxGetLanguageCode(ctx);
    if (!language || !language[0] || !HasShortExtension(package.data()) || !Exists(package.data())) {
        InstCopyDefaultKeys(ctx, kDefaultKeysDeleteBatchFile, nullptr);
    } else if (LoadPackage(package.data(), listFlags, ctx)) {
        InstCopyDefaultKeys(ctx, kDefaultKeysBatchFile, name.c_str());
        InstLoadFreeSizesOfFile(package.data(), ctx);
        InstLoadStampsOfFile(package.data(), ctx);
        // Comes after the package is in the device mode and before "DefaultZst" is removed, since
        // it needs both.
        HandOnJobValues(ini, section, ctx);
        result = 1;
    }
    InstClearReadOnly(ini);
    InstWriteBatchInstallDone(ini, section, 1);
    InstMarkBatchInstallDone(SettingsIni(ctx), section, 1, ctx->hPrinter);
    // The name moves from "DefaultZst" to "DefaultZstName": written under the new key first, then
    // the old key is removed so it no longer counts as a request.
    IniWriteString(section, u"DefaultZstName", name.c_str(), ini);
    IniWriteString(section, u"DefaultZst", nullptr, ini);
    return result;
}

// Returns 1 on every path, so the result does not tell whether the lists were installed.
int InstApplyModelDefaultZst(std::uint32_t listFlags, std::int32_t callType, DriverContext* ctx) {
    if (!ctx || !ctx->work) return 1;
    WCHAR package[MAX_PATH] = {};
    const WCHAR* language = CtxGetLanguageCode(ctx);
    if (language && language[0] && InstModelPackagePath(ctx, package)) {
        const bool installed = InstInstallDefaultLists(package, listFlags, ctx);
        const std::int32_t done = installed ? 1 : 0;
        const WCHAR* section = CtxGetSectionName(ctx);
        // A failed installation is recorded as 0. For call type 2 the mark gets no printer handle.
        InstMarkBatchInstallDone(SettingsIni(ctx), section, done, callType == 2 ? nullptr : ctx->hPrinter);
        if (installed)
            DmMarkDefaultFileFlag(ctx);
        else
            DmClearDefaultFileFlag(ctx);
        // Runs whether or not the lists went in.
        InstCopyDefaultKeys(ctx, kDefaultKeysDefaultFile, package);
    }
    const std::u16string batch = InstGetBatchIniPath(ctx);
    const WCHAR* section = CtxGetSectionName(ctx);
    if (!batch.empty() && section && Exists(batch.c_str())) {
        // Removes the record of an earlier batch package. "BatchInstallDone" then reads 0, which
        // stops InstApplyBatchDefaultZst from replaying it.
        IniWriteString(section, u"DefaultZstName", nullptr, batch.c_str());
        IniWriteString(section, u"BatchInstallDone", nullptr, batch.c_str());
    }
    return 1;
}
