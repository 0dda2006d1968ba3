#include "host/process_ids.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace zunt::win {
namespace {

std::atomic<pid_t> g_process{0};
thread_local pid_t t_thread = 0;

// Runs in the child, in the one thread a fork leaves: the thread that forked.
void ForgetIds() {
  g_process.store(0, std::memory_order_relaxed);
  t_thread = 0;
}

void WatchForks() {
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetIds) == 0;
  (void)registered;
}

}  // namespace

pid_t HostProcessId() {
  pid_t id = g_process.load(std::memory_order_relaxed);
  if (id == 0) {
    WatchForks();
    id = getpid();
    g_process.store(id, std::memory_order_relaxed);
  }
  return id;
}

pid_t HostThreadId() {
  if (t_thread == 0) {
    WatchForks();
    t_thread = gettid();
  }
  return t_thread;
}

}  // namespace zunt::win
