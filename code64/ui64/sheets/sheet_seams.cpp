#include "sheets/sheet_seams.h"

#include "description/image.h"
#include "items/item_access.h"
#include "rules/action_lists.h"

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

std::int32_t UiCommitControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value,
                                  int store) {
    Count(store ? "UiCommitControlValueAs" : "UiCommitControlValue");
    if (!page || !control) return 0;
    if (store && control->item) ItmSetControlValue(ctx, control, value);
    if (control->node) RuleRunNodeActions(static_cast<const OptionNode*>(control->node), ctx);
    return 0;
}

std::int32_t UiCommitControlValueAs(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                    std::uint64_t value) {
    return UiCommitControlValue(ctx, page, control, value, 1);
}

std::int32_t UiRaiseNodeAlert(DriverContext*, PageRecord*, const void*) {
    Count("UiRaiseNodeAlert");
    return 0;
}

std::int32_t UiRunNodeActions(DriverContext* ctx, PageRecord*, const void* node, std::int16_t) {
    Count("UiRunNodeActions");
    if (node) RuleRunNodeActions(static_cast<const OptionNode*>(node), ctx);
    return 0;
}

namespace {
HoverRequest gLastHover{};
}

void UiShowHoverHelp(DriverContext*, ControlRecord* control, HWND, std::int32_t x, std::int32_t y,
                     std::int32_t entry) {
    Count("UiShowHoverHelp");
    std::lock_guard lock(gCallsMutex);
    gLastHover = {control ? control->controlId : std::uint16_t{0}, entry, x, y};
}

HoverRequest SheetSeamLastHover() {
    std::lock_guard lock(gCallsMutex);
    return gLastHover;
}

long SheetSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto found = Calls().find(name);
    return found == Calls().end() ? 0 : found->second;
}
