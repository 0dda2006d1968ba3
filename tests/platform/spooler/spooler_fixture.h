// A fresh machine with a driver's files in the driver directory, and helpers to install
// drivers and printers through the spooler as an installer would.
#pragma once

#include "support/machine_fixture.h"

#include "winspool.h"

#include <string>
#include <vector>

namespace zunt::test {

inline constexpr char16_t kDriver[] = u"ZUNT Test Driver";

// The spooler's API takes LPWSTR for texts it does not change.
inline LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Owns a printer handle.
class PrinterHandle {
 public:
  PrinterHandle() = default;
  explicit PrinterHandle(HANDLE h) : h_(h) {}
  ~PrinterHandle() {
    if (h_) ClosePrinter(h_);
  }
  PrinterHandle(PrinterHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

class SpoolerTest : public MachineTest {
 protected:
  void SetUp() override;

  // Writes a file into a folder of the machine (a Windows path).
  void WriteMachineFile(const std::u16string& windowsPath, const std::string& content);
  std::string ReadMachineFile(const std::u16string& windowsPath);
  void SetAdministrator(bool on);

  // AddPrinterDriverW level 3 with the fixture's files (zuntgr.dll, zunt510.zpd, zuntui.dll,
  // zunthpus.hlp and two dependent files).
  BOOL AddDriver(const char16_t* name = kDriver);
  // The test interface library (zunttestui.dll, built beside the tests) placed in the
  // driver directory, and a driver of the fixture's files whose ConfigFile it is.
  void PlaceTestUiLibrary();
  BOOL AddTestUiDriver(const char16_t* name);
  // AddPrinterW level 2; dm (optional) becomes the printer's device mode.
  PrinterHandle AddPrinter(const char16_t* name, const char16_t* driver = kDriver, const DEVMODEW* dm = nullptr);
  PrinterHandle Open(const char16_t* name, ACCESS_MASK access = 0);
  PRINTER_INFO_2W Info2(const char16_t* name, const char16_t* driver = kDriver);
};

// The two-call protocol: returns the filled buffer, checking the first call's answer.
template <class Call>
std::vector<BYTE> FetchTwoCall(Call&& call) {
  DWORD needed = 0;
  SetLastError(0);
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  DWORD again = 0;
  EXPECT_TRUE(call(buffer.data(), needed, &again));
  EXPECT_EQ(again, needed);
  return buffer;
}

// A pointer into the caller's buffer (strings are packed there).
inline bool Inside(const std::vector<BYTE>& buffer, const void* p) {
  auto* b = static_cast<const BYTE*>(p);
  return b >= buffer.data() && b < buffer.data() + buffer.size();
}

}  // namespace zunt::test
