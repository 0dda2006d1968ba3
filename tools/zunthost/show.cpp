// Listing printers and showing one: its PRINTER_INFO_2, its driver's DRIVER_INFO_3 and
// its printer data, read through the spooler as the driver reads them.
#include "commands.h"
#include "core/handle_owners.h"
#include "host_common.h"
#include "spooler_records.h"

#include "base/errors.h"
#include "winspool.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zunthost {
namespace {

// Widens the name, has the spooler fill the empty owner with a handle and hands that owner to the
// caller. A refused open throws before the return, so a caller never receives an unopened printer.
ScopedPrinter OpenNamedPrinter(const std::string& name) {
  std::u16string wide = Wide(name);
  ScopedPrinter printer;
  // The null third argument asks for no particular datatype, device mode or access, so the printer
  // opens with the defaults.
  if (!OpenPrinterW(wide.data(), printer.receive(), nullptr))
    throw HostError("cannot open printer \"" + name + "\": " + ErrorText(GetLastError()));
  return printer;
}

// The label is padded to 22 columns, which lines the values up. A longer label is not cut, it only
// pushes its value to the right.
void Field(const char* label, const std::string& value) { std::printf("  %-22s %s\n", label, value.c_str()); }
void Field(const char* label, DWORD value) { Field(label, std::to_string(value)); }

// A type without a case still gets a name, so the caller can print the result without testing it.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_?";
  }
}

// Picks the form by type and size together: text in quotes, a four-byte number as hex and decimal,
// anything else as a hex dump. A DWORD of 26 reads "0x0000001a (26)". REG_MULTI_SZ, and a string
// or DWORD of an unfitting size, end up in the dump.
std::string ValueText(DWORD type, const std::vector<BYTE>& data) {
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() >= 2) {
    // Halving the size drops an odd last byte, so five bytes give two characters.
    std::u16string text(data.size() / 2, u'\0');
    // The bytes are copied, not cast, because a byte buffer promises no alignment for 16-bit
    // characters. Stored strings may end in one or more nulls, which are then taken off.
    std::memcpy(text.data(), data.data(), text.size() * 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    std::string quoted(1, '"');
    quoted += Narrow(text.c_str());
    quoted += '"';
    return quoted;
  }
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    char buf[40];
    std::snprintf(buf, sizeof buf, "0x%08x (%u)", v, v);
    return buf;
  }
  std::string hex;
  // Shows 32 bytes at most but the full count after them: three bytes 01 02 03 give "01 02 03 (3
  // bytes)", and 40 bytes give 32 pairs, then "...(40 bytes)".
  for (size_t i = 0; i < data.size() && i < 32; ++i) {
    // Holds two digits, the space and the terminator.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", data[i]);
    hex += buf;
  }
  if (data.size() > 32) hex += "...";
  return hex + "(" + std::to_string(data.size()) + " bytes)";
}

// The raw value comes first, so a bit without a name here still shows. With the shared (0x8) and
// local (0x40) bits set the result is "0x48 SHARED|LOCAL", and with none it is "0x0" alone.
std::string Attributes(DWORD a) {
  static const std::pair<DWORD, const char*> names[] = {
      {PRINTER_ATTRIBUTE_QUEUED, "QUEUED"},    {PRINTER_ATTRIBUTE_DIRECT, "DIRECT"},
      {PRINTER_ATTRIBUTE_DEFAULT, "DEFAULT"},  {PRINTER_ATTRIBUTE_SHARED, "SHARED"},
      {PRINTER_ATTRIBUTE_NETWORK, "NETWORK"},  {PRINTER_ATTRIBUTE_HIDDEN, "HIDDEN"},
      {PRINTER_ATTRIBUTE_LOCAL, "LOCAL"},      {PRINTER_ATTRIBUTE_ENABLE_DEVQ, "ENABLE_DEVQ"},
      {PRINTER_ATTRIBUTE_ENABLE_BIDI, "ENABLE_BIDI"},
      {PRINTER_ATTRIBUTE_RAW_ONLY, "RAW_ONLY"}};
  std::string out;
  for (const auto& [bit, name] : names)
    if (a & bit) {
      if (!out.empty()) out += '|';
      out += name;
    }
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", a);
  return std::string(buf) + (out.empty() ? "" : " " + out);
}

