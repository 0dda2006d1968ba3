#include "host/generations.h"

#include "host/environment_entry.h"
#include "host/host_lock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zunt::win {
namespace {

constexpr size_t kCounters = static_cast<size_t>(Generation::Count);
constexpr size_t kFileSize = kCounters * sizeof(uint64_t);

struct Mapping {
  std::mutex lock;
  std::string root;      // machine root the mapping belongs to; empty: none
  uint64_t* counters = nullptr;
  uint64_t id = 0;       // bumped for each mapping made
};

Mapping& State() {
  static auto* state = new Mapping;  // never destroyed: readers may run during exit
  return *state;
}

// A start value no earlier counter file at the same path is likely to have reached: the
// clock in nanoseconds, with room above for the changes of a long life.
uint64_t FreshStart() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) << 8;
}

uint64_t* MapCounters(const std::string& root) {
  UniqueFd fd = OpenLockFile(root + "/locks/generations");
  if (!fd.Valid()) return nullptr;
  // The first process to find the file short gives it its start values, under the lock
  // so that a second one waits and then finds them.
  if (LockHostFile(fd.Get(), true, true) != FileLockResult::Taken) return nullptr;
  struct stat st{};
  bool ready = fstat(fd.Get(), &st) == 0;
  if (ready && st.st_size < static_cast<off_t>(kFileSize)) {
    uint64_t start[kCounters];
    for (uint64_t& v : start) v = FreshStart();
    ready = pwrite(fd.Get(), start, sizeof start, 0) == static_cast<ssize_t>(sizeof start);
  }
  UnlockHostFile(fd.Get());
  if (!ready) return nullptr;
  void* view = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  return view == MAP_FAILED ? nullptr : static_cast<uint64_t*>(view);
}

// The counters of the current machine, mapped on first use; call with the state's lock.
uint64_t* Current(Mapping& m) {
  std::string_view root = MachineRootVariable();
  if (root.empty()) return nullptr;
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (m.counters && root == m.root) return m.counters;
  if (m.counters) munmap(m.counters, kFileSize);
  m.counters = MapCounters(std::string(root));
  m.root = m.counters ? std::string(root) : std::string();
  ++m.id;
  return m.counters;
}

}  // namespace

std::optional<GenerationStamp> ReadGeneration(Generation which) {
  Mapping& m = State();
  std::lock_guard<std::mutex> guard(m.lock);
  uint64_t* counters = Current(m);
  if (!counters) return std::nullopt;
  const uint64_t value = std::atomic_ref<uint64_t>(counters[static_cast<size_t>(which)]).load(std::memory_order_acquire);
  return GenerationStamp{m.id, value};
}

bool ReadAllGenerations(AllGenerations& out) {
  Mapping& m = State();
  std::lock_guard<std::mutex> guard(m.lock);
  uint64_t* counters = Current(m);
  if (!counters) return false;
  out.mapping = m.id;
  for (size_t i = 0; i < kCounters; ++i)
    out.values[i] = std::atomic_ref<uint64_t>(counters[i]).load(std::memory_order_acquire);
  return true;
}

void BumpGeneration(Generation which) {
  Mapping& m = State();
  std::lock_guard<std::mutex> guard(m.lock);
  if (uint64_t* counters = Current(m))
    std::atomic_ref<uint64_t>(counters[static_cast<size_t>(which)]).fetch_add(1, std::memory_order_acq_rel);
}

void ForgetGenerations() {
  Mapping& m = State();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.counters) munmap(m.counters, kFileSize);
  m.counters = nullptr;
  m.root.clear();
  ++m.id;
}

}  // namespace zunt::win
