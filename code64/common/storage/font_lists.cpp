/*
 * Moves the three font lists between printer data, the record's items and the description. A load
 * clears the record's items, reads the stored count, writes the description's list to printer data
 * first when that count cannot be read, and hands the list it reads to the context, which the list
 * item then refers to. A write takes its list from the record or the description and can skip one
 * that equals the shadow's. Device and option lists are stored as one block each, the substitution
 * table as numbered pairs of values. When an old table is removed, its pairs must go before the
 * count that names them is overwritten.
 */
#include "storage/font_lists.h"

#include "context/context.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "description/font_queries.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/printer_data.h"

#include "winspool.h"

#include <cstring>
#include <string>

namespace {

// One list of the record and its printer-data values.
struct FontListKind {
    std::uint16_t countItem;
    std::uint16_t listItem;
    // Bytes per entry; count * entrySize sizes the allocation, the stored value and the comparison
    // with the shadow, so all three must agree on it.
    std::uint32_t entrySize;
    const WCHAR* countName;
    const WCHAR* listName;  // null: the substitution table's entry pairs
    // Gives a newly allocated list and its count; WriteList takes ownership and frees it on
    // return.
    void* (*fromDescription)(const DriverContext*, std::int32_t*);
};

const FontListKind kDeviceFonts = {ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, kFontEntrySize, u"DeviceFontNum",
                                   u"DeviceFont", [](const DriverContext* c, std::int32_t* n) -> void* {
                                       return DescGetDeviceFonts(c, n);
                                   }};
const FontListKind kOptionFonts = {ITM_zdmOptionFontNum, ITM_zdmOptionFont, kFontEntrySize, u"OptionFontNum",
                                   u"OptionFont", [](const DriverContext* c, std::int32_t* n) -> void* {
                                       return DescGetFontCartridges(c, n);
                                   }};
// The null listName is what marks this list as the substitution table: LoadList, ReadList and
// WriteList all branch on it.
const FontListKind kSubstitution = {ITM_zdmFontTableNum, ITM_zdmFontTable, kFontTableEntrySize, u"FontTableNum",
                                    nullptr, [](const DriverContext* c, std::int32_t* n) -> void* {
                                        return DescGetFontSubstitutes(c, n);
                                    }};

// Counts the entry pairs last written, apart from "FontTableNum", so that
// PrnDeleteFontTableEntries knows how many to remove.
constexpr WCHAR kLastCountName[] = u"LastFontTableNum";
constexpr WCHAR kDefaultCountName[] = u"DefFontTableNum";

// Builds the value name of one half of entry n: "TT" and 3 give "TTFontTable3", and "Dev" and 3
// with defaults give "DevFontDefTable3". Numbers start at 1.
std::u16string EntryName(const char16_t* prefix, bool defaults, std::int32_t n) {
    std::u16string name = prefix;
    name += defaults ? u"FontDefTable" : u"FontTable";
    for (char c : std::to_string(n)) name += static_cast<char16_t>(c);
    return name;
}

// Counts are stored as 2 bytes. The zero set beforehand covers a value that is missing, but
// callers must test the result to tell that apart from a stored 0.
bool ReadCount(HANDLE hPrinter, const WCHAR* name, std::int16_t* count) {
    *count = 0;
    return PrnGetData(hPrinter, count, sizeof *count, name);
}

bool WriteCount(HANDLE hPrinter, const WCHAR* name, std::int32_t count) {
    const auto value = static_cast<std::int16_t>(count);
    return PrnSetBinaryData(hPrinter, &value, sizeof value, name);
}

// Points the record's items at nothing; the list they referred to is freed (a stale
// reference kept elsewhere then resolves to nothing).
void ClearRecordList(DriverContext* ctx, const FontListKind& kind) {
    // The reference comes from the list item, so the list has to be freed before the items are
    // zeroed.
    CtxFreeList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, kind.listItem)));
    ItmSetRawValue(ctx, kind.countItem, 0);
    ItmSetRawValue(ctx, kind.listItem, 0);
}

// Reads the list of `count` entries; on success the record's items take it.
bool ReadList(HANDLE hPrinter, DriverContext* ctx, const FontListKind& kind, std::int16_t count, bool defaults) {
    // Three device fonts take 3 * 68 = 204 bytes. Both callers pass a count above 0; a negative
    // one would turn into a huge size here.
    SysMemoryPtr<std::uint8_t> list(
        static_cast<std::uint8_t*>(SysAllocZeroed(static_cast<std::size_t>(count) * kind.entrySize)));
    if (!list) return false;
    // The entry reader must return 0, so a substitution table with even one unreadable half is
    // dropped as a whole and the record stays empty.
    const bool read = kind.listName
                          ? PrnGetData(hPrinter, list.get(), static_cast<DWORD>(count) * kind.entrySize, kind.listName)
                          : PrnReadFontTableEntries(hPrinter, list.get(), count, defaults ? kFontDefaultTable : 0) == 0;
    if (!read) return false;
    // The context takes the list over only when it gives a nonzero reference. Until release, the
    // smart pointer still owns the memory and frees it on the failure path; releasing earlier
    // would leak it.
    const std::uint32_t reference = CtxAttachList(ctx, list.get());
    if (!reference) return false;
    list.release();
    ItmSetRawValue(ctx, kind.countItem, static_cast<std::uint64_t>(static_cast<std::int64_t>(count)));
    ItmSetRawValue(ctx, kind.listItem, reference);
    return true;
}

