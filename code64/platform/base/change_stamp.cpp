#include "base/machine.h"
#include "host/change_watch.h"
#include "host/generations.h"

// The stamp joins the machine's change counters (spooler, settings, registry, file times
// set by hand), the mapping they were read from, and the process's change watch over the
// folders under the machine root that the stand-in looked at. Every way the stand-in reads
// under the drives (MapWindowsPath and ExactHostPath, and so the file, search, profile and
// module calls; FindFirstFileW's folder itself) watches the folders first, so a change the
// process could read moves one of the numbers.
BOOL ZuntMachineChangeStamp(ZUNT_CHANGE_STAMP* stamp) {
  using namespace zunt::win;
  if (!stamp) return FALSE;
  *stamp = ZUNT_CHANGE_STAMP{};
  bool vouched = false;
  const WatchMark mark = CurrentWatchMark(vouched);
  if (!vouched || !mark.Valid()) return FALSE;
  // One read of the counters: all of them come from one mapping, of one machine.
  AllGenerations counters;
  if (!ReadAllGenerations(counters)) return FALSE;
  constexpr Generation kStores[] = {Generation::Spooler, Generation::MachineSettings, Generation::Registry,
                                    Generation::FileTimes};
  for (size_t i = 0; i < 4; ++i) stamp->values[i] = counters.values[static_cast<size_t>(kStores[i])];
  stamp->values[4] = counters.mapping;
  stamp->values[5] = mark.instance;
  stamp->values[6] = mark.changes;
  return TRUE;
}
