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
  constexpr Generation kStores[] = {Generation::Spooler, Generation::MachineSettings, Generation::Registry,
                                    Generation::FileTimes};
  uint64_t mapping = 0;
  for (size_t i = 0; i < 4; ++i) {
    const auto generation = ReadGeneration(kStores[i]);
    // Counters of two machines (the root changed between reads) are no stamp of one.
    if (!generation || (i && generation->mapping != mapping)) {
      *stamp = ZUNT_CHANGE_STAMP{};
      return FALSE;
    }
    mapping = generation->mapping;
    stamp->values[i] = generation->value;
  }
  stamp->values[4] = mapping;
  stamp->values[5] = mark.instance;
  stamp->values[6] = mark.changes;
  return TRUE;
}
