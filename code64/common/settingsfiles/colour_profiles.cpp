/*
 * Keeps a numbered list of colour profiles in the settings INI and answers the notifications,
 * events and judge items that depend on it. Entries pass between the INI and the context through
 * one shared pair, the name field and the file item: loading fills the pair, storing writes it
 * out, and adding, deleting and labelling are built on those two steps. Choice items hold an
 * entry's index plus 200, so a shortened list can leave a choice without its entry, which event 36
 * mends. The page callbacks are optional, and the list work is the same without them.
 */
#include "settingsfiles/colour_profiles.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/handle_owners.h"
#include "core/library_kind.h"
#include "install/printer_information.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/decorated_strings.h"
#include "printer/printer_info.h"
#include "settingsfiles/quality_lists.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "validation/public_field_tests.h"

#include "windows.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFieldChars = 260;
// Number 112 fires this after a delete, and UcfColourSettingsEvent answers it with
// ReapplyQualityChoices.
constexpr std::uint32_t kEventQualityReapplied = 36;
// Numbers 122 and 123 send these through CtxNotifyModules instead of calling the list functions
// directly.
constexpr std::uint16_t kNotifyStoreSelected = 113, kNotifyAdd = 111;

// The header signatures of a profile this driver takes: the maker's own colour management
// module as preferred CMM, an output-device class, RGB data (the data colour space at 16;
// 20 holds the connection space, Lab or XYZ), the profile file signature and the maker as
// device manufacturer.
struct HeaderSignature {
    // Offset plus 4 must stay within kHeaderBytes, as UcfIsColourProfile compares without a bounds
    // check.
    std::uint32_t offset;
    // Four characters and the literal's ending 0, which is not compared.
    char bytes[5];
};
constexpr HeaderSignature kProfileHeader[] = {
    {4, "TVCM"}, {12, "prtr"}, {16, "RGB "}, {36, "acsp"}, {48, "TAVK"},
};
// The last row starts at 48 and is 4 bytes long, so 52 bytes cover the table; a row further on
// needs a larger value here.
constexpr std::size_t kHeaderBytes = 52;

// The items that choose a profile, in the order of the adjustment objects' note bits.
constexpr std::uint16_t kChoiceItems[] = {ITM_zdmColorMatchingMode, ITM_wdmColorMatchingText,
                                          ITM_wdmColorMatchingLine, ITM_wdmColorMatchingImage};

// The code is used twice: as the section holding the three counts, and as the tail of each entry's
// section name.
const WCHAR* Language(DriverContext* ctx) { return UlistGetLanguageCode(ctx); }

std::u16string Decimal(std::int64_t n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// The index comes before the language code, so entry 3 is found under "ColorMatching3" followed by
// the code.
std::u16string EntrySection(DriverContext* ctx, std::int32_t k) {
    return u"ColorMatching" + Decimal(k) + Language(ctx);
}

// Nothing is kept here between calls: each one goes back to the INI, so a loop that changes the
// count should take its own copy first.
std::int32_t ReadCount(DriverContext* ctx, const WCHAR* key, std::int32_t fallback) {
    return static_cast<std::int32_t>(IniReadInt(Language(ctx), key, fallback, CtxGetSettingsIniPath(ctx)));
}

ControlRecord* ProfileBox(DriverContext* ctx) {
    const PageRecord* page = CtxFindPage(ctx, kUcfProfilePage);
    return page ? CtxFindControl(ctx, page, kUcfProfileBox) : nullptr;
}

// The subtraction is signed, so a value below 200 turns negative instead of wrapping round. With 3
// entries, 202 gives 2, while 203 and 5 (which becomes -195) both give -1.
std::int32_t IndexOfStored(DriverContext* ctx, std::uint64_t stored) {
    const std::int64_t k = static_cast<std::int64_t>(stored) - kUcfProfileStoredBase;
    return k >= 0 && k < UcfGetProfileCount(ctx) ? static_cast<std::int32_t>(k) : -1;
}

// The item an adjustment object edits: 133 for the whole page, else the object's.
std::uint16_t ChoiceItemOfObject(DriverContext* ctx) {
    // Mode 0 is decided without looking at the object.
    if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) == 0) return ITM_zdmColorMatchingMode;
    switch (ItmGetRawValue(ctx, ITM_zdmAdjustObject)) {
        case 0: return ITM_wdmColorMatchingText;
        case 1: return ITM_wdmColorMatchingLine;
        default: return ITM_wdmColorMatchingImage;
    }
}

