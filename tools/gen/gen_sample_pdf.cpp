// Writes the sample PDF document that scripts/run-sample.sh prints: gen_sample_pdf OUT.pdf.
// Page 1 (A4 portrait): DejaVu text at several sizes with one line turned; dashed lines,
// the three caps and the three joins; a star under both fill rules; stripes under a round
// clip; a photo-like picture, a one-bit picture and a stencil mask; a linear and a radial
// shading. Page 2 (A4 landscape): a few shapes and a semi-transparent one, so that the
// page goes to the printer as one picture. Drawn with cairo's PDF surface; the document's
// dates are fixed so that every build writes the same file.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kA4Width = 595.276, kA4Height = 841.89;

void Text(cairo_t* cr, const char* face, double size, double x, double y, const char* text) {
  cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

void Star(cairo_t* cr, double cx, double cy, double r) {
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// A photo-like picture: a sky, a sun and hills with a little texture.
cairo_surface_t* Photo(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) % 17) - 8;
      const double hill = h * (0.62 + 0.08 * std::sin(x * 0.05) + 0.04 * std::sin(x * 0.13 + 1));
      const double sun = std::hypot(x - w * 0.72, y - h * 0.3);
      int r, g, b;
      if (sun < h * 0.12) r = 250, g = 210, b = 60;
      else if (y < hill) r = 90 + y * 80 / h, g = 150 + y * 60 / h, b = 235;
      else r = 40 + (y - static_cast<int>(hill)) / 3, g = 120 - (y - static_cast<int>(hill)) / 4, b = 50;
      auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
      row[x] = static_cast<std::uint32_t>(clamp(r + noise)) << 16 | static_cast<std::uint32_t>(clamp(g + noise)) << 8 |
               static_cast<std::uint32_t>(clamp(b + noise));
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A black and white picture (cairo writes it as a one-bit image): a checker with a ring.
cairo_surface_t* OneBit(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x - w / 2.0, y - h / 2.0);
      const bool ink = (d > w * 0.3 && d < w * 0.42) || (((x / 8) + (y / 8)) % 2 == 0 && d < w * 0.25);
      row[x] = ink ? 0x000000 : 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A one-bit stencil: an arrow; painted through it a colour lands where its bits are set.
cairo_surface_t* Stencil(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_move_to(cr, 0, h * 0.35);
  cairo_line_to(cr, w * 0.6, h * 0.35);
  cairo_line_to(cr, w * 0.6, h * 0.1);
  cairo_line_to(cr, w, h * 0.5);
  cairo_line_to(cr, w * 0.6, h * 0.9);
  cairo_line_to(cr, w * 0.6, h * 0.65);
  cairo_line_to(cr, 0, h * 0.65);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  return s;
}

void FirstPage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, "DejaVu Sans", 20, 40, 56, "ZUNT sample document");
  Text(cr, "DejaVu Sans", 10, 40, 76, "Sphinx of black quartz, judge my vow. 0123456789");
  Text(cr, "DejaVu Sans", 14, 40, 96, "The quick brown fox jumps over the lazy dog");
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.6);
  Text(cr, "DejaVu Sans Mono", 11, 40, 116, "int main() { return 0; }");
  // One line turned by 30 degrees.
  cairo_save(cr);
  cairo_translate(cr, 400, 150);
  cairo_rotate(cr, -M_PI / 6);
  cairo_set_source_rgb(cr, 0.75, 0.1, 0.1);
  Text(cr, "DejaVu Sans", 16, 0, 0, "Turned by thirty degrees");
  cairo_restore(cr);

  // Dashes, caps and joins.
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double dashes[2][2] = {{12, 4}, {2, 3}};
  for (int i = 0; i < 2; ++i) {
    cairo_set_dash(cr, dashes[i], 2, 0);
    cairo_set_line_width(cr, 1 + i);
    cairo_move_to(cr, 40, 150 + 14 * i);
    cairo_line_to(cr, 300, 150 + 14 * i);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  const cairo_line_cap_t caps[3] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  const cairo_line_join_t joins[3] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
  cairo_set_source_rgb(cr, 0.15, 0.35, 0.8);
  cairo_set_line_width(cr, 9);
  for (int i = 0; i < 3; ++i) {
    const double x = 50 + 90 * i;
    cairo_set_line_cap(cr, caps[i]);
    cairo_set_line_join(cr, joins[i]);
    cairo_move_to(cr, x, 230);
    cairo_line_to(cr, x + 20, 195);
    cairo_line_to(cr, x + 40, 230);
    cairo_line_to(cr, x + 60, 195);
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

  // A star under each fill rule.
  cairo_set_source_rgb(cr, 0.1, 0.55, 0.25);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  Star(cr, 90, 320, 55);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  Star(cr, 230, 320, 55);
  cairo_fill(cr);

  // Stripes under a round clip, with the circle's outline.
  cairo_save(cr);
  cairo_arc(cr, 400, 320, 55, 0, 2 * M_PI);
  cairo_clip(cr);
  for (int i = 0; i < 12; ++i) {
    cairo_set_source_rgb(cr, i % 2 ? 0.95 : 0.85, i % 2 ? 0.6 : 0.2, 0.1);
    cairo_rectangle(cr, 330 + 12 * i, 250, 12, 140);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_arc(cr, 400, 320, 55, 0, 2 * M_PI);
  cairo_stroke(cr);

  // The pictures: photo-like, one-bit, and a stencil painted in red.
  cairo_surface_t* photo = Photo(240, 160);
  cairo_save(cr);
  cairo_translate(cr, 40, 410);
  cairo_scale(cr, 180.0 / 240, 120.0 / 160);
  cairo_set_source_surface(cr, photo, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(photo);
  cairo_surface_t* bits = OneBit(96, 96);
  cairo_save(cr);
  cairo_translate(cr, 250, 410);
  cairo_scale(cr, 120.0 / 96, 120.0 / 96);
  cairo_set_source_surface(cr, bits, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(bits);
  cairo_surface_t* stencil = Stencil(128, 64);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_mask_surface(cr, stencil, 400, 440);
  cairo_surface_destroy(stencil);

  // Shadings: a linear one across a rectangle, a radial one in a circle.
  cairo_pattern_t* linear = cairo_pattern_create_linear(40, 0, 300, 0);
  cairo_pattern_add_color_stop_rgb(linear, 0, 0.1, 0.2, 0.7);
  cairo_pattern_add_color_stop_rgb(linear, 1, 0.95, 0.85, 0.2);
  cairo_set_source(cr, linear);
  cairo_rectangle(cr, 40, 560, 260, 60);
  cairo_fill(cr);
  cairo_pattern_destroy(linear);
  cairo_pattern_t* radial = cairo_pattern_create_radial(420, 590, 5, 420, 590, 60);
  cairo_pattern_add_color_stop_rgb(radial, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(radial, 1, 0.6, 0.1, 0.5);
  cairo_set_source(cr, radial);
  cairo_arc(cr, 420, 590, 60, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(radial);

  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  Text(cr, "DejaVu Sans", 9, 40, 680, "Lines, fills, a clip, pictures, a stencil and shadings, drawn by the printer.");
}

void SecondPage(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, "DejaVu Sans", 20, 40, 56, "Landscape page with transparency");
  cairo_set_source_rgb(cr, 0.15, 0.35, 0.8);
  cairo_rectangle(cr, 60, 100, 300, 200);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.55, 0.25);
  cairo_arc(cr, 560, 250, 110, 0, 2 * M_PI);
  cairo_fill(cr);
  // Half-transparent red across both.
  cairo_set_source_rgba(cr, 0.9, 0.1, 0.1, 0.5);
  cairo_rectangle(cr, 250, 180, 380, 180);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  Text(cr, "DejaVu Sans", 12, 40, 520, "The red band is half transparent: this page goes to the printer as one picture.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_sample_pdf OUT.pdf\n");
    return 1;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[1], kA4Width, kA4Height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "ZUNT sample document");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "2026-01-01T00:00:00Z");
  cairo_t* cr = cairo_create(surface);
  FirstPage(cr);
  cairo_show_page(cr);
  cairo_pdf_surface_set_size(surface, kA4Height, kA4Width);
  SecondPage(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "gen_sample_pdf: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
