// Clip objects: trivial, one rectangle or a region of rectangles, enumerated in the
// direction a driver asks for.
#include "engine/engine_objects.h"

#include <algorithm>
#include <mutex>

namespace zunt::engine {

namespace {

// Numbers start at 1 and are shared by all clips, with the lock keeping two threads from drawing
// the same one.
ULONG NextClipUniq() {
  static std::mutex lock;
  static ULONG next = 1;
  std::lock_guard<std::mutex> g(lock);
  return next++;
}

// The record first, so that the CLIPOBJ pointer a driver holds finds the rest.
struct ClipObject {
  CLIPOBJ co{};
  std::vector<RECTL> rects;
  // A separate copy, so that sorting for one direction leaves `rects` as it was given.
  std::vector<RECTL> order;  // of the running enumeration
  size_t next = 0;
};

class ClipImpl final : public Clip {
 public:
  CLIPOBJ* Get() override { return &object_.co; }
  const std::vector<RECTL>& Rects() const override { return object_.rects; }
  ClipObject object_;
};

// Valid only for a CLIPOBJ inside a ClipObject; ClipRects therefore uses it only for complex clips
// and reads the record's own fields for the others.
ClipObject* ObjectOfClip(CLIPOBJ* co) { return reinterpret_cast<ClipObject*>(co); }

}  // namespace

std::unique_ptr<Clip> Clip::Trivial(RECTL bounds) {
  auto c = std::make_unique<ClipImpl>();
  c->object_.co.iUniq = NextClipUniq();
  c->object_.co.rclBounds = bounds;
  c->object_.co.iDComplexity = DC_TRIVIAL;
  c->object_.co.iFComplexity = FC_RECT;
  c->object_.co.iMode = TC_RECTANGLES;
  // Lets a driver that enumerates even a trivial clip receive one rectangle, the bounds.
  c->object_.rects = {bounds};
  return c;
}

std::unique_ptr<Clip> Clip::Rectangles(std::span<const RECTL> rects) {
  auto c = std::make_unique<ClipImpl>();
  CLIPOBJ& co = c->object_.co;
  for (const RECTL& r : rects)
    if (r.right > r.left && r.bottom > r.top) c->object_.rects.push_back(r);
  const auto& kept = c->object_.rects;
  co.iUniq = NextClipUniq();
  co.iMode = TC_RECTANGLES;
  // Judged by the rectangles left after empty ones were dropped: one is DC_RECT, three are
  // DC_COMPLEX with FC_RECT4, five are FC_COMPLEX. With none left the clip is DC_COMPLEX with zero
  // bounds, not trivial, so ClipRects lets nothing through.
  co.iDComplexity = kept.size() == 1 ? DC_RECT : DC_COMPLEX;
  co.iFComplexity = kept.size() == 1 ? FC_RECT : kept.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  if (!kept.empty()) {
    co.rclBounds = kept.front();
    for (const RECTL& r : kept) {
      co.rclBounds.left = std::min(co.rclBounds.left, r.left);
      co.rclBounds.top = std::min(co.rclBounds.top, r.top);
      co.rclBounds.right = std::max(co.rclBounds.right, r.right);
      co.rclBounds.bottom = std::max(co.rclBounds.bottom, r.bottom);
    }
  }
  return c;
}

std::vector<raster::Rect> ClipRects(CLIPOBJ* clip, const RECTL& target) {
  std::vector<raster::Rect> out;
  // No clip and a trivial one both give the whole target; a trivial clip's bounds aren't applied.
  if (!clip || clip->iDComplexity == DC_TRIVIAL) {
    out.push_back(ToRect(target));
  } else if (clip->iDComplexity == DC_RECT) {
    out.push_back(raster::Intersect(ToRect(clip->rclBounds), ToRect(target)));
  } else {
    for (const RECTL& r : ObjectOfClip(clip)->rects) out.push_back(raster::Intersect(ToRect(r), ToRect(target)));
  }
  // With a target from 0 to 10 across, a clip rectangle from 20 to 30 meets it nowhere and is
  // removed. The result may be empty.
  std::erase_if(out, [](const raster::Rect& r) { return r.Empty(); });
  return out;
}

}  // namespace zunt::engine

using namespace zunt::engine;

// The unnamed BOOL is ignored: the enumeration covers the whole clip, not just the part under the
// current drawing.
WINAPI_EXPORT ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  Record("CLIPOBJ_cEnumStart");
  if (!pco || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  ClipObject* c = ObjectOfClip(pco);
  c->order = pco->iDComplexity == DC_RECT ? std::vector<RECTL>{pco->rclBounds} : c->rects;
  auto byTop = [](bool down) {
    return [down](const RECTL& a, const RECTL& b) { return down ? a.top < b.top : a.top > b.top; };
  };
  bool down = iDirection == CD_RIGHTDOWN || iDirection == CD_LEFTDOWN;
  bool right = iDirection == CD_RIGHTDOWN || iDirection == CD_RIGHTUP;
  if (iDirection != CD_ANY) {
    // Rows come first, then the order within a row. For CD_LEFTUP, rectangles with (left, top) of
    // (5, 0), (1, 0) and (0, 8) come out as (0, 8), (5, 0), (1, 0). CD_ANY keeps the stored order.
    std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return byTop(down)(a, b);
      return right ? a.left < b.left : a.left > b.left;
    });
  }
  c->next = 0;
  ULONG count = static_cast<ULONG>(c->order.size());
  // Above the limit only the count is withheld; the enumeration is ready either way.
  return (cLimit && count > cLimit) ? 0xFFFFFFFF : count;
}

WINAPI_EXPORT BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  Record("CLIPOBJ_bEnum");
  if (!pco || !pul || cj < sizeof(ULONG)) return FALSE;
  ClipObject* c = ObjectOfClip(pco);
  auto* e = reinterpret_cast<ENUMRECTS*>(pul);
  // The buffer starts with the count, then come rectangles of 16 bytes: 68 bytes hold (68 - 4) /
  // 16 = 4. A caller needs room for at least one to make progress.
  size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  // The inner min keeps the unsigned subtraction from wrapping.
  size_t n = std::min(room, c->order.size() - std::min(c->next, c->order.size()));
  // arcl is declared with one element; the caller's buffer holds `room`.
  RECTL* out = reinterpret_cast<RECTL*>(reinterpret_cast<BYTE*>(pul) + offsetof(ENUMRECTS, arcl));
  for (size_t i = 0; i < n; ++i) out[i] = c->order[c->next + i];
  e->c = static_cast<ULONG>(n);
  c->next += n;
  // TRUE means that more remain. The last batch comes with FALSE, so a caller must use its
  // rectangles before it tests the result.
  return c->next < c->order.size();
}
