// Internal: the process-wide handle table behind CloseHandle. Every kind of handle the
// stand-in hands out (files, mutexes, tokens, mappings, printers, registry keys) lives here,
// so a handle of one kind passed where another is expected is refused, not misread.
#pragma once

#include "base/wintypes.h"

#include <cstddef>
#include <memory>

namespace zunt::win {

enum class ObjectKind { File, FindSearch, Mutex, Event, Token, FileMapping, Printer, RegistryKey, Thread, Process };

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual ObjectKind Kind() const = 0;
};

// Registers the object and returns its new handle (never null or INVALID_HANDLE_VALUE).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for a closed or unknown one.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Drops the handle's reference; false for an unknown handle.
bool UnregisterHandle(HANDLE handle);
// Handles open in this process.
size_t OpenHandleCount();

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  auto object = LookupHandle(handle);
  if (!object || object->Kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

}  // namespace zunt::win
