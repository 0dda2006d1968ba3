// Internal: the drawing libraries (cairo for path masks, FreeType for glyphs, libpng for
// pictures) and Little CMS for colour transforms, loaded when a process first draws, writes
// or reads a picture, reads a font or opens a colour profile, so that a process that does
// none of these pays nothing for them at its start. Each entry stands
// for the library function of its name (`lib::cairo_create(...)` calls `cairo_create`),
// found at its first call; a library that cannot be loaded ends the process with a message
// naming it (the build and the package set-up install all four).
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <atomic>
#include <lcms2.h>
#include <png.h>

namespace zunt::raster::lib {

enum class Library { Cairo, FreeType, Png, Lcms };

// The address of `name` in the library, loading the library at its first use.
void* Resolve(Library library, const char* name);

template <class F>
class Lazy;

template <class R, class... A>
class Lazy<R(A...)> {
 public:
  constexpr Lazy(Library library, const char* name) : library_(library), name_(name) {}
  R operator()(A... args) const {
    void* address = address_.load(std::memory_order_acquire);
    if (!address) {
      address = Resolve(library_, name_);
      address_.store(address, std::memory_order_release);
    }
    return reinterpret_cast<R (*)(A...)>(address)(args...);
  }

 private:
  Library library_;
  const char* name_;
  mutable std::atomic<void*> address_{nullptr};
};

// Hidden: an inline variable of default visibility is a unique symbol that every process
// looks up and enters in the loader's table at its start; these are the stand-in's own.
#define ZUNT_DRAWING_ENTRY(library, name) \
  __attribute__((visibility("hidden"))) inline Lazy<decltype(::name)> name{Library::library, #name};

ZUNT_DRAWING_ENTRY(Cairo, cairo_image_surface_create)
ZUNT_DRAWING_ENTRY(Cairo, cairo_image_surface_get_data)
ZUNT_DRAWING_ENTRY(Cairo, cairo_image_surface_get_stride)
ZUNT_DRAWING_ENTRY(Cairo, cairo_surface_status)
ZUNT_DRAWING_ENTRY(Cairo, cairo_surface_flush)
ZUNT_DRAWING_ENTRY(Cairo, cairo_surface_destroy)
ZUNT_DRAWING_ENTRY(Cairo, cairo_create)
ZUNT_DRAWING_ENTRY(Cairo, cairo_destroy)
ZUNT_DRAWING_ENTRY(Cairo, cairo_status)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_antialias)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_fill_rule)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_source_rgba)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_line_width)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_line_cap)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_line_join)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_miter_limit)
ZUNT_DRAWING_ENTRY(Cairo, cairo_set_dash)
ZUNT_DRAWING_ENTRY(Cairo, cairo_move_to)
ZUNT_DRAWING_ENTRY(Cairo, cairo_line_to)
ZUNT_DRAWING_ENTRY(Cairo, cairo_curve_to)
ZUNT_DRAWING_ENTRY(Cairo, cairo_close_path)
ZUNT_DRAWING_ENTRY(Cairo, cairo_fill)
ZUNT_DRAWING_ENTRY(Cairo, cairo_fill_preserve)
ZUNT_DRAWING_ENTRY(Cairo, cairo_stroke)

ZUNT_DRAWING_ENTRY(FreeType, FT_Init_FreeType)
ZUNT_DRAWING_ENTRY(FreeType, FT_Done_FreeType)
ZUNT_DRAWING_ENTRY(FreeType, FT_New_Face)
ZUNT_DRAWING_ENTRY(FreeType, FT_Done_Face)
ZUNT_DRAWING_ENTRY(FreeType, FT_Set_Char_Size)
ZUNT_DRAWING_ENTRY(FreeType, FT_Set_Transform)
ZUNT_DRAWING_ENTRY(FreeType, FT_Get_Char_Index)
ZUNT_DRAWING_ENTRY(FreeType, FT_Load_Glyph)
ZUNT_DRAWING_ENTRY(FreeType, FT_Render_Glyph)
ZUNT_DRAWING_ENTRY(FreeType, FT_Get_Sfnt_Table)
ZUNT_DRAWING_ENTRY(FreeType, FT_Outline_Decompose)

ZUNT_DRAWING_ENTRY(Png, png_create_write_struct)
ZUNT_DRAWING_ENTRY(Png, png_create_info_struct)
ZUNT_DRAWING_ENTRY(Png, png_destroy_write_struct)
ZUNT_DRAWING_ENTRY(Png, png_set_longjmp_fn)
ZUNT_DRAWING_ENTRY(Png, png_init_io)
ZUNT_DRAWING_ENTRY(Png, png_set_IHDR)
ZUNT_DRAWING_ENTRY(Png, png_write_info)
ZUNT_DRAWING_ENTRY(Png, png_write_image)
ZUNT_DRAWING_ENTRY(Png, png_write_row)
ZUNT_DRAWING_ENTRY(Png, png_write_end)
ZUNT_DRAWING_ENTRY(Png, png_image_begin_read_from_file)
ZUNT_DRAWING_ENTRY(Png, png_image_finish_read)
ZUNT_DRAWING_ENTRY(Png, png_image_free)

ZUNT_DRAWING_ENTRY(Lcms, cmsCreate_sRGBProfile)
ZUNT_DRAWING_ENTRY(Lcms, cmsCreateRGBProfile)
ZUNT_DRAWING_ENTRY(Lcms, cmsOpenProfileFromMem)
ZUNT_DRAWING_ENTRY(Lcms, cmsCloseProfile)
ZUNT_DRAWING_ENTRY(Lcms, cmsGetColorSpace)
ZUNT_DRAWING_ENTRY(Lcms, cmsXYZ2xyY)
ZUNT_DRAWING_ENTRY(Lcms, cmsBuildGamma)
ZUNT_DRAWING_ENTRY(Lcms, cmsFreeToneCurve)
ZUNT_DRAWING_ENTRY(Lcms, cmsCreateTransform)
ZUNT_DRAWING_ENTRY(Lcms, cmsCreateProofingTransform)
ZUNT_DRAWING_ENTRY(Lcms, cmsDeleteTransform)
ZUNT_DRAWING_ENTRY(Lcms, cmsDoTransform)

#undef ZUNT_DRAWING_ENTRY

}  // namespace zunt::raster::lib
