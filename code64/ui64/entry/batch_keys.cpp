// The batch INI's section of a printer: its pending keys, its markers, and the one-shot
// keys of the user code, the identity and the data and spool folders.
#include "context/context.h"
#include "core/ansi_text.h"
#include "description/char_class.h"
#include "entry/batch_install.h"
#include "entry/install_options.h"
#include "install/install_services.h"
#include "install/user_code_store.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "jobcontrol/job_control.h"
#include "paper/environment_flags.h"
#include "printer/printer_info.h"
#include "storage/driver_registry.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_compose.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "windows.h"

#include <array>
#include <string>

namespace {

// Room in characters including the terminator, so a value or path handled here has at most 259
// characters.
constexpr DWORD kValueChars = 260;
// Default handed to the INI read to tell an absent key from an empty one, as an empty value is an
// instruction for several keys. A key whose text is exactly "*" therefore counts as absent.
constexpr WCHAR kUnset[] = u"*";
// The text limits count ANSI bytes, not UTF-16 characters; Ansi measures against them.
constexpr std::size_t kUserCodeBytes = 8;
constexpr std::size_t kUserIdBytes = 8;
constexpr std::size_t kOwnerBytes = 16;
constexpr std::size_t kNetworkKeyBytes = 32;
constexpr std::size_t kUserNameBytes = 128;
// The kKind values are bits of one mask, so several changed job values can go to JcWriteValues and
// JcWriteItemsToPrinterData in a single call.
constexpr std::uint32_t kKindUserCode = 0x0001;
constexpr std::uint32_t kKindOwner = 0x0002;
constexpr std::uint32_t kKindUserId = 0x0008;
constexpr std::uint32_t kKindUserName = 0x0800;
constexpr std::uint32_t kKindNetworkKey = 0x2000;
// JcDeleteValue is given this kind number, not a mask bit. The mask bit of the same value is
// kKindUserName, and the two must not be swapped.
constexpr std::uint32_t kJcKindUserName = 9;

// Keys pending when not empty, and keys pending when present at all.
constexpr const WCHAR* kPendingWhenSet[] = {u"DefaultZst", u"SetUserID", u"SetOwnerID"};
// An empty value here still counts as pending, because it can ask for something: an empty
// "SetUserCode" clears the user code, for instance. The two spool keys are in neither list, so a
// section holding nothing else has no pending keys.
constexpr const WCHAR* kPendingWhenPresent[] = {
    u"SetUserCode",       u"SetAuthenticationMode",     u"SetAuthenticationSecureMode",
    u"SetAuthenticationNetworkKey", u"SetAuthenticationUserName", u"ZUNTDirectory",
    u"ZUNTDirectoryClient"};

// `absent` comes back when the key is missing, so the caller's choice of it decides whether
// missing and empty can be told apart: u"" merges the two, kUnset keeps them separate.
std::u16string Read(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* absent) {
    std::array<WCHAR, kValueChars> value{};
    IniReadString(section, key, absent, value.data(), kValueChars, ini);
    return value.data();
}

void Delete(const WCHAR* ini, const WCHAR* section, const WCHAR* key) { IniWriteString(section, key, nullptr, ini); }

// A key deleted with the file's time kept; nothing when the key is absent, so a file
// that never had it is neither created nor touched.
void DeleteKeepTime(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
    // The probe is a control character rather than kUnset, so a key that is present with the text
    // "*" or with no text is still deleted.
    constexpr WCHAR kAbsent[] = u"\x01";
    if (Read(ini, section, key, kAbsent) == kAbsent) return;
    IniWriteStringKeepTime(section, key, nullptr, ini);
}

// True for a folder as well as a file; IsFolder makes the distinction.
bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string BatchIniPath() {
    std::array<WCHAR, MAX_PATH> system{};
    const UINT n = GetSystemDirectoryW(system.data(), MAX_PATH);
    // On a short buffer the call returns the size it needs instead of the length written, so a
    // result of MAX_PATH or more must not be used as a length. An empty result means that there is
    // no usable path, and callers test for it before any file access.
    if (n == 0 || n >= MAX_PATH) return {};
    std::u16string path = std::u16string(system.data(), n) + u"\\ZUNT.ini";
    return path.size() < kValueChars ? path : std::u16string();
}

std::u16string WindowsDirectory() {
    std::array<WCHAR, MAX_PATH> dir{};
    const UINT n = GetWindowsDirectoryW(dir.data(), MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::u16string() : std::u16string(dir.data(), n);
}

// A leading "%SYSTEMDRIVE%" (and, where asked, "%SYSTEMROOT%") of an administrator's
// folder replaced by the Windows directory's drive (or the whole directory).
std::u16string ExpandFolder(std::u16string value, bool root) {
    // Only a variable at the very start is replaced, and at most one. With the Windows directory
    // C:\Windows, "%SYSTEMDRIVE%\spool" loses its first 13 characters and becomes "C:\spool"; with
    // `root`, "%SYSTEMROOT%\spool" becomes "C:\Windows\spool". Other values come back unchanged.
    static constexpr std::u16string_view kDrive = u"%SYSTEMDRIVE%", kRoot = u"%SYSTEMROOT%";
    const std::u16string windows = WindowsDirectory();
    if (PathStartsWithIgnoringCase(value, kDrive))
        value = windows.substr(0, 2) + value.substr(kDrive.size());
    else if (root && PathStartsWithIgnoringCase(value, kRoot))
        value = windows + value.substr(kRoot.size());
    return value;
}

// The ANSI form of a text; `fits` false when it needs more than `limit` bytes.
std::string Ansi(const std::u16string& text, std::size_t limit, bool& fits) {
    // Two bytes are reserved for each UTF-16 unit plus a terminator, then the string is cut at the
    // first zero byte, so out.size() is the real byte count. In a double-byte code page nine
    // two-byte characters make 18 bytes and miss a limit of 16, although the text has only nine
    // characters.
    std::string out(text.size() * 2 + 1, '\0');
    ResWideToAnsi(out.data(), text.c_str(), static_cast<std::int32_t>(out.size()));
    out.resize(std::char_traits<char>::length(out.c_str()));
    fits = out.size() <= limit;
    return out;
}

// An empty text fails, as does one over the limit, so callers that give an empty value a meaning
// of its own must test for it first.
bool IsDigits(const std::u16string& text, std::size_t limit) {
    bool fits = false;
    const std::string ansi = Ansi(text, limit, fits);
    return fits && !ansi.empty() && zunt::desc::DescIsDigitString(ansi.c_str());
}

bool IsAlnum(const std::u16string& text, std::size_t limit) {
    bool fits = false;
    const std::string ansi = Ansi(text, limit, fits);
    return fits && !ansi.empty() && zunt::desc::DescIsAlnumString(ansi.c_str());
}

// An item that the context does not have is skipped silently; SetOption and WriteItemData do the
// same, and callers get no sign of it.
void SetText(DriverContext* ctx, std::uint16_t id, const std::u16string& text) {
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmSetString(ctx, item, text.c_str());
}

void SetOption(DriverContext* ctx, std::uint16_t id, std::uint64_t option) {
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmStoreOptionValue(ctx, item, option);
}

void WriteItemData(DriverContext* ctx, std::uint16_t id) {
    if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) PrnWriteItemData(ctx->hPrinter, ctx, item);
}

// The job value of kind 1 to the open handle and printer data, with the log-code items.
void HandOnUserCode(DriverContext* ctx) {
    // No value is passed in, so the caller has to set the user-code and log-code items before this
    // call.
    JcWriteValues(ctx, kKindUserCode);
    JcWriteItemsToPrinterData(ctx, kKindUserCode);
    WriteItemData(ctx, ITM_zdmLogCodeUse);
    WriteItemData(ctx, ITM_zdmLogCode);
}

// A mode key: "0" or "1" sets the item's option, empty sets 0; other values leave it.
// Whether the key was given (not "*"), with `numbered` true for "0" or "1".
bool ApplyModeKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key, std::uint16_t item, DriverContext* ctx,
                  std::uint8_t keep, bool& modeSet) {
    const std::u16string value = Read(ini, section, key, kUnset);
    // Deleted before the value is judged, so a refused value is used up too and is not tried again
    // on the next run.
    Delete(ini, section, key);
    if (value == kUnset) return false;
    if (value.empty()) {
        SetOption(ctx, item, 0);
        ctx->work->batchKeepFlags |= keep;
    } else if (value == u"0" || value == u"1") {
        SetOption(ctx, item, value == u"1" ? 1 : 0);
        ctx->work->batchKeepFlags |= keep;
        // Set but never reset here, so one variable can gather the result of several calls. An
        // empty value leaves it alone although it stores option 0 and the keep bits.
        modeSet = true;
    }
    // Also true for a refused value such as "2", which changes neither the option nor the keep
    // bits: the caller learns that the key was present, not that it was applied.
    return true;
}

}  // namespace

