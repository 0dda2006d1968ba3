/*
 * Builds the text of a summary control and puts it in the control's window. With a summary list
 * attached, each entry passes through tests looked up by its label, and the entries that hold add
 * their label and value until the list ends or the room runs low. Without a list the text comes
 * from the control's item, or from the window itself. A paint message of the status summary starts
 * the build. The tables depend on the labels and, for labels that repeat, on the order of the
 * entries in the list.
 */
#include "modules/summary_module.h"

#include "items/item_access.h"
#include "items/model_predicates.h"
#include "kinds/control_kinds.h"
#include "language/display_text.h"
#include "language/resource_strings.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "settingsfiles/chapters.h"
#include "storage/driver_registry.h"
#include "zunt/items/control_blocks.h"
#include "zunt/model/model_tables.h"

#include "controls/wincontrols.h"
#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kStatusPage = 1020, kStatusSummary = 2248;
// Fewer than 256 characters left after an entry's line break ends the list with the marker below.
constexpr std::size_t kCutAt = 256;
constexpr char16_t kCutMarker[] = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
constexpr std::uint16_t kItemOsClass = 707;

// Signed, so that the result compares directly with the signed values in the tables.
std::int64_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::int64_t>(ItmGetRawValue(ctx, item));
}

// Test 1: one item holds one value.
struct OneItem {
    std::initializer_list<std::uint16_t> labels;
    std::uint16_t item;
    std::int64_t value;
};
// Label 1008 is kept while item 87 holds 1, labels 1006 and 1007 while it holds 3, so the two
// groups exclude each other. A label may appear in other tables as well and must then pass those
// too: 1104 needs items 130 and 131 at 1 and 0, and an operating-system class of 2 or 3.
const OneItem kOneItem[] = {
    {{1006, 1007}, 87, 3}, {{1008}, 87, 1}, {{1010, 1011}, 65, 1}, {{1127, 1128, 13097}, 66, 1},
    {{1016, 1017}, 64, 1}, {{1140, 1141, 1142}, 70, 1}, {{1020}, 56, 1},
    {{1037, 1038, 1039, 1040, 1041, 1042, 1045, 1046, 1051, 1052, 1053, 13077}, 67, 1}, {{1147}, 388, 1},
    {{13123, 13124, 13125, 13126, 13127, 13128, 13363, 13567}, 72, 0},
    {{13164, 13165, 13166, 13167, 13168, 13169, 13170, 13171, 13172, 13173, 13174, 13175, 13176, 13177, 13178, 13179},
     79, 1},
    {{13379, 13380, 13381}, 8, 256}, {{13383, 13384, 13385}, 46, 448}, {{13400}, 209, 5}, {{13386}, 209, 2},
    {{13387, 13396}, 209, 1}, {{13391, 13392, 13397}, 209, 3}, {{13388, 13393}, 209, 8},
    {{13389, 13394, 13398, 13401}, 209, 9}, {{13390, 13395, 13399, 13402}, 209, 10}, {{13452, 13453, 13454}, 1159, 1},
    {{13657, 13658}, 543, 1},
};

// Test 2: two items hold a value each.
struct TwoItems {
    std::initializer_list<std::uint16_t> labels;
    std::uint16_t item1;
    std::int64_t value1;
    std::uint16_t item2;
    std::int64_t value2;
};
// Items 60 and 117 together pick one group: with 60 at 1, a 117 of 1 keeps 1022 to 1029 and 13075,
// a 2 keeps 1034 and 13076, and a 3 keeps 1035 and 1036.
const TwoItems kTwoItems[] = {
    {{1104}, 130, 1, 131, 0},
    {{1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 13075}, 60, 1, 117, 1},
    {{1034, 13076}, 60, 1, 117, 2},
    {{1035, 1036}, 60, 1, 117, 3},
    {{13287, 13288, 13289}, 68, 1, 603, 256},
    {{13654}, 543, 1, 693, 5},
    {{13655}, 543, 1, 693, 6},
    {{13656}, 543, 1, 693, 7},
};

