#include "service/watermark_pjl.h"

#include "core/sys_memory.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "service/exclusion_lookup.h"
#include "service/pjl_lines.h"
#include "service/query_answers.h"
#include "settingsfiles/stamps.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t kChoice = kPjlKindChoice;
constexpr std::uint32_t kBoolean = kExcKindBoolean;
constexpr std::uint32_t kNumber = kPjlKindNumber;
constexpr std::uint32_t kText = kPjlKindText;

// zdmWmKind of the stamps that are listed.
constexpr std::uint64_t kStampText = 1;
constexpr std::uint64_t kStampImage = 2;

bool Serves(const WatermarkPjlRow& row, std::uint32_t selector) {
    return row.selector == selector || (row.selector & 0xF0) != 0;
}

// The node's text around the value, without the quote that the value brings itself.
std::string_view TextBefore(const OptionNode* node) {
    std::string_view text = ExcNodeTextBefore(node) ? ExcNodeTextBefore(node) : "";
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}
std::string_view TextAfter(const OptionNode* node) {
    std::string_view text = ExcNodeTextAfter(node) ? ExcNodeTextAfter(node) : "";
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    return text;
}

}  // namespace

const WatermarkPjlRow WatermarkPjlTemplate[kWatermarkPjlRowCount] = {
    {kWatermarkText, 0, kText, ITM_wdmWmChar},
    {kWatermarkImage, 0, kText, ITM_wdmWmImage},
    // Every page (0) needs no page range: the two page rows follow only a range.
    {kWatermarkBoth, 2, kBoolean, ITM_wdmWmPage},
    {kWatermarkBoth, 0, kNumber, ITM_wdmWmStartPage},
    {kWatermarkBoth, 0, kNumber, ITM_wdmWmEndPage},
    {kWatermarkBoth, 0, kWatermarkLiteralPair, 0},
    {kWatermarkBoth, 0, kChoice, ITM_wdmWmPosi},
    {kWatermarkBoth, 0, kBoolean, ITM_wdmWmOpaque},
    {kWatermarkText, 0, kNumber, ITM_wdmWmDensity},
    {kWatermarkImage, 0, kNumber, ITM_wdmWmFontScale},
    {kWatermarkText, 0, kChoice, ITM_wdmWmEffect},
    {kWatermarkText, 0, kNumber, ITM_wdmWmAngle},
    {kWatermarkText, 0, kText, ITM_wdmWmFontName},
    {kWatermarkText, 0, kNumber, ITM_wdmWmFontPoint},
    {kWatermarkText, 0, kChoice, ITM_wdmWmFontStyle},
    {kWatermarkText, 0, kNumber, ITM_wdmWmColorR},
    {kWatermarkText, 0, kNumber, ITM_wdmWmColorG},
    {kWatermarkText, 0, kNumber, ITM_wdmWmColorB},
};

const char* const WatermarkPjlLiterals[2] = {"WMKORDER", "PAPER"};

bool WatermarkLines(PjlTextBuffer& out, DriverContext* ctx, std::uint32_t selector) {
    const std::int32_t start = out.Length();
    for (int i = 0; i < kWatermarkPjlRowCount; ++i) {
        const WatermarkPjlRow& row = WatermarkPjlTemplate[i];
        if (!Serves(row, selector)) continue;
        std::uint64_t value = 0;
        if (row.kind == kWatermarkLiteralPair) {
            if (!EmitPjlSetLine(out, WatermarkPjlLiterals[row.item], WatermarkPjlLiterals[row.item + 1])) return false;
        } else {
            const auto item = static_cast<std::uint16_t>(row.item);
            const OptionNode* node = ExcFindOptionNode(ctx, item, 0);
            if (!node || !ExcNodeHasCommandPair(node)) continue;
            const std::int32_t mark = out.Length();
            value = ItmGetValue(ctx, item);
            if (!out.Append(TextBefore(node))) return false;
            // A value without words (an empty text, or one that would break the line)
            // takes back its whole line.
            if (AppendNodeValueText(out, ctx, node, row.kind, item, value) == 0) {
                out.TakeBack(mark);
                if (out.Failed()) return false;
                continue;
            }
            if (!out.Append(TextAfter(node))) return false;
        }
        if (row.skip && !(row.item == ITM_wdmWmPage && row.kind != kWatermarkLiteralPair && value != 0)) i += row.skip;
    }
    return out.Length() == start || out.AppendNul();
}

std::int32_t ExcListWatermarks(ExcHandle& handle, std::int32_t selector, std::int32_t size, void* buffer,
                               std::int32_t* length) {
    if (length) *length = 0;
    DriverContext* ctx = handle.Context();
    if (!ctx || !ctx->devmode) return -1;
    const std::uint32_t which = selector ? kWatermarkImage : kWatermarkText;
    const std::uint64_t kind = selector ? kStampImage : kStampText;

    PjlTextBuffer out;
    const std::size_t saved = DmGetDevmodeSize();
    SysMemoryPtr<std::uint8_t> record(static_cast<std::uint8_t*>(SysAllocZeroed(saved)));
    if (!record || out.Failed()) return -1;
    std::memcpy(record.get(), ctx->devmode, saved);
    bool grown = true;
    // The count is the user's to write: a stamp without a section is passed over, so it
    // never repeats the stamp read before it.
    for (const std::int32_t n : UlistStoredStampNumbers(ctx)) {
        if (!grown) break;
        UlistApplyStamp(ctx, n);
        if (ItmGetRawValue(ctx, ITM_zdmWmKind) == kind) grown = WatermarkLines(out, ctx, which);
    }
    // The device-mode part goes back; the watermark members of the work section keep the
    // last stamp.
    std::memcpy(ctx->devmode, record.get(), saved);
    if (grown && out.Length() > 0) grown = out.AppendNul();
    if (!grown) return -1;
    return ExcAnswerBytes(out.Text(), out.Length(), size, buffer, length);
}
