// Umbrella header of the Windows stand-in: the areas the driver calls.
#pragma once
#include "base/errors.h"
#include "base/handles.h"
#include "base/memory.h"
#include "base/wintypes.h"
#include "files/files.h"
#include "ini/ini.h"
#include "modules/modules.h"
#include "registry/registry.h"
#include "security/security.h"
#include "strings/strings.h"
#include "sync/sync.h"
#include "system/system.h"
