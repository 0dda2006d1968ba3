#include "entry/install_seams.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex gCallsMutex;

// Freed with the library (a block kept past its unload would be lost to the process).
std::map<std::string, long>& Calls() {
    static std::map<std::string, long> calls;
    return calls;
}

}  // namespace

long InstSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto it = Calls().find(name);
    return it == Calls().end() ? 0 : it->second;
}
