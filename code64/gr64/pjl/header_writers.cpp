// The special writers of items whose value is not a setting: the clock, the names of the
// driver and the printer, paths of the driver's files, lengths in dots and localised job
// strings. Each runs in both passes and writes the same bytes in both, except for the
// clock, whose pieces have a fixed width. A writer that cannot get its text writes
// nothing and still reports the option handled, so no value writer speaks for it.
#include "pjl/header_writers.h"

#include "core/ansi_text.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "storage/printer_paths.h"
#include "zunt/api/job_string_table.h"

#include "engine/winddi.h"
#include "winspool.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ANSI texts are converted within 260 bytes (names within twice their length and two);
// UTF-16 reads take 260 characters.
constexpr std::int32_t kAnsiLimit = 260;
constexpr std::size_t kWideChars = 260;

// Within `limit` bytes, in a zero-filled buffer two bytes larger, so the text ends.
std::string Ansi(const WCHAR* text, std::int32_t limit = kAnsiLimit) {
  if (!text || !text[0] || limit <= 0) return {};
  std::string ansi(static_cast<std::size_t>(limit) + 2, '\0');
  ResWideToAnsi(ansi.data(), text, limit);
  ansi.resize(strnlen(ansi.data(), ansi.size()));
  return ansi;
}

// A name between quotation marks. A quotation mark inside it would end the PJL string
// early, so it becomes an apostrophe; control bytes become spaces as they are put.
std::string Quoted(const WCHAR* name) {
  if (!name || !name[0]) return {};
  const std::size_t n = std::char_traits<char16_t>::length(name);
  std::string ansi = Ansi(name, static_cast<std::int32_t>(2 * n + 2));
  if (ansi.empty()) return {};
  for (char& c : ansi)
    if (c == '"') c = '\'';
  return "\"" + ansi + "\"";
}

void PutValue(const OptionNode* node, const std::string& text, PjlOutput& out) {
  if (!text.empty()) PjlPutCommand(node->commands, text, out, PjlText::Value);
}

// Each field within its width, so that a piece of the clock always has the same length.
std::string ClockText(const char* format, unsigned a, unsigned b, unsigned c, unsigned widthA) {
  char text[16];
  const unsigned modA = widthA == 4 ? 10000 : 100;
  const int n = std::snprintf(text, sizeof text, format, a % modA, b % 100, c % 100);
  return std::string(text, static_cast<std::size_t>(n));
}

}  // namespace

int PjlWriteDateOrTime(const OptionNode* node, PjlOutput& out) {
  ENG_TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  PjlPut(out, "@PJL SET DATE = ");
  PjlPut(out, ClockText("\"%04u/%02u/%02u\"", now.usYear, now.usMonth, now.usDay, 4));
  PjlPut(out, " \r\n");
  EngQueryLocalTime(&now);
  PjlPutCommand(node->commands, ClockText("\"%02u:%02u:%02u\"", now.usHour, now.usMinute, now.usSecond, 2), out,
                PjlText::Description);
  return 1;
}

int PjlWriteScaledLength(DriverContext* ctx, std::uint32_t kind, std::uint64_t value, const OptionNode* node,
                         PjlOutput& out) {
  const NumericValues* numeric = DescLink<NumericValues>(node->values);
  if (!numeric) return 1;
  const auto m = static_cast<std::uint16_t>(numeric->extra1);
  const auto d = static_cast<std::uint16_t>(numeric->extra2);
  // The description gave no scale: no length can be had, so none is sent.
  if (d == 0) return 1;
  const auto r = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
  std::uint64_t n = value * m * r / (static_cast<std::uint32_t>(d) * 1200u);
  const auto direction = ItmGetRawValue(ctx, ITM_zdmShiftDir);
  if ((kind == 9 && (direction == 2 || direction == 4)) || (kind == 10 && (direction == 3 || direction == 4)))
    n = 0 - n;
  char digits[16];
  const int length =
      std::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
  PutValue(node, std::string(digits, static_cast<std::size_t>(length)), out);
  return 1;
}

