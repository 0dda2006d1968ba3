/*
 * Copies font names and ids out of the relocated description image into flat arrays the caller
 * owns. Both font list queries share FontList and differ only in the header fields they pass; the
 * substitution query walks the option list instead. Links are followed as pointers, so
 * DescRelocateImage must have succeeded on the image first.
 */
#include "description/font_queries.h"

#include "core/ansi_text.h"
#include "core/sys_memory.h"
#include "description/image.h"
#include "description/option_nodes.h"

namespace {

// Must equal the WCHAR array lengths in DescDeviceFont and DescFontSubstitute, since PutName
// passes it for each of those fields.
constexpr std::int32_t kNameChars = 32;

// A narrow name of the image (null when missing) into a field of 32 characters.
void PutName(WCHAR* field, std::uint64_t link) {
    const char* name = DescText(link);
    ResAnsiToWide(field, name ? name : "", kNameChars);
}

DescDeviceFont* FontList(const DriverContext* ctx, std::uint64_t array, std::int32_t listed, std::int32_t* count) {
    if (!ctx || !ctx->description) return nullptr;
    // A count of zero or less, or a 0 array link, gives n = 0, which skips the allocation and ends
    // like a failed one: null, with count 0.
    const std::int32_t n = listed > 0 && array ? listed : 0;
    auto* fonts = n ? static_cast<DescDeviceFont*>(SysAllocZeroed(sizeof(DescDeviceFont) * static_cast<std::size_t>(n)))
                    : nullptr;
    if (!fonts) {
        if (count) *count = 0;
        return nullptr;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        // The array holds 8-byte links, not FontEntry records, so each element takes two steps.
        const FontEntry* entry = DescLink<FontEntry>(DescLinkAt(array, static_cast<std::size_t>(i)));
        if (!entry) continue;  // the image's list ended early: the record stays empty
        fonts[i].id = static_cast<std::uint32_t>(entry->id);
        PutName(fonts[i].name, entry->name);
    }
    if (count) *count = n;
    return fonts;
}

}  // namespace

DescDeviceFont* DescGetDeviceFonts(const DriverContext* ctx, std::int32_t* count) {
    const CompiledDescription* d = ctx ? ctx->description : nullptr;
    return FontList(ctx, d ? d->deviceFonts : 0, d ? d->deviceFontCount : 0, count);
}

DescDeviceFont* DescGetFontCartridges(const DriverContext* ctx, std::int32_t* count) {
    const CompiledDescription* d = ctx ? ctx->description : nullptr;
    return FontList(ctx, d ? d->fontCartridges : 0, d ? d->fontCartridgeCount : 0, count);
}

DescFontSubstitute* DescGetFontSubstitutes(const DriverContext* ctx, std::int32_t* count) {
    if (!ctx || !ctx->description) return nullptr;
    const OptionNode* node = DescLink<OptionNode>(ctx->description->optionList);
    while (node && node->type != kOptionFontTable) node = DescLink<OptionNode>(node->next);
    if (!node) return nullptr;
    // Only the first FontTbl option counts, even when none of its entries has pairs.
    const FontTableEntry* entry = DescLink<FontTableEntry>(node->values);
    while (entry && entry->pairCount == 0) entry = DescLink<FontTableEntry>(entry->next);
    // The loop above stops at any nonzero count, so a negative one is refused here before the cast
    // turns it into a huge size.
    if (!entry || entry->pairCount < 0) return nullptr;
    const auto pairs = static_cast<std::size_t>(entry->pairCount);
    auto* table = static_cast<DescFontSubstitute*>(SysAllocZeroed(sizeof(DescFontSubstitute) * pairs));
    if (!table) return nullptr;
    for (std::size_t i = 0; i < pairs; ++i) {
        // The two link arrays run in parallel: element i of each makes pair i.
        PutName(table[i].fontName, DescLinkAt(entry->fontNames, i));
        PutName(table[i].substituteName, DescLinkAt(entry->substituteNames, i));
    }
    if (count) *count = entry->pairCount;
    return table;
}
