/*
 * Keeps a context's chapter rows in one work-area array, sorted by page and ended by the first row
 * whose page is 0. An add parses the typed text, merges the new pages into the rows and puts the
 * old rows back if a check refuses; a delete closes the gap. The number of rows lives apart from
 * the array, in wdmChapterNum, so adds and deletes store it after they change the rows. The event
 * handlers at the end load and save the rows through the INI file, run them against the current
 * options and let a dialog take a copy and put it back.
 */
#include "settingsfiles/chapters.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/user_list_reload.h"
#include "settingsfiles/userlist_events.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"

#include "windows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// (option value, tray number); the name is the option value's own string but the first's.
constexpr TrayBitRow kTrayBits[] = {
    {0, 2, 13445},        {1, 3, 3},          {2, 5, 5},          {3, 6, 6},          {25, 7, 7},
    {25, 169, 169},       {27, 4, 4},         {27, 618, 618},     {28, 8, 8},         {25, 800, 800},
    {25, 801, 801},       {29, 823, 823},     {4, 439, 439},      {5, 839, 839},      {6, 837, 837},
    {3, 865, 865},        {4, 866, 866},      {16, 13260, 13260}, {17, 13261, 13261}, {18, 13262, 13262},
    {19, 13263, 13263},   {14, 13738, 13738}, {15, 13663, 13663}, {14, 13254, 13254}, {15, 13255, 13255},
    {13, 13364, 13364},   {286, 13551, 13551}, {299, 13552, 13552}, {1, 13624, 13624}, {2, 13625, 13625},
    {3, 13626, 13626},    {4, 13627, 13627},  {0, 0, 0},
};

// Slot n - 1 takes the n-th distinct tray that CountTrays meets, and event 11 changes the slots
// when a row's tray changes.
constexpr std::uint16_t kUseTrayItems[8] = {ITM_wdmChapterUseTray1, ITM_wdmChapterUseTray2, ITM_wdmChapterUseTray3,
                                            ITM_wdmChapterUseTray4, ITM_wdmChapterUseTray5, ITM_wdmChapterUseTray6,
                                            ITM_wdmChapterUseTray7, ITM_wdmChapterUseTray8};

std::uint32_t Raw(DriverContext* ctx, std::uint16_t id) { return static_cast<std::uint32_t>(ItmGetRawValue(ctx, id)); }
std::int32_t MaxRows(DriverContext* ctx) { return static_cast<std::int32_t>(Raw(ctx, ITM_wdmChapterMax) & 0xFFFF); }
std::int32_t Count(DriverContext* ctx) { return static_cast<std::int32_t>(Raw(ctx, ITM_wdmChapterNum) & 0xFFFF); }

// The rows the array holds (wdmChapterMax + 1 when made).
std::int32_t Rows(const DriverContext* ctx) { return ctx->work->moduleScratch ? ctx->work->chapterRows : 0; }
// The pointer goes stale when UcfEnsureChapterArray grows the array, so fetch it again after a
// call that may do so.
ChapterEntry* Array(const DriverContext* ctx) { return static_cast<ChapterEntry*>(ctx->work->moduleScratch); }

// Number of a digit run (saturating past the page limit); -1 for an empty run.
std::int32_t Number(std::u16string_view digits) {
    // An empty run comes from text such as "5,,6"; CollectPages refuses the -1, while LastPageOf
    // falls back to the row's own page.
    if (digits.empty()) return -1;
    std::int64_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        // Clamping on each digit keeps a long run from overflowing, and one past the limit still
        // fails the callers' range checks.
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), kChapterLastPage + 1);
    }
    return static_cast<std::int32_t>(value);
}

// The last page of a range text ("3-5" -> 5, "7" -> 7); `page` for an empty text.
std::int32_t LastPageOf(const WCHAR* text, std::int32_t page) {
    // The text must be terminated within its 16 cells; SetText leaves the last cell zero for this.
    std::u16string_view t(text, std::char_traits<WCHAR>::length(text));
    if (t.empty()) return page;
    const std::size_t dash = t.find(u'-');
    const std::int32_t last = Number(dash == std::u16string_view::npos ? t : t.substr(dash + 1));
    return last < 0 ? page : last;
}

void SetText(WCHAR* out16, const std::u16string& text) {
    // All 16 cells are cleared and at most 15 filled, so a terminator remains and no old
    // characters follow a shorter text.
    std::memset(out16, 0, 16 * sizeof(WCHAR));
    std::memcpy(out16, text.data(), std::min<std::size_t>(text.size(), 15) * sizeof(WCHAR));
}

