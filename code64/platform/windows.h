// Umbrella header of the Windows stand-in: the areas the driver calls.
#pragma once
#include "base/wintypes.h"
#include "base/errors.h"
#include "base/memory.h"
#include "base/handles.h"
#include "strings/strings.h"
#include "files/files.h"
#include "security/security.h"
#include "ini/ini.h"
#include "registry/registry.h"
#include "sync/sync.h"
#include "system/system.h"
#include "modules/modules.h"
