#include "base/machine.h"

// Until the stand-in watches the files under the drives, it cannot vouch that none of
// them changed: no stamp is given, and nothing derived from them is kept.
BOOL ZuntMachineChangeStamp(ZUNT_CHANGE_STAMP* stamp) {
  if (stamp) *stamp = ZUNT_CHANGE_STAMP{};
  return FALSE;
}