std::u16string Decimal(std::int32_t n) {
    std::u16string s;
    for (const char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
}

// One collected page with its text.
struct Collected {
    // For kind 3 this is the first page of the range, and the text holds both ends.
    std::int32_t page;
    std::u16string text;
};

// Steps 2-5 of an add: the typed entry into sorted page numbers (kind 3: range starts with
// their texts). 0, or the refusal's message id.
std::uint16_t CollectPages(std::u16string text, bool ranges, std::int32_t max, std::vector<Collected>& out) {
    // Spaces are refused too, so the steps below only have to deal with digits, commas and dashes.
    for (char16_t c : text)
        if (!(c >= u'0' && c <= u'9') && c != u',' && c != u'-') return kChapterMsgBadCharacter;
    // Keeps pages unique across ranges and single pages: "3-5,4" collects page 4 once.
    auto collected = [&](std::int32_t page) {
        return std::any_of(out.begin(), out.end(), [&](const Collected& c) { return c.page == page; });
    };
    // Every range cut out of the text, its pages collected.
    std::size_t pos = 0;
    // Ranges are cut out first so that only single pages remain. For "1,3-5,8" the dash is at 3,
    // start is 2 and end is 5; pages 3, 4 and 5 are collected, four characters are erased and
    // "1,8" is left with pos at 2.
    for (;;) {
        const std::size_t dash = text.find(u'-', pos);
        if (dash == std::u16string::npos) break;
        // Refuses "-5", "3-", "3-,4" and "3--5". A missing first number after a comma, as in
        // "1,-5", passes here and fails below, when Number gets an empty run.
        if (dash == pos || dash + 1 == text.size() || text[dash + 1] == u',' || text[dash + 1] == u'-')
            return kChapterMsgMalformed;
        std::size_t start = pos;
        // The nearest comma before the dash marks where the range starts; single pages further
        // left stay in the text for the last loop. A comma before pos belongs to text already
        // passed, so the range then starts at pos itself.
        const std::size_t comma = text.rfind(u',', dash);
        if (comma != std::u16string::npos && comma >= pos) {
            if (comma == 0) return kChapterMsgMalformed;
            start = comma + 1;
        }
        const std::size_t end = text.find(u',', dash + 1);
        const std::u16string_view second =
            std::u16string_view(text).substr(dash + 1, end == std::u16string::npos ? std::u16string::npos : end - dash - 1);
        // Catches "3-5-7", whose second part would be "5-7".
        if (second.find(u'-') != std::u16string_view::npos) return kChapterMsgMalformed;
        std::int32_t first = Number(std::u16string_view(text).substr(start, dash - start));
        std::int32_t last = Number(second);
        if (first < 0 || last < 0) return kChapterMsgMalformed;
        // Reversed ends are accepted: "5-3" is taken as 3-5.
        if (first > last) std::swap(first, last);
        if (first < 1 || last > kChapterLastPage) return kChapterMsgMalformed;
        if (ranges) {
            // Equal ends are stored as a single number, so "4-4" becomes "4", which LastPageOf
            // reads back as 4.
            out.push_back({first, first == last ? Decimal(first) : Decimal(first) + u"-" + Decimal(last)});
            if (static_cast<std::int32_t>(out.size()) > max || out.size() > kChapterEntryChars) return kChapterMsgTooMany;
        } else {
            for (std::int32_t page = first; page <= last; ++page) {
                if (collected(page)) continue;
                out.push_back({page, Decimal(page)});
                // The limit is tested after each push, so a huge range stops as soon as it has one
                // page too many instead of being expanded to its end.
                if (static_cast<std::int32_t>(out.size()) > max || out.size() > kChapterEntryChars)
                    return kChapterMsgTooMany;
            }
        }
        if (end != std::u16string::npos) {
            // The comma after the range goes with it and the one before it stays, so the
            // neighbours remain separated by exactly one comma.
            text.erase(start, end + 1 - start);
            pos = start;
        } else {
            // The last range has no comma after it, so the one before it is removed instead:
            // "1,3-5" becomes "1". With pos at the end of the text the next search finds no dash
            // and the loop ends.
            text.erase(start);
            if (start > 0 && text[start - 1] == u',') text.erase(start - 1);
            pos = text.size();
        }
    }
    // What is left: single pages separated by ','; a trailing ',' is taken.
    std::size_t at = 0;
    // An empty text skips this loop, so an empty entry collects nothing and is not refused.
    while (at < text.size()) {
        const std::size_t comma = text.find(u',', at);
        const std::u16string_view piece =
            std::u16string_view(text).substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
        const std::int32_t page = Number(piece);
        // An empty piece gives -1 and is refused here, as in "1,,2".
        if (page < 1 || page > kChapterLastPage) return kChapterMsgMalformed;
        // Single pages are not held against max here; the merge in UcfChapterAddPages refuses when
        // the rows run out.
        if (!collected(page) && out.size() < kChapterEntryChars) out.push_back({page, Decimal(page)});
        if (comma == std::u16string::npos) break;
        at = comma + 1;
    }
    // The merge walks the pages in ascending order and depends on this sort. A stable sort keeps
    // ranges with the same start in the order typed.
    std::stable_sort(out.begin(), out.end(), [](const Collected& a, const Collected& b) { return a.page < b.page; });
    return 0;
}

// The distinct trays of kind-0 rows into wdmChapterTrayNum and the use-tray items;
// 10066 when there are more than `limit` (-1: no limit).
std::uint16_t CountTrays(DriverContext* ctx, const ChapterEntry* rows, std::int32_t used, std::int32_t limit) {
    std::uint32_t seen = 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        if (rows[i].page == 0) break;
        if (rows[i].kind != 0) continue;
        // The stored tray value is first turned into its table number, and that number modulo 32
        // picks the bit, so the shift stays below the width of the mask.
        const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(UcfChapterTrayEntry(ctx, rows[i].tray)) % 32);
        if (seen & bit) continue;
        seen |= bit;
        ++count;
        if (limit >= 0 && count > limit) return kChapterMsgTooManyTrays;
        ItmSetRawValue(ctx, ITM_wdmChapterTrayNum, static_cast<std::uint64_t>(count));
        // More than eight trays: the first item takes it.
        ItmSetRawValue(ctx, kUseTrayItems[count <= 8 ? count - 1 : 0], static_cast<std::uint64_t>(rows[i].tray));
    }
    // Needed when there is no kind-0 row: the loop has then stored nothing, and the count must
    // still become 0. Use-tray items past the count keep their earlier values.
    ItmSetRawValue(ctx, ITM_wdmChapterTrayNum, static_cast<std::uint64_t>(count));
    return 0;
}