void InstClearReadOnly(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    // The first test matters because the failure value has the read-only bit set as well.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

bool InstNoPendingBatchKeys(const WCHAR* iniPath, const WCHAR* section) {
    if (!iniPath || !iniPath[0] || !section || !section[0]) return true;
    // The default is empty here, so a missing key and an empty one both read as nothing to do.
    for (const WCHAR* key : kPendingWhenSet)
        if (!Read(iniPath, section, key, u"").empty()) return false;
    for (const WCHAR* key : kPendingWhenPresent)
        if (Read(iniPath, section, key, kUnset) != kUnset) return false;
    return true;
}

bool InstHasPendingBatchKeys(const WCHAR* printerName) {
    const std::u16string ini = BatchIniPath();
    return !ini.empty() && Exists(ini.c_str()) && !InstNoPendingBatchKeys(ini.c_str(), printerName);
}

bool InstHasPendingBatchKeysOfContext(DriverContext* ctx) {
    // The context's section name serves as the printer name, which is how the batch INI names its
    // sections.
    return ctx && InstHasPendingBatchKeys(CtxGetSectionName(ctx));
}

bool InstModelIniHasBatchKeys(const WCHAR* printerName, HANDLE hPrinter) {
    std::array<WCHAR, kValueChars> model{};
    // A model INI path that cannot be built counts as no pending keys, the same answer as for a
    // missing file.
    if (!CtxBuildModelIniPath(hPrinter, model.data(), kValueChars) || !model[0]) return false;
    return Exists(model.data()) && !InstNoPendingBatchKeys(model.data(), printerName);
}

bool InstHasBatchSection(HANDLE hPrinter) {
    std::array<WCHAR, kIniSectionCapacity> printer{};
    if (!CtxQueryPrinterName(hPrinter, printer.data(), kIniSectionCapacity) || !printer[0]) return false;
    const std::u16string ini = BatchIniPath();
    if (ini.empty() || !Exists(ini.c_str())) return false;
    // The escaped name is a separate copy, needed for the direct Windows call below;
    // InstNoPendingBatchKeys gets the plain printer name, as it does from the other callers.
    std::array<WCHAR, kIniSectionCapacity> section = printer;
    IniEscapeSectionName(section.data());
    // Sixteen characters are enough because only emptiness is tested: a longer section is cut and
    // the call returns 14, which is still not 0.
    std::array<WCHAR, 16> probe{};
    if (GetPrivateProfileSectionW(section.data(), probe.data(), 16, ini.c_str()) == 0) return false;
    return !InstNoPendingBatchKeys(ini.c_str(), printer.data());
}

bool InstIsBatchInstallDone(HANDLE hPrinter, std::int32_t) {
    std::uint32_t value = 0;
    DWORD type = 0, needed = 0;
    // Data of another size is refused as well: a longer value fails the call, and a shorter one
    // succeeds but leaves `needed` different from 4.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"BatchInstallDone"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS ||
        needed != sizeof value)
        return false;
    return value != 0;
}

