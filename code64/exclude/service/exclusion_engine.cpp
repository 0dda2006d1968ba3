/*
 * Keeps the PJL command lines held for a handle in step with the device-mode rules. Lines are
 * written into the context's items and the handle's tracked values, a paper refresh lets the rules
 * move items, and the tracked commands are then emitted again as a set. Comparing that set with
 * the base gives the change text and the next base. ExcLoadBase has to come first, because updates
 * and trials work against the base and tracking it leaves. Trials take the same path on the live
 * context and put its record back afterwards.
 */
#include "service/exclusion_engine.h"

#include "description/option_nodes.h"
#include "items/item_access.h"
#include "paper/permitted_values.h"
#include "rules/action_lists.h"
#include "service/exclusion_lookup.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Callers cast to 16 bits only after this test on the full number; unchecked, 65537 would wrap to
// item 1. Items beyond the limit live in the handle's tracking alone.
bool InContext(std::uint64_t item) { return item >= 1 && item <= kExcLastContextItem; }

// The whole device-mode record of a context, kept while a trial runs on it: the paper
// refresh of a trial runs every item's actions, which write all three sections.
class RecordSnapshot {
public:
    explicit RecordSnapshot(DriverContext* ctx) : ctx_(ctx) {
        if (ctx_ && ctx_->devmode) {
            copy_.reset(static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord))));
            if (copy_) std::memcpy(copy_.get(), ctx_->devmode, sizeof(DevmodeRecord));
        }
    }
    // Copies back into the same record, so its address does not change. Without a copy nothing is
    // restored, which is why users ask Held() before their first write.
    ~RecordSnapshot() {
        if (copy_ && ctx_->devmode) std::memcpy(ctx_->devmode, copy_.get(), sizeof(DevmodeRecord));
    }
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;
    bool Held() const { return copy_ != nullptr; }

private:
    DriverContext* ctx_;
    SysMemoryPtr<DevmodeRecord> copy_;
};

// The tracking of a handle, kept while a trial runs.
class TrackingSnapshot {
public:
    explicit TrackingSnapshot(ExcHandle& handle) : handle_(handle), tracked_(handle.tracked), values_(handle.values) {}
    ~TrackingSnapshot() {
        handle_.tracked = tracked_;
        handle_.values = values_;
    }
    TrackingSnapshot(const TrackingSnapshot&) = delete;
    TrackingSnapshot& operator=(const TrackingSnapshot&) = delete;

private:
    ExcHandle& handle_;
    decltype(ExcHandle::tracked) tracked_;
    decltype(ExcHandle::values) values_;
};

bool IsNodeRow(const PjlCommandRow& row) { return (row.source & kPjlSourceNode) != 0; }

// The command of a tracked item, through the companion table when it has none of its own.
const PjlCommandRow* CommandOfItem(std::uint32_t item) {
    if (const PjlCommandRow* row = ExcFindCommandByItem(item, kPjlUseCommand)) return row;
    // The first pair naming the item decides: if its target has no command row either, the answer
    // is null and later pairs are not tried.
    for (const PjlCompanionPair& pair : PjlCompanionTable)
        if (pair.item == item) return ExcFindCommandByItem(pair.target, kPjlUseCommand);
    return nullptr;
}

// The row of a list-based command's stored value when no row's links agree with the
// tracked items (the rules moved a linked item the command has no word for): the first
// row with that value of its own. Null when the value has no row at all.
const PjlValueRow* NearestValueRow(const PjlCommandRow& row, std::int32_t stored) {
    const PjlValueRow* rows = ExcValueRows(row);
    // Both sides are compared as 32-bit patterns, so a stored -1 matches a row value of
    // 4294967295. Rows flagged kPjlValueNoValue are passed over, as their value does not stand for
    // a stored one.
    for (std::int32_t i = 0; i < ExcValueRowCount(row); ++i)
        if (!(rows[i].flags & kPjlValueNoValue) &&
            static_cast<std::uint32_t>(rows[i].value) == static_cast<std::uint32_t>(stored))
            return &rows[i];
    return nullptr;
}

