// The captions the owner-drawn buttons of the sample's pages paint: a button the core's
// table of control notes names paints its note's string (the language library's string of
// that id, not another name that shares the id).
#include "kinds/control_kinds.h"
#include "page_fixture.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class ButtonCaptionsTest : public PageTest {
 protected:
  // Columns of the face, inside its 3-D edge, that the button's drawing inked: the width
  // of what it wrote.
  int PaintedWidth(std::uint16_t id) {
    int width = 0;
    const std::vector<COLORREF> pixels = DrawButton(Control(id), &width);
    const int height = width ? static_cast<int>(pixels.size()) / width : 0;
    int first = width, last = -1;
    for (int y = 3; y < height - 3; ++y)
      for (int x = 3; x < width - 3; ++x)
        if (pixels[static_cast<std::size_t>(y * width + x)] != GetSysColor(COLOR_BTNFACE)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return last < first ? 0 : last - first + 1;
  }
  // The width of `text` in the button's font.
  int TextWidth(std::uint16_t id, const std::u16string& text) {
    HDC dc = GetDC(Window(id));
    HANDLE old = SelectObject(dc, reinterpret_cast<HANDLE>(SendMessageW(Window(id), WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(Window(id), dc);
    return size.cx;
  }
};

TEST_F(ButtonCaptionsTest, AButtonNamedByTheNoteTablePaintsItsNote) {
  const struct {
    std::uint16_t page, button;
    const char16_t* caption;
    const char16_t* clash;  // the name that once shared the note's string id
  } rows[] = {
      {1007, 2140, u"Delete", u"Rear basket"},
      {1038, 2502, u"Less", u"FIN2 tray"},
      {1038, 2503, u"More", u"FIN2 blank-form tray"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    ASSERT_NE(OpenPage(row.page), nullptr);
    const int painted = PaintedWidth(row.button);
    const int caption = TextWidth(row.button, row.caption);
    ASSERT_NE(caption, TextWidth(row.button, row.clash));
    EXPECT_NEAR(painted, caption, 2);
  }
}

}  // namespace
}  // namespace zunt::test
