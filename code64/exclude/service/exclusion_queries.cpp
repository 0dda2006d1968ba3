/*
 * Answers two questions from a handle's context: which words of a printer option are on offer now,
 * and how a stored setting reads as its PJL word. Both look the name up in the command table under
 * their own usage mask, so a name of the wrong kind ends as an empty answer rather than a failure.
 * The option query filters the row's value list through the offer conditions. The value query goes
 * through the option node or the value list, depending on the row's source. The answer helpers
 * then apply the size and length convention.
 */
#include "service/exclusion_queries.h"

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "service/exclusion_lookup.h"
#include "service/query_answers.h"

#include <array>
#include <cstring>

std::int32_t ExcListPrinterOption(ExcHandle& handle, const char* name, std::int32_t size, void* buffer,
                                  std::int32_t* length) {
    // Cleared first, so every early return below leaves a length of 0.
    if (length) *length = 0;
    DriverContext* ctx = handle.Context();
    if (!ctx) return kExcReadFailed;
    const PjlCommandRow* row = name ? FindPjlCommand(ctx, name, kPjlUsePrinterOption) : nullptr;
    if (!row || !row->values) return kExcReadDone;
    return ExcAnswerWordList(
        *row->values, [ctx](const PjlValueRow& value) { return ExcIsValueOffered(ctx, value); }, size, buffer,
        length);
}

std::int32_t ExcReadPrinterValue(ExcHandle& handle, const char* name, std::int32_t size, void* buffer,
                                 std::int32_t* length) {
    if (length) *length = 0;
    DriverContext* ctx = handle.Context();
    if (!ctx) return kExcReadFailed;
    const PjlCommandRow* row = name ? FindPjlCommand(ctx, name, kPjlUsePrinterValue) : nullptr;
    if (!row) return kExcReadDone;
    const auto item = static_cast<std::uint16_t>(row->item);

    if (row->source & kPjlSourceNode) {
        const OptionNode* node = ExcFindOptionNode(ctx, item, row->nodeSelector);
        if (!node) return kExcReadDone;
        const std::uint64_t value = ItmGetValue(ctx, item);
        std::array<char, 64> small{};
        // The conversion writes only what fits and returns the size it needs. Up to 64 bytes the
        // text is therefore complete here, and a result of 0 (no text) passes on as an empty
        // answer.
        const std::size_t needed = NodeValueToText(ctx, node, row->kind, item, value, small.data(), small.size());
        if (needed <= small.size()) return ExcAnswerBytes(small.data(), static_cast<std::int32_t>(needed), size, buffer, length);
        // A long word is converted again into room of its size.
        SysMemoryPtr<char> large(static_cast<char*>(SysAllocZeroed(needed)));
        if (!large) return kExcReadFailed;
        // A different size the second time means the allocated room may not hold the whole text,
        // so nothing is handed out.
        if (NodeValueToText(ctx, node, row->kind, item, value, large.get(), needed) != needed) return kExcReadFailed;
        return ExcAnswerBytes(large.get(), static_cast<std::int32_t>(needed), size, buffer, length);
    }

    // A list-based row: the first value row of the stored value, or one without a value
    // of its own; links do not matter for a value the printer holds.
    const std::uint64_t stored = ItmGetRawValue(ctx, item);
    const PjlValueRow* rows = ExcValueRows(*row);
    for (std::int32_t i = 0; i < ExcValueRowCount(*row); ++i) {
        const PjlValueRow& value = rows[i];
        // Only the low 32 bits take part: a stored 0x100000002 matches a row value of 2.
        if (static_cast<std::uint32_t>(value.value) != static_cast<std::uint32_t>(stored) &&
            !(value.flags & kPjlValueNoValue))
            continue;
        // The first matching row decides even without a word; later rows are not tried.
        if (!value.text) return kExcReadDone;
        return ExcAnswerBytes(value.text, static_cast<std::int32_t>(std::strlen(value.text) + 1), size, buffer, length);
    }
    return kExcReadDone;
}
