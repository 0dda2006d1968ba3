// The special writers of the header writer kinds (the item descriptor's writerKind):
// each puts its value between the option node's prefix and suffix, in both passes of the
// generator, and reports the option handled (1) whatever it managed to write.
#pragma once

#include "pjl/pjl_generator.h"

#include <cstdint>

// Kind 1: the "@PJL SET DATE" line (31 bytes), then the time of day, quoted (10 bytes).
int PjlWriteDateOrTime(const OptionNode* node, PjlOutput& out);
// Kinds 2, 9 and 10: the value (scaled by the node's multiplier and divisor to 1/1200
// inch) in dots at the job's resolution; kinds 9 and 10 negated by the shift direction.
// A divisor of 0 writes nothing.
int PjlWriteScaledLength(DriverContext* ctx, std::uint32_t kind, std::uint64_t value, const OptionNode* node,
                         PjlOutput& out);
// Kind 3: the "@PJL SET ZUNTDRIVERNAME" line with the quoted driver name, then the quoted
// printer name. An empty name writes nothing of its own.
int PjlWriteDriverAndPrinterName(DriverContext* ctx, const OptionNode* node, PjlOutput& out);
// Kind 5: the settings INI path.
int PjlWriteSettingsIniPath(DriverContext* ctx, const OptionNode* node, PjlOutput& out);
// Kinds 6 and 7: printer data "LogFileName", the second with its last three bytes "DLL".
int PjlWriteLogFileName(DriverContext* ctx, const OptionNode* node, PjlOutput& out);
int PjlWriteLogFileNameAsDll(DriverContext* ctx, const OptionNode* node, PjlOutput& out);
// Kind 12: the driver directory, with its trailing backslash.
int PjlWriteDriverDirectory(DriverContext* ctx, const OptionNode* node, PjlOutput& out);
// Kind 13: the localised job string of the value's entry, or the entry's own text.
int PjlWriteJobString(DriverContext* ctx, std::uint64_t value, const OptionNode* node, PjlOutput& out);

// Printer data "LogFileName" of the context's printer into `buffer` (at most `size`
// bytes): 1 when it was read, else 0 (also for no buffer or size 0).
int PrnReadLogFileName(WCHAR* buffer, std::uint32_t size, DriverContext* ctx);

