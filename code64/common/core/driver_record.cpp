#include "core/driver_record.h"

#include <cstring>

#include "core/handle_owners.h"
#include "core/sys_memory.h"

namespace {

struct ScopedDriverRecord {
    HANDLE printer = nullptr;
    void* record = nullptr;
    std::uint32_t size = 0;
    bool asked = false;  // the spooler was asked (its answer may have been none)
};
thread_local ScopedDriverRecord t_driverRecord;

// The record in a block of its own size. A record nearly always fits the first buffer:
// one spooler call instead of the two of the size protocol.
void* QueryDriverRecord(HANDLE printer, std::uint32_t& size) {
    alignas(DRIVER_INFO_3W) BYTE first[4096];
    DWORD needed = 0;
    const BOOL answered = GetPrinterDriverW(printer, nullptr, 3, first, sizeof first, &needed);
    if (answered && needed >= sizeof(DRIVER_INFO_3W) && needed <= sizeof first) {
        void* copy = CoreCopyDriverRecord(reinterpret_cast<const DRIVER_INFO_3W*>(first), needed);
        if (!copy) return nullptr;
        size = needed;
        return copy;
    }
    if (!answered && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    SysMemoryPtr<BYTE> buffer;
    DWORD got = 0;
    const DWORD status = WinQuerySized(buffer, got, [&](BYTE* data, DWORD capacity, DWORD* need) {
        return WinStatusOf(GetPrinterDriverW(printer, nullptr, 3, data, capacity, need));
    });
    if (status != ERROR_SUCCESS || got < sizeof(DRIVER_INFO_3W)) return nullptr;
    size = got;
    return buffer.release();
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
    if (!hPrinter || hPrinter != scoped.printer) return nullptr;
    if (!scoped.asked) {
        scoped.asked = true;
        scoped.record = QueryDriverRecord(hPrinter, scoped.size);
    }
    if (size) *size = scoped.size;
    return static_cast<const DRIVER_INFO_3W*>(scoped.record);
}
