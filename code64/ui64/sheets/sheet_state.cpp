// The sheet's one-time state, the preparation of the context's tables before the
// controls are bound, and the layout pass of a new page.
#include "context/context.h"
#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/page_finders.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/chapters.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "settingsfiles/userlist_events.h"
#include "sheets/page_dialog.h"
#include "storage/printer_paths.h"
#include "userlists/free_sizes.h"
#include "validation/value_checks.h"
#include "zunt/items/control_blocks.h"

#include "gdi/wingdi.h"
#include "ini/ini.h"
#include "resources/winres.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kPageLimitation = 4031;
constexpr std::uint32_t kPendingOkSavesPreset = 1u << 23;

// --- Table 1: refresh classes --------------------------------------------------------

constexpr std::uint64_t kClassTrays = (1u << 16) | (1u << 17) | (1u << 24);
// Holds the three tray bits as well, so items 10062 and 10070 are refreshed with the trays and
// carry bit 20 on top.
constexpr std::uint64_t kClassOutputs = kClassTrays | (1u << 20);
constexpr std::uint64_t kClassDisplayUnits = 1ull << 31;

// Both ends are inclusive: {54, 56} covers items 54, 55 and 56. Ids the context has no descriptor
// for are skipped.
struct ItemRange {
    std::uint16_t first, last;
    std::uint64_t bits;
};
constexpr ItemRange kRefreshClasses[] = {
    {7, 7, kClassTrays},         {8, 8, kClassTrays},         {13, 13, kClassTrays},
    {46, 46, kClassTrays},       {54, 56, kClassTrays},       {58, 58, kClassTrays},
    {78, 78, kClassTrays},       {91, 91, kClassTrays},       {94, 94, kClassTrays},
    {209, 209, kClassTrays},     {511, 511, kClassTrays},     {10013, 10014, kClassTrays},
    {10018, 10018, kClassTrays}, {10020, 10021, kClassTrays}, {10023, 10023, kClassTrays},
    {10047, 10049, kClassTrays}, {10056, 10059, kClassTrays}, {10066, 10069, kClassTrays},
    {10143, 10206, kClassTrays}, {10290, 10290, kClassTrays}, {10062, 10062, kClassOutputs},
    {10070, 10070, kClassOutputs}, {96, 99, kClassDisplayUnits}, {691, 692, kClassDisplayUnits},
};

// --- Table 2: control flags ----------------------------------------------------------

struct FlagRow {
    std::uint16_t controlId;
    bool set;  // replaces the whole word; else ORs the bit in
    std::uint8_t bit;
};
// Row order matters for controls listed twice. 2100 first has its whole word replaced by bit 16,
// and a later row ORs in bit 27, which leaves 0x08010000. With the replacing row last, bit 27
// would be lost.
constexpr FlagRow kControlFlags[] = {
    {2032, true, 20}, {2041, true, 20}, {2100, true, 16}, {2102, true, 17}, {2895, true, 24},
    {2038, false, 25}, {2080, false, 25}, {2097, false, 25}, {2115, false, 25}, {2715, false, 25},
    {2923, false, 25}, {3115, false, 25},
    {2263, false, 21}, {2266, false, 21}, {2269, false, 21}, {2272, false, 21}, {2274, false, 21},
    {2276, false, 21}, {2322, false, 21}, {2325, false, 21}, {2328, false, 21}, {2344, false, 21},
    {2419, false, 21}, {2421, false, 21}, {2470, false, 21}, {2602, false, 21}, {2649, false, 21},
    {2935, false, 21}, {2953, false, 21}, {2956, false, 21}, {2965, false, 21}, {3031, false, 21},
    {3034, false, 21}, {3037, false, 21},
    {2341, false, 22}, {2586, false, 22},
    {2243, false, 23}, {2423, false, 23}, {2532, false, 23}, {3058, false, 23}, {3059, false, 23},
    {3107, false, 23}, {2988, false, 23}, {2996, false, 23}, {2999, false, 23}, {3003, false, 23},
    {3006, false, 23},
    {2085, false, 27}, {2087, false, 27}, {2100, false, 27}, {2102, false, 27}, {2895, false, 27},
    {2941, false, 27}, {2457, false, 27},
};
// These get bit 26, but just where the control's kind is 42 to 49.
constexpr std::uint16_t kKeepListControls[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};

// --- Shared UI numbers -----------------------------------------------------------------

