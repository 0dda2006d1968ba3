// A DC's drawing modes (the pen mix, the text alignment) and the stack of saved states.
#include "base/errors.h"
#include "gdi/gdi_objects.h"

namespace zunt::win::gdi {
namespace {

std::shared_ptr<DcObject> DcOrError(HDC dc) {
  auto d = FindDc(dc);
  if (!d) SetLastError(ERROR_INVALID_HANDLE);
  return d;
}

constexpr UINT kTextAlignBits = TA_UPDATECP | TA_CENTER | TA_BASELINE;

}  // namespace
}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

int WINAPI SetROP2(HDC dc, int mode) {
  auto d = DcOrError(dc);
  if (!d) return 0;
  if (mode < R2_BLACK || mode > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int old = d->rop2;
  d->rop2 = mode;
  return old;
}

int WINAPI GetROP2(HDC dc) {
  auto d = DcOrError(dc);
  return d ? d->rop2 : 0;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  auto d = DcOrError(dc);
  if (!d) return GDI_ERROR;
  const UINT old = d->textAlign;
  d->textAlign = align & kTextAlignBits;
  return old;
}

UINT WINAPI GetTextAlign(HDC dc) {
  auto d = DcOrError(dc);
  return d ? d->textAlign : GDI_ERROR;
}

int WINAPI SaveDC(HDC dc) {
  auto d = DcOrError(dc);
  if (!d) return 0;
  d->saved.push_back({d->bitmap, d->brush, d->pen, d->font, d->palette, d->clip, d->userClip, d->textColor, d->bkColor,
                      d->bkMode, d->rop2, d->textAlign, d->origin, d->position, d->pathState, d->path});
  return static_cast<int>(d->saved.size());
}

BOOL WINAPI RestoreDC(HDC dc, int saved) {
  auto d = DcOrError(dc);
  if (!d) return FALSE;
  const int depth = static_cast<int>(d->saved.size());
  // A negative number counts back from the newest state: -1 is the newest.
  const int level = saved < 0 ? depth + 1 + saved : saved;
  if (saved == 0 || level < 1 || level > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DcObject::Saved s = std::move(d->saved[static_cast<size_t>(level - 1)]);
  d->saved.resize(static_cast<size_t>(level - 1));
  d->brush = s.brush;
  d->pen = s.pen;
  d->font = s.font;
  d->palette = s.palette;
  if (d->memory) {
    // The system clip of a memory DC is its bitmap: both come back together.
    d->bitmap = s.bitmap;
    d->clip = s.clip;
  }
  d->userClip = std::move(s.userClip);
  d->textColor = s.textColor;
  d->bkColor = s.bkColor;
  d->bkMode = s.bkMode;
  d->rop2 = s.rop2;
  d->textAlign = s.textAlign;
  d->origin = s.origin;
  d->position = s.position;
  d->pathState = s.pathState;
  d->path = std::move(s.path);
  return TRUE;
}