int WriteList(HANDLE hPrinter, DriverContext* ctx, const FontListKind& kind, std::uint32_t flags);

// Result 1 means the record now matches what is stored, or there was nothing to load.
int LoadList(HANDLE hPrinter, DriverContext* ctx, const FontListKind& kind) {
    if (!ctx || !ctx->devmode) return 0;
    ClearRecordList(ctx, kind);
    std::int16_t count = 0;
    if (!ReadCount(hPrinter, kind.countName, &count)) {
        // For device and option fonts WriteList gives 0 when the description has none; the record
        // then rightly keeps its cleared items.
        if (!WriteList(hPrinter, ctx, kind, kFontFromDescription)) return 1;
        if (!ReadCount(hPrinter, kind.countName, &count)) return 0;
    }
    if (count > 0) ReadList(hPrinter, ctx, kind, count, false);
    // ClearRecordList zeroed this item and ReadList sets it only on success, so a nonzero value
    // proves that the list was loaded.
    if (ItmGetRawValue(ctx, kind.countItem) != 0) return 1;
    // A stored count of 0 is a valid empty substitution table. The same count for device or option
    // fonts gives 0, as does a list that could not be read.
    return !kind.listName && count == 0 ? 1 : 0;
}

// The counts are compared first, so that memcmp covers the same number of entries on both sides. A
// shadow list that does not resolve counts as different, which makes WriteList write.
bool SameAsShadow(DriverContext* ctx, const FontListKind& kind, const void* list, std::int32_t count) {
    if (static_cast<std::int16_t>(ItmGetShadowValue(ctx, kind.countItem)) != count) return false;
    const void* shadow = CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetShadowValue(ctx, kind.listItem)));
    return shadow && std::memcmp(shadow, list, static_cast<std::size_t>(count) * kind.entrySize) == 0;
}

// The list is either a temporary copy from the description, owned by described, or borrowed from
// the context and not freed here. The record's items are not changed in either case.
int WriteList(HANDLE hPrinter, DriverContext* ctx, const FontListKind& kind, std::uint32_t flags) {
    if (!ctx) return 0;
    const bool substitution = kind.listName == nullptr;
    SysMemoryPtr<void> described;
    const void* list = nullptr;
    std::int32_t count = 0;
    if (flags & kFontFromDescription) {
        described.reset(kind.fromDescription(ctx, &count));
        list = described.get();
    } else {
        count = static_cast<std::int16_t>(ItmGetRawValue(ctx, kind.countItem));
        list = CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, kind.listItem)));
    }
    // Nothing is written for an empty list, and values already stored stay. That is success for
    // the substitution table but 0 for the other two, which LoadList and PrnSaveChangedFontTables
    // take into account.
    if (!list || count <= 0) return substitution ? 1 : 0;

    const bool defaults = substitution && (flags & kFontDefaultTable);
    // The shadow is compared only in work mode 0; in other modes, or without work data, the list
    // is written even with kFontOnlyChanged. The default table skips the test.
    if (!defaults && ctx->work && ctx->work->mode == 0 && (flags & kFontOnlyChanged) &&
        SameAsShadow(ctx, kind, list, count))
        return 1;
    if (substitution) {
        // Count and entries are written in separate statements, so a failed count does not keep
        // the entries from being tried.
        const bool counted = WriteCount(hPrinter, defaults ? kDefaultCountName : kind.countName, count);
        const bool entries = PrnWriteFontTableEntries(hPrinter, list, count, defaults ? kFontDefaultTable : 0) != 0;
        return counted && entries ? 1 : 0;
    }
    const bool counted = WriteCount(hPrinter, kind.countName, count);
    const bool listed = PrnSetBinaryData(hPrinter, list, static_cast<DWORD>(count) * kind.entrySize, kind.listName);
    return counted && listed ? 1 : 0;
}

}  // namespace

int PrnLoadDeviceFonts(HANDLE hPrinter, DriverContext* ctx) { return LoadList(hPrinter, ctx, kDeviceFonts); }
int PrnLoadOptionFonts(HANDLE hPrinter, DriverContext* ctx) { return LoadList(hPrinter, ctx, kOptionFonts); }
int PrnLoadFontSubstitution(HANDLE hPrinter, DriverContext* ctx) { return LoadList(hPrinter, ctx, kSubstitution); }

