// The special writers of the header writer kinds (date and time, names, paths, lengths,
// job strings) are not built yet: every kind in use reports its option handled and
// writes nothing, so no value writer puts a wrong text in its place.
#include "pjl/pjl_generator.h"

int PjlWriteSpecialItem(DriverContext*, const ItemDescriptor* item, std::uint64_t, const OptionNode*, PjlOutput&) {
  switch (item ? item->writerKind : 0) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 10: case 12: case 13:
      return 1;
    default:
      return 0;
  }
}