// One command of the current set, in the emitted form. A tracked command that has no word
// for what its item holds goes out with an empty value: the application sent it, so its
// removal is reported and the base loses it, never silently.
bool EmitCommand(PjlTextBuffer& out, const ExcHandle& handle, const PjlCommandRow& row) {
    DriverContext* ctx = handle.Context();
    const auto item = static_cast<std::uint16_t>(row.item);
    const std::int32_t stored = ExcTrackedValue(handle, row.item);
    if (!IsNodeRow(row)) {
        const PjlValueRow* value = ListValueToText(handle, row, static_cast<std::uint32_t>(stored));
        if (!value) value = NearestValueRow(row, stored);
        return EmitPjlSetLine(out, row.name, value && value->text ? value->text : "");
    }
    const OptionNode* node = ExcFindOptionNode(ctx, row.item, row.nodeSelector);
    if (!ExcNodeHasCommandPair(node)) return EmitPjlSetLine(out, row.name, "");
    // Remembers where the line begins, so a failed append can be taken back whole. The tracked
    // value below is widened through unsigned 32 bits: -1 becomes 4294967295, not a 64-bit pattern
    // of ones.
    const std::int32_t start = out.Length();
    // A text goes out from its member; every other kind from its tracked value.
    const std::uint64_t value =
        row.kind == kPjlKindText ? ItmGetValue(ctx, item) : static_cast<std::uint64_t>(static_cast<std::uint32_t>(stored));
    const char* before = ExcNodeTextBefore(node);
    const char* after = ExcNodeTextAfter(node);
    out.Append(before ? before : "");
    AppendNodeValueText(out, ctx, node, row.kind, item, value);
    out.Append(after ? after : "");
    if (!out.Failed()) return true;
    out.TakeBack(start);
    return false;
}

// The value the update line gives for `name`; empty when it names another command.
std::string UpdateValueFor(const char* update, std::string_view name) {
    // Empty also stands for no update, an unreadable line or a line with an empty value; callers
    // treat them alike, as nothing asked.
    if (!update) return {};
    PjlSetLine line;
    if (ParsePjlSetLine(update, line) <= 0 || name != line.name) return {};
    return line.value;
}

}  // namespace

// Without `update` the value is just tracked and written, so a base can be loaded line by line
// before the rules react. With it, a changed context item also runs its node's actions, and
// tracking is refreshed because those actions may move other items.
void ExcSetItem(ExcHandle& handle, std::uint64_t item, std::uint64_t value, bool update) {
    DriverContext* ctx = handle.Context();
    const auto stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (!update) {
        ExcTrackValue(handle, item, stored);
        if (InContext(item)) ItmSetRawValue(ctx, static_cast<std::uint16_t>(item), value);
        return;
    }
    // Has to be asked before ExcTrackValue, which would make the new value the tracked one and
    // hide the change. An unchanged value runs no actions.
    if (!ExcValueDiffers(handle, item, stored)) return;
    ExcTrackValue(handle, item, stored);
    if (!InContext(item)) return;
    ItmSetRawValue(ctx, static_cast<std::uint16_t>(item), value);
    RuleRunNodeActions(ExcFindOptionNode(ctx, item, 0), ctx);
    ExcRefreshTracked(handle);
}

// Writes from the general to the particular: the command's links, then the links of the chosen
// value, then the item's own value, which therefore wins over what earlier actions did to it. The
// command's links are written before the text is examined.
void ApplyPjlCommand(ExcHandle& handle, const PjlCommandRow& row, const char* text, bool update) {
    DriverContext* ctx = handle.Context();
    if (!ctx || !text) return;
    for (const PjlValueLink* link = row.links; link; link = link->next) ExcSetItem(handle, link->item, link->value, update);
    const auto item = static_cast<std::uint16_t>(row.item);
    if (IsNodeRow(row)) {
        const OptionNode* node = ExcFindOptionNode(ctx, row.item, row.nodeSelector);
        if (!node) return;
        // A number outside the node's bounds is refused as an unknown word is.
        if (row.kind == kPjlKindNumber && !ExcNumberInRange(ctx, node, item, text)) return;
        // The item is read back in raw form after the write, so tracking holds what was stored
        // rather than what the text said.
        ItmSetValue(ctx, item, NodeTextToValue(ctx, node, row.kind, item, text));
        const auto stored = static_cast<std::int32_t>(ItmGetRawValue(ctx, item));
        const bool differed = ExcValueDiffers(handle, row.item, stored);
        ExcTrackValue(handle, row.item, stored);
        // Tracking is not refreshed here for items the actions move; ComputeCommandChanges does
        // that before it builds the set.
        if (update && differed) RuleRunNodeActions(ExcFindOptionNode(ctx, row.item, 0), ctx);
        return;
    }
    const PjlValueRow* value = FindValueRowByText(ctx, row, text);
    if (!value) return;
    for (const PjlValueLink* link = value->links; link; link = link->next)
        ExcSetItem(handle, link->item, link->value, update);
    // A row without a value of its own works through its links alone. The item is still tracked,
    // with whatever it holds now, so the command counts as sent.
    if (!(value->flags & kPjlValueNoValue))
        ExcSetItem(handle, row.item, value->value, update);
    else
        ExcTrackValue(handle, row.item, static_cast<std::int32_t>(ItmGetRawValue(ctx, item)));
}