// Event 36: the profiles a user quality chose are its own; a choice whose profile left the
// list goes back to what the quality's stored copy holds.
void ReapplyQualityChoices(DriverContext* ctx) {
    const std::int32_t quality = ItmGetUserQualityIndex(ctx);
    // -1 means no user quality is in force, so there is no stored copy to go back to.
    if (quality == -1 || !ctx->items || !ctx->items->rows || ctx->items->count <= 0) return;
    std::array<std::uint64_t, std::size(kChoiceItems)> remembered{}, copied{};
    const std::int32_t count = UcfGetProfileCount(ctx);
    bool gone = false;
    for (std::size_t i = 0; i < std::size(kChoiceItems); ++i) {
        remembered[i] = ItmGetRawValue(ctx, kChoiceItems[i]);
        // With 4 entries 203 is the last valid choice and 204 is gone. Values below 200 choose no
        // profile and are left alone.
        gone = gone || (remembered[i] >= kUcfProfileStoredBase &&
                        static_cast<std::int64_t>(remembered[i]) - kUcfProfileStoredBase >= count);
    }
    // Only a choice whose profile left the list changes: without one the copy is not read.
    if (!gone) return;
    // The pop clears the items' change marks: the descriptors come back as they were (the
    // context's own rows, so that their side blocks are its own too).
    ItmOwnRows(ctx->items);
    const std::vector<ItemDescriptor> descriptors(ctx->items->rows, ctx->items->rows + ctx->items->count);
    // The quality's copy is applied to the live context merely to read four items from it; any
    // exit added between push and pop would have to pop as well.
    CtxPushSnapshot(ctx);
    UlistApplyQualityCopy(ctx, quality);
    for (std::size_t i = 0; i < std::size(kChoiceItems); ++i) copied[i] = ItmGetRawValue(ctx, kChoiceItems[i]);
    // The copied values must be read before this, since the pop takes the applied quality away
    // again.
    CtxPopSnapshot(ctx, 1);
    // Writes as many descriptors as were saved, so the push, the apply and the pop must leave the
    // row array at least that long.
    std::memcpy(ctx->items->rows, descriptors.data(), descriptors.size() * sizeof(ItemDescriptor));
    for (std::size_t i = 0; i < std::size(kChoiceItems); ++i) {
        const std::uint64_t v = remembered[i];
        // Each item is tested again, so one lost profile does not pull the other three choices
        // back to the quality's values.
        if (v >= kUcfProfileStoredBase && static_cast<std::int64_t>(v) - kUcfProfileStoredBase >= count)
            ItmSetRawValue(ctx, kChoiceItems[i], copied[i] & 0xFF);
    }
}

// The model's default entries (k below "CmmDefault") into the settings INI, each file
// named in the model relative to the driver directory made a full path.
void CopyDefaultEntries(DriverContext* ctx, const PrinterInfoCopyRecord* record, std::int32_t defaults) {
    // 580 - 565 + 1 = 16 option values exist, so entries 0 to 15 at most are copied, however many
    // the model asks for.
    for (std::int32_t k = 0; k < defaults && k < kUcfProfileOptionLast - kUcfProfileOptionBase + 1; ++k) {
        const std::u16string section = EntrySection(ctx, k);
        WCHAR name[kFieldChars + 1] = {}, file[kFieldChars + 1] = {};
        IniReadString(section.c_str(), u"zdmColorMatchingMode", u"", name, kFieldChars + 1, record->source);
        IniReadString(section.c_str(), u"wdmColorProfilePath", u"", file, kFieldChars + 1, record->source);
        // An entry without a file is still written, with an empty path, so a stale path in the
        // target does not survive.
        if (file[0]) PathMakeDriverDirRelative(file, kFieldChars + 1, ctx);
        IniWriteString(section.c_str(), u"zdmColorMatchingMode", name, record->target);
        IniWriteString(section.c_str(), u"wdmColorProfilePath", file, record->target);
    }
}

