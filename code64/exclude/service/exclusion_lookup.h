// Finding what a PJL command means: its row of the core's command table, the option node
// of its item, the value row of a word, and the conversions between the words of a
// command and the values of its item through the option node of the printer description.
#pragma once
#include "description/image.h"
#include "service/exclusion_handle.h"
#include "zunt/context/driver_context.h"
#include "zunt/pjl/pjl_commands.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The first row named `name` (case-sensitive) when its usage shares a bit with `mask`
// and, for a printer option with a row condition, the condition holds; else null.
const PjlCommandRow* FindPjlCommand(DriverContext* ctx, std::string_view name, std::uint64_t mask);
// The first row of the item whose usage shares a bit with `mask`; null when none.
const PjlCommandRow* ExcFindCommandByItem(std::uint64_t item, std::uint64_t mask);
// The value rows of a list-based row (count 0 and null for the others).
std::int32_t ExcValueRowCount(const PjlCommandRow& row);
const PjlValueRow* ExcValueRows(const PjlCommandRow& row);

// Among the item's option nodes: the first with that selector and a command text pair,
// else the last with that selector, else the first of the item; null when the item has none.
const OptionNode* ExcFindOptionNode(const DriverContext* ctx, std::uint64_t item, std::uint64_t selector);
// The node's text before and after the value; null when absent.
const char* ExcNodeTextBefore(const OptionNode* node);
const char* ExcNodeTextAfter(const OptionNode* node);
bool ExcNodeHasCommandPair(const OptionNode* node);

// Among the rows with that word, the first whose condition holds, else the first; null
// when no row has the word.
const PjlValueRow* FindValueRowByText(DriverContext* ctx, const PjlCommandRow& row, std::string_view text);
// The row may be offered at all: not "never offered", not output-only without a
// condition, and its condition holds.
bool ExcIsValueOffered(DriverContext* ctx, const PjlValueRow& value);
// The row that puts the stored value of a list-based command into words: the first whose
// value equals it, or that has no value of its own, and whose links agree with the
// tracked values (a link to an untracked item agrees). Null when none.
const PjlValueRow* ListValueToText(const ExcHandle& handle, const PjlCommandRow& row, std::uint64_t stored);

// Value kinds of the conversions: those of the command table and the Boolean of the
// watermark lines.
inline constexpr std::uint64_t kExcKindBoolean = 4;

// A command word into the option value it sets on the node's item: a choice's entry value
// (0 when no entry has the name), a number scaled by the node with its sign kept (0
// without a usable numeric definition), a Boolean's 1 for its true text.
std::uint64_t NodeTextToValue(DriverContext* ctx, const OptionNode* node, std::uint64_t kind, std::uint16_t item,
                              const char* text);
// A stored number as the node shows it: signed, its magnitude scaled; 0 without a usable
// numeric definition.
std::int64_t ShownNumber(DriverContext* ctx, const OptionNode* node, std::uint16_t item, std::uint64_t value);
// The number a command word gives lies within the node's minimum and maximum, both as the
// node shows them (the figures the command's value list names). A node without a numeric
// definition sets no bounds.
bool ExcNumberInRange(DriverContext* ctx, const OptionNode* node, std::uint16_t item, const char* text);
// An option value into its word: writes the text with its NUL into `out` only when
// `capacity` holds it, and answers the bytes it needs with the NUL (0: no text). A
// number is a signed decimal, "0" without a usable numeric definition; a text is given in double quotes,
// and gives nothing when empty or when it holds a quote or a control byte (it would end
// the PJL line early or add commands to it).
std::size_t NodeValueToText(DriverContext* ctx, const OptionNode* node, std::uint64_t kind, std::uint16_t item,
                            std::uint64_t value, char* out, std::size_t capacity);
// The same, appended to the buffer (grown as needed); the bytes added.
std::int32_t AppendNodeValueText(PjlTextBuffer& buffer, DriverContext* ctx, const OptionNode* node,
                                 std::uint64_t kind, std::uint16_t item, std::uint64_t value);

// The numeric scaling on its own, in unsigned 32-bit arithmetic: shown words into stored
// values and back. `resolution` 0 means the item is not a resolution length; a scale
// figure or resolution that makes a divisor 0 gives 0 (no usable definition).
std::uint32_t ExcShownToStored(std::uint32_t shown, std::uint16_t numerator, std::uint16_t denominator,
                               std::uint32_t resolution, bool resolutionLength);
std::uint32_t ExcStoredToShown(std::uint32_t stored, std::uint16_t numerator, std::uint16_t denominator,
                               std::uint32_t resolution, bool resolutionLength, bool* usable);