const WCHAR* SectionOf(DriverContext* ctx, std::uint32_t flags) {
    // Bit 8 selects the section named by the settings file itself; without it the rows are under
    // the printer's name.
    return (flags & 8) ? CtxGetFileSectionName(ctx) : CtxGetPrinterName(ctx);
}
const WCHAR* IniOf(DriverContext* ctx, const WCHAR* iniPath) { return iniPath ? iniPath : CtxGetSettingsIniPath(ctx); }

// Rows are counted from 0 in memory and from 1 in the file: k = 0 with "wdmChapterPage" gives
// "wdmChapterPage1".
std::u16string Key(const char16_t* name, std::int32_t k) { return name + Decimal(k + 1); }

// Item 996 goes with presets (its descriptor's preset bits).
bool CountIsPresetMember(DriverContext* ctx) {
    const ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_wdmChapterNum);
    return item && (item->flags & 0xC) != 0;
}

// The rows a sub-dialog saved: {rows; the rows themselves}.
struct SavedRows {
    // Row count of the array at the time of the copy; event 27 needs it because the array may have
    // grown since.
    std::int32_t rows;
    std::int32_t reserved;
};
// The rows start directly behind the header in the same allocation, so freeing the header frees
// them too.
ChapterEntry* SavedEntries(SavedRows* saved) { return reinterpret_cast<ChapterEntry*>(saved + 1); }

}  // namespace

const TrayBitRow* UcfTrayBitTable() { return kTrayBits; }

// An unlisted value stops at the closing zero row, so the reference is valid in any case and a
// nameId of 0 marks the miss.
const TrayBitRow& UcfFindTrayRow(std::uint16_t value) {
    const TrayBitRow* row = kTrayBits;
    while (row->nameId && row->value != value) ++row;
    return *row;
}

// An unlisted value gives the closing row's 0; UcfFindTrayOfValue gives -1 for it instead.
std::uint32_t UcfTrayNumber(std::uint16_t value) { return UcfFindTrayRow(value).tray; }

std::int32_t UcfFindTrayOfValue(std::uint16_t value, std::uint16_t* nameId) {
    const TrayBitRow& row = UcfFindTrayRow(value);
    if (nameId) *nameId = row.nameId;
    return row.nameId ? static_cast<std::int32_t>(row.tray) : -1;
}

std::int32_t UcfChapterTrayEntry(DriverContext* ctx, std::int16_t tray) {
    // The tray goes through two steps: the descriptor of wdmChapterTray turns the stored value
    // into an option value, and the table turns that into a tray number. Without a descriptor
    // option value 0 is looked up.
    const ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_wdmChapterTray);
    const std::uint64_t option =
        item ? ItmToOptionValue(ctx, item, static_cast<std::uint64_t>(static_cast<std::uint16_t>(tray))) : 0;
    return static_cast<std::int32_t>(UcfTrayNumber(static_cast<std::uint16_t>(option)));
}

