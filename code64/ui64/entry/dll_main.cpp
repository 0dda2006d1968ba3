// Process attach and detach of zuntui.
#include "core/library_kind.h"
#include "entry/preset_refresh_run.h"
#include "entry/workers.h"
#include "glue/message_hook.h"
#include "language/resource_strings.h"
#include "lifecycle/process_setup.h"
#include "messages/message_box.h"
#include "settingsfiles/preset_refresh.h"
#include "zunt/dllmain.h"

#include "modules/preset_module.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
}  // namespace

HINSTANCE UiGetModuleHandle() { return g_module.load(std::memory_order_acquire); }

BOOL UiDllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(module));
        g_module.store(module, std::memory_order_release);
        zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
        // This library's copy of the core shows its warnings.
        MsgSetWarningHandler(MsgWarningWithTextBox);
        InstSetStalePresetsPrompt(UiAskStalePresets);
        // The pages see every message before the feature modules do.
        UiInstallBuiltInMessageHook(true);
        UiInstallFeatureModules(true);
        CoreProcessAttach();
        break;
    case DLL_PROCESS_DETACH:
        // Cached contexts (with their language libraries), cached descriptions, the
        // cache locks and the settings mutex handle go with the library.
        CoreProcessDetach();
        UiInstallFeatureModules(false);
        UiInstallBuiltInMessageHook(false);
        MsgSetWarningHandler(nullptr);
        InstSetStalePresetsPrompt(nullptr);
        g_module.store(nullptr, std::memory_order_release);
        break;
    default: break;
    }
    return TRUE;
}
