// The work of the exclusion service on a handle: commands applied to its context, the
// current command set built from the tracked items, its differences from the base, the
// base rebuilt, and the words a command may take.
#pragma once
#include "service/exclusion_handle.h"
#include "service/pjl_lines.h"
#include "zunt/pjl/pjl_commands.h"

#include <cstdint>

// Results of the base and the updates (the exports' own).
inline constexpr std::int32_t kExcResultNone = 0;
inline constexpr std::int32_t kExcResultChanges = 1;
inline constexpr std::int32_t kExcResultFailed = -1;
inline constexpr std::int32_t kExcResultRefused = -2;

// Sets one item: in base mode it is tracked and written; in update mode only a different
// value is, and then the item's option actions run and the tracked items are read again.
void ExcSetItem(ExcHandle& handle, std::uint64_t item, std::uint64_t value, bool update);
// Works one command into the context (see the notes in the source).
void ApplyPjlCommand(ExcHandle& handle, const PjlCommandRow& row, const char* value, bool update);

// Every tracked command once, in ascending item order, as PJL SET lines and a final NUL;
// a command with no word for its item's value has an empty value.
bool BuildCommandSet(PjlTextBuffer& out, const ExcHandle& handle);
// The lines of `current` that differ from `base` (commands the base lacks are left out),
// leaving out the change `update` asked for when it stands, adding it back when it was
// refused.
bool DiffCommandSets(PjlTextBuffer& out, const char* base, const char* current, const char* update);
// After a load: a line with an empty value for each command of the base that the load
// could not take (a word or number the printer does not know), so that no command the
// application sent disappears unreported.
bool ReportUntakenBaseLines(PjlTextBuffer& out, DriverContext* ctx, const char* base, const char* current);
// The base lines in base order with the current values; lines of commands that are not in
// the current set are dropped, as are those it holds with an empty value (with an update
// line, commands outside the set keep its or their own value).
bool RebuildBase(PjlTextBuffer& out, DriverContext* ctx, const char* base, const char* current, const char* update);
// Refreshes the context and tracking, stores the change lines (1) or none (0), and
// rebuilds the base; -1 when memory ran out.
std::int32_t ComputeCommandChanges(ExcHandle& handle, const char* update);

// Loads a base: 0, 1, -1 (malformed line, failed reopen, no memory) or -2 (no base or one
// of the four required commands missing).
std::int32_t ExcLoadBase(ExcHandle& handle, const char* text);
// One update line: 0, 1 or -1.
std::int32_t ExcApplyUpdate(ExcHandle& handle, const char* line);

// The words the command may take, NUL-separated with a final NUL, into `out` (empty when
// none). -1 when memory ran out.
std::int32_t ExcListCommandValues(ExcHandle& handle, const char* name, bool acceptableOnly, PjlTextBuffer& out);
// 1 when the value row, applied on its own, keeps every other command at its base value
// and this one at the row's word. The context and tracking are put back afterwards.
int ExcTrialValue(ExcHandle& handle, const PjlCommandRow& row, const PjlValueRow& value);
// The stored value the item takes when the option value is set and the paper items are
// refreshed; the context is put back afterwards.
std::uint64_t ExcEffectiveNumber(DriverContext* ctx, const PjlCommandRow& row, std::uint64_t value);