struct PageControl {
    std::uint16_t page, control;
};
struct SharedNumber {
    PageControl source;
    std::array<PageControl, 6> targets;  // ended by a zero page
};
// The source's nodeId is copied to each target, so controls on several pages show the same option.
// No source is also a target, so the order of the rows has no effect. The first row fills all six
// places and has no zero page; there the end of the array stops the loop.
constexpr SharedNumber kSharedNumbers[] = {
    {{1002, 2036}, {{{1003, 2078}, {1004, 2095}, {4016, 2921}, {4030, 3112}, {1005, 2109}, {1042, 2713}}}},
    {{1007, 2145}, {{{1001, 2408}, {1032, 2452}}}},
    {{1007, 2146}, {{{1032, 2453}}}},
    {{1021, 2281}, {{{1033, 2455}}}},
    {{4004, 2289}, {{{4004, 2385}}}},
    {{1009, 2380}, {{{1009, 2385}}}},
    {{4004, 2290}, {{{4004, 2384}}}},
    {{1009, 2382}, {{{1009, 2384}}}},
};

struct Alias {
    std::uint16_t source, alias;
};
constexpr Alias kAliases[] = {
    {92, 954}, {94, 955}, {120, 956}, {121, 957}, {511, 1097}, {522, 1110}, {343, 1163}, {343, 1164},
    {347, 1165}, {347, 1166}, {919, 1167}, {919, 1168},
};

constexpr std::uint16_t kBalanceDefaults[6] = {138, 139, 140, 141, 142, 143};

ControlRecord* FindOnPage(DriverContext* ctx, std::uint16_t pageId, std::uint16_t controlId) {
    PageRecord* page = CtxFindPage(ctx, pageId);
    return page ? CtxFindControl(ctx, page, controlId) : nullptr;
}

// Calls f for each control of each page, once CtxOwnPageTable has agreed, because callers write to
// the records. If it refuses, f never runs and the caller isn't told.
template <typename F>
void ForEachControl(DriverContext* ctx, F&& f) {
    if (!CtxOwnPageTable(ctx->pages)) return;
    for (std::int64_t i = 0; ctx->pages && i < ctx->pages->count; ++i) {
        PageRecord& page = ctx->pages->rows[i];
        for (std::int16_t c = 0; c < page.controlCount; ++c) f(page, page.controls[c]);
    }
}

// The item a UI number (an option node id) names, 0 for none.
std::uint16_t ItemOfUiNumber(DriverContext* ctx, std::int16_t uiNumber) {
    // The parameter is signed, so an unsigned word above 32767 arrives negative and answers 0:
    // 40000 becomes -25536.
    if (uiNumber <= 0) return 0;
    const ItemDescriptor* item = ItmFindDescriptorByNode(ctx, static_cast<std::uint16_t>(uiNumber));
    return item ? static_cast<std::uint16_t>(item->id) : 0;
}

// The preview blocks are the same for every context: translated once per process.
struct PreviewBlocks {
    std::array<std::uint16_t, kRelatedItemsBlockWords> balance{};
    std::array<std::uint16_t, kWatermarkItemsBlockWords> watermark{};
    bool balanceDone = false, watermarkDone = false;
};
PreviewBlocks& Previews() {
    static PreviewBlocks blocks;
    return blocks;
}

// Words 3 to 8 of the block hold control ids and are turned into item ids, in a copy that lives as
// long as the process. A zero word takes its default, so word 3 becomes 138 and word 8 becomes
// 143; a control that isn't found gives 0. balanceDone keeps this to one pass, since a second
// would read item ids as control ids.
void TranslateBalanceBlock(DriverContext* ctx) {
    ControlRecord* sample = FindOnPage(ctx, 1038, 2249);
    if (!sample) return;
    const auto* block = static_cast<const std::uint16_t*>(CtlGetExtraData(sample, 1));
    PreviewBlocks& previews = Previews();
    if (!previews.balanceDone && block) {
        std::memcpy(previews.balance.data(), block, sizeof previews.balance);
        for (int i = 0; i < 6; ++i) {
            std::uint16_t& source = previews.balance[3 + i];
            if (source == 0) {
                source = kBalanceDefaults[i];
            } else {
                ControlRecord* control = CtxFindControl(ctx, nullptr, source);
                source = control ? ItemOfUiNumber(ctx, control->nodeId) : 0;
            }
        }
        previews.balanceDone = true;
    }
    // Later contexts skip the translation and are just pointed at the finished copy. Without a
    // block to translate, the sample keeps its own data.
    if (previews.balanceDone) sample->extra = previews.balance.data();
}

