/*
 * Prepares a printer with nothing stored for each test, then gives the tests raw access to its
 * printer data and settings INI. SetUp opens the second handle and clears the stored state, and
 * TearDown closes that handle before the base fixture ends. The described variant runs on top of
 * this and puts a description file in the driver directory, with the description cache freed on
 * both sides of the test.
 */
#include "store_test_support.h"

#include "description/description_cache.h"
#include "storage/printer_paths.h"

#include "windows.h"
#include "winspool.h"

#include <fstream>
#include <sstream>

namespace zunt::test {

void StoreTest::SetUp() {
  SamplePrinterTest::SetUp();
  std::u16string name = kSamplePrinterName;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(name.data(), &readOnly_, &use));
  ForgetWhatTheInstallStored();
}

void StoreTest::ForgetWhatTheInstallStored() {
  // The device mode the spooler asked the driver for.
  PRINTER_INFO_8W none{};
  ASSERT_TRUE(SetPrinterW(Printer(), 8, reinterpret_cast<LPBYTE>(&none), 0));
  // The driver's printer data, each value as listed (the list shrinks as values go).
  std::vector<WCHAR> valueName(512);
  std::vector<std::uint8_t> data(65536);
  // Index 0 is read each time because a deletion moves the next value there: with A, B and C, a
  // rising index would delete A and C but leave B.
  for (;;) {
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    if (EnumPrinterDataW(Printer(), 0, valueName.data(), static_cast<DWORD>(valueName.size() * sizeof(WCHAR)),
                         &nameBytes, &type, data.data(), static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    // A failed deletion must leave the loop, or the same value would be listed again without end.
    ASSERT_EQ(DeletePrinterDataW(Printer(), valueName.data()), static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The settings INI the initialisation wrote into the machine data folder.
  ContextPtr ctx = OpenWithRecord();
  ASSERT_TRUE(ctx);
  const std::u16string ini = CtxGetSettingsIniPath(ctx.get());
  DeleteFileW(ini.c_str());
}

void StoreTest::TearDown() {
  // The handle is still null when SetUp stopped before opening it.
  if (readOnly_) ClosePrinter(readOnly_);
  SamplePrinterTest::TearDown();
}

ContextPtr StoreTest::OpenStore(std::uint32_t kind, std::uint16_t mode) {
  ContextPtr ctx = OpenWithRecord(kind);
  if (ctx) {
    ctx->work->mode = mode;
    CtxSaveShadowDevmode(ctx.get());
    // The data folder of the settings INI, as the installation leaves it.
    std::u16string folder = CtxGetSettingsIniPath(ctx.get());
    // Cuts the file name and its backslash, so "C:\\data\\x.ini" becomes "C:\\data". The path must
    // contain a backslash, as resize throws on npos.
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  return ctx;
}

std::vector<std::uint8_t> StoreTest::Stored(const char16_t* name, DWORD* type) const {
  std::u16string value = name;
  DWORD t = 0, needed = 0;
  std::vector<std::uint8_t> bytes(16384);
  // A value over 16384 bytes also comes back empty, and `type` is then left unwritten; HasStored
  // still reports such a value.
  if (GetPrinterDataW(Printer(), value.data(), &t, bytes.data(), static_cast<DWORD>(bytes.size()), &needed) !=
      ERROR_SUCCESS)
    return {};
  bytes.resize(needed);
  if (type) *type = t;
  return bytes;
}

bool StoreTest::HasStored(const char16_t* name) const {
  std::u16string value = name;
  DWORD t = 0, needed = 0;
  std::uint8_t byte = 0;
  const DWORD result = GetPrinterDataW(Printer(), value.data(), &t, &byte, 0, &needed);
  // With a zero-size buffer, a value that has data answers ERROR_MORE_DATA, and an empty one can
  // succeed, so both mean present.
  return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

void StoreTest::Store(const char16_t* name, const void* data, DWORD size, DWORD type) const {
  std::u16string value = name;
  ASSERT_EQ(SetPrinterDataW(Printer(), value.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
            static_cast<DWORD>(ERROR_SUCCESS));
}

std::u16string StoreTest::IniValue(DriverContext* ctx, const char16_t* key) const {
  WCHAR out[512] = {};
  // The default text tells a missing key from one stored with an empty value.
  GetPrivateProfileStringW(kSamplePrinterName, key, u"(none)", out, 512, CtxGetSettingsIniPath(ctx));
  return out;
}

void StoreTest::SetIniValue(DriverContext* ctx, const char16_t* key, const char16_t* value) const {
  // A null `value` deletes the key.
  ASSERT_TRUE(WritePrivateProfileStringW(kSamplePrinterName, key, value, CtxGetSettingsIniPath(ctx)));
}

}  // namespace zunt::test

namespace zunt::test {

void DescribedStoreTest::SetUp() {
  StoreTest::SetUp();
  DescFreeCache();
  std::ifstream in(PackageDir() + "/zunt510.zpd", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(WriteMachineFile(std::u16string(kDriverDirectory) + u"zunt510.zpd", text.str()));
}

void DescribedStoreTest::TearDown() {
  DescFreeCache();
  StoreTest::TearDown();
}

// Unlike OpenStore, this sets no mode and saves no shadow itself; a null context is returned for
// the test to check.
ContextPtr DescribedStoreTest::OpenFull(std::uint16_t flags, std::uint32_t kind) {
  ContextPtr ctx(CtxCreate(Printer(), Printer(), nullptr, flags, kind, 0, nullptr));
  if (ctx) {
    std::u16string folder = CtxGetSettingsIniPath(ctx.get());
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  return ctx;
}

}  // namespace zunt::test
