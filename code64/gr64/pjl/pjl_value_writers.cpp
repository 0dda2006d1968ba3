// The value writers of the option types and the two font lines the generator writes
// itself.
#include "context/context.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "pjl/pjl_generator.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int PickWriter(DriverContext*, const ItemDescriptor*, const OptionNode* node, std::uint64_t value, PjlOutput& out) {
  const ValueEntry* entry = PjlFindValueEntry(node, value);
  if (entry && DescText(entry->command)) PjlPutCommand(node->commands, DescText(entry->command), out, PjlText::Description);
  return 0;
}

int BooleanWriter(DriverContext*, const ItemDescriptor*, const OptionNode* node, std::uint64_t value,
                  PjlOutput& out) {
  const BooleanValues* values = DescLink<BooleanValues>(node->values);
  if (!values) return 0;
  const char* text = DescText(value != 0 ? values->trueCommand : values->falseCommand);
  if (text) PjlPutCommand(node->commands, text, out, PjlText::Description);
  return 0;
}

// value * multiplier / divisor, unsigned 64-bit with the product first. A divisor of 0
// means the description gave no scale: the value goes out unscaled.
int NumericWriter(DriverContext*, const ItemDescriptor*, const OptionNode* node, std::uint64_t value,
                  PjlOutput& out) {
  std::uint64_t q = value;
  if (const NumericValues* numeric = DescLink<NumericValues>(node->values)) {
    const auto multiplier = static_cast<std::uint16_t>(numeric->extra1);
    const auto divisor = static_cast<std::uint16_t>(numeric->extra2);
    if (divisor != 0) q = value * multiplier / divisor;
  }
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(static_cast<std::uint32_t>(q)));
  PjlPutCommand(node->commands, std::string_view(digits, static_cast<std::size_t>(n)), out, PjlText::Value);
  return 0;
}

// A UTF-16 text of at most `chars` units (it need not be terminated) in the system code
// page, at most `limit` bytes of whole characters.
std::string ToAnsi(const WCHAR* text, std::size_t chars, std::size_t limit) {
  std::size_t n = 0;
  while (n < chars && text[n]) ++n;
  const std::u16string copy(text, n);
  if (copy.empty() || limit == 0) return {};
  std::string ansi(limit + 1, '\0');
  ResWideToAnsi(ansi.data(), copy.c_str(), static_cast<std::int32_t>(limit));
  ansi.resize(strnlen(ansi.data(), limit));
  return ansi;
}

int StringWriter(DriverContext*, const ItemDescriptor* item, const OptionNode* node, std::uint64_t value,
                 PjlOutput& out) {
  const auto* member = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(value));
  if (!member) return -1;
  const std::size_t capacity = ItmTypeSize(item->type);
  const std::uint32_t valueType = ItmTypeValueType(item->type);
  if (valueType == kValueWideString || valueType == 13) {
    // Read within the member: it need not hold a terminator.
    std::u16string text(capacity / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), member, text.size() * sizeof(WCHAR));
    const std::string ansi = ToAnsi(text.data(), text.size(), 2 * text.size() + 2);
    if (ansi.empty()) return 0;
    PjlPutCommand(node->commands, ansi, out, PjlText::Value);
    return 0;
  }
  const std::size_t length = strnlen(reinterpret_cast<const char*>(member), capacity);
  if (length) PjlPutCommand(node->commands, std::string_view(reinterpret_cast<const char*>(member), length), out,
                            PjlText::Value);
  return 0;
}

// A font list of the record: its count item (signed 16-bit) and the list its reference
// item names, walked no further than the entries the list holds.
struct FontList {
  const std::uint8_t* entries = nullptr;
  std::int32_t count = 0;
};

FontList RecordFontList(DriverContext* ctx, std::uint16_t countItem, std::uint16_t listItem, std::size_t entrySize) {
  FontList list;
  const auto count = static_cast<std::int16_t>(ItmGetRawValue(ctx, countItem));
  const void* entries = CtxResolveList(ctx, static_cast<std::uint32_t>(ItmGetRawValue(ctx, listItem)));
  if (count <= 0 || !entries) return list;
  const std::size_t held = GlobalSize(const_cast<void*>(entries)) / entrySize;
  list.entries = static_cast<const std::uint8_t*>(entries);
  list.count = static_cast<std::size_t>(count) < held ? count : static_cast<std::int32_t>(held);
  return list;
}

