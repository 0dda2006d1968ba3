// Whether a settings file named in the shared settings INI may be rewritten by the
// driver's own refreshes. The INI is writable by every user, and the refreshes run in
// privileged callers (device-mode conversion after an upgrade, migration): a name that
// points anywhere else must not become a write into that place.
#pragma once
#include "zunt/context/driver_context.h"

// True when `file`, made a full path, lies below the machine data folder, the data
// folder or the per-user data folder (compared ignoring case), and neither that folder
// nor any folder below it on the way to the file, nor the file itself, is a reparse point.
bool SfileIsInDataFolders(const WCHAR* file, DriverContext* ctx);
