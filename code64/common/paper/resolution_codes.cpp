/*
 * Scans the table in stored order up to the row with code 0; passing a found code back in resumes
 * the search just behind that code's row.
 */
#include "paper/resolution_codes.h"

#include "zunt/model/model_tables.h"

namespace {

std::uint16_t FirstFrom(const ResolutionRow* row, std::uint16_t x) {
    for (; row && row->code; ++row)
        if (row->x == x) return row->code;
    return 0;
}

}  // namespace

std::uint16_t ItmFindResolutionCodeByX(std::uint16_t x) {
    return x == 0 ? 0 : FirstFrom(ItmGetResolutionTable(), x);
}

std::uint16_t ItmNextResolutionCodeByX(std::uint16_t x, std::uint16_t code) {
    if (x == 0) return 0;
    const ResolutionRow* row = ItmFindResolution(code);
    return row ? FirstFrom(row + 1, x) : 0;
}