bool InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, std::int32_t value) {
    if (!iniPath || !iniPath[0] || !section) return false;
    const std::string digits = std::to_string(value);
    // The digits and a possible minus sign are ASCII, so widening char by char gives the right
    // UTF-16 text.
    return IniWriteString(section, u"BatchInstallDone", std::u16string(digits.begin(), digits.end()).c_str(), iniPath);
}

bool InstMarkBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, std::int32_t value, HANDLE hPrinter) {
    const bool written = InstWriteBatchInstallDone(iniPath, section, value);
    if (!hPrinter) return written;
    const auto stored = static_cast<std::uint32_t>(value);
    // The printer data is written first and `written` is tested last, so a failed INI write does
    // not keep the marker out of the printer data; the result is still false then.
    return PrnSetBinaryData(hPrinter, &stored, sizeof stored, u"BatchInstallDone") && written;
}

int InstApplyBatchUserCode(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx) {
    if (!iniPath || !section || !ctx || !ctx->work) return 1;
    auto& work = *ctx->work;
    // Stays 0 when the key is absent or refused, and becomes 1 when a code was either set or
    // cleared.
    work.batchUserCodeSet = 0;
    // Read whole: a code of nine digits is refused, never cut to eight.
    const std::u16string value = Read(iniPath, section, u"SetUserCode", kUnset);
    if (value == kUnset) {
        DmClearBatchUserCodeFlag(ctx);
    } else if (value.empty()) {
        // Clearing is a change like setting: the use option goes to 0, both texts are emptied, and
        // only then does HandOnUserCode pass the emptied items on. The batch flag is cleared here,
        // whereas a code that was set marks it.
        InstWriteUserCodeOptions(section, 2, ctx);
        ItmSetRawValue(ctx, ITM_zdmLogCodeUse, 0);
        DmSetUserCodeFixedFlag(ctx, 0);
        work.batchUserCodeSet = 1;
        ItmSetTerminatedString(ctx, ITM_zdmLogCode, u"");
        ItmSetTerminatedString(ctx, ITM_zdmUserCode, u"");
        HandOnUserCode(ctx);
        DmClearBatchUserCodeFlag(ctx);
    } else if (IsDigits(value, kUserCodeBytes)) {
        // "12345678" is accepted and goes into both the log code and the user code; "123456789"
        // and "12a4" fall to the last branch, which leaves the items as they are.
        ItmSetRawValue(ctx, ITM_zdmLogCodeUse, 1);
        ItmSetTerminatedString(ctx, ITM_zdmLogCode, value.c_str());
        ItmSetTerminatedString(ctx, ITM_zdmUserCode, value.c_str());
        HandOnUserCode(ctx);
        work.batchUserCodeSet = 1;
        DmMarkBatchUserCodeFlag(ctx);
    } else {
        DmClearBatchUserCodeFlag(ctx);
    }
    Delete(iniPath, section, u"SetUserCode");
    return 1;
}

