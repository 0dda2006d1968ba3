// Steps of context creation, release and item access that call parts of the driver
// not written yet. Each answers as the context must behave until its part arrives,
// which replaces the function here with the real one (same name, same contract).
#pragma once
#include <cstdint>

#include "context/driver_context.h"

// The context cache (lookup before building, parking at release).
#include "context/context_cache.h"

// The compiled printer description (process cache, .BCS file or a compile).
#include "description/desc_loader.h"
// The evaluation stack of the option rules (allocated only with a description).
#include "rules/evaluator.h"
// Effective-landscape judge condition: no judge conditions yet, so 0.
int RuleJudgeEffectiveLandscape(DriverContext* ctx);

// Default device-mode record: until the defaults are built, a zero-filled record with
// only the header words that identify it (signature, model word, private size and
// version, section starts, model code), the public size words and the language and
// unit defaults; null without a context or memory.
DevmodeRecord* DmBuildDefaultDevmode(DriverContext* ctx, std::uint16_t mode);
// Stored items of printer data and the settings INI: none loaded yet.
void PrnLoadStartupItems(DriverContext* ctx);
int PrnReadItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item);
// Per-preset value cache: mode 0 clears it, mode 3 frees it.
void UlistPresetCache(DriverContext* ctx, void* entry, int mode);
// Job-control library client: no library yet, nothing is pushed.
void JcPushValues(DriverContext* ctx, std::uint32_t kindMask);
// Paper-item refresh of the built-in functions 1, 3 and 4: not built yet.
void ItmRefreshPaperItems(DriverContext* ctx, std::uint16_t number);

// The resource library paths (driver directory + the description's resource library
// name) and the other paths of the driver's files.
#include "context/printer_paths.h"
// The resource library name that the compiled description declares (UIResDLLName).
#include "description/description_names.h"
