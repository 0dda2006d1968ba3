/*
 * Carries a model's INI data over into a settings INI. InstCopyPrinterInformationEx settles both
 * paths first, then either copies the one version key or runs three steps in order: the user
 * lists, the TAVIKINFO value and the free sizes of the default file. The last step has to follow
 * the lists, because it writes into the same entry sections and its values are meant to win. Both
 * list steps take the entry count from the model INI and build the section names alike, so a
 * change to the naming in one must be made in the other.
 */
#include "install/printer_information.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "install/default_keys.h"
#include "items/item_access.h"
#include "printer/printer_info.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <array>
#include <string>

namespace {

// Slot 2 is fetched as text through ModelText, slot 58 is read as a number straight from the
// model's slot array.
constexpr int kSlotSettingsIniName = 2;
constexpr int kSlotSettingsVersion = 58;
constexpr std::uint32_t kValueChars = 1025;
// Serves as the default of the version read, so a target without the key can be told from one with
// a version. A stored 65535 counts as missing too.
constexpr std::uint32_t kMissingVersion = 0xFFFF;
constexpr char16_t kVersionKey[] = u"ZstVersion";
constexpr const char16_t* kModelLanguageKeys[] = {u"ZstVersion", u"bIsBIDISupportForZUNTModel",
                                                   u"bIsBIDISupportForZUNTFont", u"bIsBIDISupportForZUNT"};

std::u16string Decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A missing key and an empty value both come back as an empty string, so callers cannot tell them
// apart. The buffer holds 1024 characters and the final zero.
std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
    std::array<WCHAR, kValueChars> out{};
    IniReadString(section.c_str(), key.c_str(), u"", out.data(), kValueChars, file.c_str());
    return out.data();
}

// Each selector other than 1 leads to the machine data folder. An empty result means that no path
// could be built, and the caller then returns 0.
std::u16string TargetOf(DriverContext* ctx, std::int32_t selector) {
    if (selector == 1) return CtxGetSettingsIniPath(ctx) ? CtxGetSettingsIniPath(ctx) : u"";
    std::array<WCHAR, MAX_PATH> folder{};
    const WCHAR* name = ctx->model ? ModelText(*ctx->model, kSlotSettingsIniName) : nullptr;
    if (!name || !PathGetMachineDataDir(folder.data(), MAX_PATH, ctx)) return {};
    return std::u16string(folder.data()) + u"\\" + name;
}

// The target needs the model's lists when it is new or of another major settings version.
bool NeedsUserLists(const std::u16string& target, const WCHAR* languageCode, DriverContext* ctx) {
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    const UINT stored = IniReadInt(languageCode, kVersionKey, static_cast<INT>(kMissingVersion), target.c_str());
    if (stored == kMissingVersion) return true;
    const auto ours = static_cast<std::uint32_t>(ctx->model ? ctx->model->slot[kSlotSettingsVersion] : 0);
    // Only the hundreds are compared. A stored 312 against our 305 gives 3 and 3, so the user's
    // lists stay; 298 against 305 gives 2 and 3, and the lists are copied again. Without a model
    // our version is 0.
    return static_cast<std::uint16_t>(stored) / 100 != ours / 100;
}

// "<kind>Count" of the model's language section, then each entry's section: its
// "ZstVersion" when set, and every key of the items, empty or not.
void CopyList(IniKeyWrites& writes, const std::u16string& model, const WCHAR* section, const WCHAR* languageCode,
              const char16_t* kind, const std::uint16_t* items, std::size_t itemCount, DriverContext* ctx) {
    const std::u16string countKey = std::u16string(kind) + u"Count";
    const auto count = static_cast<std::int32_t>(IniReadInt(section, countKey.c_str(), 0, model.c_str()));
    // The count goes over as it was read, before the cap of the loop applies. A missing key gives
    // 0, and a negative count makes no pass.
    writes.Write(section, countKey.c_str(), Decimal(count).c_str());
    // The model's own lists are short; a count beyond the user lists' cap is the model's
    // mistake, not an entry to copy.
    for (std::int32_t n = 0; n < count && n < static_cast<std::int32_t>(kIniMaxListCount); ++n) {
        // With the language code "XX", kind "Stamp" and n = 2 name the section "Stamp2XX".
        const std::u16string entry = kind + Decimal(n) + languageCode;
        if (const std::u16string version = Read(model, entry, kVersionKey); !version.empty())
            writes.Write(entry.c_str(), kVersionKey, version.c_str());
        for (std::size_t i = 0; i < itemCount; ++i) {
            const WCHAR* key = ItmGetMemberName(ctx, items[i]);
            if (!key || !key[0]) continue;
            // A key the model lacks is written with empty text, not skipped as in
            // CopyDefaultFreeSizes.
            writes.Write(entry.c_str(), key, Read(model, entry, key).c_str());
        }
    }
}