// The three loads run before their results are combined; joining the calls with && would skip the
// later lists after a failure.
int PrnLoadFontTables(HANDLE hPrinter, DriverContext* ctx) {
    const int device = PrnLoadDeviceFonts(hPrinter, ctx);
    const int option = PrnLoadOptionFonts(hPrinter, ctx);
    const int substitution = PrnLoadFontSubstitution(hPrinter, ctx);
    return device && option && substitution ? 1 : 0;
}

// Replaces the record's substitution table with the default one. The old table is cleared first,
// so a missing or zero default count leaves the record empty and still returns 1.
int PrnLoadDefaultFontSubstitution(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return 0;
    ClearRecordList(ctx, kSubstitution);
    std::int16_t count = 0;
    if (!ReadCount(hPrinter, kDefaultCountName, &count) || count <= 0) return 1;
    return ReadList(hPrinter, ctx, kSubstitution, count, true) ? 1 : 0;
}

int PrnWriteDeviceFonts(HANDLE hPrinter, DriverContext* ctx, std::uint32_t flags) {
    return WriteList(hPrinter, ctx, kDeviceFonts, flags);
}
int PrnWriteOptionFonts(HANDLE hPrinter, DriverContext* ctx, std::uint32_t flags) {
    return WriteList(hPrinter, ctx, kOptionFonts, flags);
}
int PrnWriteFontSubstitution(HANDLE hPrinter, DriverContext* ctx, std::uint16_t flags) {
    return WriteList(hPrinter, ctx, kSubstitution, flags);
}

int PrnSaveChangedFontTables(HANDLE hPrinter, DriverContext* ctx) {
    const int device = PrnWriteDeviceFonts(hPrinter, ctx, kFontOnlyChanged);
    const int option = PrnWriteOptionFonts(hPrinter, ctx, kFontOnlyChanged);
    const int substitution = PrnWriteFontSubstitution(hPrinter, ctx, kFontOnlyChanged);
    // An empty device or option list has nothing to write and is no failure here.
    (void)device;
    (void)option;
    return substitution;
}

// Works from the description alone: the record's lists are neither read nor updated, and no
// comparison with the shadow is made.
int PrnSaveFontTables(HANDLE hPrinter, DriverContext* ctx) {
    PrnWriteDeviceFonts(hPrinter, ctx, kFontFromDescription);
    PrnWriteOptionFonts(hPrinter, ctx, kFontFromDescription);
    return PrnWriteFontSubstitution(hPrinter, ctx, kFontFromDescription);
}

int PrnEnsureDefaultFontTable(HANDLE hPrinter, DriverContext* ctx) {
    std::int16_t count = 0;
    // A readable count is the whole test, so a stored count of 0 also counts as an existing
    // default table and is not replaced.
    if (ReadCount(hPrinter, kDefaultCountName, &count)) return 1;
    return PrnWriteFontSubstitution(hPrinter, ctx, kFontDefaultTable | kFontFromDescription);
}

// With two entries, bytes 0-63 and 128-191 go to the first halves, 64-127 and 192-255 to the
// second. Each output needs count * 64 bytes.
void FontTableSplit(const void* entries, void* firstHalves, void* secondHalves, std::int32_t count) {
    const auto* from = static_cast<const std::uint8_t*>(entries);
    auto* first = static_cast<std::uint8_t*>(firstHalves);
    auto* second = static_cast<std::uint8_t*>(secondHalves);
    for (std::int32_t i = 0; i < count; ++i) {
        std::memcpy(first + i * kFontTableHalfSize, from + i * kFontTableEntrySize, kFontTableHalfSize);
        std::memcpy(second + i * kFontTableHalfSize, from + i * kFontTableEntrySize + kFontTableHalfSize,
                    kFontTableHalfSize);
    }
}

// The inverse of FontTableSplit; the output needs count * 128 bytes and must not overlap the
// inputs, as memcpy is used.
void FontTableJoin(void* out, const void* firstHalves, const void* secondHalves, std::int32_t count) {
    auto* to = static_cast<std::uint8_t*>(out);
    const auto* first = static_cast<const std::uint8_t*>(firstHalves);
    const auto* second = static_cast<const std::uint8_t*>(secondHalves);
    for (std::int32_t i = 0; i < count; ++i) {
        std::memcpy(to + i * kFontTableEntrySize, first + i * kFontTableHalfSize, kFontTableHalfSize);
        std::memcpy(to + i * kFontTableEntrySize + kFontTableHalfSize, second + i * kFontTableHalfSize,
                    kFontTableHalfSize);
    }
}