// Makes the array on first use and later only grows it; a lower wdmChapterMax keeps the larger
// one. Growing frees the old block, so row pointers taken earlier become invalid. The result is
// null for a context without a work area or items, or when the first allocation fails.
ChapterEntry* UcfEnsureChapterArray(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->items) return nullptr;
    // The extra row leaves a free one behind a full list, so scans that stop at page 0 find an
    // end.
    const std::int32_t rows = MaxRows(ctx) + 1;
    if (Rows(ctx) >= rows) return Array(ctx);
    auto* grown = static_cast<ChapterEntry*>(SysAllocZeroed(sizeof(ChapterEntry) * static_cast<std::size_t>(rows)));
    // If growing fails the old, smaller array stays in use, which is why callers bound their
    // indexes by Rows as well as by the count.
    if (!grown) return Rows(ctx) ? Array(ctx) : nullptr;
    // The new block is zero-filled, so the rows behind the copied ones are already free.
    if (Rows(ctx)) std::memcpy(grown, Array(ctx), sizeof(ChapterEntry) * static_cast<std::size_t>(Rows(ctx)));
    SysFreeMemory(ctx->work->moduleScratch);
    ctx->work->moduleScratch = grown;
    ctx->work->chapterRows = rows;
    return grown;
}

ChapterEntry* UcfGetChapterEntry(DriverContext* ctx, std::int32_t index) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    // The null test has to come first, because Count and Rows read through the context that
    // UcfEnsureChapterArray has just checked.
    if (!rows || index < 0 || index >= Count(ctx) || index >= Rows(ctx)) return nullptr;
    return &rows[index];
}

std::int32_t UcfGetChapterCount(DriverContext* ctx) { return ctx ? Count(ctx) : 0; }

std::vector<ChapterEntry> UcfCopyChapterRows(DriverContext* ctx) {
    // Free rows are copied too, so putting the copy back also brings back where the list ended.
    const ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    return rows ? std::vector<ChapterEntry>(rows, rows + Rows(ctx)) : std::vector<ChapterEntry>{};
}

// Puts back rows taken by UcfCopyChapterRows. Clearing first leaves free rows behind a shorter
// copy, and a longer one is cut to the array. wdmChapterNum is not changed, so the caller has to
// see to the count.
void UcfPutChapterRows(DriverContext* ctx, const std::vector<ChapterEntry>& saved) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    if (!rows) return;
    std::memset(rows, 0, sizeof(ChapterEntry) * static_cast<std::size_t>(Rows(ctx)));
    std::memcpy(rows, saved.data(), sizeof(ChapterEntry) * std::min<std::size_t>(saved.size(), Rows(ctx)));
}

void UcfClearChapterLoadedMark(DriverContext* ctx) {
    // With the mark at 0, event 12 loads the chapter data again the next time it arrives.
    if (ctx && ctx->work) ctx->work->moduleFlag = 0;
}

std::int32_t UcfLoadChapters(DriverContext* ctx, const WCHAR* iniPath, std::uint32_t flags) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    if (!rows) return 0;
    const std::int32_t max = MaxRows(ctx);
    // The count comes from the item and not from the file's rows, so wdmChapterNum must hold its
    // loaded value before this is called.
    std::int32_t count = Count(ctx);
    if (count == 0) return 0;
    const WCHAR* ini = IniOf(ctx, iniPath);
    const WCHAR* section = SectionOf(ctx, flags);
    // A hand-edited file may claim more rows than the list holds, or pages out of range:
    // the list ends at the first row it cannot hold.
    std::int32_t used = std::min(count, max);
    for (std::int32_t k = 0; k < max; ++k) {
        ChapterEntry& row = rows[k];
        row = ChapterEntry{};
        // Rows past the end are only cleared, without reading their keys.
        if (k >= used) continue;
        const std::int32_t page = static_cast<std::int32_t>(IniReadInt(section, Key(u"wdmChapterPage", k).c_str(), 0, ini));
        if (page < 1 || page > kChapterLastPage) {
            // Lowering used makes the later passes skip their reads. With a count of 5 and a bad
            // page in the third row, k is 2, two rows are kept and 2 is stored as the new count.
            used = k;
            continue;
        }
        row.page = static_cast<std::int16_t>(page);
        row.kind = static_cast<std::uint8_t>(IniReadInt(section, Key(u"wdmChapterKind", k).c_str(), 0, ini));
        row.tray = static_cast<std::int16_t>(IniReadInt(section, Key(u"wdmChapterTray", k).c_str(), 0, ini));
        row.print = static_cast<std::uint8_t>(IniReadInt(section, Key(u"wdmChapterPrint", k).c_str(), 0, ini));
        WCHAR text[16] = {};
        IniReadString(section, Key(u"wdmChapterPageRange", k).c_str(), u"", text, 16, ini);
        if (text[0]) std::memcpy(row.text, text, sizeof text);
    }
    if (used != count) ItmSetRawValue(ctx, ITM_wdmChapterNum, static_cast<std::uint64_t>(used));
    return used;
}

