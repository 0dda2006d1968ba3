// The cost of the stand-in's file calls that the driver makes on every description load:
// opening and closing an existing file, reading its attributes, its write time and a few
// bytes, mapping a Windows path to its host path, and reading a machine setting; and the
// looks a context open repeats on settled files (a kept INI text, a module path found
// missing), beside a plain stat of the same path as the unit. Runs on a fresh machine of
// its own under the temporary folder.
#include "bench_machine.h"

#include "base/machine.h"
#include "windows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kFile[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd";
// The same file named in another case, as the driver's paths sometimes are.
constexpr char16_t kFileOtherCase[] = u"c:\\WINDOWS\\system32\\SPOOL\\drivers\\X64\\3\\ZUNT510.ZPD";
constexpr char16_t kIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntbench.ini";
constexpr char16_t kAbsentModule[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntabsent.dll";

void Machine() {
    static const bool made = [] {
        zunt::bench::MakeBenchMachine("file-bench");
        HANDLE file = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) std::abort();
        const std::string bytes(22000, 'x');
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        if (!WritePrivateProfileStringW(u"Model", u"DriverId", u"510", kIni)) std::abort();
        usleep(80 * 1000);  // settled, as an installed driver's files are
        return true;
    }();
    (void)made;
}

HANDLE OpenForReading(const char16_t* path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void BM_OpenClose(benchmark::State& state) {
    Machine();
    const char16_t* path = state.range(0) ? kFileOtherCase : kFile;
    for (auto _ : state) {
        HANDLE file = OpenForReading(path);
        if (file == INVALID_HANDLE_VALUE) state.SkipWithError("open failed");
        CloseHandle(file);
    }
}

// An open and close of each kind the share modes tell apart: 0 a plain reader (reads,
// shares reading alone: one lock call), 1 a reader that shares writing too (its bytes,
// then a probe), 2 a writer sharing reading and writing (its bytes, a probe and a slot),
// 3 a reader that shares nothing (the same, its slot held on a second, writable
// description of the file). Beside BM_HostStat as the unit.
void BM_OpenCloseByShareKind(benchmark::State& state) {
    Machine();
    struct Kind {
        DWORD access, share;
    } constexpr kinds[] = {{GENERIC_READ, FILE_SHARE_READ},
                           {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
                           {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
                           {GENERIC_READ, 0}};
    const Kind kind = kinds[state.range(0)];
    for (auto _ : state) {
        HANDLE file = CreateFileW(kFile, kind.access, kind.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) state.SkipWithError("open failed");
        CloseHandle(file);
    }
}

void BM_GetFileAttributes(benchmark::State& state) {
    Machine();
    for (auto _ : state) benchmark::DoNotOptimize(GetFileAttributesW(kFile));
}

// What the .BCS load does per file: open, write time, size, a read of the whole, close.
void BM_OpenTimeReadClose(benchmark::State& state) {
    Machine();
    std::string buffer(static_cast<size_t>(state.range(0)), '\0');
    for (auto _ : state) {
        HANDLE file = OpenForReading(kFile);
        FILETIME written{};
        DWORD read = 0;
        if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, nullptr, nullptr, &written) ||
            !ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            state.SkipWithError("read failed");
        CloseHandle(file);
    }
}

void BM_ReadOpenFile(benchmark::State& state) {
    Machine();
    HANDLE file = OpenForReading(kFile);
    char buffer[256];
    for (auto _ : state) {
        DWORD read = 0;
        OVERLAPPED at{};
        if (!ReadFile(file, buffer, sizeof buffer, &read, &at)) state.SkipWithError("read failed");
    }
    CloseHandle(file);
}

void BM_MapWindowsPath(benchmark::State& state) {
    Machine();
    const char16_t* path = state.range(0) ? kFileOtherCase : kFile;
    for (auto _ : state) {
        zunt::win::MappedPath mapped;
        benchmark::DoNotOptimize(zunt::win::MapWindowsPath(path, mapped));
    }
}

void BM_MachineSetting(benchmark::State& state) {
    Machine();
    for (auto _ : state) benchmark::DoNotOptimize(zunt::win::MachineSetting("user"));
}

void BM_GetFileAttributesEx(benchmark::State& state) {
    Machine();
    WIN32_FILE_ATTRIBUTE_DATA data;
    for (auto _ : state) benchmark::DoNotOptimize(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
}

// A read of an INI file this process read before and nobody changed since.
void BM_KeptProfileRead(benchmark::State& state) {
    Machine();
    for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileIntW(u"Model", u"DriverId", 0, kIni));
}

// A module path looked for again after it was found missing.
void BM_AbsentModule(benchmark::State& state) {
    Machine();
    for (auto _ : state) benchmark::DoNotOptimize(LoadLibraryW(kAbsentModule));
}

// The unit: one stat of the data file's host path.
void BM_HostStat(benchmark::State& state) {
    Machine();
    const std::string host = zunt::win::MachineRoot() + "/drives/c/Windows/System32/spool/drivers/x64/3/zunt510.zpd";
    for (auto _ : state) {
        struct stat st {};
        benchmark::DoNotOptimize(stat(host.c_str(), &st));
    }
}

// Argument 1: the path named in another case than on disk.
BENCHMARK(BM_OpenClose)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenCloseByShareKind)->DenseRange(0, 3);
BENCHMARK(BM_GetFileAttributes);
BENCHMARK(BM_OpenTimeReadClose)->Arg(256)->Arg(22000);
BENCHMARK(BM_ReadOpenFile);
BENCHMARK(BM_MapWindowsPath)->Arg(0)->Arg(1);
BENCHMARK(BM_MachineSetting);
BENCHMARK(BM_GetFileAttributesEx);
BENCHMARK(BM_KeptProfileRead);
BENCHMARK(BM_AbsentModule);
BENCHMARK(BM_HostStat);

}  // namespace
