// The sections an installer and an administrator leave for the sample printer: the
// install options of zuntopt.ini and the one-shot keys of the batch install's ZUNT.ini,
// read, checked and applied to a full context (the batch package itself is not loaded).
//
// Input: the install-options section's lines up to the first byte 0, then the batch
// section's lines; each is written under the printer's section header.
#include "entry/batch_install.h"
#include "entry/install_options.h"
#include "fuzz_machine.h"
#include "storage/data_folders.h"
#include "storage/driver_registry.h"
#include "storage/folder_security.h"

#include "windows.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace zunt;

namespace {

constexpr WCHAR kPrinter[] = u"ZUNT Sample";
constexpr WCHAR kBatch[] = u"C:\\Windows\\System32\\ZUNT.ini";

void WriteMachineFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string header = "[ZUNT Sample]\r\n";
    fuzz::FuzzContext context;
    DriverContext* ctx = context.get();
    if (!ctx) return 0;
    PathCreateMachineDataDir(ctx);
    WCHAR options[MAX_PATH] = {};
    if (!PathInDataDir(options, MAX_PATH, u"zuntopt.ini", ctx) || !options[0]) return 0;
    WriteMachineFile(options, header + input.substr(0, split));
    WriteMachineFile(kBatch, header + (split == std::string::npos ? std::string() : input.substr(split + 1)));

    InstApplyInstallOptions(kPrinter, ctx);
    InstHasBatchSection(ctx->hPrinter);
    InstApplyDataDirectory(ctx->hPrinter, kPrinter, kBatch);
    InstApplyBatchUserCode(kBatch, kPrinter, ctx);
    InstApplyBatchIdentity(kBatch, kPrinter, ctx);
    InstApplySpoolDirectory(kBatch, kPrinter, ctx);
    // The next input finds the machine's data folder where it was.
    SysWriteDriverRegistry(u"_ZUNTDirectory", u"", sizeof(WCHAR));
    return 0;
}
