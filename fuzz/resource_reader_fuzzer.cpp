// The readers of a module's resources: the first byte chooses what the rest is — a packed
// DIB or a BMP file (checked, then decoded), the archive of embedded files, a resource
// script with the rest of the input as each of its picture files, or a dialog template.
// Every template the script compiles is read back as the dialog code reads it.
#include "dialogs/dialog_template.h"
#include "gdi/dib.h"
#include "resources/resource_script.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace {

void Decode(const zunt::win::gdi::DibView& dib) {
  zunt::raster::Bitmap pixels = zunt::win::gdi::DecodeDib(dib);
  if (pixels.Valid()) (void)zunt::raster::ReadPixel(pixels.View(), 0, 0);
}

void ReadTemplate(const BYTE* data, size_t size) {
  zunt::win::dlg::DialogTemplate parsed;
  size_t used = 0;
  zunt::win::dlg::ParseDialogTemplate(data, size, parsed, &used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const BYTE mode = data[0] % 5;
  const BYTE* rest = data + 1;
  const size_t restSize = size - 1;
  zunt::win::gdi::DibView dib;
  switch (mode) {
    case 0:
      if (zunt::win::gdi::ParsePackedDib(rest, restSize, dib)) Decode(dib);
      break;
    case 1:
      if (zunt::win::gdi::ParseBmpFile(rest, restSize, dib)) Decode(dib);
      break;
    case 2: {
      std::map<std::string, std::span<const BYTE>> files;
      zunt::win::res::ParseFileArchive(std::span<const BYTE>(rest, restSize), files);
      break;
    }
    case 3: {
      // The script up to a NUL; what follows is the file every picture line names.
      const std::string_view all(reinterpret_cast<const char*>(rest), restSize);
      const size_t nul = all.find('\0');
      const std::string_view script = all.substr(0, nul);
      const std::span<const BYTE> file = nul == std::string_view::npos ? std::span<const BYTE>()
                                                                        : std::span<const BYTE>(rest + nul + 1, restSize - nul - 1);
      std::map<std::string, std::span<const BYTE>> files{{"a.bmp", file}, {"a.ico", file}, {"a.cur", file}};
      const zunt::win::res::ResourceSet set = zunt::win::res::CompileResourceScript(script, files);
      for (const auto& [key, resource] : set.resources) {
        if (resource->type.id == 5) ReadTemplate(resource->data.data(), resource->data.size());
        if (resource->type.id == 2 && zunt::win::gdi::ParsePackedDib(resource->data.data(), resource->data.size(), dib))
          Decode(dib);
      }
      break;
    }
    default: ReadTemplate(rest, restSize); break;
  }
  return 0;
}