// Pads to four digits but does not cut a larger value.
std::string HexWord(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The public fields a print dialog shows, each only when dmFields says it is there.
void ShowDevmode(const DEVMODEW& dm) {
  Field("Device mode", std::to_string(dm.dmSize) + " + " + std::to_string(dm.dmDriverExtra) + " bytes, device \"" +
                           Narrow(dm.dmDeviceName) + "\", version 0x" + HexWord(dm.dmDriverVersion));
  auto has = [&](DWORD field) { return (dm.dmFields & field) != 0; };
  if (has(DM_ORIENTATION)) Field("- Orientation", dm.dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait");
  if (has(DM_PAPERSIZE)) Field("- Paper", dm.dmPaperSize);
  // One of the two bits is enough to print both numbers. They are tenths of a millimetre, so A4
  // reads 2100 x 2970.
  if (has(DM_PAPERWIDTH) || has(DM_PAPERLENGTH))
    Field("- Paper size", std::to_string(dm.dmPaperWidth) + " x " + std::to_string(dm.dmPaperLength) + " (0.1 mm)");
  if (has(DM_FORMNAME)) Field("- Form", Narrow(dm.dmFormName));
  if (has(DM_DEFAULTSOURCE)) Field("- Source", dm.dmDefaultSource);
  if (has(DM_COPIES)) Field("- Copies", dm.dmCopies);
  if (has(DM_COLLATE)) Field("- Collate", dm.dmCollate == DMCOLLATE_TRUE ? "yes" : "no");
  // Without a vertical resolution of its own the device mode means the same number both ways, so
  // 600 alone shows as 600 x 600.
  if (has(DM_PRINTQUALITY))
    Field("- Resolution", std::to_string(dm.dmPrintQuality) + " x " +
                              std::to_string(has(DM_YRESOLUTION) ? dm.dmYResolution : dm.dmPrintQuality) + " dpi");
  if (has(DM_COLOR)) Field("- Colour", dm.dmColor == DMCOLOR_COLOR ? "colour" : "monochrome");
  // Any value that is neither simplex nor vertical is shown as short edge.
  if (has(DM_DUPLEX)) Field("- Duplex", dm.dmDuplex == DMDUP_SIMPLEX ? "off" : dm.dmDuplex == DMDUP_VERTICAL ? "long edge" : "short edge");
}

}  // namespace

void ListPrinters() {
  RequireMachine();
  DWORD count = 0;
  // The least size is 0 because a machine without printers is a valid answer with no record at
  // all. The count arrives through the captured variable, set by the call that fills the buffer.
  std::vector<BYTE> buffer = FetchSpoolerRecord("the printers", 0, [&](LPBYTE b, DWORD cb, LPDWORD needed) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, b, cb, needed, &count);
  });
  // The strings these records point to lie in the same buffer, so it has to live until the loop is
  // done. With a count of 0 the pointer is not followed.
  auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  if (count == 0) std::printf("No printers.\n");
  for (DWORD i = 0; i < count; ++i)
    std::printf("%s\t%s\t%s\n", Narrow(printers[i].pPrinterName).c_str(), Narrow(printers[i].pDriverName).c_str(),
                Narrow(printers[i].pPortName).c_str());
}

