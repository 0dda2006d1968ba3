/*
 * Does nothing, so items of the requested kinds keep their values.
 */
#include "devmode/devmode_seams.h"

void JcFetchValues(DriverContext*, std::uint32_t) {}
