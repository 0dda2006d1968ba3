// Contexts of the sample printer for the store tests: bare contexts with a record of
// their own, the printer data and settings INI they store into, and a second handle
// that may read the printer data but not write it.
#pragma once
#include "context_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zunt::test {

// The store tests start from a printer whose driver has stored nothing yet: no device
// mode, no printer data and no settings INI (the installation's initialisation stores all
// three; SetUp removes them again as a program could).
class StoreTest : public SamplePrinterTest {
 protected:
  void SetUp() override;
  void ForgetWhatTheInstallStored();
  void TearDown() override;
  // A bare context with an empty record, a shadow of its own and the given kind.
  ContextPtr OpenStore(std::uint32_t kind = CTX_KIND_GENERAL, std::uint16_t mode = 0);
  HANDLE ReadOnlyPrinter() const { return readOnly_; }

  // A printer-data value as stored: its bytes, and its type through `type`; empty when missing.
  std::vector<std::uint8_t> Stored(const char16_t* name, DWORD* type = nullptr) const;
  bool HasStored(const char16_t* name) const;
  void Store(const char16_t* name, const void* data, DWORD size, DWORD type = REG_BINARY) const;
  // The printer's section of the context's settings INI.
  std::u16string IniValue(DriverContext* ctx, const char16_t* key) const;
  void SetIniValue(DriverContext* ctx, const char16_t* key, const char16_t* value) const;

 private:
  HANDLE readOnly_ = nullptr;
};

}  // namespace zunt::test

namespace zunt::test {

// The sample printer with the package's description, so that full contexts open.
class DescribedStoreTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  ContextPtr OpenFull(std::uint16_t flags = 1, std::uint32_t kind = CTX_KIND_GENERAL);
};

}  // namespace zunt::test
