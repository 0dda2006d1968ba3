/*
 * Answers the escapes sent to a printer surface. DrvEscape finds the Pdev behind the surface, lets
 * QueryEscapeSupport turn away codes that are not answered, then tries the table of string job
 * values and leaves the rest to its switch. Input ends up in items of the driver context, the job
 * strings or the output stream. Answers go back through WriteOutput, which copies a whole answer
 * or nothing. A result of 0 means refused or unanswered, while the copy count and passthrough
 * report unusable input as 0xFFFFFFFF.
 */
#include "job/escapes.h"

#include "entry/pdev.h"
#include "entry/pdev_hooks.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "job/job_strings.h"
#include "output/out_stream.h"
#include "text/text_convert.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The job values an escape sets from an 8-bit string: the item and its room in the
// device mode, the terminator included.
struct JobValueEscape {
  ULONG code;
  std::uint16_t item;
  std::uint16_t room;
};
constexpr JobValueEscape kJobValueEscapes[] = {
    {kEscUserCode, ITM_zdmUserCode, 9},
    {kEscOwnerName, ITM_zdmOwnerName, 17},
    {kEscJobPassword, ITM_zdmJOBPassword, 9},
    {kEscUserId, ITM_zdmUserID, 9},
    {kEscDocumentName, ITM_zdmDocumentName, 17},
    {kEscTelNo, ITM_zdmTelNo, 65},
    {kEscStoredPassword, ITM_zdmStoredPassword, 9},
    {kEscAuthenticationUserName, ITM_wdmAuthenticationUserName, 129},
    {kEscAuthenticationNetworkKey, ITM_wdmAuthenticationNetworkKey, 33},
    {kEscAuthenticationPassword, ITM_wdmAuthenticationPassword, 193},
};
// Sizes the buffer in SetJobValue, so it must not be smaller than any room in the table above; a
// row with a larger room needs this raised too.
constexpr std::size_t kLargestRoom = 193;

const JobValueEscape* FindJobValueEscape(ULONG code) {
  for (const JobValueEscape& row : kJobValueEscapes)
    if (row.code == code) return &row;
  return nullptr;
}

// An 8-bit string input: the bytes up to its terminator, or up to the input's end when
// the terminator is missing.
std::string_view InputText(const void* input, ULONG size) {
  // A null input reads as empty text whatever size is stated, so a string job value is cleared by
  // it and SetTelLine stores 0.
  if (!input) return {};
  const auto* text = static_cast<const char*>(input);
  return std::string_view(text, static_cast<std::size_t>(std::find(text, text + size, '\0') - text));
}

// A fixed-size input field; false when the input is missing or shorter.
template <typename T>
bool ReadInput(const void* input, ULONG size, T* value) {
  // A longer input is accepted and its tail ignored. The value is copied out because the caller's
  // buffer need not be aligned for T.
  if (!input || size < sizeof(T)) return false;
  std::memcpy(value, input, sizeof(T));
  return true;
}

// Writes `n` bytes to the output when it has room for them.
bool WriteOutput(void* output, ULONG size, const void* bytes, std::size_t n) {
  if (!output || size < n) return false;
  std::memcpy(output, bytes, n);
  return true;
}

// Clamps the request to 1 through 999 and keeps it both in the Pdev and in the copies item, which
// must stay equal. The upper test is made unsigned, so a negative request counts as huge: 0 gives
// 1, 5 gives 5, and both 1000 and 0xFFFFFFFF give 999. The count in force is written back only if
// the caller gave room for it; the result is 1 either way.
ULONG SetCopyCount(Pdev* p, const void* input, ULONG inSize, void* output, ULONG outSize) {
  std::uint32_t requested;
  if (!ReadInput(input, inSize, &requested)) return 0xFFFFFFFFu;
  std::int32_t copies = requested >= kMaxCopies ? static_cast<std::int32_t>(kMaxCopies)
                                                : static_cast<std::int32_t>(requested);
  if (copies < 1) copies = 1;
  p->copies = static_cast<std::int16_t>(copies);
  ItmSetRawValue(p->context, ITM_dmCopies, static_cast<std::uint64_t>(copies));
  WriteOutput(output, outSize, &copies, sizeof copies);
  return 1;
}

// The input is a 16-bit byte count followed by the data itself. The sum is taken in size_t, so it
// cannot wrap: a count of 10 needs an input of at least 12 bytes.
ULONG Passthrough(Pdev* p, const void* input, ULONG inSize) {
  std::uint16_t n;
  // The stated count must lie within the input: no byte past it is ever sent.
  if (!ReadInput(input, inSize, &n) || static_cast<std::size_t>(n) + sizeof n > inSize) return 0xFFFFFFFFu;
  if (!OutWritePassthrough(&p->output, static_cast<const std::uint8_t*>(input) + sizeof n, n)) return 0xFFFFFFFFu;
  return n;
}

// Four floats, 16 bytes in all: printable width and length, then the two offsets, which read 0
// until a page is open.
ULONG GetDeviceUnits(const Pdev* p, void* output, ULONG outSize) {
  const bool pageOpen = (p->flags & PDEV_PAGE_OPEN) != 0;
  const float units[4] = {static_cast<float>(p->printableWidthDots), static_cast<float>(p->printableLengthDots),
                          pageOpen ? static_cast<float>(p->printableOffsetX) : 0.0f,
                          pageOpen ? static_cast<float>(p->printableOffsetY) : 0.0f};
  return WriteOutput(output, outSize, units, sizeof units) ? 1 : 0;
}