// Event 15: the list's limits from the model INI; a freshly copied list starts with its
// default entries.
std::int32_t CopyListLimits(DriverContext* ctx, const PrinterInfoCopyRecord* record) {
    const WCHAR* section = CtxGetLanguageCode(ctx);
    if (!record || !record->source || !record->target || !section || !section[0]) return 0;
    // A model without these keys gets 0 written for both, and from then on the fallbacks 16 and 4
    // of the reading functions no longer apply.
    const auto max = static_cast<std::int32_t>(IniReadInt(section, u"CmmMax", 0, record->source));
    const auto defaults = static_cast<std::int32_t>(IniReadInt(section, u"CmmDefault", 0, record->source));
    IniWriteString(section, u"CmmMax", Decimal(max).c_str(), record->target);
    IniWriteString(section, u"CmmDefault", Decimal(defaults).c_str(), record->target);
    WCHAR own[16] = {};
    // The default is a one-character text of code 1, which comes back only when the key is absent.
    // An integer read could not tell an absent count from a count of 0.
    const bool hasCount = IniReadString(section, u"CmmCount", u"\x01", own, 16, record->target) != 1 || own[0] != 1;
    // A list that is up to date and has a count is the user's and stays. Otherwise the count and
    // the default entries are written anew; sections above the count are not removed.
    if (record->upToDate != 1 || !hasCount) {
        IniWriteString(section, u"CmmCount", Decimal(defaults).c_str(), record->target);
        CopyDefaultEntries(ctx, record, defaults);
    }
    return 1;
}

// Event 16: the label of a profile value is the entry's name.
std::int32_t LabelProfileValue(DriverContext* ctx, ResDecorationEventRecord* record) {
    // Id 567, for example, stands for entry 2. Ids outside the range are answered 0.
    if (!record || record->stringId < kUcfProfileOptionBase || record->stringId > kUcfProfileOptionLast) return 0;
    const ControlRecord* name = UcfGetProfileNameControl(ctx);
    if (!name || !name->item || !record->buffer) return 1;
    // The lookup overwrites the shared name and file fields with this entry, so their earlier
    // contents are lost. An id past the count shows entry 0's name.
    UcfLoadProfileEntry(ctx, static_cast<std::int32_t>(record->stringId - kUcfProfileOptionBase));
    ItmGetString(ctx, name->item, record->buffer, kResDecorationEventChars);
    return 1;
}

// Both the table and its pointers may be null.
void Refresh(DriverContext* ctx, const UcfProfilePageCalls* pages) {
    if (pages && pages->refreshPage) pages->refreshPage(ctx);
}

}  // namespace

std::int32_t UcfGetProfileCount(DriverContext* ctx) { return ReadCount(ctx, u"CmmCount", 0); }
// The fallbacks of 4 here and 16 below hold only while the INI lacks the key.
std::int32_t UcfGetProfileDefaultCount(DriverContext* ctx) { return ReadCount(ctx, u"CmmDefault", 4); }
std::int32_t UcfGetProfileMax(DriverContext* ctx) { return ReadCount(ctx, u"CmmMax", 16); }

// Changes the number alone and touches no entry section. Growing the list therefore means raising
// the count first and then storing the new entry, because a store at or past the count is refused.
void UcfSetProfileCount(DriverContext* ctx, std::int32_t n) {
    IniWriteString(Language(ctx), u"CmmCount", Decimal(n).c_str(), CtxGetSettingsIniPath(ctx));
}

// A control that is found may still have no item, so callers test that too.
const ControlRecord* UcfGetProfileNameControl(DriverContext* ctx) {
    const PageRecord* page = CtxFindPage(ctx, kUcfProfileEntryPage);
    return page ? CtxFindControl(ctx, page, kUcfProfileNameField) : nullptr;
}

// Falls back to the plain path item, so the file half of an entry can be loaded and stored without
// the dialog page.
ItemDescriptor* UcfGetProfileFileItem(DriverContext* ctx) {
    const PageRecord* page = CtxFindPage(ctx, kUcfProfileEntryPage);
    const ControlRecord* field = page ? CtxFindControl(ctx, page, kUcfProfileFileField) : nullptr;
    return field && field->item ? field->item : ItmFindDescriptor(ctx, ITM_wdmColorProfilePath);
}

void UcfLoadProfileEntry(DriverContext* ctx, std::int32_t k) {
    if (!ctx) return;
    if (k >= UcfGetProfileCount(ctx)) k = 0;
    // Starts empty, so a negative k passes through the same writes below and blanks both fields.
    WCHAR name[kFieldChars + 1] = {}, file[kFieldChars + 1] = {};
    if (k >= 0) {
        const std::u16string section = EntrySection(ctx, k);
        IniReadString(section.c_str(), u"zdmColorMatchingMode", u"", name, kFieldChars, CtxGetSettingsIniPath(ctx));
        IniReadString(section.c_str(), u"wdmColorProfilePath", u"", file, kFieldChars, CtxGetSettingsIniPath(ctx));
    }
    if (const ControlRecord* field = UcfGetProfileNameControl(ctx); field && field->item)
        ItmSetString(ctx, field->item, name);
    if (ItemDescriptor* item = UcfGetProfileFileItem(ctx)) ItmSetString(ctx, item, file);
}

