// What the driver and its UI plug-ins exchange: the `varno` UI plug-in, which adds a page
// of its own to the printer-properties sheet, and the "UIControl" plug-ins, which may take
// the copy guard and the watermark over. Both are libraries found through the plug-in list
// (registry and ZUNTPLUG.ini) and asked for interface version 256.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

// The interface version the driver asks both kinds of plug-in for.
inline constexpr std::uint32_t kUiPluginInterfaceVersion = 256;

// The fixed identifier of the `varno` UI plug-in: its id in the plug-in list (kind
// "VarnoUI") and the text a printer's "PluginID%d" values name it by.
inline constexpr char kVarnoUiPluginId[] = "com.tavik.varno.ui";
inline constexpr char16_t kVarnoUiPluginIdWide[] = u"com.tavik.varno.ui";

// The record the driver hands the `varno` plug-in's page call.
#pragma pack(push, 1)
struct VarnoUiPageBlock {
    std::uint32_t size;  // 40
    std::uint32_t reserved0;
    const WCHAR* printerName;
    std::uint32_t mayChange;    // 1 when the caller may change the settings
    std::uint32_t colorMachine;  // the machine type's colour bit
    std::uint32_t authenticationMode;
    std::uint16_t model[3];  // the printer's model-list numbers
    std::uint16_t blockKind;  // 17
    std::uint16_t blockVersion;  // 1
    std::uint16_t reserved1;
};
#pragma pack(pop)
static_assert(sizeof(VarnoUiPageBlock) == 40);
static_assert(offsetof(VarnoUiPageBlock, printerName) == 8);
static_assert(offsetof(VarnoUiPageBlock, mayChange) == 16);
static_assert(offsetof(VarnoUiPageBlock, colorMachine) == 20);
static_assert(offsetof(VarnoUiPageBlock, authenticationMode) == 24);
static_assert(offsetof(VarnoUiPageBlock, model) == 28);
static_assert(offsetof(VarnoUiPageBlock, blockKind) == 34);
static_assert(offsetof(VarnoUiPageBlock, blockVersion) == 36);

// The `varno` plug-in's table (entries numbered from 1; entry n is table[n - 1]).
using VarnoUiOpenFn = std::int32_t(WINAPI*)(void** handle);                        // entry 2
using VarnoUiCloseFn = std::int32_t(WINAPI*)(void* handle);                        // entry 3
using VarnoUiCreatePageFn = std::int32_t(WINAPI*)(const VarnoUiPageBlock* block,   // entry 4, 0 = made
                                                  void** page, void* handle);
using VarnoUiGetInterfaceFn = std::int32_t(WINAPI*)(std::uint32_t version, void*** table);  // 0 = success
using VarnoUiDisposeInterfaceFn = void(WINAPI*)(void** table);
inline constexpr std::size_t kVarnoUiOpenEntry = 2, kVarnoUiCloseEntry = 3, kVarnoUiCreatePageEntry = 4;

// A UIControl plug-in's table.
using UiCtrlOpenFn = std::int32_t(WINAPI*)(HANDLE printer, void** handle);  // entry 3, non-zero = success
using UiCtrlCloseFn = std::int32_t(WINAPI*)(void* handle);                 // entry 4
using UiCtrlQueryFn = std::int32_t(WINAPI*)(void* handle, std::uint32_t function,  // entry 5, non-zero = answered
                                            std::uint32_t* taken);
using UiCtrlGetInterfaceFn = std::int32_t(WINAPI*)(std::uint32_t version, void*** table);  // non-zero = success
using UiCtrlDisposeInterfaceFn = void(WINAPI*)(void** table);
inline constexpr std::size_t kUiCtrlOpenEntry = 3, kUiCtrlCloseEntry = 4, kUiCtrlQueryEntry = 5;
// The functions a UIControl plug-in may take over.
inline constexpr std::uint32_t kUiCtrlCopyGuard = 1, kUiCtrlWatermark = 2;
