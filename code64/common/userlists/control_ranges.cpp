/*
 * Finds a numeric control's range in two steps: first the custom-size limits, which arrive in
 * 1/1200 inch and are converted here, then the numeric values of the option behind the control.
 */
#include "userlists/control_ranges.h"

#include "description/image.h"
#include "description/option_nodes.h"
#include "items/units.h"
#include "userlists/free_size_ranges.h"

void ItmGetControlRange(DriverContext* ctx, const ControlRecord* control, std::int32_t* minimum, std::int32_t* maximum) {
    if (!ctx || !control) return;
    std::int32_t high = 0, low = 0;
    if (UcfGetFreeSizeControlRange(ctx, control, &high, &low)) {
        if (maximum) *maximum = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, high));
        if (minimum) *minimum = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, low));
        return;
    }
    const OptionNode* node = DescFindListNode(static_cast<std::uint16_t>(control->nodeId), ctx);
    if (!node && control->item) node = DescFindOptionNode(static_cast<std::uint16_t>(control->item->id), ctx);
    // The low byte of the type must say numeric before values may be read as NumericValues;
    // otherwise both outputs keep what the caller put there.
    if (!node || (node->type & 0xFF) != kOptionNumeric || !node->values) return;
    const NumericValues* range = DescLink<NumericValues>(node->values);
    std::uint32_t displayLow = 0, displayHigh = 0;
    ItmDisplayRange(ctx, range->minimum, range->maximum, &displayLow, &displayHigh);
    if (minimum) *minimum = static_cast<std::int32_t>(displayLow);
    if (maximum) *maximum = static_cast<std::int32_t>(displayHigh);
}
