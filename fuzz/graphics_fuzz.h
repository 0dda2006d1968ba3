// The graphics library as GDI and the spooler drive it, for the fuzz targets of what an
// application hands it: zuntgr.dll loaded once from the sample printer's driver path (as
// zunthost print loads it) through the print-job harness, and one job of one page per
// input into a job file, read back with the stream decoder.
#pragma once
#include "context/context.h"
#include "fuzz_machine.h"
#include "harness.h"
#include "items/devmode_members.h"
#include "support/sample_printer.h"
#include "zunt_decode.h"

#include "winspool.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zunt::fuzz {

inline constexpr char16_t kGraphicsJobFile[] = u"C:\\FuzzJobs\\job.zunt";

// Every module of the driver directory loaded once and kept: libFuzzer reads the coverage
// counters of each module loaded, so one that a job loads and frees again (the spool
// library, the job-control library) must never be unmapped under it.
inline void HoldDriverModules() {
    WIN32_FIND_DATAW found{};
    const std::u16string folder = test::kDriverDirectory;
    HANDLE find = FindFirstFileW((folder + u"*.dll").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) std::abort();
    do {
        LoadLibraryW((folder + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// The driver, loaded once and kept (its coverage counters stay mapped for the run).
inline harness::Driver& GraphicsDriver() {
    static harness::Driver* driver = [] {
        HANDLE printer = FuzzSamplePrinter();
        HoldDriverModules();
        if (!CreateDirectoryW(u"C:\\FuzzJobs", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
        DWORD needed = 0;
        GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) std::abort();
        auto loaded = harness::Driver::Load(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath);
        if (!loaded) std::abort();
        return loaded.release();
    }();
    return *driver;
}

// The printer's default record as the interface library hands it to an application.
inline const std::vector<std::uint8_t>& DefaultRecord() {
    static const std::vector<std::uint8_t> record = [] {
        std::vector<std::uint8_t> bytes(DmGetDevmodeSize());
        const FuzzContext ctx;
        std::memcpy(bytes.data(), ctx.get()->devmode, bytes.size());
        return bytes;
    }();
    return record;
}

inline std::vector<std::uint8_t> ReadJobFile() {
    const std::string bytes = FuzzReadMachineFile(kGraphicsJobFile);
    return {bytes.begin(), bytes.end()};
}

// One spooler document with a DC of the library: `run` gets the job id and the DC made
// with `devmode` (null when GDI's enable failed) and says whether every call succeeded.
// A job whose calls all succeeded must be one the printer reads: its file decodes without
// a fault (the header's resolution that of its pages, each page on its paper); a failed
// job is aborted, as GDI and the spooler abort it.
template <typename Run>
void RunGraphicsJob(DEVMODEW* devmode, const std::u16string& title, Run run) {
    HANDLE printer = FuzzSamplePrinter();
    harness::Driver& driver = GraphicsDriver();
    DOC_INFO_1W doc{const_cast<LPWSTR>(title.c_str()), const_cast<LPWSTR>(kGraphicsJobFile), nullptr};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) std::abort();
    bool whole = false;
    {
        std::unique_ptr<harness::Dc> dc = harness::Dc::Create(driver, printer, devmode);
        whole = run(job, dc);
    }
    if (!whole) {
        AbortPrinter(printer);
        DeleteFileW(kGraphicsJobFile);
        return;
    }
    if (!EndDocPrinter(printer)) std::abort();
    const zuntdecode::Decoded decoded = zuntdecode::Decode(ReadJobFile());
    DeleteFileW(kGraphicsJobFile);
    if (!decoded.ok()) {
        std::fprintf(stderr, "a job every call of which succeeded does not decode:\n%s\n", decoded.dump.c_str());
        std::abort();
    }
}

}  // namespace zunt::fuzz