// Out-of-range indexes are ignored silently, which lets number 113 pass on the -1 of "nothing
// selected" without a test.
void UcfStoreProfileEntry(DriverContext* ctx, std::int32_t k) {
    if (!ctx || k < 0 || k >= UcfGetProfileCount(ctx)) return;
    const std::u16string section = EntrySection(ctx, k);
    WCHAR text[kFieldChars + 1] = {};
    if (const ControlRecord* field = UcfGetProfileNameControl(ctx); field && field->item) {
        ItmGetString(ctx, field->item, text, kFieldChars + 1);
        IniWriteString(section.c_str(), u"zdmColorMatchingMode", text, CtxGetSettingsIniPath(ctx));
    }
    // Drops the name left in the buffer before it is used for the path.
    text[0] = 0;
    if (ItemDescriptor* item = UcfGetProfileFileItem(ctx)) {
        ItmGetString(ctx, item, text, kFieldChars + 1);
        IniWriteString(section.c_str(), u"wdmColorProfilePath", text, CtxGetSettingsIniPath(ctx));
    }
}

void UcfDeleteProfileEntry(DriverContext* ctx, std::int32_t k) {
    const std::int32_t n = UcfGetProfileCount(ctx);
    // No selection (-1) deletes nothing: the last entry stays.
    if (!ctx || k < 0 || k >= n) return;
    // Must run upwards, each entry moving into a place already vacated: with 4 entries and k = 1,
    // entry 2 goes to 1, then 3 to 2. The shared fields end up holding the last entry moved.
    for (std::int32_t i = k + 1; i < n; ++i) {
        UcfLoadProfileEntry(ctx, i);
        UcfStoreProfileEntry(ctx, i - 1);
    }
    // Comes last because loading checks its index against the stored count: lowered earlier, the
    // load of the last entry would fall back to entry 0.
    UcfSetProfileCount(ctx, n - 1);
}

std::int32_t UcfProfileIndexOfItem(DriverContext* ctx, std::uint16_t item) {
    return IndexOfStored(ctx, ItmGetRawValue(ctx, item));
}

std::int32_t UcfSelectedProfileIndex(DriverContext* ctx) {
    const ControlRecord* box = ProfileBox(ctx);
    if (!box || !box->item) return -1;
    return IndexOfStored(ctx, ItmGetRawValue(ctx, static_cast<std::uint16_t>(box->item->id)));
}

int UcfIsColourProfile(const WCHAR* path) {
    // The libraries without pages take every file: nobody chooses one there.
    if (zunt::CoreLibraryKind() != zunt::LibraryKind::Interface) return 1;
    if (!path || !path[0]) return 0;
    // Sharing is for reading only, so a file that another process holds open for writing fails to
    // open and answers 0.
    ScopedFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    // A short file leaves the bytes it lacks 0, which no signature holds.
    std::array<char, kHeaderBytes> header{};
    DWORD read = 0;
    if (!ReadFile(file.get(), header.data(), static_cast<DWORD>(header.size()), &read, nullptr)) return 0;
    // One differing signature is enough to refuse the file.
    for (const HeaderSignature& s : kProfileHeader)
        if (std::memcmp(header.data() + s.offset, s.bytes, 4) != 0) return 0;
    return 1;
}

// Byte 0 of the module bytes has one bit per noted slot and byte 1 + slot the value. Slot 0 is the
// whole page, slots 1 to 3 the objects 0 to 2. Object 1 thus sets bit 2 of byte 0 and writes byte
// 3.
void UcfNoteColourMatching(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    std::uint8_t* note = ctx->work->moduleBytes;
    std::size_t slot = 0;
    if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) != 0) {
        const std::uint64_t object = ItmGetRawValue(ctx, ITM_zdmAdjustObject);
        // A larger object number would index past the end of kChoiceItems.
        if (object > 2) return;
        slot = 1 + static_cast<std::size_t>(object);
    }
    note[0] |= static_cast<std::uint8_t>(1u << slot);
    // One byte is kept, enough for 200 + k up to k = 55.
    note[1 + slot] = static_cast<std::uint8_t>(ItmGetRawValue(ctx, kChoiceItems[slot]));
}

