// Internal: kernel objects that WaitForSingleObject can wait for. An area whose handles
// are waitable (mutexes here; processes, threads or events elsewhere) derives its object
// from WaitableObject and WaitForSingleObject dispatches to it.
#pragma once

#include "base/kernel_object.h"

namespace zunt::win {

class WaitableObject : public KernelObject {
 public:
  // Waits up to `milliseconds` (INFINITE: no limit). Returns WAIT_OBJECT_0,
  // WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace zunt::win
