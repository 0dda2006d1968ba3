// Internal: the ids of the calling process and thread, asked of the kernel once and then
// remembered (each ask is a system call, and the locks ask on every take). A fork gives
// the child its own ids: the child forgets what its parent remembered.
#pragma once

#include <sys/types.h>

namespace zunt::win {

pid_t HostProcessId();
pid_t HostThreadId();

}  // namespace zunt::win
