/*
 * Empty job-control calls: nothing is opened, read or written, and a delete returns 0.
 */
#include "settingsfiles/job_control_seams.h"

void JcOpen(DriverContext*) {}
void JcReadValues(DriverContext*, std::uint32_t) {}
void JcWriteValues(DriverContext*, std::uint32_t) {}
void JcClose(DriverContext*) {}
int JcDeleteValue(DriverContext*, std::uint32_t) { return 0; }
void JcResyncIdentity(DriverContext*) {}
