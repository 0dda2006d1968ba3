// `zunthost capabilities`: what a print dialog asks of a printer, through the spooler's
// DeviceCapabilitiesW.
#include "capability_asker.h"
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

constexpr DWORD kNotSupported = kCapabilityNotSupported;

// The unsupported answer is tested first because it is nonzero and would otherwise read as "yes".
std::string YesNo(DWORD answer) {
  if (answer == kNotSupported) return "not supported";
  return answer ? "yes" : "no";
}

// Dividing by 10.0 keeps the tenth: 2159 gives "215.9", where an integer division would lose it.
std::string Millimetres(LONG tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

}  // namespace

void ShowCapabilities(const std::string& printerName) {
  RequireMachine();
  if (!PrinterExists(printerName)) throw HostError("no printer \"" + printerName + "\"");
  const CapabilityAsker ask(printerName);
  std::printf("Capabilities of \"%s\" (DeviceCapabilitiesW)\n", printerName.c_str());

  // List answers an unsupported query and a count of zero alike with an empty vector, so both show
  // here as "Papers (0)".
  const auto papers = ask.List<WORD>(DC_PAPERS);
  const auto paperNames = ask.Names(DC_PAPERNAMES, 64);
  const auto paperSizes = ask.List<POINTL>(DC_PAPERSIZE);
  std::printf("Papers (%zu)\n", papers.size());
  for (std::size_t i = 0; i < papers.size(); ++i) {
    // The three lists come from separate queries and may differ in length. The paper numbers
    // decide how many lines are printed; a missing name or size leaves its column empty.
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

  // One entry is a pair of LONGs, so the entry size is given: the buffer must hold two values per
  // counted resolution. The result is flat, so two resolutions come back as four LONGs, x before
  // y.
  const auto resolutions = ask.List<LONG>(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG));
  std::string dpi;
  for (std::size_t i = 0; i + 1 < resolutions.size(); i += 2)
    dpi += (dpi.empty() ? "" : ", ") + std::to_string(resolutions[i]) + " x " + std::to_string(resolutions[i + 1]);
  std::printf("Resolutions (dpi): %s\n", dpi.empty() ? "(none)" : dpi.c_str());

  const DWORD copies = ask.Number(DC_COPIES);
  // Copies is a number, not a yes or no, so the unsupported value is caught here before it could
  // print as 4294967295.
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