// Test 3: the condition of the n-th entry with the label that reached this test.
struct Occurrence {
    std::uint16_t item1;
    std::int64_t value1;
    std::uint16_t item2;  // 0: one item
    std::int64_t value2;
};
struct PerOccurrence {
    std::initializer_list<std::uint16_t> labels;
    std::initializer_list<Occurrence> occurrences;
};
// The position in the inner list is the position among the entries with that label: the third
// entry labelled 1033 needs item 117 at 3. Adding, removing or moving such entries in the summary
// list shifts the conditions, so both must be changed together.
const PerOccurrence kPerOccurrence[] = {
    {{1125}, {{130, 1, 131, 1}, {130, 1, 131, 1}, {130, 1, 131, 1}, {130, 1, 131, 1}}},
    {{1021}, {{60, 1, 117, 1}, {60, 1, 117, 2}}},
    {{1030}, {{60, 1, 117, 1}, {60, 1, 117, 2}}},
    {{1031}, {{60, 1, 117, 1}, {60, 1, 117, 2}}},
    {{1032}, {{60, 1, 117, 1}, {60, 1, 117, 2}}},
    {{1033}, {{60, 1, 117, 1}, {60, 1, 117, 2}, {60, 1, 117, 3}}},
    {{1203}, {{60, 1, 117, 1}}},
    {{243}, {{130, 0, 0, 0}, {130, 0, 0, 0}, {130, 0, 0, 0}, {130, 0, 0, 0}}},
    {{1113}, {{130, 1, 0, 0}, {130, 1, 0, 0}, {130, 1, 0, 0}, {130, 1, 0, 0}}},
    {{1043}, {{67, 1, 100, 1}, {67, 1, 101, 1}, {67, 1, 102, 1}}},
    {{1044}, {{67, 1, 100, 1}, {67, 1, 101, 1}, {67, 1, 102, 1}}},
    {{1201}, {{56, 1, 0, 0}, {56, 1, 0, 0}}},
};
constexpr std::size_t kOccurrenceTables = std::size(kPerOccurrence);

// Test 4: the margin is on and the shift direction is one of two.
struct EitherValue {
    std::uint16_t label;
    std::int64_t first, second;
};
// Two labels hold for each direction from 1 to 4. With the margin on and direction 4, labels 1048
// and 1050 stay while 1047 and 1049 are dropped.
constexpr EitherValue kShiftDirection[] = {{1047, 1, 3}, {1048, 2, 4}, {1049, 1, 2}, {1050, 3, 4}};

// Test 5: the row whose page and control exist and show the entry's value decides.
struct PageControl {
    std::uint16_t page, control, item;
};
// All four rows serve the one label 1145; the entry's value node tells which of them applies.
constexpr PageControl kCoverPages[] = {{1030, 2861, 65}, {1031, 2863, 64}, {1043, 2865, 66}, {4014, 2855, 70}};

// Test 6: the operating-system class.
struct OsClass {
    std::initializer_list<std::uint16_t> labels;
    std::initializer_list<std::int64_t> classes;
};
const OsClass kOsClasses[] = {
    {{1057}, {1}},
    {{1148, 13182}, {1, 2}},
    {{1103, 1104, 1113, 1125, 13455}, {2, 3}},
};

// Test 12: hidden while the item's active option node excludes it.
struct ExcludedNode {
    std::uint16_t label, item;
};
constexpr ExcludedNode kExcludedNodes[] = {
    {1058, 201},  {13422, 211}, {13421, 212}, {13423, 213}, {13420, 215}, {13424, 217},
    {13425, 218}, {13426, 219}, {13427, 220}, {13451, 1159}, {13460, 178},
};

constexpr std::uint16_t kLabelFitPaper = 13440, kLabelFitPaperInch = 13628, kLabelCompanion = 13420,
                        kLabelOptions = 13442, kLabelTrays = 13444, kLabelTrayPaper = 13446,
                        kLabelTrayMedia = 13447, kLabelTrayLock = 13448, kLabelCover = 1145;
constexpr std::uint16_t kStringLocked = 370, kStringUnlocked = 371;
constexpr std::uint16_t kTrayPage = 1011, kTrayList = 2166;
constexpr std::uint16_t kTrayPaperFirst = 10175, kTrayMediaFirst = 10207, kTrayLockFirst = 10239;