// Here the words are UI numbers, not control ids as in the balance block, so they go to
// ItemOfUiNumber directly. Word 0 is copied untouched and zero words stay zero.
void TranslateWatermarkBlock(DriverContext* ctx) {
    ControlRecord* preview = FindOnPage(ctx, 1002, 2039);
    if (!preview) return;
    PreviewBlocks& previews = Previews();
    const auto* block = static_cast<const std::uint16_t*>(CtlGetExtraData(preview, 8));
    if (!previews.watermarkDone && block) {
        std::memcpy(previews.watermark.data(), block, sizeof previews.watermark);
        for (std::size_t i = 1; i < previews.watermark.size(); ++i)
            if (previews.watermark[i]) previews.watermark[i] = ItemOfUiNumber(ctx, previews.watermark[i]);
        // Word 2 is set to the font name item whatever the loop made of it, so this has to follow
        // the loop.
        previews.watermark[2] = ITM_wdmWmFontName;
        previews.watermarkDone = true;
    }
    if (!previews.watermarkDone) return;
    void* shared = previews.watermark.data();
    if (ControlRecord* tiles = FindOnPage(ctx, 1001, 2001)) tiles->extra = shared;
    if (ControlRecord* list = FindOnPage(ctx, 1007, 2139)) list->extra = shared;
    // Control 2039 can stand on more than one page; each one gets the shared block, including the
    // preview the data came from.
    ForEachControl(ctx, [&](PageRecord&, ControlRecord& control) {
        if (control.controlId == 2039) control.extra = shared;
    });
}

// Gives the alias the type and offset of the source, so both ids name the same member. readAt
// depends on those two and is worked out again after them. A pair with either descriptor missing
// is left alone.
void SetAlias(DriverContext* ctx, const Alias& alias) {
    ItemDescriptor* source = ItmFindDescriptor(ctx, alias.source);
    ItemDescriptor* target = ItmFindDescriptor(ctx, alias.alias);
    if (!source || !target) return;
    target->type = source->type;
    target->offset = source->offset;
    target->readAt = ItmInlineReadAt(target->type, target->offset);
}

// The preset selector takes the sheets' map; its side block is the context's own copy.
void SetSheetPresetMap(ItemDescriptor* item) {
    if (item && item->side) item->side->map = kSheetPresetMap;
}

}  // namespace

// Sets up item flags, control flags, shared numbers, preview blocks and aliases, in that order. It
// must run before UiInitSheetState binds controls, because the item and node pointers are looked
// up from the nodeId values changed here. The uiFlags words are cleared first and the rest assigns
// or ORs fixed bits, so the flags come out the same on a repeated run.
void UiPrepareSheetTables(DriverContext* ctx) {
    if (!ctx || !ctx->items) return;
    ItemDescriptor* rows = ItmOwnRows(ctx->items);
    for (std::int64_t i = 0; i < ctx->items->count; ++i) rows[i].uiFlags = 0;
    for (const ItemRange& range : kRefreshClasses)
        for (std::uint32_t id = range.first; id <= range.last; ++id)
            if (ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id))) item->uiFlags |= range.bits;

    ForEachControl(ctx, [&](PageRecord& page, ControlRecord& control) {
        for (const FlagRow& row : kControlFlags) {
            if (row.controlId != control.controlId) continue;
            if (row.set)
                control.flags = 1u << row.bit;
            else
                control.flags |= 1u << row.bit;
        }
        if (control.controlId == 2667 && page.pageId == 1039) control.flags |= CTLF_KEEP_BLANKS;
        // Depends on a setting: bit 29 is added on these two pages while item 718 reads 0.
        if ((control.controlId == 2361 && page.pageId == 1025) || (control.controlId == 3085 && page.pageId == 4027))
            if (ItmGetRawValue(ctx, 718) == 0) control.flags |= 1u << 29;
        if (control.kind >= 42 && control.kind <= 49)
            for (std::uint16_t id : kKeepListControls)
                if (id == control.controlId) control.flags |= 1u << 26;
        if (page.pageId == kPageLimitation && control.lockNoteId) control.runtimeMarks |= 1u;
    });

    // The preset item is reached both by its id and through the list control on page 1007, so
    // whichever descriptor that list names gets the map too.
    SetSheetPresetMap(ItmFindDescriptor(ctx, ITM_zdmPresetNo));
    if (ControlRecord* list = FindOnPage(ctx, 1007, 2139))
        SetSheetPresetMap(ItmFindDescriptorByNode(ctx, static_cast<std::uint16_t>(list->nodeId)));

    // The preview blocks below look items up through nodeId, so the shared numbers are copied
    // before them.
    for (const SharedNumber& shared : kSharedNumbers) {
        ControlRecord* source = FindOnPage(ctx, shared.source.page, shared.source.control);
        if (!source) continue;
        for (const PageControl& target : shared.targets) {
            if (!target.page) break;
            if (ControlRecord* control = FindOnPage(ctx, target.page, target.control)) control->nodeId = source->nodeId;
        }
    }

    for (std::uint16_t control : {std::uint16_t{2145}, std::uint16_t{2146}}) {
        ControlRecord* field = FindOnPage(ctx, 1007, control);
        ItemDescriptor* item = field ? ItmFindDescriptor(ctx, ItemOfUiNumber(ctx, field->nodeId)) : nullptr;
        // Bits 2 and 3 form one field, cleared before the value 0x4 goes in: flags of 0x1F become
        // 0x17.
        if (item) item->flags = (item->flags & ~std::uint64_t{0xC}) | 0x4;
    }

    TranslateBalanceBlock(ctx);
    TranslateWatermarkBlock(ctx);
    for (const Alias& alias : kAliases) SetAlias(ctx, alias);
}