void ShowPrinter(const std::string& name) {
  RequireMachine();
  const ScopedPrinter printer = OpenNamedPrinter(name);
  // Asking for at least the whole structure keeps the field reads below inside the buffer.
  std::vector<BYTE> info2 = FetchSpoolerRecord(
      "the printer", sizeof(PRINTER_INFO_2W),
      [&](LPBYTE b, DWORD cb, LPDWORD needed) { return GetPrinterW(printer.get(), 2, b, cb, needed); });
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info2.data());
  std::printf("Printer \"%s\"\n", Narrow(p->pPrinterName).c_str());
  // The spooler leaves the server name null for a printer of this machine.
  Field("Server", p->pServerName ? Narrow(p->pServerName) : "(local)");
  Field("Share", Narrow(p->pShareName));
  Field("Port", Narrow(p->pPortName));
  Field("Driver", Narrow(p->pDriverName));
  Field("Comment", Narrow(p->pComment));
  Field("Location", Narrow(p->pLocation));
  Field("Separator file", Narrow(p->pSepFile));
  Field("Print processor", Narrow(p->pPrintProcessor));
  Field("Datatype", Narrow(p->pDatatype));
  Field("Parameters", Narrow(p->pParameters));
  Field("Attributes", Attributes(p->Attributes));
  Field("Priority", p->Priority);
  Field("Default priority", p->DefaultPriority);
  Field("Start/until time", std::to_string(p->StartTime) + " / " + std::to_string(p->UntilTime));
  Field("Status", p->Status);
  Field("Jobs", p->cJobs);
  if (p->pDevMode) ShowDevmode(*p->pDevMode);
  else Field("Device mode", "(none)");

  std::vector<BYTE> info3 = FetchSpoolerRecord(
      "the driver", sizeof(DRIVER_INFO_3W),
      [&](LPBYTE b, DWORD cb, LPDWORD needed) { return GetPrinterDriverW(printer.get(), nullptr, 3, b, cb, needed); });
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info3.data());
  std::printf("Driver \"%s\"\n", Narrow(d->pName).c_str());
  Field("Version", d->cVersion);
  Field("Environment", Narrow(d->pEnvironment));
  Field("Driver path", Narrow(d->pDriverPath));
  Field("Data file", Narrow(d->pDataFile));
  Field("Config file", Narrow(d->pConfigFile));
  Field("Help file", Narrow(d->pHelpFile));
  // The dependent files are strings laid end to end and closed by an empty one. Each step skips a
  // string and its null, so "a", "bc" moves by 2, then by 3, and stops at the empty string. A null
  // list skips the loop.
  for (const WCHAR* f = d->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1)
    Field("Dependent file", Narrow(f));
  Field("Monitor", Narrow(d->pMonitorName));
  Field("Default datatype", Narrow(d->pDefaultDataType));

  std::printf("Printer data\n");
  DWORD maxName = 0, maxData = 0;
  // With both buffer sizes 0 the call returns no value but the byte sizes of the longest name and
  // the largest data, enough for one pair of buffers to serve every value.
  DWORD err = EnumPrinterDataW(printer.get(), 0, nullptr, 0, &maxName, nullptr, nullptr, 0, &maxData);
  if (err == ERROR_NO_MORE_ITEMS) {
    std::printf("  (none)\n");
    return;
  }
  // The size is in bytes and a character takes two: 22 bytes give 12 characters, one of them
  // spare.
  std::vector<WCHAR> valueName(maxName / 2 + 1);
  // At least one byte, so the pointer handed over is not null even when every value is empty.
  std::vector<BYTE> data(maxData ? maxData : 1);
  // The loop has no count to go by: the index rises until the spooler reports that no items are
  // left.
  for (DWORD i = 0;; ++i) {
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    err = EnumPrinterDataW(printer.get(), i, valueName.data(), static_cast<DWORD>(valueName.size() * 2), &nameBytes,
                           &type, data.data(), static_cast<DWORD>(data.size()), &dataBytes);
    if (err == ERROR_NO_MORE_ITEMS) break;
    if (err != ERROR_SUCCESS) throw HostError("cannot read the printer data: " + ErrorText(err));
    // Cuts the shared buffer to this value's own size, since bytes of an earlier, longer value may
    // still follow.
    std::vector<BYTE> value(data.begin(), data.begin() + dataBytes);
    std::printf("  %-22s %-10s %s\n", Narrow(valueName.data()).c_str(), TypeName(type), ValueText(type, value).c_str());
  }
}

}  // namespace zunthost