// Writes the rows under the printer's name in every case; unlike loading, it has no flags to pick
// the file's own section.
std::int32_t UcfSaveChapters(DriverContext* ctx, const WCHAR* iniPath) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    if (!rows) return 0;
    IniKeyWrites writes(IniOf(ctx, iniPath));
    const WCHAR* section = CtxGetPrinterName(ctx);
    const std::int32_t count = std::min(Count(ctx), Rows(ctx));
    for (std::int32_t k = 0; k < count; ++k) {
        const ChapterEntry& row = rows[k];
        writes.Write(section, Key(u"wdmChapterPage", k).c_str(), Decimal(row.page).c_str());
        writes.Write(section, Key(u"wdmChapterKind", k).c_str(), Decimal(row.kind).c_str());
        writes.Write(section, Key(u"wdmChapterTray", k).c_str(), Decimal(row.tray).c_str());
        writes.Write(section, Key(u"wdmChapterPrint", k).c_str(), Decimal(row.print).c_str());
        // One cell more than the row's text, so that a text filling all 16 cells is still
        // terminated when written.
        WCHAR text[17] = {};
        std::memcpy(text, row.text, sizeof row.text);
        writes.Write(section, Key(u"wdmChapterPageRange", k).c_str(), text);
        // A free row before the count is reached ends the list: with a count of 4 and page 0 in
        // the third row, that row's keys are still written, the count becomes 2 and the fourth row
        // is left out.
        if (row.page == 0) {
            ItmSetRawValue(ctx, ITM_wdmChapterNum, static_cast<std::uint64_t>(k));
            break;
        }
    }
    writes.Flush();
    return 0;
}

// Reads one value straight from the file without touching the array; k counts from 0, and key
// codes other than 1, 2 and 3 read the print value.
std::int32_t UcfReadChapterValue(DriverContext* ctx, std::int32_t k, std::uint32_t keyCode, const WCHAR* iniPath,
                                 std::uint32_t flags) {
    const char16_t* name = keyCode == 1   ? u"wdmChapterPage"
                           : keyCode == 2 ? u"wdmChapterTray"
                           : keyCode == 3 ? u"wdmChapterKind"
                                          : u"wdmChapterPrint";
    return static_cast<std::int32_t>(IniReadInt(SectionOf(ctx, flags), Key(name, k).c_str(), 0, IniOf(ctx, iniPath)));
}

// The buffer must have room for 16 characters.
void UcfReadChapterText(DriverContext* ctx, std::int32_t k, const WCHAR* iniPath, WCHAR* out16, std::uint32_t flags) {
    if (!out16) return;
    IniReadString(SectionOf(ctx, flags), Key(u"wdmChapterPageRange", k).c_str(), u"", out16, 16, IniOf(ctx, iniPath));
}