void SetJobValue(Pdev* p, const JobValueEscape& row, const void* input, ULONG inSize) {
  ItemDescriptor* item = ItmFindDescriptor(p->context, row.item);
  if (!item) return;
  const std::string_view text = InputText(input, inSize);
  // Zero-filled because the full room is written below: a short value then leaves no tail of a
  // longer earlier one. Copying at most room - 1 bytes keeps the terminator, so with a room of 9
  // the text 1234567890 is stored as 12345678.
  char value[kLargestRoom] = {};
  text.copy(value, row.room - 1u);
  ItmWriteMemberBytes(p->context, item, value, row.room);
}

void SetTelLine(Pdev* p, const void* input, ULONG inSize) {
  // atoi over the stated bytes: blanks, a sign, then digits.
  const std::string_view text = InputText(input, inSize);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned arithmetic lets an overlong number wrap modulo 2^32 instead of overflowing a signed
  // type. Parsing stops at the first non-digit, so "12a" gives 12, "-5" gives 0xFFFFFFFB, and text
  // without digits gives 0.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  if (ItemDescriptor* item = ItmFindDescriptor(p->context, ITM_zdmTelLine)) ItmWriteMember(p->context, item, value);
}

ULONG ReadItem16(Pdev* p, std::uint16_t id, void* output, ULONG outSize) {
  const auto value = static_cast<std::uint16_t>(ItmGetValue(p->context, id));
  WriteOutput(output, outSize, &value, sizeof value);
  return 1;
}

ULONG SpoolLibraryName(const Pdev* p, void* output, ULONG outSize) {
  const WCHAR* name = p->spoolLibraryName ? p->spoolLibraryName : u"";
  const std::size_t chars = std::char_traits<char16_t>::length(name);
  // Two bytes a character at most, and the terminator.
  char converted[2 * MAX_PATH + 1];
  // The length must be checked before the conversion, since the buffer holds two bytes for each of
  // MAX_PATH characters and no more.
  if (chars > MAX_PATH) return 0;
  const std::uint32_t n =
      TxtWideToAnsi(converted, name, static_cast<std::uint32_t>(chars * sizeof(WCHAR)), kTextModeAnsi);
  converted[n] = '\0';
  return WriteOutput(output, outSize, converted, n + 1u) ? 1 : 0;
}

}  // namespace

ULONG QueryEscapeSupport(const Pdev* pdev, ULONG code) {
  switch (code) {
    case kEscQueryEscSupport:
    case kEscSetCopyCount:
    case kEscGetTechnology:
    case kEscGetDeviceUnits:
    case kEscVersion:
    case kEscSpoolLibraryName:
      return 1;
    case kEscPassthrough:
      return pdev && pdev->passthrough ? 1 : 0;
    default:
      // The private codes are tested as one range. A new code outside it must be listed above, or
      // DrvEscape refuses it before reaching its own switch.
      return code >= kEscUserCode && code <= kEscOutsideApplication ? 1 : 0;
  }
}

extern "C" ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG code, ULONG inSize, PVOID input, ULONG outSize, PVOID output) {
  Pdev* p = pso ? PdevFromHandle(pso->dhpdev) : nullptr;
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!QueryEscapeSupport(p, code)) return 0;
  if (const JobValueEscape* row = FindJobValueEscape(code)) {
    SetJobValue(p, *row, input, inSize);
    return 1;
  }
  switch (code) {
    case kEscQueryEscSupport: {
      std::uint16_t asked;
      if (!ReadInput(input, inSize, &asked)) return 0;
      // The copy-count query is answered with the limit, 999, instead of a plain 1; other codes
      // get the same answer DrvEscape itself acts on.
      return asked == kEscSetCopyCount ? kMaxCopies : QueryEscapeSupport(p, asked);
    }
    case kEscSetCopyCount:
      return SetCopyCount(p, input, inSize, output, outSize);
    case kEscPassthrough:
      return Passthrough(p, input, inSize);
    case kEscGetTechnology:
      return WriteOutput(output, outSize, "ZUNT", 5) ? 1 : 0;
    case kEscGetDeviceUnits:
      return GetDeviceUnits(p, output, outSize);
    case kEscTelLine:
      SetTelLine(p, input, inSize);
      return 1;
    case kEscTray:
      return ReadItem16(p, ITM_dmDefaultSource, output, outSize);
    case kEscPrintMethod:
      return ReadItem16(p, ITM_zdmPrnMethod, output, outSize);
    case kEscSettingsIniPath:
      // The settings INI is the printer's own: an application's path would redirect
      // the context's later settings reads and writes. Accepted, and nothing changes.
      return 1;
    case kEscJobStrings:
      JobStringsReplace(&p->jobStrings, input, inSize);
      return 1;
    case kEscOutsideApplication:
      return ReadItem16(p, ITM_zdmAPIUseFlag, output, outSize);
    case kEscVersion:
      return WriteOutput(output, outSize, kLibraryVersion, sizeof kLibraryVersion) ? 1 : 0;
    case kEscSpoolLibraryName:
      return SpoolLibraryName(p, output, outSize);
    default:
      return 0;
  }
}
