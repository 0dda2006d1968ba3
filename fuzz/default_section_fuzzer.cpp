// The settings INI as any user of the machine may have edited it: the printer's default
// section read into a full context of the sample printer, the locked defaults refreshed
// from it, and the internal items merged back into its sections.
//
// Input: the settings INI's bytes.
#include "fuzz_machine.h"
#include "printer/printer_info.h"
#include "settingsfiles/default_section.h"
#include "storage/fast_ini.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "support/sample_printer.h"

#include "windows.h"
#include "winspool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace zunt;

namespace {

void Fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

std::string SettingsIniPath() {
    const fuzz::FuzzContext ctx;
    if (!PathCreateMachineDataDir(ctx.get())) Fail("no data folder");
    const std::u16string path = CtxGetSettingsIniPath(ctx.get());
    return std::string(path.begin(), path.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string ini = SettingsIniPath();
    const std::u16string path(ini.begin(), ini.end());
    if (!test::WriteMachineFile(path, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    // The section is read only when the locked defaults are missing.
    DeletePrinterDataW(fuzz::FuzzSamplePrinter(), const_cast<LPWSTR>(u"LockDefaultData"));
    const fuzz::FuzzContext ctx;
    std::vector<std::uint8_t> before(sizeof(DevmodeRecord));
    std::memcpy(before.data(), ctx.get()->devmode, before.size());

    SfileRefreshDefaultData(ctx.get());
    if (std::memcmp(before.data(), ctx.get()->devmode, before.size()) != 0) Fail("the refresh changed the record");
    if (std::u16string_view(CtxGetPrinterName(ctx.get())) != test::kSamplePrinterName)
        Fail("the refresh left the section name redirected");
    SfileReadDefaultSection(ctx.get());
    SfileTransferDefaultsText(path.c_str(), SFILE_INSTALL | SFILE_READ, ctx.get());
    SfileTransferItemRange(path.c_str(), SFILE_WRITE, ctx.get(), u"ZUNTPrnSection", kSfileTrayNamesFirst,
                           kSfileTrayNamesLast);
    return 0;
}
