// `zunthost capabilities`: what a print dialog asks of a printer, through the spooler's
// DeviceCapabilitiesW (which loads the printer's interface library), each list with the
// size call first and the filling call after it, as applications ask.
#include "commands.h"
#include "host_common.h"

#include "base/text.h"
#include "winspool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zunthost {
namespace {

constexpr DWORD kNotSupported = 0xFFFFFFFFu;

class Asker {
 public:
  explicit Asker(const std::string& printer) : name_(Wide(printer)) {}

  // The answer of a query without output (-1 when the driver does not support it).
  DWORD Number(WORD index) const { return static_cast<DWORD>(DeviceCapabilitiesW(name_.c_str(), nullptr, index, nullptr, nullptr)); }

  // A list of `entry` bytes per entry: the count, then the entries.
  template <typename T>
  std::vector<T> List(WORD index, std::size_t entry = sizeof(T)) const {
    const DWORD count = Number(index);
    if (count == kNotSupported || count == 0) return {};
    std::vector<BYTE> bytes(static_cast<std::size_t>(count) * entry);
    const DWORD filled = static_cast<DWORD>(
        DeviceCapabilitiesW(name_.c_str(), nullptr, index, reinterpret_cast<LPWSTR>(bytes.data()), nullptr));
    if (filled == kNotSupported) return {};
    bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(filled) * entry));
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }

  // A list of names, each `chars` characters (terminated only when shorter).
  std::vector<std::string> Names(WORD index, std::size_t chars) const {
    const std::vector<WCHAR> all = List<WCHAR>(index, chars * sizeof(WCHAR));
    std::vector<std::string> names;
    for (std::size_t at = 0; at + chars <= all.size(); at += chars) {
      std::size_t length = 0;
      while (length < chars && all[at + length]) ++length;
      names.push_back(Narrow(std::u16string(all.data() + at, length).c_str()));
    }
    return names;
  }

 private:
  std::u16string name_;
};

std::string YesNo(DWORD answer) {
  if (answer == kNotSupported) return "not supported";
  return answer ? "yes" : "no";
}

std::string Millimetres(LONG tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

}  // namespace

void ShowCapabilities(const std::string& printerName) {
  RequireMachine();
  if (!PrinterExists(printerName)) throw HostError("no printer \"" + printerName + "\"");
  const Asker ask(printerName);
  std::printf("Capabilities of \"%s\" (DeviceCapabilitiesW)\n", printerName.c_str());

  const auto papers = ask.List<WORD>(DC_PAPERS);
  const auto paperNames = ask.Names(DC_PAPERNAMES, 64);
  const auto paperSizes = ask.List<POINTL>(DC_PAPERSIZE);
  std::printf("Papers (%zu)\n", papers.size());
  for (std::size_t i = 0; i < papers.size(); ++i) {
    const std::string name = i < paperNames.size() ? paperNames[i] : "";
    std::string size;
    if (i < paperSizes.size()) size = Millimetres(paperSizes[i].x) + " x " + Millimetres(paperSizes[i].y) + " mm";
    std::printf("  %5u  %-40s %s\n", papers[i], name.c_str(), size.c_str());
  }

  const auto bins = ask.List<WORD>(DC_BINS);
  const auto binNames = ask.Names(DC_BINNAMES, 24);
  std::printf("Bins (%zu)\n", bins.size());
  for (std::size_t i = 0; i < bins.size(); ++i)
    std::printf("  %5u  %s\n", bins[i], i < binNames.size() ? binNames[i].c_str() : "");

  const auto resolutions = ask.List<LONG>(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG));
  std::string dpi;
  for (std::size_t i = 0; i + 1 < resolutions.size(); i += 2)
    dpi += (dpi.empty() ? "" : ", ") + std::to_string(resolutions[i]) + " x " + std::to_string(resolutions[i + 1]);
  std::printf("Resolutions (dpi): %s\n", dpi.empty() ? "(none)" : dpi.c_str());

  const DWORD copies = ask.Number(DC_COPIES);
  std::printf("Copies: %s\n", copies == kNotSupported ? "not supported" : ("up to " + std::to_string(copies)).c_str());
  std::printf("Collate: %s\n", YesNo(ask.Number(DC_COLLATE)).c_str());
  std::printf("Duplex: %s\n", YesNo(ask.Number(DC_DUPLEX)).c_str());
  std::printf("Colour: %s\n", YesNo(ask.Number(DC_COLORDEVICE)).c_str());

  const auto nup = ask.List<DWORD>(DC_NUP);
  std::string pages;
  for (DWORD n : nup) pages += (pages.empty() ? "" : ", ") + std::to_string(n);
  std::printf("Pages per sheet: %s\n", pages.empty() ? "(none)" : pages.c_str());

  const auto ready = ask.Names(DC_MEDIAREADY, 64);
  std::string media;
  for (const auto& name : ready) media += (media.empty() ? "" : ", ") + name;
  std::printf("Media ready: %s\n", media.empty() ? "(none)" : media.c_str());
}

}  // namespace zunthost
