// The PJL header generator: walks one command group of the compiled printer description
// against the settings of a context and produces its text, in two passes by the same
// code. The measuring pass (fill size 0 or no buffer) only counts; the filling pass
// writes exactly that count into a buffer of count + 1 bytes and ends it with a zero.
#pragma once

#include "description/image.h"
#include "pjl/pjl_output.h"
#include "zunt/context/driver_context.h"
#include "zunt/items/item_records.h"

#include <cstdint>

// The three groups the graphics library produces: the job header before the first page,
// the page header at every page start and the page trailer after every page's records.
// Each returns the walk's result (negative: the group cannot be produced, and no block
// is written); the byte count goes to `count`. While measuring, a result of 0 with a
// count above 0 is reported as 1.
int PjlBuildJobStart(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count);
int PjlBuildPageStart(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count);
int PjlBuildPageEnd(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count);
int PjlBuildGroup(DriverContext* ctx, const CommandBlock* root, std::uint32_t fillSize, char* buffer,
                  std::uint32_t* count);

// The signature the output stream takes its generators by.
using PjlGroupBuilder = int (*)(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count);

// The first node of the description's option list with this option number whose
// sub-number equals `subNumber` or which is an Identity node; null when none.
const OptionNode* PjlFindOptionNode(const CompiledDescription* description, std::uint16_t optionNumber,
                                    std::uint16_t subNumber);

// The first entry of a PickOne-family list whose value equals the low 16 bits of the
// option value; null when none.
const ValueEntry* PjlFindValueEntry(const OptionNode* node, std::uint64_t value);

// The value writer of an option type: puts the value's text between the node's prefix
// and suffix. 0, or -1 when the option cannot be written.
using PjlValueWriter = int (*)(DriverContext* ctx, const ItemDescriptor* item, const OptionNode* node,
                               std::uint64_t value, PjlOutput& out);
struct PjlValueWriterRow {
  std::int16_t type;
  PjlValueWriter writer;
};
// Ended by a row without writer. PickMany has no row: it writes nothing.
extern const PjlValueWriterRow PjlValueWriterTable[];

// The "@PJL SET DEVFONTID" line of the record's device-font list, and the
// "@PJL SET SUBFONTTABLE" line of the font substitution table for the FontTbl option's
// value. Counts come from the record; only the entries the lists hold are read.
void PjlWriteDeviceFonts(DriverContext* ctx, PjlOutput& out);
void PjlWriteFontSubstitution(DriverContext* ctx, const OptionNode* node, std::uint64_t value, PjlOutput& out);

// The special writers of items that carry a header writer kind: not 0 when the option
// was handled (nothing more is written for it), 0 for a kind no writer knows.
int PjlWriteSpecialItem(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t value, const OptionNode* node,
                        PjlOutput& out);