// Walks the items in ascending number, so the set's order does not depend on the order the lines
// arrived in. The array has one extra place because items count from 1.
bool BuildCommandSet(PjlTextBuffer& out, const ExcHandle& handle) {
    bool visited[kExcItemCount + 1] = {};
    for (std::uint32_t item = 1; item <= static_cast<std::uint32_t>(kExcItemCount); ++item) {
        if (!ExcIsTracked(handle, item)) continue;
        const PjlCommandRow* row = CommandOfItem(item);
        // Several tracked items can lead to one command through the companion table; marking the
        // command's own item emits it once. The bound is tested before that item serves as an
        // index.
        if (!row || row->item > static_cast<std::uint64_t>(kExcItemCount) || visited[row->item]) continue;
        visited[row->item] = true;
        if (!EmitCommand(out, handle, *row)) return false;
    }
    return out.AppendNul();
}

// Reports commands whose outcome the application does not expect yet. A command the base lacks, or
// holds with an empty value, is passed over.
bool DiffCommandSets(PjlTextBuffer& out, const char* base, const char* current, const char* update) {
    PjlSetLine line;
    char before[kPjlFieldSize];
    for (const char* at = current; at;) {
        const std::int32_t used = ParsePjlSetLine(at, line);
        if (used <= 0) break;
        at += used;
        FindPjlLineValue(base, line.name, before);
        if (!before[0]) continue;
        const std::string asked = UpdateValueFor(update, line.name);
        const std::string_view now = line.value;
        // With base X=1 and an update asking X=2: a current 2 is silent, 3 is reported as moved by
        // the rules, and 1 is reported as refused. With nothing asked, a plain difference from the
        // base is reported.
        const bool rulesMoved = now != before && (asked.empty() || asked != now);
        const bool refused = now == before && !asked.empty() && asked != now;
        if ((rulesMoved || refused) && !EmitPjlSetLine(out, line.name, now)) return false;
    }
    return true;
}

// Adds, with an empty value, the known commands the base names but the current set lacks. Names
// without a command row are skipped silently. It appends to the diff, so the duplicate check sees
// those lines too.
bool ReportUntakenBaseLines(PjlTextBuffer& out, DriverContext* ctx, const char* base, const char* current) {
    PjlSetLine line;
    char value[kPjlFieldSize];
    for (const char* at = base; at;) {
        const std::int32_t used = ParsePjlSetLine(at, line);
        if (used <= 0) break;
        at += used;
        if (!FindPjlCommand(ctx, line.name, kPjlUseCommand)) continue;
        if (FindPjlLineValue(current, line.name, value)) continue;
        // Reported once, however often the base names it.
        const std::string reported(out.View());
        if (FindPjlLineValue(reported.c_str(), line.name, value)) continue;
        if (!EmitPjlSetLine(out, line.name, "")) return false;
    }
    return true;
}

// Keeps the base's order and adds no command it lacked. With base A=1, B=2 and a current set of
// A=3 alone, loading leaves A=3, while an update also keeps B, with the asked value if B was the
// one asked for. Lines missing from the set and without a command row are dropped.
bool RebuildBase(PjlTextBuffer& out, DriverContext* ctx, const char* base, const char* current, const char* update) {
    PjlSetLine line;
    char now[kPjlFieldSize];
    for (const char* at = base; at;) {
        const std::int32_t used = ParsePjlSetLine(at, line);
        if (used <= 0) break;
        at += used;
        bool done = true;
        if (FindPjlLineValue(current, line.name, now)) {
            // An empty value is a command without a word now: reported, and left out.
            if (now[0]) done = EmitPjlSetLine(out, line.name, now);
        } else if (update && FindPjlCommand(ctx, line.name, kPjlUseCommand)) {
            const std::string asked = UpdateValueFor(update, line.name);
            done = EmitPjlSetLine(out, line.name, asked.empty() ? std::string_view(line.value) : asked);
        }
        if (!done) return false;
    }
    return true;
}

