/*
 * Holds the library kind in a relaxed atomic that starts as Interface and orders no other memory.
 */
#include "core/library_kind.h"

#include <atomic>

namespace zunt {
namespace {
std::atomic<LibraryKind> g_kind{LibraryKind::Interface};
}

void CoreSetLibraryKind(LibraryKind kind) { g_kind.store(kind, std::memory_order_relaxed); }
LibraryKind CoreLibraryKind() { return g_kind.load(std::memory_order_relaxed); }

}  // namespace zunt
