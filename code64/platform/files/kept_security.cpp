#include "files/kept_security.h"

#include <mutex>
#include <time.h>
#include <unordered_map>

namespace zunt::win {
namespace {

// As HostStateSettled: later changes than this far behind a clock reading get a change
// time of their own, whatever the file system's clock granularity.
constexpr int64_t kSettledNs = 50 * 1000000;
constexpr size_t kKeptFiles = 256;

struct DescriptorMemory {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<const KeptDescriptor>> files;
};

DescriptorMemory& Memory() {
  static auto* memory = new DescriptorMemory;  // never destroyed: opens may run during exit
  return *memory;
}

}  // namespace

bool KeptDescriptor::Holds(const struct stat& st) const {
  return device == static_cast<uint64_t>(st.st_dev) && inode == static_cast<uint64_t>(st.st_ino) &&
         changedSec == static_cast<int64_t>(st.st_ctim.tv_sec) &&
         changedNsec == static_cast<int64_t>(st.st_ctim.tv_nsec);
}

std::shared_ptr<const KeptDescriptor> FindKeptDescriptor(const std::string& host) {
  DescriptorMemory& memory = Memory();
  std::lock_guard<std::mutex> guard(memory.lock);
  auto found = memory.files.find(host);
  return found == memory.files.end() ? nullptr : found->second;
}

int64_t DescriptorReadTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void KeepDescriptor(const std::string& host, const struct stat& st, int64_t readAt, bool present,
                    std::vector<BYTE> bytes) {
  const int64_t changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  // A file changed too lately is not kept. An entry of the path stays: it was settled when
  // read, so this later change time can never be its own, and it answers no open of the
  // file as it now is; keeping it spares taking its place again at the next settled read.
  if (readAt - changed < kSettledNs) return;
  DescriptorMemory& memory = Memory();
  std::lock_guard<std::mutex> guard(memory.lock);
  auto found = memory.files.find(host);
  if (found != memory.files.end() && found->second->Holds(st) && found->second->present == present &&
      (!present || found->second->bytes == bytes))
    return;  // what was read is what is kept
  auto entry = std::make_shared<KeptDescriptor>();
  entry->device = static_cast<uint64_t>(st.st_dev);
  entry->inode = static_cast<uint64_t>(st.st_ino);
  entry->changedSec = static_cast<int64_t>(st.st_ctim.tv_sec);
  entry->changedNsec = static_cast<int64_t>(st.st_ctim.tv_nsec);
  entry->present = present;
  if (present) entry->bytes = std::move(bytes);
  if (found != memory.files.end()) {
    found->second = std::move(entry);
    return;
  }
  if (memory.files.size() >= kKeptFiles) memory.files.clear();
  memory.files.emplace(host, std::move(entry));
}

}  // namespace zunt::win
