// Judging one item's value against its option node and the option rules, and the
// repair of a value that is rejected.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Judgements of ItmJudgeValue (ItmJudgeValueOnly answers only the first two).
inline constexpr std::int32_t kJudgeInvalid = 0;
inline constexpr std::int32_t kJudgeAcceptable = 1;
inline constexpr std::int32_t kJudgeExcluded = 4;
inline constexpr std::int32_t kJudgeDisabled = 5;

// Check codes of the ItmCheck* functions.
inline constexpr std::int32_t kCheckRejected = 0;
inline constexpr std::int32_t kCheckAccepted = 1;
inline constexpr std::int32_t kCheckNoOption = 2;      // no descriptor, or it names no option node
inline constexpr std::int32_t kCheckNoActiveNode = 3;  // no node in force (or an unknown option type)

// Merge flags read by the repair.
inline constexpr std::int32_t kMergeKeepExcluded = 0x80000;
inline constexpr std::int32_t kMergeClampScale = 0x40000000;

// The preset base: option values 119-134 stand for the presets 0-15, 118 for none.
inline constexpr std::uint32_t kPresetOptionBase = 119;
inline constexpr std::uint32_t kPresetOptionNone = kPresetOptionBase - 1;

// The value tests. `values` is a node's value link (a list of ValueEntry, or the
// NumericValues record); the list test compares 16 bits.
bool ItmIsValueInList(std::uint64_t values, std::uint64_t value);
bool ItmIsBooleanValue(std::uint64_t value);
bool ItmIsInNumericRange(std::uint64_t values, std::uint64_t value);

// The zdmNUPPOSTKind to which a zdmNUPType value belongs; 0 for none. `kind` may be null.
std::uint16_t ItmGetNupKind(std::uint64_t value, std::uint16_t* kind = nullptr);

// Full judgement against the given active node (0, 1, 4 excluded, 5 disabled); for
// zdmNUPType it also brings the N-up items into line.
std::int32_t ItmJudgeValue(const ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value,
                           DriverContext* ctx, const OptionNode* node);
// Judgement without side effects: 0 or 1.
std::int32_t ItmJudgeValueOnly(const ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value,
                               DriverContext* ctx);

std::int32_t ItmCheckValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx);
std::int32_t ItmCheckAndRepairValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx);
std::int32_t ItmCheckValueOnly(std::uint16_t item, std::uint64_t value, DriverContext* ctx);
std::int32_t ItmCheckAndResetValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx);

// The item takes its option's default, written through its value map.
void ItmResetToOptionDefault(DriverContext* ctx, ItemDescriptor* descriptor);
// zdmScaleH and zdmScaleV with a Numeric option: a value outside the range takes the
// nearer bound; every other case resets the item to its option default.
void ItmClampScaleValue(DriverContext* ctx, ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value);