void UiClearItemChangeMarks(DriverContext* ctx) {
    if (!ctx || !ctx->items) return;
    ItemDescriptor* rows = ItmOwnRows(ctx->items);
    for (std::int64_t i = 0; i < ctx->items->count; ++i) rows[i].flags &= ~kGroupChangeMarkMask;
}

// Runs for a new page, but most of it takes effect once per sheet: the start mark and the chapter
// table come first, then a page with bound controls ends the call. After that come the binding,
// the frame's cursors and brushes, the stored preset, stamp and quality, and last the snapshot. It
// does nothing without a work area or pages.
void UiInitSheetState(DriverContext* ctx, PageRecord* page) {
    if (!ctx || !ctx->work || !ctx->pages || ctx->pages->count == 0 || !CtxOwnPageTable(ctx->pages)) return;
    SheetFrameState& frame = ctx->work->frame;
    ItemDescriptor* start = nullptr;
    if (ItmGetRawValue(ctx, ITM_wdmUIStart, &start) == 0 && start) {
        ItmWriteMember(ctx, start, 1);
        // The write above must not count as a user's change, so its mark is taken off at once.
        start->flags &= ~kGroupChangeMarkMask;
    }
    if (!ctx->work->moduleScratch) {
        UcfEnsureChapterArray(ctx);
        UlistQueryPluginHook(ctx);
    }
    // A control that already has a node shows that the binding was done. Without a page given, the
    // first page of the table answers for the sheet.
    const PageRecord* probe = page ? page : &ctx->pages->rows[0];
    for (std::int16_t c = 0; c < probe->controlCount; ++c)
        if (probe->controls[c].node) return;

    UiPrepareSheetTables(ctx);
    // A nodeId of zero or less leaves both pointers null, and node also needs the compiled
    // description. altControlId falls back to the control's own id.
    ForEachControl(ctx, [&](PageRecord&, ControlRecord& control) {
        control.item = control.nodeId > 0 ? ItmFindDescriptorByNode(ctx, static_cast<std::uint16_t>(control.nodeId)) : nullptr;
        control.node = ctx->description && control.nodeId > 0
                           ? ItmGetRuleNode(ctx, static_cast<std::uint16_t>(control.nodeId))
                           : nullptr;
        if (control.altControlId == 0) control.altControlId = control.controlId;
    });
    // A spin bar shows the option of the field it steps.
    ForEachControl(ctx, [&](PageRecord& owner, ControlRecord& control) {
        if (control.kind != kKindSpinScrollBar || !control.linkId) return;
        if (ControlRecord* partner = CtxFindControl(ctx, &owner, static_cast<std::uint16_t>(control.linkId)))
            control.node = partner->node;
    });

    // Bit 23 stays: the OK-button work of the page being created set it just before this
    // (the sheet's OK saves a preset first), and clearing it would lose that for the sheet.
    CtxClearPendingUpdates(ctx, ~kPendingOkSavesPreset);
    UlistLoadAllFreeSizes(ctx);

    HMODULE library = ResGetResourceModule(ctx);
    frame.hotCursor = LoadCursorW(library, MAKEINTRESOURCEW(8000));
    frame.pressedCursor = LoadCursorW(library, MAKEINTRESOURCEW(8001));
    frame.savedCursor = nullptr;
    frame.buttonFace = GetSysColor(COLOR_BTNFACE);
    // The brushes belong to the frame and are given back by UiReleaseSheetFrame.
    frame.faceBrush = CreateSolidBrush(frame.buttonFace);
    frame.whiteBrush = CreateSolidBrush(RGB(255, 255, 255));

    // The option value less the base is the preset's index, and 0 to 15 are accepted. Index 3
    // reads the keys PresetList3Name and PresetList3Comment from the printer's section. The text
    // buffer holds 1024 characters and the terminator.
    const std::int64_t preset = static_cast<std::int64_t>(ItmGetValue(ctx, ITM_zdmPresetNo)) - kPresetOptionBase;
    if (preset >= 0 && preset <= 15) {
        WCHAR key[32], text[1025];
        const WCHAR* ini = CtxGetSettingsIniPath(ctx);
        const WCHAR* section = CtxGetPrinterName(ctx);
        for (const auto& [suffix, id] : {std::pair{u"Name", ITM_wdmPresetName}, std::pair{u"Comment", ITM_wdmPresetComment}}) {
            wsprintfW(key, u"PresetList%d%s", static_cast<int>(preset), suffix);
            GetPrivateProfileStringW(section, key, u"", text, 1025, ini);
            if (ItemDescriptor* item = ItmFindDescriptor(ctx, id)) ItmSetString(ctx, item, text);
        }
    }

    // A stamp is kept if the watermark is switched on and its index is below the count: with three
    // stamps, 0 to 2 pass and 3 switches the watermark off and resets the index.
    const std::int32_t stamps = UlistGetStampCount(ctx);
    const auto stamp = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmWmID));
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectWaterMark) && stamp >= 0 && stamp < stamps) {
        const auto kind = ItmGetRawValue(ctx, ITM_zdmWmKind);
        if (kind >= 1 && kind <= 3) {
            UlistApplyStamp(ctx, stamp);
            // Written again after the apply, so the selected index holds whatever the apply
            // stored.
            ItmSetRawValue(ctx, ITM_zdmWmID, static_cast<std::uint64_t>(stamp));
        }
    } else {
        ItmSetRawValue(ctx, ITM_zdmFuncSelectWaterMark, 0);
        ItmSetRawValue(ctx, ITM_zdmWmID, 0);
    }
    // Quality entries are numbered from 32, so a stored 33 applies entry 1.
    if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) == 1)
        UlistApplyQuality(ctx, static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmUserPrintMacro)) - 32);

    // Must stay last: the steps above write items themselves, and the snapshot should hold the
    // finished state without change marks.
    ctx->work->changed = 0;
    UiClearItemChangeMarks(ctx);
    CtxPushSnapshot(ctx);
}

