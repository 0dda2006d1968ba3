// A settings file as a user, a package or another printer hands it in: loaded into a full
// context of the sample printer as one kind of settings file (as one of the three
// libraries), then saved back as the same kind.
//
// Input: byte 0 picks the kind (low nibble) and the library (high nibble); the rest is the
// file's bytes.
#include "core/library_kind.h"
#include "fuzz_machine.h"
#include "printer/printer_info.h"
#include "settingsfiles/settings_files.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

using namespace zunt;

namespace {

constexpr WCHAR kPath[] = u"C:\\FuzzData\\settings.zsd";
constexpr WCHAR kSavePath[] = u"C:\\FuzzData\\saved.zsd";

// The load flags of the driver's callers.
constexpr std::uint32_t kKinds[] = {
    0,                                        // user settings file
    SFILE_QUIET,                              // the same, without a warning
    SFILE_PRESET,                             // preset file
    SFILE_PRESET | SFILE_PRESET_TEST,         // preset check in the file dialog
    SFILE_QUALITY,                            // quality file
    SFILE_QUALITY | SFILE_WORK_ONLY,          // user quality list
    SFILE_QUALITY | SFILE_LANGUAGE_SECTION,   // quality file's language section
    SFILE_STAMP,                              // stamp entry
    SFILE_FREESIZE,                           // free-size entry
    SFILE_SOURCE_FREESIZE,                    // free-size entry of the source paper
    SFILE_INSTALL,                            // package default file at batch install
    SFILE_DEVICE_CACHE,                       // device-information cache
    SFILE_DEFAULTS_TEXT,                      // default-settings text
};

void Fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t flags = kKinds[(data[0] & 0x0F) % std::size(kKinds)];
    const LibraryKind kinds[] = {LibraryKind::Interface, LibraryKind::Graphics, LibraryKind::Service};
    CoreSetLibraryKind(kinds[(data[0] >> 4) % 3]);
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!test::WriteMachineFile(kPath, file)) std::abort();
    DeleteFileW(kSavePath);
    {
        const fuzz::FuzzContext ctx;
        SfileLoad(ctx.get()->hPrinter, kPath, flags, ctx.get());
        const std::int32_t status = CtxGetLastError(ctx.get());
        if (status < 0 || status > 3) Fail("a load left a status that is no load's");
        if (std::u16string_view(CtxGetPrinterName(ctx.get())) != test::kSamplePrinterName)
            Fail("a load left the section name redirected");
        // Whatever was taken saves again, as the same kind.
        if (!SfileSave(ctx.get()->hPrinter, kSavePath, flags, ctx.get())) Fail("the loaded settings do not save");
    }
    CoreSetLibraryKind(LibraryKind::Interface);
    return 0;
}
