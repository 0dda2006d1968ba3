// The ZUNT stream decoder on any bytes: it reads job files it did not write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zunt_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuntdecode::Options options;
  options.keepRecordBytes = true;
  zuntdecode::Decoded d = zuntdecode::Decode(data, size, options);
  // Every record it accepted has a size that is a multiple of 4 and lies in its page.
  for (const zuntdecode::Page& page : d.pages)
    for (const zuntdecode::Record& r : page.records)
      if (r.size % 4 != 0 || r.bytes.size() != r.size || r.offset + r.size > page.recordBytes) std::abort();
  if (d.summary.empty()) std::abort();
  return 0;
}
