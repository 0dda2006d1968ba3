// The setters of the environment flags of the context's record (one byte each, items
// 705-719): a clear writes 0, a mark writes 1; the OS class takes 1 (legacy) or 2.
#pragma once

#include "zunt/context/driver_context.h"

// The functions with Clear and Mark in their names come in pairs on one flag, and a mark stays
// until the matching clear is called: there is no scope object or counter, so two marks are undone
// by one clear.
void DmClearPreviewAppFlag(DriverContext* ctx);
void DmMarkPreviewAppFlag(DriverContext* ctx);
void DmClearUserDefaultFlag(DriverContext* ctx);
void DmMarkUserDefaultFlag(DriverContext* ctx);
// Has no clearing partner; the NT5 setter below is the way to change the value again.
void DmSetOsClassLegacy(DriverContext* ctx);
void DmSetOsClassNt5(DriverContext* ctx);
void DmClearDefaultFileFlag(DriverContext* ctx);
void DmMarkDefaultFileFlag(DriverContext* ctx);
void DmClearBatchUserCodeFlag(DriverContext* ctx);
void DmMarkBatchUserCodeFlag(DriverContext* ctx);
void DmClearDeviceInfoFlag(DriverContext* ctx);
void DmMarkDeviceInfoFlag(DriverContext* ctx);
void DmClearNoPermissionFlag(DriverContext* ctx);
void DmMarkNoPermissionFlag(DriverContext* ctx);
void DmClearUiModeChangeFlag(DriverContext* ctx);
void DmMarkUiModeChangeFlag(DriverContext* ctx);
void DmClearBidiEnabledFlag(DriverContext* ctx);
void DmMarkBidiEnabledFlag(DriverContext* ctx);
void DmClearConnectionFlag(DriverContext* ctx);
void DmMarkConnectionFlag(DriverContext* ctx);
void DmClearUserCodeFixedFlag(DriverContext* ctx);
void DmMarkUserCodeFixedFlag(DriverContext* ctx);
void DmClearProviderUserCodeFlag(DriverContext* ctx);
void DmMarkProviderUserCodeFlag(DriverContext* ctx);
void DmClearBinderAppFlag(DriverContext* ctx);
void DmMarkBinderAppFlag(DriverContext* ctx);
void DmClearDeviceSheetFlag(DriverContext* ctx);
void DmMarkDeviceSheetFlag(DriverContext* ctx);
// Acts on a second flag, separate from the one behind the similar name without the 2, so the two
// pairs are not interchangeable.
void DmClearProviderUserCodeFlag2(DriverContext* ctx);
void DmMarkProviderUserCodeFlag2(DriverContext* ctx);