// The order matters: the paper refresh may move items, tracking must pick that up before the set
// is built, and the diff needs the old base before it is replaced. With no difference
// handle.change stays untouched, so ExcApplyUpdate empties it beforehand.
std::int32_t ComputeCommandChanges(ExcHandle& handle, const char* update) {
    DriverContext* ctx = handle.Context();
    if (!ctx) return kExcResultFailed;
    RuleRefreshPaperItems(ctx);
    ExcRefreshTracked(handle);

    PjlTextBuffer set;
    if (!BuildCommandSet(set, handle)) return kExcResultFailed;
    std::int32_t result = kExcResultNone;
    PjlTextBuffer diff;
    if (!DiffCommandSets(diff, handle.base.Text(), set.Text(), update)) return kExcResultFailed;
    if (!update && !ReportUntakenBaseLines(diff, ctx, handle.base.Text(), set.Text())) return kExcResultFailed;
    if (diff.Length() > 0) {
        if (!handle.change.Assign(diff.View())) return kExcResultFailed;
        result = kExcResultChanges;
    }
    PjlTextBuffer rebuilt;
    if (!RebuildBase(rebuilt, ctx, handle.base.Text(), set.Text(), update)) return kExcResultFailed;
    if (rebuilt.Length() == 0)
        handle.base.Clear();
    else if (!handle.base.Assign(rebuilt.View()))
        return kExcResultFailed;
    return result;
}

// Resets the handle before looking at the text, so even a null text discards the previous base.
// Lines go in without running actions; the rules act once, in the closing ComputeCommandChanges.
std::int32_t ExcLoadBase(ExcHandle& handle, const char* text) {
    if (ExcResetHandle(&handle, true) != 0) return kExcResultFailed;
    if (!text) return kExcResultRefused;
    PjlSetLine line;
    for (const char* at = text;;) {
        const std::int32_t used = ParsePjlSetLine(at, line);
        if (used < 0) return kExcResultFailed;
        if (used == 0) break;
        at += used;
        if (const PjlCommandRow* row = FindPjlCommand(handle.Context(), line.name, kPjlUseCommand | kPjlUsePrinterOption))
            ApplyPjlCommand(handle, *row, line.value, false);
    }
    bool complete = text[0] != '\0';
    for (const std::uint16_t item : PjlBaseCommandList) complete = complete && ExcIsTracked(handle, item);
    // A set lacking one of the required commands is undone by a second reset, so its lines do not
    // stay half loaded.
    if (!complete) return ExcResetHandle(&handle, true) == 0 ? kExcResultRefused : kExcResultFailed;
    // The text as received becomes the base first, since the comparison needs it;
    // ComputeCommandChanges then replaces it with the rebuilt lines.
    if (!handle.base.Assign(text)) return kExcResultFailed;
    return ComputeCommandChanges(handle, nullptr);
}

std::int32_t ExcApplyUpdate(ExcHandle& handle, const char* text) {
    // Cleared before the checks, so a failed or ignored update does not leave an earlier change
    // text behind.
    handle.change.Clear();
    if (!handle.Context()) return kExcResultFailed;
    PjlSetLine line;
    // An update is one line; an empty text is none.
    if (ParsePjlSetLine(text, line) <= 0) return kExcResultFailed;
    const PjlCommandRow* row = FindPjlCommand(handle.Context(), line.name, kPjlUseCommand);
    if (!row || !ExcIsTracked(handle, row->item)) return kExcResultNone;
    // ApplyPjlCommand would write these links, so a command with an untracked one is turned away
    // before anything is touched.
    for (const PjlValueLink* link = row->links; link; link = link->next)
        if (!ExcIsTracked(handle, link->item)) return kExcResultNone;
    ApplyPjlCommand(handle, *row, line.value, true);
    return ComputeCommandChanges(handle, text);
}

int ExcTrialValue(ExcHandle& handle, const PjlCommandRow& row, const PjlValueRow& value) {
    DriverContext* ctx = handle.Context();
    if (!ctx || handle.base.Empty() || !ExcIsValueOffered(ctx, value)) return 0;
    // The snapshots restore on every return below, the record first and the tracking second, in
    // reverse order of declaration.
    TrackingSnapshot tracking(handle);
    RecordSnapshot record(ctx);
    if (!record.Held()) return 0;
    auto write = [&](std::uint64_t item, std::uint64_t stored) {
        if (InContext(item)) ItmSetRawValue(ctx, static_cast<std::uint16_t>(item), stored);
        ExcTrackValue(handle, item, static_cast<std::int32_t>(static_cast<std::uint32_t>(stored)));
    };
    if (!(value.flags & kPjlValueNoValue)) write(row.item, value.value);
    for (const PjlValueLink* link = value.links; link; link = link->next) write(link->item, link->value);

    // The trial value is phrased as an update line, so DiffCommandSets can tell a value that was
    // taken from one the rules refused.
    PjlTextBuffer requested;
    if (!EmitPjlSetLine(requested, row.name, value.text ? value.text : "")) return 0;
    RuleRefreshPaperItems(ctx);
    ExcRefreshTracked(handle);
    PjlTextBuffer set, diff;
    if (!BuildCommandSet(set, handle)) return 0;
    if (!DiffCommandSets(diff, handle.base.Text(), set.Text(), requested.Text())) return 0;
    // An empty diff means the value held and no other base command moved. With base A=1, B=2 and a
    // trial of A=3, a set of A=3, B=2 gives 1; B moving to 4 or A falling back to 1 gives 0.
    return diff.Length() == 0 ? 1 : 0;
}

