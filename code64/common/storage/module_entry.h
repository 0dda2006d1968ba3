// Optional system libraries loaded by name for one call: an owner that frees the module,
// and typed entry points.
#pragma once
#include <memory>
#include <type_traits>

#include "windows.h"

struct ModuleFreer {
    void operator()(HMODULE module) const {
        if (module) FreeLibrary(module);
    }
};
using ModulePtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// GetProcAddress as the entry point's own type (null when missing).
template <typename Fn>
Fn ModuleEntry(HMODULE module, const char* name) {
    // Through the generic function type, which converts to any other without complaint.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