// Shrinks a page's child windows to fit the client area, then shows and refreshes the page. The
// children are measured before one is moved, so they share a single scale for each direction.
void UiScalePageLayout(DriverContext* ctx, HWND window) {
    if (!ctx || !ctx->work || !window) return;
    PageRecord* page = CtxFindPageByWindow(ctx->pages, window);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - 3, height = client.bottom - 3;
    // Starting from the available size means the scale never exceeds 1; a page that fits isn't
    // stretched.
    int maxRight = width, maxBottom = height;
    struct Child {
        HWND window;
        RECT rect;
    };
    std::vector<Child> children;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        // GetWindowRect answers in screen coordinates, while MoveWindow wants a child's position
        // relative to its parent.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        maxRight = std::max<int>(maxRight, rect.right);
        maxBottom = std::max<int>(maxBottom, rect.bottom);
        children.push_back({child, rect});
    }
    if (maxRight > width || maxBottom > height) {
        for (const Child& c : children) {
            // Edges are scaled rather than sizes, so two controls that touch still touch. With a
            // width of 397 and a farthest edge at 794, a child from 200 to 794 ends up from 100 to
            // 397.
            const int left = MulDiv(c.rect.left, width, maxRight), right = MulDiv(c.rect.right, width, maxRight);
            const int top = MulDiv(c.rect.top, height, maxBottom), bottom = MulDiv(c.rect.bottom, height, maxBottom);
            MoveWindow(c.window, left, top, right - left, bottom - top, TRUE);
        }
    }
    for (const Child& c : children) {
        // Controls with a record are left to UiRefreshPage below; other children are shown here.
        // If the window has no page, that means all of them.
        const bool hasRecord = page && CtxFindControlByWindow(ctx->pages, page, c.window);
        if (!hasRecord) ShowWindow(c.window, SW_SHOW);
    }
    EnableWindow(window, TRUE);
    // The layout mark is cleared before the refresh, so the refresh no longer runs as part of the
    // layout.
    ctx->work->frame.layingOut = 0;
    UiClearItemChangeMarks(ctx);
    UiRefreshPage(ctx, page, 1);
}
