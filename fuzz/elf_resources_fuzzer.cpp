// The reader of a resource module's file in a data-file load: its ELF headers, dynamic
// symbols and sections, then the script and picture archive found in them, as the
// resource calls read them.
#include "modules/elf_resources.h"
#include "resources/resource_script.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zunt::win::ElfResources found;
  if (!zunt::win::FindElfResources({data, size}, found)) return 0;
  std::map<std::string, std::span<const BYTE>> pictures;
  if (!found.files.empty()) zunt::win::res::ParseFileArchive(found.files, pictures);
  if (!found.script.empty()) {
    const std::string_view script(reinterpret_cast<const char*>(found.script.data()), found.script.size() - 1);
    zunt::win::res::CompileResourceScript(script, pictures);
  }
  return 0;
}
