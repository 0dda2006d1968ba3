/*
 * Sets up the process-wide simulated machine and opens driver contexts on it. A FuzzContext asks
 * FuzzSamplePrinter for its printer, which first calls FuzzMachineRoot, so the folder, the
 * environment variables and the printer exist before a context is created. g_root and a static
 * handle make both steps happen once. Set-up failures end the process with status 2, while an
 * unreadable machine file just yields no bytes.
 */
#include "fuzz_machine.h"

#include "core/library_kind.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "winspool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zunt::fuzz {
namespace {

std::string g_root;

void RemoveMachine() {
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz set-up: %s\n", what);
    std::exit(2);
}

std::string SampleDescription() {
    std::ifstream in(ZUNT_FUZZ_PACKAGE_DIR "/zunt510.zpd", std::ios::binary);
    if (!in) Fail("cannot read the package's description");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The machine's parent: $TMPDIR when set, else memory (/dev/shm) where it is writable, so
// the inputs' file writes cost no disk.
std::string MachineParent() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return "/tmp";
}

}  // namespace

const std::string& FuzzMachineRoot() {
    if (!g_root.empty()) return g_root;
    std::string pattern = MachineParent() + "/zunt-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("cannot make the machine folder");
    g_root = pattern;
    // Registered once g_root is set and before the remaining steps, so a Fail below, which goes
    // through std::exit, still removes the folder.
    std::atexit(RemoveMachine);
    setenv("ZUNT_MACHINE", g_root.c_str(), 1);
    // A module path already in the environment wins, unlike ZUNT_MACHINE, which is overwritten.
    if (!std::getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_FUZZ_MODULE_DIR, 1);
    if (!ZuntMachineCreate(g_root.c_str())) Fail("cannot create the machine");
    return g_root;
}

HANDLE FuzzSamplePrinter() {
    static HANDLE printer = [] {
        FuzzMachineRoot();
        CoreSetLibraryKind(LibraryKind::Interface);
        HANDLE opened = nullptr;
        if (!test::InstallSamplePrinter(SampleDescription(), &opened)) Fail("cannot install the sample printer");
        return opened;
    }();
    return printer;
}

FuzzContext::FuzzContext(const CompiledDescription* description) {
    HANDLE printer = FuzzSamplePrinter();
    ctx_.reset(CtxCreate(printer, printer, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
    if (!ctx_ || !ctx_->description) Fail("cannot open a context of the sample printer");
    own_ = ctx_->description;
    if (description) ctx_->description = description;
}

FuzzContext::~FuzzContext() {
    // This body runs before ctx_ is destroyed, so the context goes away holding its own
    // description and the borrowed one stays with the caller.
    if (ctx_) ctx_->description = own_;
}

std::string FuzzReadMachineFile(const char16_t* windowsPath) {
    std::string bytes;
    HANDLE file = CreateFileW(windowsPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    // Reading stops at a zero-byte read or an error, so an error midway returns the bytes gathered
    // so far.
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

}  // namespace zunt::fuzz
