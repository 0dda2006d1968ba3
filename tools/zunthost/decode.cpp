// `zunthost decode FILE`: a job's ZUNT stream read back by the decoder and printed as it
// is read: every block, every record, the summary and each fault found.
#include "commands.h"
#include "host_common.h"
#include "job_bytes.h"
#include "zunt_decode.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zunthost {
namespace {

class DumpToStdout final : public zuntdecode::Listener {
 public:
  void Dump(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

}  // namespace

void DecodeJobFile(const std::string& path) {
  JobFile job(path, "decode");
  DumpToStdout out;
  const zuntdecode::Decoded decoded = zuntdecode::DecodeStream(job, {}, out);
  if (!decoded.ok()) throw HostError("decode: " + std::to_string(decoded.errors.size()) + " faults in " + path);
}

}  // namespace zunthost
