// A "UIControl" plug-in for the tests: it may take the driver's copy guard and watermark
// over, as "TestTakes" says (plugin_log.h).
#include "plugin_log.h"
#include "zunt/plugins/ui_plugin_interface.h"

#include "windows.h"

namespace {

using zunt::plugins::Digits;
using zunt::plugins::Log;
using zunt::plugins::TestSetting;

// Open allocates one per handle and Close deletes it; the printer handle is only stored, so it
// stays the caller's.
struct Session {
    HANDLE printer;
};

std::int32_t WINAPI Open(HANDLE printer, void** handle) {
    Log(u"uictrl:open");
    if (!handle) return 0;
    *handle = new Session{printer};
    return 1;
}

std::int32_t WINAPI Close(void* handle) {
    Log(u"uictrl:close");
    // Deleting null does nothing, so a null handle still answers 1.
    delete static_cast<Session*>(handle);
    return 1;
}

std::int32_t WINAPI Query(void* handle, std::uint32_t function, std::uint32_t* taken) {
    Log(u"uictrl:query" + Digits(function));
    if (!handle || !taken) return 0;
    // Read afresh on each query. With TestTakes 2 the watermark gives 1 and the copy guard 0; an
    // unknown function gives 0, yet the call still succeeds.
    const DWORD takes = TestSetting(u"TestTakes");
    *taken = (function == kUiCtrlCopyGuard && (takes & 1)) || (function == kUiCtrlWatermark && (takes & 2)) ? 1 : 0;
    return 1;
}

// The table carries no names, so a function is found by its position: keep the order and the two
// leading nulls.
void* g_table[] = {nullptr, nullptr, reinterpret_cast<void*>(&Open), reinterpret_cast<void*>(&Close),
                   reinterpret_cast<void*>(&Query)};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t WINAPI UICTRLGetInterface(std::uint32_t version,
                                                                                        void*** table) {
    if (version != kUiPluginInterfaceVersion || TestSetting(u"TestRefuseVersion") || !table) {
        Log(u"uictrl:refuse" + Digits(version));
        return 0;
    }
    Log(u"uictrl:get" + Digits(version));
    *table = g_table;
    return 1;
}

extern "C" __attribute__((visibility("default"))) void WINAPI UICTRLDisposeInterface(void** table) {
    // The table is static, so there is nothing to free.
    if (table == g_table) Log(u"uictrl:dispose");
}
