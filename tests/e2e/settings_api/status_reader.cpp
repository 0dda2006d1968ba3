// A second application on the machine of a test (ZUNT_MACHINE): it loads zuntexc.dll by
// name, opens a handle on the sample printer and reads one status, so that a test sees
// what the first application's sets left in the stores and not in its own process.
//
//   status_reader STATUS [OFFSET=VALUE | OFFSET=s:TEXT ...]
//
// Each OFFSET=VALUE puts a u32 into the record before the get (offset 0 is the structure
// version), each OFFSET=s:TEXT a narrow text with its terminator. Prints "result R", "error E" and "record" with the record's bytes in hex.
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: status_reader STATUS [OFFSET=VALUE ...]\n");
    return 2;
  }
  HMODULE module = LoadLibraryW(u"zuntexc.dll");
  if (!module) return 3;
  auto init = Export<PFN_ZUNTDrvInit>(module, "ZUNTDrvInit");
  auto enable = Export<PFN_ZUNTDrvEnable>(module, "ZUNTDrvEnable");
  auto disable = Export<PFN_ZUNTDrvDisable>(module, "ZUNTDrvDisable");
  auto getStatus = Export<PFN_ZUNTDrvGetStatus>(module, "ZUNTDrvGetStatus");
  auto lastError = Export<PFN_ZUNTDrvGetLastError>(module, "ZUNTDrvGetLastError");
  if (!init || !enable || !disable || !getStatus || !lastError) return 3;
  const ZuntDrvInitRecord version{0, 16};
  if (init(1, &version) != 1) return 4;
  const ZuntDrvHandle h = enable("ZUNT Sample");
  if (!h) return 4;
  const auto id = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  // The record is as long as the status says, and never shorter than its version field.
  const std::int32_t size = getStatus(h, id, nullptr, 0);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(size > 4 ? size : 4), 0);
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long offset = std::strtoul(argv[i], &end, 10);
    if (*end != '=') return 2;
    // "s:" puts a text with its terminator (a path, a name) in place of a number.
    if (std::strncmp(end + 1, "s:", 2) == 0) {
      const std::size_t length = std::strlen(end + 3) + 1;
      if (offset + length > record.size()) return 2;
      std::memcpy(record.data() + offset, end + 3, length);
      continue;
    }
    if (offset + 4 > record.size()) return 2;
    const auto value = static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 10));
    std::memcpy(record.data() + offset, &value, 4);
  }
  std::uint32_t callerVersion = 0;
  std::memcpy(&callerVersion, record.data(), 4);
  const std::int32_t result = getStatus(h, id, record.data(), callerVersion);
  std::printf("result %d\nerror %d\nrecord ", result, lastError(h));
  for (std::uint8_t b : record) std::printf("%02x", b);
  std::printf("\n");
  disable(h);
  FreeLibrary(module);
  return 0;
}
