/*
 * Applies a few model rules to a context's items and answers yes-or-no questions about INI
 * strings, dialogs and fit papers. ItmSetBalanceMacro does nothing on a null context, and
 * ItmStoreModelCodeText does nothing when its item is not found.
 */
#include "model/model_operations.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <cstring>

bool ItmIsEmptyIniStringKept(std::uint16_t item) {
    return item == ITM_zdmCopyProtectChar || item == ITM_wdmAuthenticationUserName;
}

bool ItmIsFitSourceSizeFor(std::int32_t fitPaper, std::int32_t paper) {
    const std::int32_t* list = ItmGetFitSourceList();
    const std::int32_t* part = list;
    while (*part && *part != kFitSourceSeparator) ++part;
    const bool firstPart = fitPaper == DMPAPER_A4 || fitPaper == DMPAPER_LETTER;
    // With the list 8, 12, 3, 0 there is no separator, so `part` stops at the 0 and a fit paper
    // other than A4 or Letter gets an empty range: (9, 8) gives true, (8, 8) gives false. Stepping
    // past that 0 would leave the array.
    const std::int32_t* begin = firstPart ? list : (*part ? part + 1 : part);
    const std::int32_t* end = begin;
    while (*end && *end != kFitSourceSeparator) ++end;
    return paper != 0 && std::find(begin, end, paper) != end;
}

bool ItmIsSheetChangingDialog(std::uint16_t dialog) { return dialog != 1020 && dialog != 1025; }

void ItmOnDeviceOption(std::uint16_t, std::uint32_t, std::int32_t, DriverContext*) {}

void ItmSetBalanceMacro(std::int32_t resolution, DriverContext* ctx) {
    if (!ctx) return;
    if (ItmGetRawValue(ctx, ITM_zdmLock000InfoBitResolution) == 1 || ItmGetRawValue(ctx, ITM_zdmUseUserMacro)) return;
    const bool standard = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
    ItmSetRawValue(ctx, ITM_zdmBalanceMacro, standard ? 17 : 18);
}

void ItmStoreModelCodeText(DriverContext* ctx) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmOther);
    if (!item) return;
    // The member takes the text and is zero-filled to its capacity.
    const char* text = ItmGetModelCodeText(static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDriverType)));
    ItmWriteMemberBytes(ctx, item, text, std::strlen(text));
}
