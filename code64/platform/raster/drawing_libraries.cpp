#include "raster/drawing_libraries.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <mutex>

namespace zunt::raster::lib {
namespace {

#define ZUNT_TEXT_OF(x) #x
#define ZUNT_NUMBER_TEXT(x) ZUNT_TEXT_OF(x)
// The libraries by the names of their interfaces (their sonames): cairo's, FreeType's and
// Little CMS 2's have stood for their whole current series; libpng's follows its header.
constexpr const char* kFiles[] = {"libcairo.so.2", "libfreetype.so.6",
                                  "libpng" ZUNT_NUMBER_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." ZUNT_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM),
                                  "liblcms2.so.2"};

}  // namespace

void* Resolve(Library library, const char* name) {
  static std::once_flag once[std::size(kFiles)];
  static void* handles[std::size(kFiles)] = {};
  const int which = static_cast<int>(library);
  std::call_once(once[which], [which] { handles[which] = dlopen(kFiles[which], RTLD_NOW | RTLD_LOCAL); });
  void* address = handles[which] ? dlsym(handles[which], name) : nullptr;
  if (!address) {
    std::fprintf(stderr, "zunt: %s of the drawing library %s cannot be had: %s\n", name, kFiles[which], dlerror());
    std::abort();
  }
  return address;
}

}  // namespace zunt::raster::lib