bool Has(std::initializer_list<std::uint16_t> labels, std::uint16_t label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// The text being built and the room left in its buffer.
class SummaryText {
 public:
    explicit SummaryText(DriverContext* ctx) : ctx_(ctx) {}
    // The room includes the terminating null, so a value of 1 means that no further character
    // fits.
    std::int32_t Left() const { return kSummaryListChars - static_cast<std::int32_t>(text_.size()); }
    void String(std::uint16_t id, int decorate) {
        if (Left() <= 1) return;
        // Zero-filled, so a load that writes nothing appends an empty string.
        std::vector<WCHAR> buffer(static_cast<std::size_t>(Left()), 0);
        ResLoadString(ctx_, id, buffer.data(), Left(), decorate);
        text_ += buffer.data();
    }
    void NodeValue(std::uint16_t node) {
        if (Left() <= 1) return;
        std::vector<WCHAR> buffer(static_cast<std::size_t>(Left()), 0);
        ItmFormatNodeValue(ctx_, node, buffer.data(), Left());
        text_ += buffer.data();
    }
    void Append(std::u16string_view more) {
        // Cuts the text to what fits. The lower bound of 0 matters because a negative room would
        // turn into a huge unsigned count.
        const auto room = static_cast<std::size_t>(std::max(Left() - 1, 0));
        text_.append(more.substr(0, std::min(more.size(), room)));
    }
    // CR LF after an entry that is not the list's last; false once the cut marker ends it.
    bool EndLine(bool last) {
        // The entry in the last position gets no line break. If that entry was dropped by a test,
        // the text ends with the break of the one before it.
        if (last) return true;
        Append(u"\r\n");
        // Measured after the line break: 256 characters left still goes on, 255 writes the marker
        // and stops the caller's loop.
        if (static_cast<std::size_t>(Left()) >= kCutAt) return true;
        text_ += kCutMarker;
        return false;
    }
    // Moves the text out, so this is the last call on the object.
    std::u16string Take() { return std::move(text_); }

 private:
    DriverContext* ctx_;
    std::u16string text_;
};

// The value text of an entry: the value node's text while the switch (when there is one)
// is on, else the switch's own text; nothing without either node.
void AppendValue(DriverContext* ctx, SummaryText& text, const SummaryEntry& entry) {
    // An entry without a switch counts as on. With a switch that is on but no value node, the
    // second branch shows the switch's own text.
    const std::uint64_t on = entry.switchNode ? ItmGetOptionValueByNode(ctx, entry.switchNode) : 1;
    if (on == 1 && entry.valueNode)
        text.NodeValue(entry.valueNode);
    else if (entry.switchNode)
        text.NodeValue(entry.switchNode);
}

bool PassesItemTests(DriverContext* ctx, const SummaryEntry& entry, std::array<std::size_t, kOccurrenceTables>& seen) {
    const std::uint16_t label = entry.label;
    // Each table: the first row with the label decides; a label no row has passes.
    for (const OneItem& t : kOneItem) {
        if (!Has(t.labels, label)) continue;
        if (Raw(ctx, t.item) != t.value) return false;
        break;
    }
    for (const TwoItems& t : kTwoItems) {
        if (!Has(t.labels, label)) continue;
        if (Raw(ctx, t.item1) != t.value1 || Raw(ctx, t.item2) != t.value2) return false;
        break;
    }
    for (std::size_t i = 0; i < kOccurrenceTables; ++i) {
        const PerOccurrence& t = kPerOccurrence[i];
        if (!Has(t.labels, label)) continue;
        // Counted before the condition is checked, so a dropped entry keeps its place: if the
        // first 1021 entry fails, the next is still the second and is tested for 117 at 2. Entries
        // dropped by the two tables above do not get this far and are not counted.
        const std::size_t n = seen[i]++;
        if (n >= t.occurrences.size()) break;  // beyond the listed ones: no condition
        const Occurrence& o = t.occurrences.begin()[n];
        if (Raw(ctx, o.item1) != o.value1) return false;
        // A second item of 0 means a single condition, as in the rows for 243, 1113 and 1201.
        if (o.item2 && Raw(ctx, o.item2) != o.value2) return false;
        break;
    }
    for (const EitherValue& t : kShiftDirection) {
        if (t.label != label) continue;
        const std::int64_t direction = Raw(ctx, 95);
        // A switched-off margin drops the entry whatever the direction is.
        if (Raw(ctx, 67) != 1 || (direction != t.first && direction != t.second)) return false;
        break;
    }
    if (label == kLabelCover) {
        for (const PageControl& row : kCoverPages) {
            const ControlRecord* control = CtxFindControl(ctx, CtxFindPage(ctx, row.page), row.control);
            // Rows whose control is not found, or shows another node, are passed over; if no row
            // matches, the entry stays.
            if (!control || control->nodeId != static_cast<std::int16_t>(entry.valueNode)) continue;
            if (Raw(ctx, row.item) != 1) return false;
            break;
        }
    }
    for (const OsClass& t : kOsClasses) {
        if (!Has(t.labels, label)) continue;
        const std::int64_t os = Raw(ctx, kItemOsClass);
        if (std::find(t.classes.begin(), t.classes.end(), os) == t.classes.end()) return false;
        break;
    }
    return true;
}

bool PassesLateTests(DriverContext* ctx, std::uint16_t label) {
    // This label must meet two conditions: the companion is installed, and the node of item 215 is
    // not excluded in the table below.
    if (label == kLabelCompanion && SysIsCompanionInstalled(2, ctx) != 1) return false;
    for (const ExcludedNode& t : kExcludedNodes) {
        if (t.label != label) continue;
        const OptionNode* node = DescFindActiveOptionNode(t.item, ctx);
        // An item without an active option node excludes nothing.
        if (node && RuleIsExcluded(node, 0, ctx)) return false;
    }
    return true;
}

// The installed options: the label, then each checked row of the options check list.
void AppendOptions(DriverContext* ctx, SummaryText& text) {
    text.String(kLabelOptions, 1);
    text.Append(u"\r\n");
    // A row with option 0 ends the table.
    for (const OptionCheckRow* row = ItmGetOptionCheckTable(); row && row->option; ++row) {
        if (Raw(ctx, static_cast<std::uint16_t>(row->item)) != row->value) continue;
        // The second condition counts only where the row names a second item.
        if (row->secondItem && Raw(ctx, static_cast<std::uint16_t>(row->secondItem)) != row->secondValue) continue;
        text.String(row->option, 0);
        // These lines do not go through EndLine, so the cut marker is not written here; the room
        // is measured again at the next ordinary entry.
        text.Append(u"\r\n");
    }
}

// The trays of the tray list: each tray's name, paper, media and whether it is locked.
void AppendTrays(DriverContext* ctx, SummaryText& text) {
    text.String(kLabelTrays, 1);
    text.Append(u"\r\n");
    ControlRecord* list = CtxFindControl(ctx, CtxFindPage(ctx, kTrayPage), kTrayList);
    const auto* node = list ? static_cast<const OptionNode*>(list->node) : nullptr;
    // The heading is already written at this point, so without a usable list it stands alone. Only
    // nodes whose type has 1 or 2 in its low byte are walked as value lists.
    if (!node || !node->values || ((node->type & 0xFF) != 1 && (node->type & 0xFF) != 2)) return;
    for (const void* entry = DescLink<ValueEntry>(node->values); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const std::uint16_t value = ItmGetNodeEntryValue(node, entry);
        // A value of 0 ends the walk, even if further entries follow.
        if (!value) break;
        if (ItmIsControlExcluded(ctx, node, value)) continue;
        std::uint16_t name = 0;
        const std::int32_t tray = UcfFindTrayOfValue(value, &name);
        // The paper, media and lock items lie in blocks of 32, so the tray must be 0 to 31: tray
        // 31 reads paper item 10206, and one more would land on 10207, the first media item.
        if (tray < 0 || tray > 31) continue;
        if (name) {
            text.String(name, 0);
            text.Append(u"\r\n");
        }
        const auto t = static_cast<std::uint16_t>(tray);
        text.String(kLabelTrayPaper, 1);
        // The item's value is itself the id of the string to show. For tray 3 the paper comes from
        // item 10178, the media from 10210 and the lock from 10242.
        text.String(static_cast<std::uint16_t>(ItmGetValue(ctx, static_cast<std::uint16_t>(kTrayPaperFirst + t))), 0);
        text.Append(u"\r\n");
        text.String(kLabelTrayMedia, 1);
        text.String(static_cast<std::uint16_t>(ItmGetValue(ctx, static_cast<std::uint16_t>(kTrayMediaFirst + t))), 0);
        text.Append(u"\r\n");
        text.String(kLabelTrayLock, 1);
        text.String(ItmGetValue(ctx, static_cast<std::uint16_t>(kTrayLockFirst + t)) ? kStringLocked : kStringUnlocked, 0);
        text.Append(u"\r\n");
    }
}

std::u16string BuildFromList(DriverContext* ctx, const SummaryListBlock& block) {
    SummaryText text(ctx);
    // The occurrence counts belong to one build and must start at zero each time, or a repaint
    // would go on counting past the listed conditions.
    std::array<std::size_t, kOccurrenceTables> seen{};
    for (std::uint16_t i = 0; i < block.count; ++i) {
        const SummaryEntry& entry = block.entries[i];
        const bool last = i + 1 == block.count;
        // Runs for every entry in list order, before the special labels are handled, because it
        // also advances the occurrence counts.
        if (!PassesItemTests(ctx, entry, seen)) continue;
        const std::uint16_t label = entry.label;
        if (label == 13333 || label == 13334 || label == 13335) {
            // A version or user code that is not known shows as an empty line.
            std::array<WCHAR, kSummaryPlainChars> value{};
            if (entry.valueNode) ItmFormatNodeValue(ctx, entry.valueNode, value.data(), kSummaryPlainChars);
            // A known value falls through to the ordinary path below and is shown with its label.
            if (!value[0]) {
                text.Append(u"\r\n");
                continue;
            }
        }
        // Options and trays write their own block of lines and skip the late tests and the switch
        // and value nodes.
        if (label == kLabelOptions) {
            AppendOptions(ctx, text);
            continue;
        }
        if (label == kLabelTrays) {
            AppendTrays(ctx, text);
            continue;
        }
        if (!PassesLateTests(ctx, label)) continue;
        // Either of the two labels in the list is shown as the one for the region: in an inch
        // region an entry with 13440 prints the string 13628.
        const std::uint16_t shown =
            label == kLabelFitPaper || label == kLabelFitPaperInch
                ? (ItmIsInchRegion(ctx) ? kLabelFitPaperInch : kLabelFitPaper)
                : label;
        text.String(shown, 1);
        AppendValue(ctx, text, entry);
        // Stops at the cut marker, which must stay the end of the text.
        if (!text.EndLine(last)) break;
    }
    return text.Take();
}

std::u16string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One character more than the reported length, for the terminating null that GetWindowTextW
    // writes.
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // The reported length may be larger than the text, so the string is cut to what was copied.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

}  // namespace