constexpr std::size_t kFontNameChars = 32;
constexpr std::size_t kFontNameBytes = 31;  // of a name in the PJL line

std::string FontName(const std::uint8_t* name) {
  WCHAR chars[kFontNameChars];
  std::memcpy(chars, name, sizeof chars);
  return ToAnsi(chars, kFontNameChars, kFontNameBytes);
}

// Opens a font line: the prefix and the opening quotation mark.
void OpenLine(PjlOutput& out, std::string_view prefix) {
  PjlPut(out, prefix);
  PjlPut(out, "\"");
}
// Closes it: a quotation mark, a space, CR and LF.
void CloseLine(PjlOutput& out) { PjlPut(out, "\" \r\n"); }

}  // namespace

// Every entry kind starts with {next, value, text}.
const ValueEntry* PjlFindValueEntry(const OptionNode* node, std::uint64_t value) {
  const std::uint64_t wanted = value & 0xFFFF;
  for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
    if (e->valueId == wanted) return e;
  return nullptr;
}

extern const PjlValueWriterRow PjlValueWriterTable[] = {
    {static_cast<std::int16_t>(kOptionPickOne), PickWriter},
    {static_cast<std::int16_t>(kOptionBoolean), BooleanWriter},
    {static_cast<std::int16_t>(kOptionNumeric), NumericWriter},
    {static_cast<std::int16_t>(kOptionString), StringWriter},
    {static_cast<std::int16_t>(kOptionPickPage), PickWriter},
    {static_cast<std::int16_t>(kOptionPickSlot), PickWriter},
    {static_cast<std::int16_t>(kOptionFontTable), PickWriter},
    {0, nullptr},
};

void PjlWriteDeviceFonts(DriverContext* ctx, PjlOutput& out) {
  constexpr std::size_t kEntrySize = 68;  // u32 font number, 32 UTF-16 units of name
  const FontList list = RecordFontList(ctx, ITM_zdmDeviceFontNum, ITM_zdmDeviceFont, kEntrySize);
  if (!list.entries) return;
  OpenLine(out, "@PJL SET DEVFONTID = ");
  bool first = true;
  for (std::int32_t i = 0; i < list.count; ++i) {
    const std::uint8_t* entry = list.entries + static_cast<std::size_t>(i) * kEntrySize;
    std::uint32_t id;
    std::memcpy(&id, entry, sizeof id);
    if ((id & 0xFFFF) == 0xFFFF) continue;
    if (!first) PjlPut(out, "/");
    first = false;
    PjlPutNumber(out, static_cast<std::int32_t>(id & 0xFFFF));
    PjlPut(out, "+");
    PjlPut(out, FontName(entry + 4), PjlText::Value);
  }
  CloseLine(out);
}

void PjlWriteFontSubstitution(DriverContext* ctx, const OptionNode* node, std::uint64_t value, PjlOutput& out) {
  constexpr std::size_t kEntrySize = 128;  // two names of 32 UTF-16 units
  const auto* entry = reinterpret_cast<const FontTableEntry*>(PjlFindValueEntry(node, value));
  if (!entry || entry->pairCount == 0) return;
  const FontList list = RecordFontList(ctx, ITM_zdmFontTableNum, ITM_zdmFontTable, kEntrySize);
  if (!list.entries) return;
  OpenLine(out, "@PJL SET SUBFONTTABLE = ");
  for (std::int32_t i = 0; i < list.count; ++i) {
    const std::uint8_t* pair = list.entries + static_cast<std::size_t>(i) * kEntrySize;
    if (i) PjlPut(out, "/");
    PjlPut(out, FontName(pair), PjlText::Value);
    PjlPut(out, "+");
    PjlPut(out, FontName(pair + kEntrySize / 2), PjlText::Value);
  }
  CloseLine(out);
}
