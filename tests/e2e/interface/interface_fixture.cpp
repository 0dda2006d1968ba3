/*
 * Gives a suite one machine directory with the sample printer installed, and each test its own
 * handle to that printer. ZUNT_MACHINE is set before the machine is created and the host program
 * runs, because the child process inherits it. The driver's configuration library is then loaded
 * into this process, where tests call its exports directly.
 */
#include "interface_fixture.h"

#include "base/machine.h"  // ZuntMachineCreate: the stand-in's own administration call

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace zunt::e2e {
namespace {

// Returns the raw status of std::system, so callers should only compare it with 0.
int Host(const std::string& args) {
    const std::string command = std::string("'") + ZUNTHOST_PATH + "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

HMODULE LoadConfigFile() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) return nullptr;
    DWORD needed = 0;
    // This sizing call is expected to fail; it leaves the byte count in needed, or 0 if there is
    // nothing to fetch.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    HMODULE module = nullptr;
    if (needed && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        module = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pConfigFile);
    ClosePrinter(printer);
    return module;
}

}  // namespace

void InterfaceTest::SetUpTestSuite() {
    // The process id keeps test programs running at the same time apart; a directory left under a
    // reused id is cleared first.
    machine_ = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) / ("e2e-ui-" + std::to_string(getpid()));
    std::filesystem::remove_all(machine_);
    std::filesystem::create_directories(machine_);
    setenv("ZUNT_MACHINE", machine_.c_str(), 1);
    installed_ = ZuntMachineCreate(machine_.c_str()) &&
                 Host(std::string("install --package '") + ZUNT_TEST_PACKAGE_DIR + "'") == 0;
    if (installed_) library_ = LoadConfigFile();
}

void InterfaceTest::TearDownTestSuite() {
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(machine_, ignored);
}

void InterfaceTest::SetUp() {
    ASSERT_TRUE(installed_);
    ASSERT_NE(library_, nullptr);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &admin));
}

void InterfaceTest::TearDown() {
    ClosePrinter(printer_);
    // Every worker gives the client's identity back and leaves the settings mutex free.
    EXPECT_EQ(ZuntPrinterRevertBalance(), 0);
    EXPECT_TRUE(SettingsMutexFree());
}

// Copies the bytes out because pDevMode points into the local buffer. The result is empty when the
// query fails or no device mode is stored.
std::vector<BYTE> InterfaceTest::StoredDevmode() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(printer_, 2, info.data(), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
}

bool InterfaceTest::SettingsMutexFree() {
    bool free = false;
    // A Windows mutex can be taken again by the thread that owns it, so a probe from the test's
    // own thread would miss a lock leaked there.
    std::thread other([&] {
        HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\ZuntMutexTse");
        if (!mutex) {
            free = true;  // never made: nobody holds it
            return;
        }
        free = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
        if (free) ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return free;
}

}  // namespace zunt::e2e
