// What the test filter plug-in lets the tests set and tells them, through its export
// "ZuntFilterTestState" on the loaded module.
#pragma once

#include <cstdint>

struct ZuntFilterState {
  // Results the plug-in gives; set by the test.
  std::int32_t openResult = 1;
  std::int32_t endPageResult = 1;
  std::int32_t writeMode = 0;  // 0 complete, 1 failed, 2 one byte short
  // Calls seen.
  std::uint32_t getInterface, dispose, open, close, startDoc, endDoc, startPage, endPage, writes;
  std::uint64_t bytes;
  // The file list as it still read at Close: the entries joined by '|'.
  char filesAtClose[1024];
  std::uint32_t filesAtOpen;  // entries before the null one
};

using ZuntFilterTestStateFn = ZuntFilterState* (*)();
