#include "settingsfiles/job_control_seams.h"

void JcOpen(DriverContext*) {}
void JcReadValues(DriverContext*, std::uint32_t) {}
void JcWriteValues(DriverContext*, std::uint32_t) {}
void JcClose(DriverContext*) {}
