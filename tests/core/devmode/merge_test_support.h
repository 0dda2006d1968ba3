// Full contexts of the sample printer (the package's description) for the merge tests,
// and incoming device modes made from a context's own record.
#pragma once
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "lifecycle/context_life.h"
#include "support/machine_fixture.h"
#include "validation/record_scope.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {

class MergeTest : public MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    HANDLE Printer() const { return printer_; }
    // A full context of the sample printer (settings INI folder made).
    ContextPtr Open();

private:
    HANDLE printer_ = nullptr;
};

// A whole record to edit through the context's item access, handed in as a device mode
// of `size` public and `extra` private bytes (a buffer of exactly those bytes, so the
// sanitizers see any read past it).
class Incoming {
public:
    explicit Incoming(DriverContext* ctx) : ctx_(ctx), record_(SysAllocRecord<DevmodeRecord>()) {
        std::memcpy(record_.get(), ctx->devmode, sizeof(DevmodeRecord));
    }
    DevmodeRecord* record() { return record_.get(); }
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(record_.get()); }
    void Set(std::uint16_t item, std::uint64_t value) {
        RecordScope scope(ctx_, record_.get());
        ItmSetRawValue(ctx_, item, value);
    }
    // The device mode as a caller would hand it: exactly dmSize + dmDriverExtra bytes.
    const std::vector<std::uint8_t>& Bytes() {
        const auto* d = dm();
        const std::size_t n = static_cast<std::size_t>(d->dmSize) + d->dmDriverExtra;
        bytes_.assign(reinterpret_cast<const std::uint8_t*>(d), reinterpret_cast<const std::uint8_t*>(d) + std::min<std::size_t>(n, sizeof(DevmodeRecord)));
        return bytes_;
    }
    const DEVMODEW* Handed() { return reinterpret_cast<const DEVMODEW*>(Bytes().data()); }

private:
    DriverContext* ctx_;
    SysMemoryPtr<DevmodeRecord> record_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace zunt::test