// Merges the typed pages into the sorted rows: o walks the old rows, n the new pages, and k is the
// next row written. Old pages 2 and 5 with new pages 3 and 5 give 2, 3, 5, where the new 5
// replaces the old one. Returns 0 or the refusal's message id; 0 also comes back when there is no
// array.
std::uint16_t UcfChapterAddPages(DriverContext* ctx, const WCHAR* text, std::int32_t* select) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    if (!rows) return 0;
    const std::int32_t max = MaxRows(ctx);
    const std::uint32_t kind = Raw(ctx, ITM_wdmChapterKind) & 0xFF;
    std::u16string entry(text ? text : u"");
    // Characters past the limit are cut off without a message, and the rest is parsed as if typed
    // alone.
    if (entry.size() > kChapterEntryChars) entry.resize(kChapterEntryChars);
    std::vector<Collected> pages;
    if (const std::uint16_t refused = CollectPages(entry, kind == 3, max, pages)) return refused;

    // The merge writes into the live array while it still reads the old rows, so it reads them
    // from this copy. From here on a refusal must go through refuse, which puts the copy back.
    const std::vector<ChapterEntry> before(rows, rows + Rows(ctx));
    auto refuse = [&](std::uint16_t message) {
        std::memcpy(rows, before.data(), sizeof(ChapterEntry) * before.size());
        return message;
    };
    const auto tray = static_cast<std::int16_t>(Raw(ctx, ITM_wdmChapterTray));
    const auto print = static_cast<std::uint8_t>(Raw(ctx, ITM_wdmChapterPrint));
    const bool coverRule = Raw(ctx, ITM_zdmFuncSelectCover) != 0 && Raw(ctx, ITM_zdmCoverType) != 1;
    const std::size_t oldRows = before.size();
    std::size_t o = 0, n = 0;
    std::int32_t k = 0;
    for (;;) {
        // The old list ends at its first free row or at the end of the array.
        const bool oldFree = o >= oldRows || before[o].page == 0;
        const bool newDone = n >= pages.size();
        if (oldFree && newDone) break;
        // Tested while something is still to be placed, so exactly max rows fit and one more is
        // refused.
        if (k >= max) return refuse(kChapterMsgTooMany);
        if (!newDone) {
            const std::int32_t f = pages[n].page;
            const std::int32_t l = kind == 3 ? LastPageOf(pages[n].text.c_str(), f) : f;
            if (static_cast<std::size_t>(k) < oldRows && before[k].page != 0) {
                const ChapterEntry& at = before[k];
                if (at.kind == 3) {
                    const std::int32_t a = at.page, b = LastPageOf(at.text, at.page);
                    // A new range f-l meets an old range a-b in three ways: its start lies inside,
                    // its end lies inside, or it encloses the old one. Against 3-5, the ranges
                    // 5-7, 1-3 and 2-9 fail by the first, second and third test. For a single page
                    // f equals l.
                    if ((f >= a && f <= b) || (l >= a && l <= b) || (f < a && l > b)) return refuse(kChapterMsgOverlap);
                } else if (kind == 3 && at.page >= f && at.page <= l) {
                    // The old row is a single page here, and a new range may not swallow it.
                    return refuse(kChapterMsgOverlap);
                }
            }
            if (kind == 3 && coverRule && f == 1) return refuse(kChapterMsgRangeOnCover);
            // A page equal to the row just written is dropped without using a row, so an entry
            // that repeats a range start adds it once.
            if (k > 0 && rows[k - 1].page == f) {
                ++n;
                continue;
            }
        }
        if (!oldFree && (newDone || before[o].page < pages[n].page)) {
            rows[k++] = before[o++];
            continue;
        }
        // The old row with the same page is stepped over, so the new one takes its place with the
        // current kind, tray and print value.
        if (!oldFree && before[o].page == pages[n].page) ++o;
        ChapterEntry& row = rows[k++];
        // The slot may still hold an old row, and kinds other than 0 and 3 set no tray, print
        // value or text, so everything is cleared first.
        row = ChapterEntry{};
        row.page = static_cast<std::int16_t>(pages[n].page);
        row.kind = static_cast<std::uint8_t>(kind);
        if (kind == 0 || kind == 3) {
            row.tray = tray;
            row.print = print;
        }
        if (kind == 3) SetText(row.text, pages[n].text);
        ++n;
    }
    // Frees whatever lies behind the merged rows, so the list ends at row k.
    for (std::size_t i = static_cast<std::size_t>(k); i < oldRows; ++i) rows[i] = ChapterEntry{};

    // The mask keeps the limit from being negative, so it cannot turn into CountTrays' "no limit";
    // a maximum of 0 refuses the first kind-0 row.
    if (CountTrays(ctx, rows, k, static_cast<std::int32_t>(Raw(ctx, ITM_wdmChapterTrayMax) & 0xFFFF)))
        return refuse(kChapterMsgTooManyTrays);
    // A tray may not have print value 2 in one row and 1 in another. All pairs are compared,
    // whichever of the two rows comes first.
    for (std::int32_t i = 0; i < k; ++i) {
        if (rows[i].print != 2) continue;
        for (std::int32_t j = 0; j < k; ++j)
            if (rows[j].print == 1 && rows[j].tray == rows[i].tray) return refuse(kChapterMsgPrintClash);
    }
    // The count is stored only after the last check, so a refused add leaves it as it was.
    ItmSetRawValue(ctx, ITM_wdmChapterNum, static_cast<std::uint64_t>(k));
    // Selects the last row of the list, or -1 when the list is empty.
    if (select) *select = k - 1;
    return 0;
}

std::int32_t UcfChapterDeleteRow(DriverContext* ctx, std::int32_t row, std::int32_t* select) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    const std::int32_t count = std::min(Count(ctx), Rows(ctx));
    if (!rows || row < 0 || row >= count || rows[row].page == 0) return 1;
    const std::int32_t total = Rows(ctx);
    // Closes the gap by moving the rows behind it up by one. With 5 rows in the array and row 1
    // deleted, rows 2 to 4 move to 1 to 3 and row 4 is then cleared, as it would otherwise stay
    // there twice.
    std::memmove(&rows[row], &rows[row + 1], sizeof(ChapterEntry) * static_cast<std::size_t>(total - row - 1));
    rows[total - 1] = ChapterEntry{};
    // The new count is taken from the array itself instead of subtracting one, so it agrees with
    // the first free row.
    std::int32_t j = 0;
    while (j < total && rows[j].page != 0) ++j;
    // UcfChapterRestoreCount needs the old count, so it has to be read before the next line
    // replaces it.
    ctx->work->chapterSavedCount = Count(ctx);
    ItmSetRawValue(ctx, ITM_wdmChapterNum, static_cast<std::uint64_t>(j));
    // The selection stays at the same index unless the last row went: deleting index 2 of three
    // rows leaves j at 2 and selects 1. An emptied list gives 0.
    if (select) *select = row == j && j > 0 ? j - 1 : row;
    return 0;
}

