// The captions the owner-drawn buttons of the sample's pages paint: a button the core's
// table of control notes names paints its note's string (the language library's string of
// that id, not another name that shares the id).
#include "kinds/control_kinds.h"
#include "page_fixture.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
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

// The preset-save buttons are listed in the note table without a note: each keeps and
// paints the caption of its page's template.
TEST_F(ButtonCaptionsTest, AButtonListedWithoutANotePaintsItsOwnCaption) {
  const struct {
    std::uint16_t page, button;
  } rows[] = {{1002, 2038}, {1005, 2115}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    ASSERT_NE(OpenPage(row.page), nullptr);
    WCHAR caption[32]{};
    GetWindowTextW(Window(row.button), caption, 32);
    EXPECT_EQ(std::u16string(caption), u"Save...");
    const int painted = PaintedWidth(row.button);
    EXPECT_NEAR(painted, TextWidth(row.button, u"Save..."), 4);
    EXPECT_GT(painted, TextWidth(row.button, u"Save"));
  }
}

// The preset manager's "<" and ">" buttons paint a triangle that stays on the face, with
// face above and below it, centred across, pointing the way its caption says.
TEST_F(ButtonCaptionsTest, TheMoveArrowsAreTrianglesOnTheFace) {
  ASSERT_NE(OpenPage(1007), nullptr);
  for (const auto& [button, left] : {std::pair{std::uint16_t{2143}, true}, std::pair{std::uint16_t{2144}, false}}) {
    SCOPED_TRACE(button);
    int width = 0;
    const std::vector<COLORREF> pixels = DrawButton(Control(button), &width);
    ASSERT_GT(width, 0);
    const int height = static_cast<int>(pixels.size()) / width;
    const auto ink = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)] == GetSysColor(COLOR_MENUTEXT); };
    // The triangle's box, inside the two-pixel 3-D edge.
    int first = width, last = -1, top = height, bottom = -1;
    for (int y = 2; y < height - 2; ++y)
      for (int x = 2; x < width - 2; ++x)
        if (ink(x, y)) {
          first = std::min(first, x), last = std::max(last, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_LE(first, last);
    EXPECT_GT(top, 3);
    EXPECT_LT(bottom, height - 4);
    EXPECT_LE(std::abs(first - (width - 1 - last)), 2);
    EXPECT_LE(last - first, bottom - top + 1);
    // The tip is a point; the base a full column.
    const auto column = [&](int x) {
      int n = 0;
      for (int y = top; y <= bottom; ++y) n += ink(x, y);
      return n;
    };
    EXPECT_LT(column(left ? first : last), column(left ? last : first));
  }
}

}  // namespace
}  // namespace zunt::test
