/*
 * Gives each value of an environment flag its own function, so that a caller, or a table of plain
 * function pointers, needs nothing but the context. The bodies share one path: they hand a fixed
 * flag and a fixed value to DmSetEnvFlag, which does the write. They do not read the flag first or
 * return a result, so calling one twice asks for the same value again, and the last call for a
 * flag decides what it holds.
 */
#include "paper/environment_flags.h"

#include "items/devmode_members.h"

void DmClearPreviewAppFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::PreviewApp, 0); }
void DmMarkPreviewAppFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::PreviewApp, 1); }
void DmClearUserDefaultFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UserDefault, 0); }
void DmMarkUserDefaultFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UserDefault, 1); }
// The OS class is a choice between two values rather than a switch: this call and the next replace
// each other's value, and neither writes 0.
void DmSetOsClassLegacy(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::OsClass, 1); }
void DmSetOsClassNt5(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::OsClass, 2); }
void DmClearDefaultFileFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DefaultFile, 0); }
void DmMarkDefaultFileFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DefaultFile, 1); }
void DmClearBatchUserCodeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BatchUserCode, 0); }
void DmMarkBatchUserCodeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BatchUserCode, 1); }
void DmClearDeviceInfoFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DeviceInfo, 0); }
void DmMarkDeviceInfoFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DeviceInfo, 1); }
void DmClearNoPermissionFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::NoPermission, 0); }
void DmMarkNoPermissionFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::NoPermission, 1); }
void DmClearUiModeChangeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UiModeChange, 0); }
void DmMarkUiModeChangeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UiModeChange, 1); }
void DmClearBidiEnabledFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BidiEnabled, 0); }
void DmMarkBidiEnabledFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BidiEnabled, 1); }
void DmClearConnectionFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::Connection, 0); }
void DmMarkConnectionFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::Connection, 1); }
void DmClearUserCodeFixedFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UserCodeFixed, 0); }
void DmMarkUserCodeFixedFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::UserCodeFixed, 1); }
// This pair and the one ending in 2 name different flags, so clearing one leaves the other as it
// was; code that needs both cleared must call both.
void DmClearProviderUserCodeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::ProviderUserCode, 0); }
void DmMarkProviderUserCodeFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::ProviderUserCode, 1); }
void DmClearBinderAppFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BinderApp, 0); }
void DmMarkBinderAppFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::BinderApp, 1); }
void DmClearDeviceSheetFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DeviceSheet, 0); }
void DmMarkDeviceSheetFlag(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::DeviceSheet, 1); }
void DmClearProviderUserCodeFlag2(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::ProviderUserCode2, 0); }
void DmMarkProviderUserCodeFlag2(DriverContext* ctx) { DmSetEnvFlag(ctx, EnvFlag::ProviderUserCode2, 1); }
