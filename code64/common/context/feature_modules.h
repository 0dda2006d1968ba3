// The feature modules as a context holds them: each context copies the module table
// into a holder of its own (with its own state blocks) and broadcasts notifications,
// window messages and events to the modules' hooks in module order.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

using UcfNotifyHook = std::int32_t (*)(DriverContext* ctx, std::uint16_t code, void* state);
using UcfMessageHook = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                        std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                        void* state);
using UcfEventHook = std::int32_t (*)(DriverContext* ctx, std::uint32_t event, void* data, void* state);

struct UcfModuleEntry {
    std::int64_t stateSize;
    void* state;
    UcfNotifyHook notify;
    UcfMessageHook message;
    UcfEventHook event;
};
static_assert(sizeof(UcfModuleEntry) == 40);

struct UcfModuleHolder {
    UcfModuleEntry* entries;
    std::int32_t count;
};

inline constexpr std::int32_t kUcfModuleCount = 10;

// The library's module table (10 rows, module order); sets count to 10.
const UcfModuleEntry* UcfGetModuleTable(std::int32_t* count);
// The interface library's attach gives a module of its table the hooks the module has
// there (detach gives nulls back); contexts created after it copy them. Not for use while
// another thread creates a context.
void UcfSetModuleHooks(std::int32_t module, UcfNotifyHook notify, UcfMessageHook message, UcfEventHook event);
// 1 for every feature number below 6, else 0.
int UcfHasFeature(const DriverContext* ctx, std::uint16_t feature, std::uintptr_t unused = 0);
// Value of a feature-module judge-hook item (1260-1419); 0 for ids no module answers.
std::int32_t UcfEvaluateJudgeHook(DriverContext* ctx, std::uint16_t item);

// The chapter module's part in the item store's member-key passes (events 4 and 5): only
// its work items 996-1009 pass; it keeps every other item out. Shared by both tables.
std::int32_t UcfChapterMemberKeyEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
// The chapter module's hooks that work on settings alone (the media-type copies 303-307;
// events 4, 5, 8-13, 18, 23, 24), made with the chapter rows (settingsfiles/chapters).
std::int32_t UcfChapterNotify(DriverContext* ctx, std::uint16_t code, void* state);
std::int32_t UcfChapterSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);
// Its answers to the device query (events 8, 9, 10; records in context/device_query_events.h),
// made with the device's tray map (bidi/chapter_trays).
std::int32_t UcfChapterDeviceEvent(DriverContext* ctx, std::uint32_t event, void* data);

// Module events of member-key mode (record PrnMemberKeyVeto) and after a pass.
inline constexpr std::uint32_t kPrnEventMemberKeySave = 4;
inline constexpr std::uint32_t kPrnEventMemberKeyLoad = 5;
inline constexpr std::uint32_t kPrnEventItemsLoaded = 18;
inline constexpr std::uint32_t kPrnEventItemsSaved = 23;
struct PrnMemberKeyVeto {
    std::uint32_t mode;
    ItemDescriptor* item;
    std::uint32_t veto;  // a module sets 1 to keep the item out of the pass
};
// Record of events 18 and 23: the section and the mode (load) or selection (save).
struct PrnPassRecord {
    std::int32_t section;
    std::uint32_t mode;
};
// Event 24: a settings file's section was written or read, with the walk's flags.
inline constexpr std::uint32_t kUcfEventFileWalked = 24;
struct UcfFileWalkRecord {
    std::uint32_t flags;
    std::uint32_t reserved;
    const WCHAR* file;
};
// Event 25: a dialog page is closed by one of its ending buttons (1 OK, 2 Cancel, ...).
inline constexpr std::uint32_t kUcfEventDialogEnding = 25;
struct UcfDialogEndRecord {
    PageRecord* page;
    ControlRecord* control;
    std::uint32_t command;
};

// The property pages look at every page message before any feature module does: the
// interface library installs its built-in hook at attach (null removes it). A non-zero
// answer keeps the message from the modules.
using CtxBuiltInMessageHook = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                               std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void CtxSetBuiltInMessageHook(CtxBuiltInMessageHook hook);

// Builds the context's holder (event 1 to every module) / frees it (event 2 first).
void CtxInitModules(DriverContext* ctx);
void CtxFreeModules(DriverContext* ctx);
// The hooks in module order until one answers non-zero; that answer, else 0.
std::int32_t CtxNotifyModules(DriverContext* ctx, std::uint16_t code);
// Whether any module of the context has a notification hook (one that may change stored
// settings while a caller reads them).
bool CtxModulesHaveNotifyHooks(const DriverContext* ctx);
std::int32_t CtxFireModuleEvent(DriverContext* ctx, std::uint32_t event, void* data);
// The pages' own handling first; the modules only see what it leaves.
std::int32_t CtxDispatchModuleMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                      std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
