/*
 * Puts a fresh copy of the package's description file into the spooler's driver folder before a
 * rules test runs, and opens contexts on the sample printer for it.
 */
#include "rules_test_support.h"

#include <fstream>
#include <sstream>
#include <string>

#include "description/description_cache.h"
#include "windows.h"

namespace zunt::test {

void RulesTest::SetUp() {
  SamplePrinterTest::SetUp();
  // The cache goes first, so that a description held from an earlier test does not stand in for
  // the file written below.
  DescFreeCache();
  std::ifstream in(PackageDir() + "/zunt510.zpd", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  HANDLE file = CreateFileW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zunt510.zpd", GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

void RulesTest::TearDown() {
  DescFreeCache();
  SamplePrinterTest::TearDown();
}

ContextPtr RulesTest::OpenFull() {
  return ContextPtr(CtxCreate(Printer(), Printer(), nullptr, 1, CTX_KIND_GENERAL, 0, nullptr));
}

}  // namespace zunt::test
