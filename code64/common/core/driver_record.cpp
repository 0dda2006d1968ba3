/*
 * Keeps one printer's driver record per thread, so that work inside a scope shares a single
 * spooler answer. Opening a scope saves the thread's slot in the scope object and starts an empty
 * one; the first lookup for that printer fills it, and closing frees the record and puts the saved
 * slot back. Scopes must therefore end in reverse order, on the thread that opened them.
 */
#include "core/driver_record.h"

#include "core/handle_owners.h"
#include "core/sys_memory.h"

#include <cstring>

namespace {

struct ScopedDriverRecord {
    HANDLE printer = nullptr;
    void* record = nullptr;
    std::uint32_t size = 0;
    bool asked = false;  // the spooler was asked (its answer may have been none)
};
thread_local ScopedDriverRecord t_driverRecord;

// The record in the core's memory, with the bytes it uses; null when the spooler gave none.
void* QueryDriverRecord(HANDLE printer, std::uint32_t& size) {
    DWORD used = 0;
    BYTE* record = WinQueryRecord(
        [&](BYTE* buffer, DWORD capacity, DWORD* needed) {
            return GetPrinterDriverW(printer, nullptr, 3, buffer, capacity, needed);
        },
        &used);
    // Too short to be read as the fixed structure. The block is already ours here, so it has to be
    // freed.
    if (record && used < sizeof(DRIVER_INFO_3W)) {
        SysFreeMemory(record);
        return nullptr;
    }
    size = used;
    return record;
}

}  // namespace

void* CoreCopyDriverRecord(const DRIVER_INFO_3W* record, std::uint32_t size) {
    auto* copy = static_cast<BYTE*>(SysAllocUnfilled(size));
    if (!copy || !record) return copy;
    std::memcpy(copy, record, size);
    // The strings lie in the record's block after it: the pointers move with the copy.
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(copy);
    const auto* from = reinterpret_cast<const BYTE*>(record);
    for (LPWSTR* field : {&info->pName, &info->pEnvironment, &info->pDriverPath, &info->pDataFile, &info->pConfigFile,
                          &info->pHelpFile, &info->pDependentFiles, &info->pMonitorName, &info->pDefaultDataType}) {
        const auto* at = reinterpret_cast<const BYTE*>(*field);
        // A string 200 bytes into the source is 200 bytes into the copy. A null pointer, or one
        // outside the block, is kept unchanged.
        if (at >= from && at < from + size) *field = reinterpret_cast<LPWSTR>(copy + (at - from));
    }
    return copy;
}

CoreDriverRecordScope::CoreDriverRecordScope(HANDLE hPrinter)
    : previousPrinter_(t_driverRecord.printer), previousRecord_(t_driverRecord.record),
      previousSize_(t_driverRecord.size), previousAsked_(t_driverRecord.asked) {
    t_driverRecord = ScopedDriverRecord{hPrinter, nullptr, 0, false};
}

CoreDriverRecordScope::~CoreDriverRecordScope() {
    SysFreeMemory(t_driverRecord.record);
    t_driverRecord = ScopedDriverRecord{previousPrinter_, previousRecord_, previousSize_, previousAsked_};
}

const DRIVER_INFO_3W* CoreScopedDriverRecord(HANDLE hPrinter, std::uint32_t* size) {
    ScopedDriverRecord& scoped = t_driverRecord;
    // An inner scope for another printer hides the outer one: until it ends, the outer printer
    // gets null here.
    if (!hPrinter || hPrinter != scoped.printer) return nullptr;
    if (!scoped.asked) {
        // Set before the query, so a failure is remembered too and later calls in this scope
        // return null without asking again.
        scoped.asked = true;
        scoped.record = QueryDriverRecord(hPrinter, scoped.size);
    }
    if (size) *size = scoped.size;
    return static_cast<const DRIVER_INFO_3W*>(scoped.record);
}
