// Device contexts of windows: BeginPaint's, GetWindowDC's, and the capture of a window and
// its children as a PNG picture.
#include "base/errors.h"
#include "base/text.h"
#include "gdi/gdi_objects.h"
#include "raster/png_writer.h"
#include "user/window_state.h"

#include <algorithm>
#include <string>

namespace zunt::win::gdi {
namespace {

HDC AcquireForPaint(HWND window, const RECT* clip) {
  HDC dc = GetDC(window);
  // The update area limits the system's clip, which the painter's own clip calls cannot undo.
  if (dc && clip && !IsRectEmpty(clip)) LimitSystemClip(dc, *clip);
  return dc;
}

void ReleaseAfterPaint(HWND window, HDC dc) { ReleaseDC(window, dc); }

BOOL FillForErase(HDC dc, const RECT* rect, HBRUSH brush) { return FillRect(dc, rect, brush) != 0; }

// Paints a window and its visible descendants now: frame, background, client; the
// children after their parent, the lowest in z-order first.
void PaintTree(HWND window) {
  std::vector<HWND> children;
  {
    auto lock = user::Lock();
    const user::Window* w = user::Find(window);
    if (!w || !(w->style & WS_VISIBLE)) return;
    children = w->children;
  }
  SendMessageW(window, WM_NCPAINT, 1, 0);
  InvalidateRect(window, nullptr, TRUE);
  RECT update{};
  if (GetUpdateRect(window, &update, FALSE)) SendMessageW(window, WM_PAINT, 0, 0);
  ValidateRect(window, nullptr);  // a window that does not paint is left as it is
  for (auto it = children.rbegin(); it != children.rend(); ++it) PaintTree(*it);
}

}  // namespace
}  // namespace zunt::win::gdi

namespace zunt::win::user {

const WindowDcProvider& DcProvider() {
  static constexpr WindowDcProvider kProvider{gdi::AcquireForPaint, gdi::ReleaseAfterPaint, gdi::FillForErase};
  return kProvider;
}

}  // namespace zunt::win::user

using namespace zunt::win;
using namespace zunt::win::gdi;

HDC WINAPI GetWindowDC(HWND window) {
  HDC dc = GetDC(nullptr);
  auto d = FindDc(dc);
  if (!d) return nullptr;
  RECT rect{};
  if (!GetWindowRect(window ? window : user::DesktopHandle(), &rect)) {
    DeleteDC(dc);
    return nullptr;
  }
  d->window = window;
  d->base = d->origin = {rect.left, rect.top};
  IntersectRect(&d->clip, &d->clip, &rect);
  return dc;
}

BOOL WINAPI ZuntCaptureWindow(HWND window, LPCWSTR hostPath) {
  RECT rect{};
  if (!hostPath || !GetWindowRect(window, &rect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PaintTree(window);
  const raster::Surface& screen = Screen().View();
  RECT inside{};
  const RECT bounds{0, 0, screen.width, screen.height};
  if (!IntersectRect(&inside, &rect, &bounds)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  raster::Bitmap picture(raster::Format::Bpp32, inside.right - inside.left, inside.bottom - inside.top);
  for (LONG y = inside.top; y < inside.bottom; ++y)
    for (LONG x = inside.left; x < inside.right; ++x)
      raster::WritePixel(picture.View(), x - inside.left, y - inside.top, raster::ReadPixel(screen, x, y));
  if (!raster::WritePng(picture.View(), ToUtf8(WideView(hostPath)))) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

int WINAPI ZuntReadDrawnText(HWND window, LPWSTR buffer, int size) {
  if (!IsWindow(window) || size < 0 || (size > 0 && !buffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  StartDrawnText(window);
  PaintTree(window);
  const std::u16string text = TakeDrawnText();
  if (size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
  }
  return static_cast<int>(text.size());
}
