// Settings files: one section of an INI-format file holding setting items under their
// member keys, headed by the model, display language and settings version that wrote it.
// One walk reads or writes every kind (user settings files, presets, quality files,
// stamp and free-size sections, the default section, the package default file, the
// device-information cache); the flag word (storage/settings_items.h) picks the section,
// the items and the checks.
//
// After every walk the context's last error (CtxGetLastError) says what happened:
// 0 success, 1 header mismatch (nothing read), 2 the file cannot be read, 3 the lock
// agreement check failed (nothing read); a failed section rewrite leaves the system error
// code there.
#pragma once
#include "storage/fast_ini.h"
#include "storage/settings_items.h"
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Points an item's storage section and name at a settings-file section and key for one
// access, and puts the item's own back on every path.
class StorageRedirect {
 public:
    StorageRedirect(ItemDescriptor* item, const WCHAR* section, const WCHAR* key)
        : item_(item), section_(item->storageSection), name_(item->storageName) {
        item_->storageSection = section;
        item_->storageName = key;
    }
    ~StorageRedirect() {
        item_->storageSection = section_;
        item_->storageName = name_;
    }
    StorageRedirect(const StorageRedirect&) = delete;
    StorageRedirect& operator=(const StorageRedirect&) = delete;

 private:
    ItemDescriptor* item_;
    const WCHAR* section_;
    const WCHAR* name_;
};

inline constexpr std::int32_t kSfileStatusOk = 0;
inline constexpr std::int32_t kSfileStatusHeaderMismatch = 1;
inline constexpr std::int32_t kSfileStatusUnreadable = 2;
inline constexpr std::int32_t kSfileStatusLockDisagreement = 3;

// Header keys of a section.
inline constexpr char16_t kSfileVersionKey[] = u"ZstVersion";
inline constexpr char16_t kSfileMachineKey[] = u"ZstMachine";
inline constexpr char16_t kSfileLanguageKey[] = u"ZstLanguage";
inline constexpr char16_t kSfileOsKindKey[] = u"ZstOSKind";
// The preset section of the default-settings text.
inline constexpr char16_t kSfileDefaultsTextSection[] = u"ZUNTZsdSection";

// Warnings the interface library shows about a settings file (the file path as insert).
inline constexpr std::uint16_t kSfileWarningHeaderMismatch = 10023;
inline constexpr std::uint16_t kSfileWarningLockDisagreement = 12041;

// Loads one section of `file` (an absolute path) into the context's record, under the
// settings lock. A plain load (flags 0, or SFILE_QUIET alone) also normalises the result
// and refuses (FALSE) a file whose header is not this model's, language's and version's.
BOOL SfileLoad(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// The merge of the context's record into itself with these merge flags that ends a plain
// load (the device-mode layer's DmMergeDevmode), which the core installs when it starts
// (CoreInstallLayerHooks); until then a plain load ends without it.
using SfileRecordMerge = int (*)(DriverContext* ctx, std::uint32_t flags);
void SfileSetRecordMerge(SfileRecordMerge merge);
// Writes the items into one section of `file`, which becomes the file's first section;
// the other sections are kept byte for byte. The context's record is left as it was.
BOOL SfileSave(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// The worker of SfileSave: under the settings lock, a plain or preset save writes what
// the user lists hold for the current choices, on a copy of the record put back after.
BOOL SfileSaveLocked(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// The item walk alone (no lock): reads or writes every eligible item of the chosen section.
BOOL WalkSettingsItems(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx);
// A writing walk whose one rewrite of the file also lays what `finish` makes of the
// section block: it is called under the file's lock with the block, the text that will
// follow it (FastIniReplaceSection) and whether every item's line was made.
using SfileWalkFinish = std::function<void(std::string& block, std::string_view rest, bool itemsMade)>;
BOOL WalkSettingsItemsWith(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx,
                           const SfileWalkFinish& finish);

// Reading (SFILE_READ in flags): checks the header of the section, from `sectionStart`
// (the section in a file buffer) or, without one, through the profile API; converts the
// record of an older minor version first. Writing: appends the header to `block` or,
// without one, writes it through the profile API. `warn` shows warning 10023 on a
// mismatch (interface library); `sameMajor` accepts any minor of the same major.
BOOL SfileCheckHeader(const WCHAR* file, const WCHAR* section, std::uint32_t flags, BOOL warn, DriverContext* ctx,
                      const char* sectionStart, FastIniBlock* block, std::uint32_t* position, BOOL sameMajor);
// Appends the header keys (all four, or "ZstVersion" alone) to `block`, or writes them
// through the profile API without one.
void SfileWriteHeader(const WCHAR* file, FastIniBlock* block, DriverContext* ctx, const WCHAR* section,
                      BOOL versionOnly);
// Versions are major * 100 + minor: TRUE when a / 100 equals b / 100 (a taken as 16 bits).
BOOL SfileSameMajorVersion(std::uint32_t a, std::uint32_t b);
// The internal items (ids first..last, always 10001..10434) that plain files also carry,
// through the profile API: the authentication modes, and on a save the lock items.
// Other flag words: nothing, TRUE.
BOOL SfileTransferInternalItems(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, std::uint16_t first,
                                std::uint16_t last);

// Puts another name in the place of the context's section name (the work area's printer
// name) for one scope and restores the kept name on every path out of it. A null or too
// long name changes nothing.
class SfileSectionNameGuard {
 public:
    SfileSectionNameGuard(DriverContext* ctx, const WCHAR* name);
    ~SfileSectionNameGuard();
    SfileSectionNameGuard(const SfileSectionNameGuard&) = delete;
    SfileSectionNameGuard& operator=(const SfileSectionNameGuard&) = delete;
    bool active() const { return active_; }

 private:
    DriverContext* ctx_;
    bool active_ = false;
    WCHAR kept_[261] = {};
};
