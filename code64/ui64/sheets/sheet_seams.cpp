/*
 * Looks up, under a lock, how often a named step was called; a name without an entry answers 0.
 */
#include "sheets/sheet_seams.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex gCallsMutex;

std::map<std::string, long>& Calls() {
    static std::map<std::string, long> calls;
    return calls;
}

}  // namespace

long SheetSeamCalls(const char* name) {
    std::lock_guard lock(gCallsMutex);
    const auto found = Calls().find(name);
    return found == Calls().end() ? 0 : found->second;
}
