#include "sheets/sheet_seams.h"

#include "description/image.h"
#include "items/item_access.h"
#include "kinds/kind_support.h"
#include "resources/resource_seams.h"
#include "rules/action_lists.h"
#include "zunt/model/model_tables.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex gCallsMutex;

std::map<std::string, long>& Calls() {
    static std::map<std::string, long> calls;
    return calls;
}

void Count(const char* name) {
    std::lock_guard lock(gCallsMutex);
    ++Calls()[name];
}

}  // namespace

void InstApplyInstallOptions(const WCHAR*, DriverContext*) { Count("InstApplyInstallOptions"); }

int InstRunPresetRefresh(DriverContext*, std::int32_t callType) {
    Count(callType == 0 ? "InstRunPresetRefresh0" : callType == 1 ? "InstRunPresetRefresh1" : "InstRunPresetRefresh2");
    return 1;
}

void UiDrawPicturePreview(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC, const RECT* area) {
    Count("UiDrawPicturePreview");
    const OptionNode* node = kinds::NodeOf(control);
    if (!node || !node->values || !control->hwnd) return;
    const bool single = (node->type & 0xFF) == 1 && control->linkId == 0 && control->item;
    const auto shown = single ? static_cast<std::uint16_t>(ItmGetOptionValue(ctx, control->item)) : 0;
    kinds::ForEachOfferedValue(ctx, node, [&](std::uint16_t value) {
        if (single && value != shown) return;
        std::uint32_t flags = 0;
        for (const BitmapPlacementRow* row = ItmGetBitmapPlacementTable(); row && row->picture; ++row)
            if (row->picture == value) flags = row->flags;
        ResDrawComposedPicture(ctx, nullptr, page, control->hwnd, area, value, flags, 0);
    });
}

long SheetSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto found = Calls().find(name);
    return found == Calls().end() ? 0 : found->second;
}