int PjlWriteDriverAndPrinterName(DriverContext* ctx, const OptionNode* node, PjlOutput& out) {
  const std::string driver = Quoted(CtxGetDriverName(ctx));
  if (!driver.empty()) {
    PjlPut(out, "@PJL SET ZUNTDRIVERNAME = ");
    PjlPut(out, driver, PjlText::Value);
    PjlPut(out, " \r\n");
  }
  PutValue(node, Quoted(CtxGetPrinterName(ctx)), out);
  return 1;
}

int PjlWriteSettingsIniPath(DriverContext* ctx, const OptionNode* node, PjlOutput& out) {
  PutValue(node, Ansi(CtxGetSettingsIniPath(ctx)), out);
  return 1;
}

int PrnReadLogFileName(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
  if (!buffer || size == 0 || !ctx) return 0;
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"LogFileName";
  return GetPrinterDataW(ctx->hPrinter, name, &type, reinterpret_cast<BYTE*>(buffer), size, &needed) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

namespace {

// Printer data "LogFileName" in ANSI; empty when absent or too long for its buffer.
std::string LogFileName(DriverContext* ctx) {
  // One character more than is read, so a value filling all 520 bytes still ends.
  std::array<WCHAR, kWideChars + 1> name{};
  if (!PrnReadLogFileName(name.data(), kWideChars * sizeof(WCHAR), ctx)) name.fill(0);
  return Ansi(name.data());
}

}  // namespace

int PjlWriteLogFileName(DriverContext* ctx, const OptionNode* node, PjlOutput& out) {
  PutValue(node, LogFileName(ctx), out);
  return 1;
}

int PjlWriteLogFileNameAsDll(DriverContext* ctx, const OptionNode* node, PjlOutput& out) {
  std::string name = LogFileName(ctx);
  if (name.size() > 3) name.replace(name.size() - 3, 3, "DLL");
  PutValue(node, name, out);
  return 1;
}

int PjlWriteDriverDirectory(DriverContext* ctx, const OptionNode* node, PjlOutput& out) {
  PutValue(node, Ansi(CtxGetDriverDirectory(ctx)), out);
  return 1;
}

int PjlWriteJobString(DriverContext* ctx, std::uint64_t value, const OptionNode* node, PjlOutput& out) {
  const ValueEntry* entry = PjlFindValueEntry(node, value);
  if (!entry || !DescText(entry->command)) return 1;
  const std::uint16_t stringId = JobStringIdForKey(static_cast<std::uint16_t>(entry->valueId));
  if (!stringId) {
    PjlPutCommand(node->commands, DescText(entry->command), out, PjlText::Description);
    return 1;
  }
  // Loaded afresh from the context's own language library into a buffer of this call,
  // never from a table that escape 122 fills.
  std::array<WCHAR, kJobStringChars> text{};
  ResLoadString(ctx, stringId, text.data(), static_cast<std::int32_t>(text.size()), 0);
  PutValue(node, Ansi(text.data()), out);
  return 1;
}

int PjlWriteSpecialItem(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t value, const OptionNode* node,
                        PjlOutput& out) {
  if (!item || !node) return 0;
  switch (item->writerKind) {
    case 1: return PjlWriteDateOrTime(node, out);
    case 2: case 9: case 10:
      return PjlWriteScaledLength(ctx, static_cast<std::uint32_t>(item->writerKind), value, node, out);
    case 3: return PjlWriteDriverAndPrinterName(ctx, node, out);
    case 5: return PjlWriteSettingsIniPath(ctx, node, out);
    case 6: return PjlWriteLogFileName(ctx, node, out);
    case 7: return PjlWriteLogFileNameAsDll(ctx, node, out);
    case 12: return PjlWriteDriverDirectory(ctx, node, out);
    case 13: return PjlWriteJobString(ctx, value, node, out);
    default: return 0;
  }
}