std::int32_t UcfProfileListNotify(DriverContext* ctx, std::uint16_t code, const UcfProfilePageCalls* pages) {
    if (!ctx) return 0;
    switch (code) {
        case 111: {
            const std::int32_t n = UcfGetProfileCount(ctx);
            if (n < UcfGetProfileMax(ctx)) {
                // The count rises first, as entry n cannot be stored while n is still outside the
                // list. The new entry takes whatever the shared fields hold.
                UcfSetProfileCount(ctx, n + 1);
                UcfStoreProfileEntry(ctx, n);
            } else if (pages && pages->listFull) {
                pages->listFull(ctx);
            }
            return 1;
        }
        case 112: {
            // Taken before the delete, because the box's value is judged against the count, which
            // is about to drop.
            const std::int32_t c = UcfSelectedProfileIndex(ctx);
            UcfDeleteProfileEntry(ctx, c);
            // True when the last entry was deleted: its index now equals the count, so the box
            // needs another selection.
            if (c >= UcfGetProfileCount(ctx) && pages && pages->selectEntry) pages->selectEntry(ctx, -1);
            UcfNoteColourMatching(ctx);
            // Fired after the delete so that the choices are measured against the shorter list.
            CtxFireModuleEvent(ctx, kEventQualityReapplied, nullptr);
            Refresh(ctx, pages);
            return 1;
        }
        case 113: UcfStoreProfileEntry(ctx, UcfSelectedProfileIndex(ctx)); return 1;
        case 114: case 115: case 116: case 117:
            // Code 116 is index 2, the line item. A choice that is no profile gives -1, which
            // empties the fields.
            UcfLoadProfileEntry(ctx, UcfProfileIndexOfItem(ctx, kChoiceItems[code - 114]));
            return 1;
        case 118: case 119: case 120: case 121:
            UcfStoreProfileEntry(ctx, UcfProfileIndexOfItem(ctx, kChoiceItems[code - 118]));
            return 1;
        case 122:
            CtxNotifyModules(ctx, kNotifyStoreSelected);
            Refresh(ctx, pages);
            return 1;
        case 123:
            CtxNotifyModules(ctx, kNotifyAdd);
            // The count is read after the add, so this is the new entry, or the old last one when
            // the list was full.
            if (pages && pages->selectEntry) pages->selectEntry(ctx, UcfGetProfileCount(ctx) - 1);
            Refresh(ctx, pages);
            return 1;
        case 124: {
            if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) > 1) return 1;
            const std::int32_t k = UcfProfileIndexOfItem(ctx, ChoiceItemOfObject(ctx));
            // Unlike 114-117, a choice without a profile leaves the fields as they are.
            if (k != -1) UcfLoadProfileEntry(ctx, k);
            return 1;
        }
        default: return 0;
    }
}

std::int32_t UcfColourUiLessNotify(DriverContext* ctx, std::uint16_t code, void*) {
    return UcfProfileListNotify(ctx, code, nullptr);
}

std::int32_t UcfColourSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    if (!ctx) return 0;
    switch (event) {
        case kInstEventPrinterInfoCopied: return CopyListLimits(ctx, static_cast<PrinterInfoCopyRecord*>(data));
        case kResDecorationEvent: return LabelProfileValue(ctx, static_cast<ResDecorationEventRecord*>(data));
        case kEventQualityReapplied: ReapplyQualityChoices(ctx); return 1;
        default: return 0;
    }
}

std::int32_t UcfColourJudge(DriverContext* ctx, std::uint16_t item) {
    switch (item) {
        // No selection is -1 and so also reads 1, even with a default count of 0.
        case ITM_wdmJudgeHookUcf20: return UcfSelectedProfileIndex(ctx) < UcfGetProfileDefaultCount(ctx) ? 1 : 0;
        case ITM_wdmJudgeHookUcf21: return UcfGetProfileCount(ctx) >= UcfGetProfileMax(ctx) ? 1 : 0;
        case ITM_wdmJudgeHookUcf22: {
            WCHAR path[521] = {};
            ItemDescriptor* file = UcfGetProfileFileItem(ctx);
            if (!file) return 0;
            ItmGetString(ctx, file, path, std::size(path));
            return UcfIsColourProfile(path);
        }
        default: return 0;
    }
}