// Writes the number, lets the rules adjust it and reads the result before the snapshot puts the
// record back. Tracking is not touched, so it needs no snapshot.
std::uint64_t ExcEffectiveNumber(DriverContext* ctx, const PjlCommandRow& row, std::uint64_t value) {
    if (!ctx) return value;
    RecordSnapshot record(ctx);
    if (!record.Held()) return value;
    const auto item = static_cast<std::uint16_t>(row.item);
    ItmSetValue(ctx, item, value);
    RuleRefreshPaperItems(ctx);
    return ItmGetRawValue(ctx, item);
}

std::int32_t ExcListCommandValues(ExcHandle& handle, const char* name, bool acceptableOnly, PjlTextBuffer& out) {
    DriverContext* ctx = handle.Context();
    if (!ctx) return kExcResultFailed;
    const PjlCommandRow* row = name ? FindPjlCommand(ctx, name, kPjlUseCommand) : nullptr;
    if (!row || (acceptableOnly && !ExcIsTracked(handle, row->item))) return 0;
    // Marks where this list starts, so text already in `out` does not earn an empty list its final
    // NUL.
    const std::int32_t start = out.Length();
    auto word = [&](const char* text) { return out.Append(text ? text : "") && out.AppendNul(); };

    if (row->kind == kPjlKindChoice && !IsNodeRow(*row)) {
        const PjlValueRow* rows = ExcValueRows(*row);
        for (std::int32_t i = 0; i < ExcValueRowCount(*row); ++i) {
            const PjlValueRow& value = rows[i];
            bool listed;
            // The plain list hides output-only rows and, for printer options, those whose
            // condition fails. The acceptable list admits an output-only row that has a condition,
            // but a row must also pass a trial, which builds a whole command set.
            if (!acceptableOnly)
                listed = !(value.flags & kPjlValueOutputOnly) &&
                         (!(row->usage & kPjlUsePrinterOption) || RuleTestMappedItemValueList(ctx, value.condition));
            else
                listed = (!(value.flags & kPjlValueOutputOnly) || value.condition) && ExcTrialValue(handle, *row, value);
            if (listed && !word(value.text)) return kExcResultFailed;
        }
    } else if (row->kind == kPjlKindNumber && IsNodeRow(*row)) {
        const OptionNode* node = ExcFindOptionNode(ctx, row->item, row->nodeSelector);
        const auto* numeric = node && (node->type & kOptionTypeMask) == kOptionNumeric
                                  ? DescLink<NumericValues>(node->values) : nullptr;
        const PjlValueLink* range = row->values ? row->values->rangeCondition : nullptr;
        if (numeric && !(acceptableOnly && range && !RuleTestItemValueList(ctx, range))) {
            // Minimum, maximum and page size go out in that order. A negative figure is carried as
            // its 32-bit pattern, so -5 is passed on as 4294967291. For the acceptable list the
            // two bounds are replaced by what the rules make of them.
            std::uint64_t figures[3] = {static_cast<std::uint32_t>(numeric->minimum),
                                        static_cast<std::uint32_t>(numeric->maximum),
                                        static_cast<std::uint32_t>(std::int32_t{numeric->pageSize})};
            if (acceptableOnly) {
                figures[0] = ExcEffectiveNumber(ctx, *row, figures[0]);
                figures[1] = ExcEffectiveNumber(ctx, *row, figures[1]);
            }
            for (const std::uint64_t figure : figures) {
                AppendNodeValueText(out, ctx, node, kPjlKindNumber, static_cast<std::uint16_t>(row->item), figure);
                if (!out.AppendNul()) return kExcResultFailed;
            }
        }
    }
    if (out.Length() > start && !out.AppendNul()) return kExcResultFailed;
    return 0;
}
