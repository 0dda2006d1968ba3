/*
 * Finds two named data arrays in the raw bytes of an ELF file by walking its section headers,
 * without mapping or relocating anything. FindElfResources checks the file header and the whole
 * section table first, then matches names in the dynamic symbol table and has SymbolBytes turn a
 * symbol's address into a file range. Offsets taken from the file pass through ReadAt or InFile
 * before use. The results are views, so the caller's bytes must outlive them.
 */
#include "modules/elf_resources.h"

#include <cstring>
#include <elf.h>
#include <string_view>

namespace zunt::win {
namespace {

// A record of type T at `offset`, copied out (the file's bytes need not be aligned).
template <class T>
bool ReadAt(std::span<const uint8_t> file, uint64_t offset, T& out) {
  // Subtracting after the first test keeps the sum from wrapping: an offset near 2^64 plus
  // sizeof(T) could otherwise come out small and pass.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

bool InFile(std::span<const uint8_t> file, uint64_t offset, uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

// The bytes of an exported data symbol, from the section that holds its address.
bool SymbolBytes(std::span<const uint8_t> file, const Elf64_Ehdr& header, const Elf64_Sym& symbol,
                 std::span<const uint8_t>& out) {
  if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= header.e_shnum) return false;
  Elf64_Shdr section{};
  if (!ReadAt(file, header.e_shoff + uint64_t{symbol.st_shndx} * header.e_shentsize, section)) return false;
  // A SHT_NOBITS section takes up memory but no file bytes, so its offset leads to no content.
  if (section.sh_type == SHT_NOBITS || symbol.st_value < section.sh_addr) return false;
  // With sh_addr 0x3000, sh_offset 0x2000 and st_value 0x3040, within is 0x40 and the bytes start
  // at file offset 0x2040.
  const uint64_t within = symbol.st_value - section.sh_addr;
  if (within > section.sh_size || symbol.st_size > section.sh_size - within) return false;
  if (!InFile(file, section.sh_offset, section.sh_size)) return false;
  out = file.subspan(section.sh_offset + within, symbol.st_size);
  return true;
}

}  // namespace

bool FindElfResources(std::span<const uint8_t> file, ElfResources& out) {
  out = {};
  Elf64_Ehdr header{};
  if (!ReadAt(file, 0, header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB)
    return false;
  // Once the whole table is known to lie in the file, the loop below can ignore ReadAt's result
  // for its headers.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || !InFile(file, header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
    return false;
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols{};
    ReadAt(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), symbols);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr names{};
    if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        !ReadAt(file, header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), names) ||
        !InFile(file, symbols.sh_offset, symbols.sh_size) || !InFile(file, names.sh_offset, names.sh_size))
      return false;
    const std::string_view nameBytes(reinterpret_cast<const char*>(file.data() + names.sh_offset), names.sh_size);
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol{};
      ReadAt(file, symbols.sh_offset + at, symbol);
      if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_name >= nameBytes.size()) continue;
      const std::string_view rest = nameBytes.substr(symbol.st_name);
      // Without a zero, find gives npos and the name runs to the table's end.
      const std::string_view name = rest.substr(0, rest.find('\0'));
      if (name == "ZuntResourceScript") {
        std::span<const uint8_t> script;
        if (SymbolBytes(file, header, symbol, script) && !script.empty() && script.back() == 0) out.script = script;
      } else if (name == "ZuntResourceFiles") {
        SymbolBytes(file, header, symbol, out.files);
      }
    }
    return true;
  }
  return true;  // no dynamic symbols: a module without resources
}

}  // namespace zunt::win
