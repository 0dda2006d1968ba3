// The reload of every user list (UlistReloadAll) on a settings INI of about 1 MB, as a
// machine with many printers of the family holds it: beside the sample printer's own
// section and lists, one section per other printer, each a copy of the sample's. Figures
// as ratios measured in one run, each the median of 7 rounds (a round times both sides
// back to back, so both see the same machine load):
//   - the keys of the printer's section written one profile write per key, as the reload
//     wrote them before (each write rereads and rewrites the whole file), against the same
//     keys in one write (ZuntWritePrivateProfileStrings), as the reload's passes write them;
//   - those keys one write per key against the whole reload as it runs now.
// Runs on a machine of its own under the temporary folder, removed at the end.
#include "bench_machine.h"
#include "bench_timing.h"
#include "lifecycle/context_life.h"
#include "printer/printer_info.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/stamps.h"
#include "settingsfiles/user_list_reload.h"
#include "storage/fast_ini.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr std::size_t kIniBytes = 1 << 20;

std::pair<double, double> Measure(const std::function<void()>& slow, const std::function<void()>& fast) {
    const std::vector<double> medians = zunt::bench::MeasureInTurn(kRounds, {slow, fast});
    return {medians[0], medians[1]};
}

void Report(const char* figure, const char* slowName, const char* fastName, std::pair<double, double> pair) {
    std::printf("%-52s %9.1f ms %-16s %9.1f ms %-16s %7.1fx\n", figure, pair.first, slowName, pair.second, fastName,
                pair.first / pair.second);
}

std::string FileBytes(const std::u16string& path) {
    char* buffer = FastIniReadFile(path.c_str());
    std::string bytes = buffer ? buffer : "";
    FastIniFree(buffer);
    return bytes;
}

// The keys of `section` in file order, as key and value.
std::vector<std::pair<std::u16string, std::u16string>> SectionKeys(const std::u16string& section,
                                                                   const std::u16string& file) {
    std::vector<WCHAR> buffer(1 << 16);
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   file.c_str());
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    for (DWORD at = 0; at < length && buffer[at];) {
        const std::u16string line(buffer.data() + at);
        at += static_cast<DWORD>(line.size()) + 1;
        const std::size_t eq = line.find(u'=');
        if (eq != std::u16string::npos) keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return keys;
}

}  // namespace

int main() {
    zunt::bench::MakeBenchMachine("user-list-reload-bench");
    HANDLE printer = nullptr;
    if (!zunt::test::InstallSamplePrinter(zunt::bench::SampleDescriptionText(), &printer)) std::abort();
    ContextPtr ctx(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
    if (!ctx) std::abort();
    const std::u16string ini = CtxGetSettingsIniPath(ctx.get());
    const std::u16string section = CtxGetPrinterName(ctx.get());
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);

    // The printer's own lists: three stamps and the ten free sizes, and its section as a
    // reload leaves it.
    for (std::int32_t n = 0; n < 3; ++n) UlistSaveStamp(ctx.get(), n);
    for (std::int32_t n = 0; n < 10; ++n) UlistSaveFreeSize(ctx.get(), n);
    UlistReloadAll(nullptr, ctx.get());
    const auto keys = SectionKeys(section, ini);
    if (keys.empty()) std::abort();

    // Other printers' sections, copies of this one, up to about 1 MB.
    std::string others;
    std::string body;
    for (const auto& [key, value] : keys)
        body += std::string(key.begin(), key.end()) + "=" + std::string(value.begin(), value.end()) + "\r\n";
    for (int n = 2; FileBytes(ini).size() + others.size() < kIniBytes; ++n)
        others += "[ZUNT Sample (" + std::to_string(n) + ")]\r\n" + body;
    HANDLE file = CreateFileW(ini.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, others.data(), static_cast<DWORD>(others.size()), &written, nullptr))
        std::abort();
    CloseHandle(file);

    std::printf("settings INI: %zu bytes; the printer's section: %zu keys\n", FileBytes(ini).size(), keys.size());
    std::printf("%-52s %12s %-16s %12s %-16s %8s\n", "figure (medians of 7 rounds)", "slow", "", "fast", "", "ratio");

    const auto oneByOne = [&] {
        for (const auto& [key, value] : keys)
            WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini.c_str());
    };
    std::vector<ZUNT_PROFILE_WRITE> writes;
    for (const auto& [key, value] : keys) writes.push_back({section.c_str(), key.c_str(), value.c_str()});
    const auto together = [&] {
        ZuntWritePrivateProfileStrings(writes.data(), static_cast<DWORD>(writes.size()), ini.c_str());
    };
    Report("the printer's keys, 1 MB settings INI", "key by key", "one write", Measure(oneByOne, together));
    Report("UlistReloadAll, 1 MB settings INI", "keys key by key", "whole reload",
           Measure(oneByOne, [&] { UlistReloadAll(nullptr, ctx.get()); }));
    std::printf("(the second figure: the printer's keys written key by key, as the reload wrote them,\n"
                " against the whole reload as it runs now, its lists included)\n");
    return 0;
}
