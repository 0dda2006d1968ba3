// zuntui.dll loaded by name: exactly its twelve exports, each answering as its worker
// does, and a load and unload without calls that fails nothing.
#include "machine_fixture.h"

#include "modules/modules.h"
#include "propsheet/compstui.h"
#include "spooler/winddiui.h"
#include "windows.h"

#include <algorithm>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// The defined, global symbols of a shared object's dynamic symbol table.
std::set<std::string> DynamicExports(const std::string& path) {
  // Read as raw bytes, since the ELF structures below are laid directly over this buffer and the
  // pointers into it are valid only while the string lives.
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  std::set<std::string> names;
  // A file that is absent or too short gives an empty set, so the comparison in the test fails
  // instead of the header being read past the end.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  if (header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > file.size()) return names;
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the section that holds its names;
    // st_name is then an offset into that section.
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
    for (std::size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const Elf64_Sym& s = symbols[k];
      // Undefined entries are imports from other objects, and local ones can't be linked against.
      // Weak definitions pass and count as exports.
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_BIND(s.st_info) == STB_LOCAL) continue;
      names.insert(file.data() + strings.sh_offset + s.st_name);
    }
  }
  return names;
}

TEST(InterfaceLibrary, ExportsExactlyItsTwelveFunctions) {
  const std::set<std::string> expected = {"DevQueryPrintEx",
                                          "DllMain",
                                          "DrvAdvancedDocumentProperties",
                                          "DrvConvertDevMode",
                                          "DrvDeviceCapabilities",
                                          "DrvDevicePropertySheets",
                                          "DrvDocumentEvent",
                                          "DrvDocumentProperties",
                                          "DrvDocumentPropertySheets",
                                          "DrvPrinterEvent",
                                          "DrvUpgradePrinter",
                                          "PrinterProperties"};
  std::set<std::string> exported = DynamicExports(ModuleDir() + "/zuntui.so");
  // The version script's own marker is not a function.
  std::erase_if(exported, [](const std::string& name) { return name.empty(); });
  // Comparing whole sets catches both a lost export and an extra one, such as an internal function
  // that became visible.
  EXPECT_EQ(exported, expected);
}

class LoadedLibrary : public MachineTest {};

TEST_F(LoadedLibrary, LoadsAndUnloadsWithoutACall) {
  // A successful call needn't reset the last error, so it is cleared first; a value other than 0
  // afterwards then comes from the load itself.
  SetLastError(0);
  HMODULE module = LoadLibraryW(u"zuntui.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetProcAddress(module, "UiDllMain"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "ResLoadString"), nullptr);
  // Cleared again because the two lookups above are meant to fail and may leave an error behind,
  // which would be mistaken for one from the unload.
  SetLastError(0);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(LoadedLibrary, SheetCallbacksWithoutTheirHeaderRefuse) {
  HMODULE module = LoadLibraryW(u"zuntui.dll");
  ASSERT_NE(module, nullptr);
  // Through void*: an export is a plain address until it is given its type.
  auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  // All fields but the reason stay zero, the structure's size and version included. Both callbacks
  // must answer -1 for the first and the last reason of a sheet's life.
  PROPSHEETUI_INFO sheet{};
  for (WORD reason : {PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_DESTROY}) {
    sheet.Reason = reason;
    for (const char* name : {"DrvDevicePropertySheets", "DrvDocumentPropertySheets"})
      EXPECT_EQ(reinterpret_cast<LONG(WINAPI*)(PPROPSHEETUI_INFO, LPARAM)>(entry(name))(&sheet, 0), -1) << name;
  }
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace zunt::test