void InstApplyBatchIdentity(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx) {
    if (!iniPath || !section || !ctx || !ctx->work) return;
    // A reference to the work area's field, which ApplyModeKey also writes, so the bits from all
    // the steps below add up. It is reset first so that nothing from an earlier run remains.
    auto& keep = ctx->work->batchKeepFlags;
    keep = 0;
    // Collects the kinds whose items were changed; they are handed on together at the end, once
    // every key has been read.
    std::uint32_t mask = 0;
    bool modeSet = false;

    const std::u16string userId = Read(iniPath, section, u"SetUserID", u"");
    Delete(iniPath, section, u"SetUserID");
    if (IsAlnum(userId, kUserIdBytes)) {
        SetText(ctx, ITM_zdmUserID, userId);
        mask |= kKindUserId;
    }
    const std::u16string owner = Read(iniPath, section, u"SetOwnerID", u"");
    Delete(iniPath, section, u"SetOwnerID");
    bool ownerFits = false;
    // Called only for the length check. Unlike the user ID, the owner may contain any characters
    // as long as it fits in 16 ANSI bytes.
    Ansi(owner, kOwnerBytes, ownerFits);
    if (!owner.empty() && ownerFits) {
        SetText(ctx, ITM_zdmOwnerName, owner);
        mask |= kKindOwner;
    }

    // The authentication keys are taken in order of precedence: network key, secure mode, user
    // name, plain mode. Each of the first three, when present, sets the mode option to 1 and
    // deletes "SetAuthenticationMode", so the last step finds nothing to apply. Changing the order
    // would let a plain mode key override them.
    const std::u16string networkKey = Read(iniPath, section, u"SetAuthenticationNetworkKey", kUnset);
    if (networkKey != kUnset) {
        if (networkKey.empty()) {
            SetText(ctx, ITM_wdmAuthenticationNetworkKey, u"");
            mask |= kKindNetworkKey;
            keep |= kBatchKeepAuthenticationMode | kBatchKeepSecureMode | kBatchKeepNetworkKey | kBatchNetworkKeyCleared;
        } else if (IsAlnum(networkKey, kNetworkKeyBytes)) {
            SetText(ctx, ITM_wdmAuthenticationNetworkKey, networkKey);
            mask |= kKindNetworkKey;
            keep |= kBatchKeepAuthenticationMode | kBatchKeepSecureMode | kBatchKeepNetworkKey;
        }
        SetOption(ctx, ITM_zdmPrnFuncAuthenticationSecureMode, 1);
        SetOption(ctx, ITM_zdmPrnFuncAuthenticationMode, 1);
        // With both mode keys gone, the ApplyModeKey calls further down read them as absent and
        // leave the options just set alone.
        Delete(iniPath, section, u"SetAuthenticationSecureMode");
        Delete(iniPath, section, u"SetAuthenticationMode");
        // The key's text is overwritten before the key goes, so no copy of it is left.
        IniWriteString(section, u"SetAuthenticationNetworkKey", u" ", iniPath);
    }
    Delete(iniPath, section, u"SetAuthenticationNetworkKey");

    if (ApplyModeKey(iniPath, section, u"SetAuthenticationSecureMode", ITM_zdmPrnFuncAuthenticationSecureMode, ctx,
                     kBatchKeepAuthenticationMode | kBatchKeepSecureMode, modeSet)) {
        // Secure mode implies authentication mode, even where the secure key's own value is "0" or
        // empty.
        SetOption(ctx, ITM_zdmPrnFuncAuthenticationMode, 1);
        Delete(iniPath, section, u"SetAuthenticationMode");
    }

    const std::u16string userName = Read(iniPath, section, u"SetAuthenticationUserName", kUnset);
    Delete(iniPath, section, u"SetAuthenticationUserName");
    if (userName != kUnset) {
        if (userName.empty()) {
            SetText(ctx, ITM_wdmAuthenticationUserName, u"");
            mask |= kKindUserName;
            keep |= kBatchKeepAuthenticationMode | kBatchKeepUserName | kBatchUserNameCleared;
        } else if (IsAlnum(userName, kUserNameBytes)) {
            SetText(ctx, ITM_wdmAuthenticationUserName, userName);
            mask |= kKindUserName;
            keep |= kBatchKeepAuthenticationMode | kBatchKeepUserName;
        }
        SetOption(ctx, ITM_zdmPrnFuncAuthenticationMode, 1);
        Delete(iniPath, section, u"SetAuthenticationMode");
    }

    ApplyModeKey(iniPath, section, u"SetAuthenticationMode", ITM_zdmPrnFuncAuthenticationMode, ctx,
                 kBatchKeepAuthenticationMode, modeSet);

    // A mode key of "0" or "1" is enough to go on to the marker below, even with no job value
    // changed. An empty mode key alone is not, because it leaves modeSet false.
    if (mask == 0 && !modeSet) return;
    if (mask != 0) {
        // Cleared values are handled one by one and taken out of the mask, so the joint calls
        // below do not write them again. With a new user ID and a cleared network key the mask
        // starts as 0x2008 and is 0x0008 afterwards.
        if (keep & kBatchNetworkKeyCleared) {
            JcWriteValues(ctx, kKindNetworkKey);
            mask &= ~kKindNetworkKey;
        }
        if (keep & kBatchUserNameCleared) {
            JcDeleteValue(ctx, kJcKindUserName);
            mask &= ~kKindUserName;
        }
        JcWriteValues(ctx, mask);
        JcWriteItemsToPrinterData(ctx, mask);
    }
    InstClearReadOnly(iniPath);
    InstWriteDrvInstSet(iniPath, section, 1);
}

void InstApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx) {
    if (!iniPath || !iniPath[0] || !section || !ctx || !Exists(iniPath)) return;
    const std::u16string value = Read(iniPath, section, u"SpoolDirectory", kUnset);
    std::array<WCHAR, 32> all{};
    IniReadString(section, u"SpoolDirectoryAll", u"OFF", all.data(), static_cast<DWORD>(all.size()), iniPath);
    // Only the exact text "ON" in capitals selects the driver's registry key; otherwise the folder
    // goes to this printer's data.
    const bool forAll = std::u16string_view(all.data()) == u"ON";
    if (value != kUnset && !value.empty()) {
        const std::u16string folder = ExpandFolder(value, false);
        // The folder must already exist and have at most 238 characters (238 + 21 = 259). One that
        // fails leaves the stored setting as it was, but its keys are deleted below all the same.
        if (IsFolder(folder) && folder.size() + 21 < kValueChars) {
            // The byte count includes the terminator: "D:\spool" has 8 characters and gives 18
            // bytes.
            const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
            if (forAll)
                SysWriteDriverRegistry(u"SpoolDirectory", folder.c_str(), bytes);
            else
                PrnSetStringData(ctx->hPrinter, folder.c_str(), bytes, u"SpoolDirectory");
        }
    } else if (value.empty() && forAll) {
        // An empty folder resets the registry value only together with "SpoolDirectoryAll"; alone
        // it changes nothing, and the printer's own data is not touched.
        SysWriteDriverRegistry(u"SpoolDirectory", u"", sizeof(WCHAR));
    }
    DeleteKeepTime(iniPath, section, u"SpoolDirectory");
    DeleteKeepTime(iniPath, section, u"SpoolDirectoryAll");
}

