// Internal: the resources of a resource module read from its file's bytes, with nothing of
// it loaded or run (a data-file load). A module's build exports its resources as two
// arrays ("ZuntResourceScript", "ZuntResourceFiles", modules/resources.h); the file's
// dynamic symbol table gives each one's address and size, and the section that holds the
// address gives where its bytes lie in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zunt::win {

struct ElfResources {
  // The script, its terminating zero included; empty when the module exports none.
  std::span<const uint8_t> script;
  // The picture archive; empty when the module exports none.
  std::span<const uint8_t> files;
};

// Reads a 64-bit little-endian ELF file's exported resource arrays. False when the bytes
// are not such a file, or a header, table or symbol lies outside them; a script without
// its terminating zero is not taken. The spans point into `file`.
bool FindElfResources(std::span<const uint8_t> file, ElfResources& out);

}  // namespace zunt::win
