/*
 * Looks up the item's command or printer-option row, runs its value rows through the rules'
 * permission test, and leaves sizing and filling the word list to the shared answer routine.
 */
#include "service/allowed_values.h"

#include "paper/permitted_values.h"
#include "service/query_answers.h"

std::int32_t ExcListAllowedValues(DriverContext* ctx, std::uint16_t item, std::int32_t size, char* buffer,
                                  std::int32_t* length) {
    if (length) *length = 0;
    if (!ctx) return kExcReadFailed;
    const PjlCommandRow* row = RuleFindPjlCommandRow(ctx, item, kPjlUseCommand | kPjlUsePrinterOption);
    if (!row || !row->values) return kExcReadDone;
    return ExcAnswerWordList(
        *row->values, [&](const PjlValueRow& value) { return RuleIsValueRowPermitted(ctx, row, &value); }, size,
        buffer, length);
}
