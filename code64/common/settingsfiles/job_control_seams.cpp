#include "settingsfiles/service_seams.h"

int SfileMergeOwnRecord(DriverContext*, std::uint32_t) { return 1; }

void JcOpen(DriverContext*) {}
void JcReadValues(DriverContext*, std::uint32_t) {}
void JcWriteValues(DriverContext*, std::uint32_t) {}
void JcClose(DriverContext*) {}