std::u16string UcfBuildSummary(DriverContext* ctx, ControlRecord* control) {
    if (!ctx || !control) return {};
    // The list takes precedence: the item and the window are looked at only when the control has
    // no list block, or the block has no entries.
    if (const auto* block = static_cast<const SummaryListBlock*>(CtlGetExtraData(control, 4));
        block && block->entries)
        return BuildFromList(ctx, *block);
    if (control->item && ItmTypeSection(control->item->type) != 0) {
        std::array<WCHAR, kSummaryPlainChars> text{};
        ItmGetString(ctx, control->item, text.data(), text.size());
        return text.data();
    }
    // With the window's own text as the source, UcfPaintSummary finds nothing to change unless it
    // replaces a written line break.
    return control->hwnd ? WindowText(control->hwnd) : std::u16string();
}

void UcfPaintSummary(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!ctx || !control || !control->hwnd) return;
    std::u16string text = UcfBuildSummary(ctx, control);
    if (GetWindowLongPtrW(control->hwnd, GWL_STYLE) & ES_MULTILINE) {
        // Looks for a backslash followed by the letter n, as two characters, and puts CR LF in
        // their place. Both are two characters long, so the search goes on right behind the
        // replacement.
        for (std::size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at + 2))
            text.replace(at, 2, u"\r\n");
    }
    // The text is set only when it changed, so a paint with nothing new sets nothing.
    if (text != WindowText(control->hwnd)) SetWindowTextW(control->hwnd, text.c_str());
}

std::int32_t UcfSummaryMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t, std::intptr_t, void*) {
    // The text is brought up to date before the window paints. The result is 0 in every case, so
    // the control's own painting still follows.
    if (page && page->pageId == kStatusPage && control && control->controlId == kStatusSummary && message == WM_PAINT)
        UcfPaintSummary(ctx, page, control);
    return 0;
}
