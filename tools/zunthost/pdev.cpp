// The graphics library's answers for a printer, as GDI asks for them when an application
// creates a DC: the library loaded from the printer's driver path, its driver information
// and hook table, one PDEV enabled and completed with the printer's own device mode, then
// its GDIINFO and DEVINFO printed and everything disabled and freed again.
#include "commands.h"
#include "core/handle_owners.h"
#include "harness.h"
#include "host_common.h"
#include "spooler_records.h"

#include "base/errors.h"
#include "engine/engine.h"
#include "winspool.h"

#include <cstdio>
#include <span>
#include <string>
#include <utility>

namespace zunthost {
namespace {

// Even a 64-bit value needs only "0x", sixteen digits and the terminator, 19 bytes, so the buffer
// of 24 cannot cut it short.
std::string Hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%lX", value);
  return text;
}

void Row(const char* label, const std::string& value) { std::printf("  %-24s %s\n", label, value.c_str()); }
// Numbers go through the text overload, so both kinds of row share one layout. A label longer than
// 24 characters is not cut; it pushes its value to the right.
void Row(const char* label, long value) { Row(label, std::to_string(value)); }

// The names of the bits set in `flags`, after its hexadecimal value.
std::string Flags(FLONG flags, std::span<const std::pair<FLONG, const char*>> names) {
  std::string text = Hex(flags);
  // Collects the bits already named. While it is zero the next name opens the bracket, afterwards
  // names are parted by a space, and a value with no known bit gets no bracket at all. With
  // BEZIERS (1) and GEOMETRICWIDE (2) set, the result is "0x3 (BEZIERS GEOMETRICWIDE)".
  FLONG named = 0;
  for (const auto& [bit, name] : names)
    if (flags & bit) {
      text += (named ? " " : " (") + std::string(name);
      named |= bit;
    }
  if (named) text += ")";
  return text;
}

// The order here is the order in which names are printed. A bit missing from the table shows only
// in the hexadecimal value that Flags puts first.
constexpr std::pair<FLONG, const char*> kGraphicsCaps[] = {
    {GCAPS_BEZIERS, "BEZIERS"},
    {GCAPS_GEOMETRICWIDE, "GEOMETRICWIDE"},
    {GCAPS_ALTERNATEFILL, "ALTERNATEFILL"},
    {GCAPS_WINDINGFILL, "WINDINGFILL"},
    {GCAPS_HALFTONE, "HALFTONE"},
    {GCAPS_COLOR_DITHER, "COLOR_DITHER"},
    {GCAPS_MONO_DITHER, "MONO_DITHER"},
    {GCAPS_DONTJOURNAL, "DONTJOURNAL"},
    {GCAPS_FORCEDITHER, "FORCEDITHER"},
    {GCAPS_ICM, "ICM"},
};

const char* FormatName(ULONG format) {
  switch (format) {
    case BMF_1BPP: return "BMF_1BPP";
    case BMF_4BPP: return "BMF_4BPP";
    case BMF_8BPP: return "BMF_8BPP";
    case BMF_16BPP: return "BMF_16BPP";
    case BMF_24BPP: return "BMF_24BPP";
    case BMF_32BPP: return "BMF_32BPP";
    default: return "unknown";
  }
}

std::string FontText(const LOGFONTW& f) {
  // Both the height and the face name must be empty to count as no font; a record with just one of
  // them set is still printed in full.
  if (f.lfHeight == 0 && f.lfFaceName[0] == 0) return "none";
  std::string text(1, '"');
  text += Narrow(f.lfFaceName);
  return text + "\" height " + std::to_string(f.lfHeight) + ", width " +
         std::to_string(f.lfWidth) + ", weight " + std::to_string(f.lfWeight) + ", charset " +
         std::to_string(f.lfCharSet) + ", pitch and family " + Hex(f.lfPitchAndFamily);
}

std::string PaletteText(HPALETTE palette) {
  zunt::engine::PaletteInfo info;
  // The handle is tested first, so a null one never reaches QueryPalette. A query that fails reads
  // as "none" too.
  if (!palette || !zunt::engine::QueryPalette(palette, info)) return "none";
  if (info.mode == PAL_BGR) return "PAL_BGR";
  // Colours are listed for an indexed palette only; a mode other than the two known ones is shown
  // as its bare number.
  if (info.mode != PAL_INDEXED) return Hex(info.mode);
  std::string text = "PAL_INDEXED, " + std::to_string(info.colors.size()) + " entries:";
  for (ULONG c : info.colors) {
    // A space, six digits and the terminator take 8 bytes. The width in the format is a minimum,
    // so a value using all 32 bits prints eight digits and takes 10, which still fits.
    char rgb[12];
    std::snprintf(rgb, sizeof(rgb), " %06lX", static_cast<unsigned long>(c));
    text += rgb;
  }
  return text;
}

void PrintGdiInfo(const GDIINFO& g) {
  std::printf("GDIINFO\n");
  Row("ulVersion", Hex(g.ulVersion));
  Row("ulTechnology", g.ulTechnology == 2 ? "2 (raster printer)" : std::to_string(g.ulTechnology));
  // Millimetres, or negative micrometres for the finer unit.
  auto size = [](ULONG value) {
    // The field is unsigned, so a negative size arrives as a huge number and the cast brings its
    // sign back: 4294757296 becomes -210000, printed as "-210000 (micrometres)", which is 210 mm.
    // The minus sign stays in the output.
    const LONG signedValue = static_cast<LONG>(value);
    return std::to_string(signedValue) + (signedValue < 0 ? " (micrometres)" : " (millimetres)");
  };
  Row("ulHorzSize", size(g.ulHorzSize));
  Row("ulVertSize", size(g.ulVertSize));
  Row("ulHorzRes x ulVertRes", std::to_string(g.ulHorzRes) + " x " + std::to_string(g.ulVertRes));
  Row("ulLogPixelsX, Y", std::to_string(g.ulLogPixelsX) + ", " + std::to_string(g.ulLogPixelsY));
  Row("cBitsPixel x cPlanes", std::to_string(g.cBitsPixel) + " x " + std::to_string(g.cPlanes));
  Row("ulNumColors", Hex(g.ulNumColors));
  Row("ulNumPalReg", Hex(g.ulNumPalReg));
  Row("flRaster", Hex(g.flRaster));
  Row("flTextCaps", Hex(g.flTextCaps));
  Row("ulAspectX, Y, XY",
      std::to_string(g.ulAspectX) + ", " + std::to_string(g.ulAspectY) + ", " + std::to_string(g.ulAspectXY));
  Row("x, y, denStyleStep",
      std::to_string(g.xStyleStep) + ", " + std::to_string(g.yStyleStep) + ", " + std::to_string(g.denStyleStep));
  Row("ptlPhysOffset", std::to_string(g.ptlPhysOffset.x) + ", " + std::to_string(g.ptlPhysOffset.y));
  Row("szlPhysSize", std::to_string(g.szlPhysSize.cx) + " x " + std::to_string(g.szlPhysSize.cy));
  Row("ulDevicePelsDPI", static_cast<long>(g.ulDevicePelsDPI));
  Row("ulPrimaryOrder", static_cast<long>(g.ulPrimaryOrder));
  Row("ulHTPatternSize", static_cast<long>(g.ulHTPatternSize));
  Row("ulHTOutputFormat", static_cast<long>(g.ulHTOutputFormat));
  Row("flHTFlags", Hex(g.flHTFlags));
}

void PrintDevInfo(const DEVINFO& d) {
  std::printf("DEVINFO\n");
  Row("flGraphicsCaps", Flags(d.flGraphicsCaps, kGraphicsCaps));
  Row("flGraphicsCaps2", Hex(d.flGraphicsCaps2));
  Row("lfDefaultFont", FontText(d.lfDefaultFont));
  Row("lfAnsiVarFont", FontText(d.lfAnsiVarFont));
  Row("lfAnsiFixFont", FontText(d.lfAnsiFixFont));
  Row("cFonts", static_cast<long>(d.cFonts));
  Row("iDitherFormat", FormatName(d.iDitherFormat));
  Row("cxDither x cyDither", std::to_string(d.cxDither) + " x " + std::to_string(d.cyDither));
  Row("hpalDefault", PaletteText(d.hpalDefault));
}

}  // namespace

