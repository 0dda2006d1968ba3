// The printer's driver record (level 3) asked of the spooler once for a whole piece of
// work on one thread, such as a context's creation: the language lookup, the loader's
// data-file path, the model INI and the helpers all want the same answer.
#pragma once
#include "windows.h"
#include "winspool.h"

#include <cstdint>

// While one lives on a thread, CoreScopedDriverRecord of its printer answers from one
// query; scopes nest, the innermost stands.
class CoreDriverRecordScope {
 public:
    explicit CoreDriverRecordScope(HANDLE hPrinter);
    ~CoreDriverRecordScope();
    CoreDriverRecordScope(const CoreDriverRecordScope&) = delete;
    CoreDriverRecordScope& operator=(const CoreDriverRecordScope&) = delete;

 private:
    HANDLE previousPrinter_;
    void* previousRecord_;
    std::uint32_t previousSize_;
    bool previousAsked_;
};

// The record of the thread's innermost scope when it is for `hPrinter`, asked of the
// spooler the first time and owned by the scope (valid until the scope ends), with its
// size in *size when size is not null. Null without such a scope, or when the spooler
// gave no record (the caller then asks the spooler itself, as it would without a scope).
const DRIVER_INFO_3W* CoreScopedDriverRecord(HANDLE hPrinter, std::uint32_t* size = nullptr);

// A copy of a level-3 record `size` bytes long whose strings lie in its own block (free
// with SysFreeMemory), its pointers moved with it. Null when memory runs out.
void* CoreCopyDriverRecord(const DRIVER_INFO_3W* record, std::uint32_t size);
