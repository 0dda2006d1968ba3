// `zunthost decode FILE`: a job's ZUNT stream read back by the decoder and printed whole:
// every block, every record, the summary and each fault found.
#include "commands.h"
#include "host_common.h"
#include "job_bytes.h"
#include "zunt_decode.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zunthost {

void DecodeJobFile(const std::string& path) {
  const JobBytes bytes(path, "decode");
  zuntdecode::Decoded decoded = zuntdecode::Decode(bytes.Data(), bytes.Size());
  std::fwrite(decoded.dump.data(), 1, decoded.dump.size(), stdout);
  if (!decoded.ok()) throw HostError("decode: " + std::to_string(decoded.errors.size()) + " faults in " + path);
}

}  // namespace zunthost