void InstApplyDataDirectory(HANDLE hPrinter, const WCHAR* section, const WCHAR* iniPath) {
    if (!iniPath || !iniPath[0] || !section || !Exists(iniPath)) return;
    const std::u16string value = Read(iniPath, section, u"ZUNTDirectory", kUnset);
    // Present but empty resets the registry value without a folder check; an absent key reads as
    // "*" and passes both branches.
    if (value.empty()) {
        SysWriteDriverRegistry(u"_ZUNTDirectory", u"", sizeof(WCHAR));
    } else if (value != kUnset) {
        std::u16string folder = ExpandFolder(value, true);
        if (IsFolder(folder)) {
            // The separator is added only when missing, so a drive root such as "D:\" does not get
            // a second one.
            if (folder.back() != u'\\' && folder.size() + 1 < kValueChars) folder += u'\\';
            // Tested after the separator is in place, so at most 213 characters pass. "D:\Data"
            // becomes "D:\Data\_zunt", 13 characters, stored as 28 bytes. Only the parent folder
            // has been checked; the subfolder is neither checked nor created here.
            if (folder.size() + 46 < kValueChars) {
                folder += u"_zunt";
                SysWriteDriverRegistry(u"_ZUNTDirectory", folder.c_str(),
                                       static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)));
            }
        }
    }
    DeleteKeepTime(iniPath, section, u"ZUNTDirectory");
    if (PrnIsLocalOfHandle(hPrinter)) {
        const std::u16string client = Read(iniPath, section, u"ZUNTDirectoryClient", kUnset);
        // The client folder is stored as written, with no variable replaced and no check that it
        // exists. An empty value changes nothing, unlike an empty "ZUNTDirectory".
        if (!client.empty() && client != kUnset)
            PrnSetStringData(hPrinter, client.c_str(), static_cast<DWORD>((client.size() + 1) * sizeof(WCHAR)),
                             u"_ZUNTDirectoryClient");
    }
    // Outside the local-printer test, so the key is used up for other printers too, without being
    // applied.
    DeleteKeepTime(iniPath, section, u"ZUNTDirectoryClient");
}
