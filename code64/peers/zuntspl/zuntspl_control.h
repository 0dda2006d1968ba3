// What the stand-in spool library tells the tests: how often each entry was called and
// what it was given. Read through its export "ZuntSplTestState" from the loaded module.
#pragma once

#include <cstdint>

struct ZuntSplState {
  std::uint32_t startDocEx, startDoc, startPage, endPage, endDoc, close, writes;
  std::uint32_t lastJobId;     // the spooler's job id the document was started with
  std::uint64_t bytes;         // bytes accepted by every write
  std::uint64_t shortAfter;    // short-write build: writes beyond this many bytes come up short
  const char* held;            // bytes given for a job without a printer (no start entry)
  std::uint64_t heldSize;
};

using ZuntSplTestStateFn = ZuntSplState* (*)();