// The locals are destroyed in reverse order, and that order matters: the DC goes first, while the
// driver it was made from is still loaded, then the driver, and last the opened printer, whose
// handle and records the other two were given. Keep the declarations in this sequence. A HostError
// thrown on the way unwinds through the same order.
void ShowPdev(const std::string& name) {
  RequireMachine();
  PrinterWithDriver opened = OpenPrinterWithDriver(name);
  const ScopedPrinter& printer = opened.printer;
  const std::u16string driverPath = opened.Driver()->pDriverPath;
  // Points at memory reached through the printer record that `opened` holds, so it must not be
  // used after `opened` is gone. It may be null: the "device mode" row then says "none", and the
  // null is passed on to EnablePdev.
  DEVMODEW* devmode = opened.Printer()->pDevMode;

  // GDI loads the library from the driver's path: DllMain attach, DrvQueryDriverInfo,
  // DrvEnableDriver.
  auto driver = zunt::harness::Driver::Load(driverPath);
  if (!driver)
    throw HostError("cannot load and enable " + Narrow(driverPath.c_str()) + ": " + ErrorText(GetLastError()));
  std::printf("Printer \"%s\", graphics library %s\n", name.c_str(), Narrow(driverPath.c_str()).c_str());
  typedef BOOL(WINAPI * QueryDriverInfoFn)(DWORD, PVOID, DWORD, PDWORD);
  auto query = reinterpret_cast<QueryDriverInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(driver->Module(), "DrvQueryDriverInfo")));
  // This query only informs. A library without the export and one that answers FALSE both end in
  // the "refused" row, and the run carries on to the PDEV either way.
  DWORD mode = 0, needed = 0;
  if (query && query(DRVQUERY_USERMODE, &mode, sizeof(mode), &needed))
    Row("DrvQueryDriverInfo", mode == 1 ? "user mode (1)" : std::to_string(mode));
  else Row("DrvQueryDriverInfo", "refused: " + ErrorText(GetLastError()));
  Row("DrvEnableDriver",
      "version " + Hex(driver->Data().iDriverVersion) + ", " + std::to_string(driver->Data().c) + " hooks");
  // The two numbers are the public part and the driver's private bytes after it; 220 + 512 would
  // be a record of 732 bytes.
  Row("device mode", devmode ? "the printer's (" + std::to_string(devmode->dmSize) + " + " +
                                   std::to_string(devmode->dmDriverExtra) + " bytes)"
                             : std::string("none"));

  // DrvEnablePDEV and DrvCompletePDEV; the DC disables its PDEV as it goes.
  auto dc = zunt::harness::Dc::EnablePdev(*driver, printer.get(), devmode);
  // Nothing has to be released by hand here: the throw leaves the scope, which lets go of the
  // driver and the printer.
  if (!dc) throw HostError("DrvEnablePDEV failed: " + ErrorText(GetLastError()));
  PrintGdiInfo(dc->GdiInfo());
  PrintDevInfo(dc->DevInfo());
}

}  // namespace zunthost