// Removes only the current table's pairs; the default table's values have other names and stay.
// "LastFontTableNum" itself is left for the caller to rewrite.
void PrnDeleteFontTableEntries(HANDLE hPrinter) {
    std::int16_t last = 0;
    if (!ReadCount(hPrinter, kLastCountName, &last) || last <= 0) return;
    for (std::int32_t n = 1; n <= last; ++n) {
        PrnDeleteData(hPrinter, EntryName(u"TT", false, n).c_str());
        PrnDeleteData(hPrinter, EntryName(u"Dev", false, n).c_str());
    }
}

int PrnWriteFontTableEntries(HANDLE hPrinter, const void* entries, std::int32_t count, std::uint32_t flags) {
    if (!entries) return 0;
    const bool defaults = (flags & kFontDefaultTable) != 0;
    // Only the interface library removes the entries of an older, longer table; the
    // other two write a table only when none was stored.
    if (!defaults && zunt::CoreLibraryKind() == zunt::LibraryKind::Interface) PrnDeleteFontTableEntries(hPrinter);
    const WCHAR* countName = defaults ? kDefaultCountName : kLastCountName;
    // An empty table is recorded as count 0 with no entry values.
    if (count <= 0) return WriteCount(hPrinter, countName, 0) ? 1 : 0;
    const std::size_t halves = static_cast<std::size_t>(count) * kFontTableHalfSize;
    SysMemoryPtr<std::uint8_t> first(static_cast<std::uint8_t*>(SysAllocZeroed(halves)));
    SysMemoryPtr<std::uint8_t> second(static_cast<std::uint8_t*>(SysAllocZeroed(halves)));
    if (!first || !second) return 0;
    FontTableSplit(entries, first.get(), second.get(), count);
    bool ok = true;
    // Value numbers start at 1 but buffer offsets at 0: entry 3 is read from offset 2 * 64 = 128.
    // The &= keeps going after a failure, so the remaining values are still written.
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - 1) * kFontTableHalfSize;
        ok &= PrnSetBinaryData(hPrinter, first.get() + at, kFontTableHalfSize, EntryName(u"TT", defaults, n).c_str());
        ok &= PrnSetBinaryData(hPrinter, second.get() + at, kFontTableHalfSize, EntryName(u"Dev", defaults, n).c_str());
    }
    // If the old table had 5 entries and this one has 3, the deletion above relied on the stored
    // 5. Writing 3 any earlier would leave pairs 4 and 5 behind.
    ok &= WriteCount(hPrinter, countName, count);
    return ok ? 1 : 0;
}

std::uint32_t PrnReadFontTableEntries(HANDLE hPrinter, void* out, std::int32_t count, std::uint32_t flags) {
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    if (count <= 0) return 0;
    const bool defaults = (flags & kFontDefaultTable) != 0;
    const std::size_t halves = static_cast<std::size_t>(count) * kFontTableHalfSize;
    SysMemoryPtr<std::uint8_t> first(static_cast<std::uint8_t*>(SysAllocZeroed(halves)));
    SysMemoryPtr<std::uint8_t> second(static_cast<std::uint8_t*>(SysAllocZeroed(halves)));
    if (!first || !second) return ERROR_NOT_ENOUGH_MEMORY;
    std::uint32_t result = 0;
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - 1) * kFontTableHalfSize;
        for (auto [prefix, half] : {std::pair{u"TT", first.get()}, std::pair{u"Dev", second.get()}}) {
            // A local string, because GetPrinterDataW takes the value name as a non-const pointer.
            std::u16string name = EntryName(prefix, defaults, n);
            DWORD type = 0, needed = 0;
            // The buffer offered is exactly one half, so a longer stored value comes back as an
            // error instead of running into the next entry.
            const DWORD error = GetPrinterDataW(hPrinter, name.data(), &type, half + at, kFontTableHalfSize, &needed);
            if (error != ERROR_SUCCESS) {
                // An unreadable half leaves the whole entry empty.
                first.get()[at] = first.get()[at + 1] = 0;
                second.get()[at] = second.get()[at + 1] = 0;
                // Reading goes on after an error; a later failure replaces the code, so the caller
                // gets the last one.
                result = error;
            }
        }
    }
    // The join also runs after errors, so out is filled with whatever could be read; callers that
    // need a complete table must check the result.
    FontTableJoin(out, first.get(), second.get(), count);
    return result;
}

// Only the list items are reset, after their lists are freed; the count items keep their values,
// unlike in ClearRecordList.
int PrnFreeFontTables(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return 1;
    for (std::uint16_t item : {ITM_zdmDeviceFont, ITM_zdmOptionFont, ITM_zdmFontTable}) {
        CtxFreeList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, item)));
        ItmSetRawValue(ctx, item, 0);
    }
    return 1;
}