void UcfChapterDeleteAll(DriverContext* ctx) {
    ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    if (!rows) return;
    std::memset(rows, 0, sizeof(ChapterEntry) * static_cast<std::size_t>(Rows(ctx)));
    ctx->work->chapterSavedCount = Count(ctx);
    ItmSetRawValue(ctx, ITM_wdmChapterNum, 0);
}

// Brings back only the count from before the last delete; the rows have to be put back separately,
// as event 27 does.
void UcfChapterRestoreCount(DriverContext* ctx) {
    if (ctx && ctx->work)
        ItmSetRawValue(ctx, ITM_wdmChapterNum, static_cast<std::uint64_t>(ctx->work->chapterSavedCount));
}

void UcfChapterRecountTrays(DriverContext* ctx) {
    const ChapterEntry* rows = UcfEnsureChapterArray(ctx);
    // No limit is passed, so the tray items are brought up to date without a refusal.
    if (rows) CountTrays(ctx, rows, std::min(Count(ctx), Rows(ctx)), -1);
}

std::int32_t UcfAddChapter(DriverContext* ctx, void*, std::int32_t, const WCHAR* text) {
    // UcfChapterAddPages also returns 0 when there is no array, so the second test is what turns
    // that case into a failure.
    return UcfChapterAddPages(ctx, text, nullptr) == 0 && UcfEnsureChapterArray(ctx) ? 0 : 1;
}

std::int32_t UcfDeleteChapterAt(DriverContext* ctx, std::int32_t row) { return UcfChapterDeleteRow(ctx, row, nullptr); }

std::int32_t UcfClearChapters(DriverContext* ctx) {
    if (!UcfEnsureChapterArray(ctx)) return 1;
    UcfChapterDeleteAll(ctx);
    return 0;
}

std::int32_t UcfChapterNotify(DriverContext* ctx, std::uint16_t code, void*) {
    constexpr std::uint16_t kMedia[] = {ITM_zdmCoverMediaType, ITM_zdmBackCoverMediaType, ITM_zdmMPInputMediaType,
                                        ITM_zdmChapterMediaType, ITM_zdmReverseCoverMediaType};
    if (code < 303 || code > 307) return 0;
    // The code picks the item that was changed and the loop copies its value to the other four:
    // 305 copies ITM_zdmMPInputMediaType. The order of kMedia must therefore match the codes.
    const std::uint64_t value = ItmGetRawValue(ctx, kMedia[code - 303]);
    for (std::uint16_t item : kMedia)
        if (item != kMedia[code - 303]) ItmSetRawValue(ctx, item, value);
    return 1;
}

