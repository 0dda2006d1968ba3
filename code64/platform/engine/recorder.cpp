// The recorder of engine and driver calls, in the order they happen.
#include "engine/engine.h"

#include <mutex>

namespace zunt::engine {

namespace {
struct Recording {
  std::mutex lock;
  bool on = false;
  std::vector<std::string> calls;
};
Recording& State() {
  static Recording* r = new Recording();
  return *r;
}
}  // namespace

void StartRecording() {
  std::lock_guard<std::mutex> g(State().lock);
  State().on = true;
  State().calls.clear();
}

std::vector<std::string> TakeRecording() {
  std::lock_guard<std::mutex> g(State().lock);
  State().on = false;
  return std::move(State().calls);
}

void Record(std::string_view call) {
  std::lock_guard<std::mutex> g(State().lock);
  if (State().on) State().calls.emplace_back(call);
}

}  // namespace zunt::engine
