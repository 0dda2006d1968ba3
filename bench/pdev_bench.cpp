// The cost of one PDEV on the sample printer, as GDI makes one per DC: DrvEnablePDEV plus
// DrvDisablePDEV with the library's caches warm (a job), and the ResetDC cycle (a new
// PDEV enabled, DrvResetPDEV, the old one disabled). zuntgr.dll is loaded by name.
#include "bench_machine.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "engine/winddi.h"
#include "windows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {


// Both benchmarks call the driver through one set of entry points, filled on first use and then
// shared with a single open printer handle. Each fetches that set before its timed loop, so setup
// stays out of the figures, and pairs every enable with one disable.
struct Library {
  HANDLE printer = nullptr;
  PFN_DrvEnablePDEV enable = nullptr;
  PFN_DrvDisablePDEV disable = nullptr;
  PFN_DrvResetPDEV reset = nullptr;
};

// The cast checks nothing: F must be the signature that belongs to the entry's iFunc.
template <class F>
F As(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}

const Library& Loaded() {
  static const Library library = [] {
    // The last argument, 1, replaces any value already in the environment.
    setenv("ZUNT_MODULE_PATH", ZUNT_BENCH_MODULE_DIR, 1);
    zunt::bench::MakeBenchMachine("pdev-bench");
    std::ifstream in(std::string(ZUNT_BENCH_PACKAGE_DIR) + "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Library l;
    if (!zunt::test::InstallSamplePrinter(text.str(), &l.printer)) std::abort();
    HMODULE module = LoadLibraryW(u"zuntgr.dll");
    if (!module) std::abort();
    auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")));
    static DRVENABLEDATA data{};
    if (!enableDriver || !enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(data), &data)) std::abort();
    // Entries are matched by iFunc, not position, so the table's order does not matter.
    for (ULONG i = 0; i < data.c; ++i) {
      if (data.pdrvfn[i].iFunc == INDEX_DrvEnablePDEV) l.enable = As<PFN_DrvEnablePDEV>(data.pdrvfn[i].pfn);
      if (data.pdrvfn[i].iFunc == INDEX_DrvDisablePDEV) l.disable = As<PFN_DrvDisablePDEV>(data.pdrvfn[i].pfn);
      if (data.pdrvfn[i].iFunc == INDEX_DrvResetPDEV) l.reset = As<PFN_DrvResetPDEV>(data.pdrvfn[i].pfn);
    }
    return l;
  }();
  return library;
}

// Passes a null DEVMODE and no patterns; the two filled structures are dropped on return and only
// the handle is kept.
DHPDEV Enable(const Library& l) {
  GDIINFO gdi;
  DEVINFO dev;
  return l.enable(nullptr, nullptr, 0, nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi), sizeof(dev), &dev, nullptr,
                  nullptr, l.printer);
}

void BM_EnableDisablePdev(benchmark::State& state) {
  const Library& l = Loaded();
  l.disable(Enable(l));  // warm the context and description caches
  for (auto _ : state) {
    DHPDEV pdev = Enable(l);
    if (!pdev) state.SkipWithError("DrvEnablePDEV failed");
    l.disable(pdev);
  }
}
BENCHMARK(BM_EnableDisablePdev);

void BM_ResetDcCycle(benchmark::State& state) {
  const Library& l = Loaded();
  // Enabled outside the timing, so the first pass already has an old PDEV to reset from.
  DHPDEV current = Enable(l);
  for (auto _ : state) {
    DHPDEV next = Enable(l);
    if (!next || !l.reset(current, next)) state.SkipWithError("reset failed");
    // The old PDEV must stay alive until the reset has taken both handles.
    l.disable(current);
    current = next;
  }
  // Three passes enable four PDEVs and disable three; this releases the fourth.
  l.disable(current);
}
BENCHMARK(BM_ResetDcCycle);

}  // namespace