void CopyModelUserLists(const std::u16string& model, const std::u16string& target, DriverContext* ctx) {
    const WCHAR* section = CtxGetLanguageSection(ctx);
    const WCHAR* languageCode = CtxGetLanguageCode(ctx);
    if (!section || !languageCode) return;
    PrinterInfoCopyRecord record{model.c_str(), target.c_str(), 1};
    if (NeedsUserLists(target, languageCode, ctx)) {
        {
            // The block ends this batch of writes before the event is fired, so the modules are
            // not called while it is still open. The language keys then get a batch of their own.
            IniKeyWrites writes(target.c_str());
            CopyList(writes, model, section, languageCode, u"FreeSize", kInstFreeSizeItems,
                     std::size(kInstFreeSizeItems), ctx);
            CopyList(writes, model, section, languageCode, u"Stamp", kInstStampItems, std::size(kInstStampItems),
                     ctx);
        }
        record.upToDate = 0;
        CtxFireModuleEvent(ctx, kInstEventPrinterInfoCopied, &record);
        IniKeyWrites writes(target.c_str());
        for (const char16_t* key : kModelLanguageKeys) writes.Write(section, key, Read(model, section, key).c_str());
        return;
    }
    // The modules are told even when nothing was copied; the record then still says 1 for up to
    // date.
    CtxFireModuleEvent(ctx, kInstEventPrinterInfoCopied, &record);
}

// The free sizes of the model's package default file, where it sets them.
void CopyDefaultFreeSizes(const std::u16string& model, const std::u16string& target, DriverContext* ctx) {
    std::array<WCHAR, MAX_PATH> named{};
    if (!InstReadModelDefaultZst(named.data(), ctx) || !named[0]) return;
    PathMakeDriverDirRelative(named.data(), MAX_PATH, ctx);
    const std::u16string file = named.data();
    const WCHAR* languageCode = CtxGetLanguageCode(ctx);
    const auto count =
        static_cast<std::int32_t>(IniReadInt(CtxGetLanguageSection(ctx), u"FreeSizeCount", 0, model.c_str()));
    IniKeyWrites writes(target.c_str());
    for (std::int32_t n = 0; n < count && n < static_cast<std::int32_t>(kIniMaxListCount); ++n) {
        const std::u16string entry = u"FreeSize" + Decimal(n) + languageCode;
        for (const std::uint16_t item : kInstFreeSizeItems) {
            const WCHAR* key = ItmGetMemberName(ctx, item);
            if (!key || !key[0]) continue;
            // Only values the default file sets are written, so the sizes that CopyModelUserLists
            // left in the target remain for the others.
            if (const std::u16string value = Read(file, entry, key); !value.empty())
                writes.Write(entry.c_str(), key, value.c_str());
        }
    }
    // The sizes are flushed before the model INI is marked, so the mark is not set ahead of them.
    // The mark goes into the model INI, not into the target.
    writes.Flush();
    IniWriteStringKeepTime(u"BatchInstallDone", u"BatchInstallDone", u"1", model.c_str());
}

}  // namespace

int InstCopyPrinterInformationEx(HANDLE, std::int32_t versionOnly, DriverContext* ctx, std::int32_t selector) {
    if (!ctx || !ctx->work) return 0;
    const std::u16string model = CtxGetModelIniPath(ctx) ? CtxGetModelIniPath(ctx) : u"";
    const std::u16string target = TargetOf(ctx, selector);
    // All paths are checked before the first write, so a return of 0 means the target was not
    // written.
    if (model.empty() || target.empty() || !CtxGetLanguageSection(ctx)) return 0;
    if (versionOnly) {
        const WCHAR* section = CtxGetLanguageSection(ctx);
        IniWriteString(section, kVersionKey, Read(model, section, kVersionKey).c_str(), target.c_str());
        return 1;
    }
    CopyModelUserLists(model, target, ctx);
    IniWriteString(u"PrinterInformation", u"TAVIKINFO", Read(model, u"PrinterInformation", u"TAVIKINFO").c_str(),
                   target.c_str());
    CopyDefaultFreeSizes(model, target, ctx);
    return 1;
}

int InstCopyPrinterInformation(HANDLE hPrinter, std::int32_t versionOnly, DriverContext* ctx) {
    return InstCopyPrinterInformationEx(hPrinter, versionOnly, ctx, 0);
}
