// Regions and the clip calls. A region is a list of disjoint rectangles: the Boolean
// operations only ever cut rectangles into smaller disjoint ones, which is all the dialogs
// need (a picture's clip less the siblings above it).
#include "base/errors.h"
#include "gdi/gdi_objects.h"

#include <algorithm>
#include <climits>

namespace zunt::win::gdi {
namespace {

using Rects = std::vector<RECT>;

// `a` less `b`: at most four pieces, above, below, left and right of the overlap.
void Subtract(const RECT& a, const RECT& b, Rects& out) {
  // The strips above and below take the full width of `a`, so the side pieces cover only the
  // overlap's rows and no two pieces meet. Cutting {3,3,6,6} out of {0,0,10,10} gives {0,0,10,3},
  // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}: 30 + 40 + 9 + 12 = 91, which is 100 less the 9 removed.
  RECT overlap;
  if (!IntersectRect(&overlap, &a, &b)) {
    out.push_back(a);
    return;
  }
  if (a.top < overlap.top) out.push_back({a.left, a.top, a.right, overlap.top});
  if (overlap.bottom < a.bottom) out.push_back({a.left, overlap.bottom, a.right, a.bottom});
  if (a.left < overlap.left) out.push_back({a.left, overlap.top, overlap.left, overlap.bottom});
  if (overlap.right < a.right) out.push_back({overlap.right, overlap.top, a.right, overlap.bottom});
}

// Each cut works on what the earlier cuts left, so `b` may hold overlapping rectangles, while the
// result is disjoint as long as `a` is. An empty `b` returns `a` unchanged.
Rects Difference(const Rects& a, const Rects& b) {
  Rects current = a;
  for (const RECT& cut : b) {
    Rects next;
    for (const RECT& r : current) Subtract(r, cut, next);
    current.swap(next);
  }
  return current;
}

Rects Union(const Rects& a, const Rects& b) {
  Rects out = a;
  // Only the parts of `b` outside `a` are added. Appending `b` whole would break the disjoint rule
  // and make RegionKind count shared pixels twice.
  const Rects extra = Difference(b, a);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

Rects Combine(const Rects& a, const Rects& b, int mode) {
  switch (mode) {
    case RGN_AND: return IntersectRects(a, b);
    case RGN_OR: return Union(a, b);
    case RGN_DIFF: return Difference(a, b);
    case RGN_XOR: return Union(Difference(a, b), Difference(b, a));
    default: return a;  // RGN_COPY
  }
}

Rects OneRect(int left, int top, int right, int bottom) {
  // A rectangle given the wrong way round is normalised, as Windows does.
  const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  // An empty rectangle becomes an empty list, because RegionKind recognises a null region by the
  // list having no entries.
  return IsRectEmpty(&r) ? Rects{} : Rects{r};
}

RECT Bounds(const Rects& rects) {
  RECT box{};
  // UnionRect ignores an empty operand, so the zeroed start does not pull the point (0, 0) into
  // the bounds.
  for (const RECT& r : rects) UnionRect(&box, &box, &r);
  return box;
}

// What the DC may draw, in device coordinates: the system's clip and the caller's.
Rects EffectiveClip(const DcObject& dc) {
  RECT system = dc.clip;
  // `clip` is held in target pixels; taking off `base` gives device coordinates, the space
  // `userClip` uses. With base.x 100, a clip starting at 120 starts at 20 here.
  OffsetRect(&system, -dc.base.x, -dc.base.y);
  Rects rects = IsRectEmpty(&system) ? Rects{} : Rects{system};
  // An unset `userClip` sets no limit, while a set but empty one clips everything away.
  if (dc.userClip) rects = IntersectRects(rects, *dc.userClip);
  return rects;
}

// The caller's clip, or everything when there is none (a null clip region means "no
// limit" to the Boolean clip calls).
Rects CurrentUserClip(const DcObject& dc) {
  if (dc.userClip) return *dc.userClip;
  // A quarter of the int range each way keeps the width, 1073741823, within an int when two edges
  // are subtracted.
  return {RECT{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4}};
}

int SetUserClip(DcObject& dc, Rects rects) {
  dc.userClip = std::move(rects);
  // The result describes what can really be drawn, so a non-empty caller's clip wholly outside the
  // system's still reports NULLREGION.
  return RegionKind(EffectiveClip(dc));
}

}  // namespace

std::shared_ptr<RegionObject> FindRegion(HANDLE handle) {
  return std::static_pointer_cast<RegionObject>(FindObject(handle, OBJ_REGION));
}

int RegionKind(const std::vector<RECT>& rects) {
  if (rects.empty()) return NULLREGION;
  const RECT box = Bounds(rects);
  // Disjoint rectangles fill their bounds exactly when their areas add up to it.
  int64_t area = 0;
  // {0,0,10,5} with {0,5,10,10} adds up to 100, the area of the bounds, so two rectangles still
  // count as simple. {0,0,5,5} with {5,5,10,10} gives 50 of 100 and is complex.
  for (const RECT& r : rects) area += int64_t{r.right - r.left} * (r.bottom - r.top);
  return area == int64_t{box.right - box.left} * (box.bottom - box.top) ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<RECT> IntersectRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  Rects out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      RECT r;
      if (IntersectRect(&r, &x, &y)) out.push_back(r);
    }
  return out;
}

void LimitSystemClip(HDC dc, const RECT& client) {
  auto d = FindDc(dc);
  if (!d) return;
  RECT r = client;
  OffsetRect(&r, d->base.x, d->base.y);
  // The system clip can only shrink here. Without an overlap IntersectRect leaves it empty, and
  // EffectiveClip then yields no rectangles.
  IntersectRect(&d->clip, &d->clip, &r);
}

}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<RegionObject>();
  region->kind = OBJ_REGION;
  region->rects = OneRect(left, top, right, bottom);
  return AddObject(std::move(region));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = FindRegion(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  r->rects = OneRect(left, top, right, bottom);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = FindRegion(dest), ra = FindRegion(a);
  // RGN_COPY does not use `b`, so `ra` stands in for it and passes the check below.
  auto rb = mode == RGN_COPY ? ra : FindRegion(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // Combine builds a new list before the assignment, so `dest` may be the same region as `a` or
  // `b`.
  d->rects = Combine(ra->rects, rb->rects, mode);
  return RegionKind(d->rects);
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy) {
  auto r = FindRegion(region);
  if (!r) return ERROR;
  for (RECT& rect : r->rects) OffsetRect(&rect, dx, dy);
  return RegionKind(r->rects);
}

int WINAPI GetRgnBox(HRGN region, LPRECT box) {
  auto r = FindRegion(region);
  if (!r || !box) return ERROR;
  *box = Bounds(r->rects);
  return RegionKind(r->rects);
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
  auto r = FindRegion(region);
  if (!r) return FALSE;
  const POINT p{x, y};
  return std::any_of(r->rects.begin(), r->rects.end(), [&](const RECT& rect) { return PtInRect(&rect, p); });
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  auto ra = FindRegion(a), rb = FindRegion(b);
  if (!ra || !rb) return FALSE;
  // Coverage is compared, not the lists: a square equals the same square cut into two halves, and
  // two empty regions are equal.
  return Difference(ra->rects, rb->rects).empty() && Difference(rb->rects, ra->rects).empty();
}

// Stops at the first rectangle that fails, leaving the earlier ones painted; an empty region
// succeeds without drawing.
BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  auto r = FindRegion(region);
  auto d = FindDc(dc);
  if (!r || !d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Region coordinates are logical here, as Windows takes them.
  for (const RECT& rect : r->rects)
    if (!FillRect(dc, &rect, brush)) return FALSE;
  return TRUE;
}

int WINAPI SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  auto d = FindDc(dc);
  if (!d || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (!region) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    // Dropping the clip differs from storing an empty list, which would let nothing through.
    d->userClip.reset();
    return RegionKind(EffectiveClip(*d));
  }
  auto r = FindRegion(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The region is taken in device coordinates, with no viewport shift. On a DC without a caller's
  // clip, RGN_DIFF leaves everything except the region.
  return SetUserClip(*d, mode == RGN_COPY ? r->rects : Combine(CurrentUserClip(*d), r->rects, mode));
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = FindDc(dc);
  if (!d) return ERROR;
  // Logical to device: the viewport origin.
  const LONG vx = d->origin.x - d->base.x, vy = d->origin.y - d->base.y;
  // With origin.x 110 and base.x 100 the shift is 10, so a logical left of 5 becomes 15.
  return SetUserClip(*d, IntersectRects(CurrentUserClip(*d), OneRect(left + vx, top + vy, right + vx, bottom + vy)));
}

int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = FindDc(dc);
  if (!d) return ERROR;
  const LONG vx = d->origin.x - d->base.x, vy = d->origin.y - d->base.y;
  return SetUserClip(*d, Difference(CurrentUserClip(*d), OneRect(left + vx, top + vy, right + vx, bottom + vy)));
}

int WINAPI GetClipRgn(HDC dc, HRGN region) {
  auto d = FindDc(dc);
  auto r = FindRegion(region);
  if (!d || !r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (!d->userClip) return 0;
  // The region gets its own copy of the caller's clip alone; the system's part is left out, unlike
  // in GetClipBox.
  r->rects = *d->userClip;
  return 1;
}

int WINAPI GetClipBox(HDC dc, LPRECT box) {
  auto d = FindDc(dc);
  if (!d || !box) return ERROR;
  const Rects rects = EffectiveClip(*d);
  *box = Bounds(rects);
  OffsetRect(box, d->base.x - d->origin.x, d->base.y - d->origin.y);  // device to logical
  return RegionKind(rects);
}

BOOL WINAPI PtVisible(HDC dc, int x, int y) {
  auto d = FindDc(dc);
  if (!d) return FALSE;
  // The point must be shifted to device coordinates first, since EffectiveClip returns its
  // rectangles in them.
  const POINT p{x + d->origin.x - d->base.x, y + d->origin.y - d->base.y};
  const Rects rects = EffectiveClip(*d);
  return std::any_of(rects.begin(), rects.end(), [&](const RECT& r) { return PtInRect(&r, p); });
}