std::int32_t UcfChapterSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    switch (event) {
        case kPrnEventMemberKeySave:
        case kPrnEventMemberKeyLoad: return UcfChapterMemberKeyEvent(ctx, event, data, state);
        case 8:
        case 9:
        case 10: return UcfChapterDeviceEvent(ctx, event, data);
        case 11: {  // the rows against the current options
            // The tray and print items serve as working space for each row below, so their own
            // values are kept here and put back at the end.
            const std::uint64_t keptTray = ItmGetRawValue(ctx, ITM_wdmChapterTray);
            const std::uint64_t keptPrint = ItmGetRawValue(ctx, ITM_wdmChapterPrint);
            ChapterEntry* rows = UcfEnsureChapterArray(ctx);
            const std::int32_t count = rows ? std::min({Count(ctx), MaxRows(ctx), Rows(ctx)}) : 0;
            for (std::int32_t i = 0; i < count && rows[i].page; ++i) {
                ItmSetRawValue(ctx, ITM_wdmChapterTray, static_cast<std::uint64_t>(static_cast<std::uint16_t>(rows[i].tray)));
                // The item actions may change the stored value; what is read back afterwards is
                // the tray the row gets.
                ItmRunItemActions(ctx, ITM_wdmChapterTray);
                const auto tray = static_cast<std::int16_t>(Raw(ctx, ITM_wdmChapterTray));
                if (tray != rows[i].tray) {
                    // The use-tray item that named the row's old tray has to follow the change;
                    // only the first match is updated.
                    for (std::uint16_t item : kUseTrayItems)
                        if (static_cast<std::int16_t>(Raw(ctx, item)) == rows[i].tray) {
                            ItmSetRawValue(ctx, item, static_cast<std::uint64_t>(static_cast<std::uint16_t>(tray)));
                            break;
                        }
                    rows[i].tray = tray;
                }
                // The print value is run while the row's tray is still stored in its item, so the
                // actions see both values of the same row.
                ItmSetRawValue(ctx, ITM_wdmChapterPrint, rows[i].print);
                ItmRunItemActions(ctx, ITM_wdmChapterPrint);
                rows[i].print = static_cast<std::uint8_t>(Raw(ctx, ITM_wdmChapterPrint));
            }
            ItmSetRawValue(ctx, ITM_wdmChapterTray, keptTray);
            ItmSetRawValue(ctx, ITM_wdmChapterPrint, keptPrint);
            return 1;
        }
        case 12: {  // the chapter data, once per context
            auto* answer = static_cast<std::uint64_t*>(data);
            if (!ctx || !ctx->work) return 1;
            if (ctx->work->moduleFlag) {
                if (answer) *answer = 1;
                return 1;
            }
            // Section 3 and this mode are what the kPrnEventItemsLoaded case below tests for
            // before it loads the rows.
            const int loaded = PrnLoadItems(ctx->hPrinter, ctx, 3, kPrnLoadMemberKeys);
            IniReadChapterLimits(ctx);
            // Follows the reading of the limits because the array is sized from wdmChapterMax.
            UcfEnsureChapterArray(ctx);
            CtxFireRevalidateEvent(ctx);
            // Set whatever the load returned, so a failed load is not tried again until
            // UcfClearChapterLoadedMark resets it.
            ctx->work->moduleFlag = 1;
            if (answer) *answer = static_cast<std::uint64_t>(loaded);
            return 1;
        }
        case 13:
            if (Raw(ctx, ITM_zdmFuncSelectChapter) != 0) UlistQueryPluginHook(ctx);
            return 1;
        case kPrnEventItemsLoaded:
        case kPrnEventItemsSaved: {
            const auto* pass = static_cast<const PrnPassRecord*>(data);
            if (pass && pass->section == 3 && pass->mode == kPrnLoadMemberKeys) {
                if (event == kPrnEventItemsLoaded) UcfLoadChapters(ctx, nullptr, 0);
                else UcfSaveChapters(ctx, nullptr);
            }
            return 0;
        }
        case kUcfEventFileWalked: {
            const auto* walk = static_cast<const UcfFileWalkRecord*>(data);
            if (!walk || !walk->file) return 0;
            const std::uint32_t f = walk->flags;
            const bool member = CountIsPresetMember(ctx);
            // Bit 1 loads and bit 2 saves. With bit 4 either happens only when the count item
            // belongs to presets, and bit 8 allows loading only: 5 loads for a preset member, 9
            // loads from the file's own section, and 10 does nothing.
            if (f == 1 || ((f & 4) && (f & 1) && member) || ((f & 8) && (f & 1))) UcfLoadChapters(ctx, walk->file, f);
            else if (f == 2 || ((f & 4) && (f & 2) && member)) UcfSaveChapters(ctx, walk->file);
            return 0;
        }
        default: return 0;
    }
}

std::int32_t UcfChapterSheetEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state) {
    // The sheet's state is a slot holding one saved copy of the rows: event 1 empties it, 26 fills
    // it, 27 copies it back and 2 frees it.
    auto** saved = static_cast<SavedRows**>(state);
    switch (event) {
        case 1:
            if (saved) *saved = nullptr;
            return 0;
        case 2:
            if (saved) {
                SysFreeMemory(*saved);
                *saved = nullptr;
            }
            return 0;
        case kUcfEventDialogEnding: {
            const auto* end = static_cast<const UcfDialogEndRecord*>(data);
            if (!end || !end->page || end->page->pageId != 1044) return 0;
            // Command 1 keeps the edited rows and recounts their trays; command 2 brings back the
            // count from before the last delete.
            if (end->command == 1) UcfChapterRecountTrays(ctx);
            else if (end->command == 2) UcfChapterRestoreCount(ctx);
            return 0;
        }
        case 26: {
            const ChapterEntry* rows = UcfEnsureChapterArray(ctx);
            if (!saved || !rows) return 0;
            const std::int32_t count = Rows(ctx);
            // The block is reused while the array keeps its size; after a growth it is too small
            // and is replaced.
            if (!*saved || (*saved)->rows != count) {
                SysFreeMemory(*saved);
                *saved = static_cast<SavedRows*>(
                    SysAllocZeroed(sizeof(SavedRows) + sizeof(ChapterEntry) * static_cast<std::size_t>(count)));
                // The slot is null after a failed allocation, so a later event 27 leaves the rows
                // alone.
                if (!*saved) return 0;
                (*saved)->rows = count;
            }
            std::memcpy(SavedEntries(*saved), rows, sizeof(ChapterEntry) * static_cast<std::size_t>(count));
            return 0;
        }
        case 27: {
            ChapterEntry* rows = UcfEnsureChapterArray(ctx);
            if (!saved || !*saved || !rows) return 0;
            // The smaller of the two sizes is copied, because the array may have grown since the
            // copy was made. The copy stays in the slot and can be put back again.
            std::memcpy(rows, SavedEntries(*saved),
                        sizeof(ChapterEntry) * static_cast<std::size_t>(std::min((*saved)->rows, Rows(ctx))));
            return 0;
        }
        default: return UcfChapterSettingsEvent(ctx, event, data, state);
    }
}
