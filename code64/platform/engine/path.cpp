// Path objects: figures of lines and Béziers in FIX, enumerated in batches; the clip
// region as a path.
#include "engine/engine_objects.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

namespace zunt::engine {

namespace {

// Stores a path as figures made of runs, each run holding segments of one kind, and serves them to
// drivers, to the rasteriser and to bounds queries. PathImpl appends segments to the last open
// figure; PATHOBJ_vEnumStart cuts the figures into batches and PATHOBJ_bEnum hands these out one
// by one, so the start call must come first. A run omits the point it begins at, which is the
// figure's start or the last point before it. Bézier runs grow by three points: two controls and
// an end.
struct Run {
  bool bezier = false;
  std::vector<POINTFIX> points;
};

struct Figure {
  POINTFIX start{};
  std::vector<Run> runs;
  bool closed = false;
  // The current position: the last point drawn, or the start while nothing has been drawn.
  POINTFIX End() const {
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
      if (!it->points.empty()) return it->points.back();
    return start;
  }
};

// Owns the points that PATHOBJ_bEnum exposes by pointer, so such a pointer lasts only until the
// batches are rebuilt or the path is deleted.
struct Batch {
  FLONG flags = 0;
  std::vector<POINTFIX> points;
};

}  // namespace

// `po` must stay the first member, because ObjectOfPath casts the record's address to this type.
// `batches` and `next` are the state of one enumeration, so two enumerations of the same path
// cannot overlap. A `batchPoints` of 0 means no limit.
struct PathObject {
  PATHOBJ po{};
  std::vector<Figure> figures;
  ULONG batchPoints = 0;
  std::vector<Batch> batches;
  size_t next = 0;
};

namespace {

PathObject* ObjectOfPath(PATHOBJ* po) { return reinterpret_cast<PathObject*>(po); }

bool Same(POINTFIX a, POINTFIX b) { return a.x == b.x && a.y == b.y; }

// cCurves and the Bézier flag kept as the path grows: a figure that is closed is never
// drawn on again (drawing after a close starts a new figure), so each call adds what it
// drew and no call looks back over the figures before it.
void AddCurves(PathObject& p, ULONG curves, bool bezier) {
  p.po.cCurves += curves;
  if (bezier) p.po.fl |= PO_BEZIERS;
}

// Finds the run that the next segment belongs to, opening a figure or a run when needed. The
// reference is good only until the figures or runs grow again, so callers append to it at once.
Run& RunOf(PathObject& p, bool bezier) {
  if (p.figures.empty() || p.figures.back().closed) {
    // Drawing without a move starts where the last figure started (Windows' current
    // position after a close).
    Figure f;
    if (!p.figures.empty()) f.start = p.figures.back().start;
    p.figures.push_back(f);
  }
  Figure& f = p.figures.back();
  // A change between lines and curves opens a new run, since a batch carries one Bézier flag for
  // all its points.
  if (f.runs.empty() || f.runs.back().bezier != bezier) f.runs.push_back({bezier, {}});
  return f.runs.back();
}

// Cuts every figure into batches of at most `batchPoints` points where possible. No batch spans
// two runs or two figures, so its flags hold for all of its points.
void BuildBatches(PathObject& p) {
  p.batches.clear();
  const size_t cap = p.batchPoints ? p.batchPoints : std::numeric_limits<size_t>::max();
  for (const Figure& f : p.figures) {
    bool startPending = true;
    for (const Run& r : f.runs) {
      size_t i = 0;
      while (i < r.points.size()) {
        // The figure's start takes one place in its first batch. With a limit of 8, a Bézier run
        // has room for 7 there, cut to 6 so that no curve is split, giving 7 points with the
        // start. The minimum of 3, or 1 for lines, keeps the loop moving under tiny limits, even
        // though such a batch then exceeds the limit.
        size_t room = cap - (startPending && cap > 1 ? 1 : 0);
        room = r.bezier ? std::max<size_t>(3, room / 3 * 3) : std::max<size_t>(1, room);
        size_t take = std::min(room, r.points.size() - i);
        Batch b;
        b.flags = (startPending ? PD_BEGINSUBPATH | PD_RESETSTYLE : 0) | (r.bezier ? PD_BEZIERS : 0);
        b.points.reserve(take + (startPending ? 1 : 0));
        if (startPending) b.points.push_back(f.start);
        b.points.insert(b.points.end(), r.points.begin() + static_cast<ptrdiff_t>(i),
                        r.points.begin() + static_cast<ptrdiff_t>(i + take));
        p.batches.push_back(std::move(b));
        startPending = false;
        i += take;
      }
    }
    // A figure with only a move still yields one batch holding its start. This also ensures that
    // the last batch, flagged next, belongs to this figure.
    if (startPending) p.batches.push_back({PD_BEGINSUBPATH | PD_RESETSTYLE, {f.start}});
    p.batches.back().flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
  }
  p.next = 0;
}

class PathImpl final : public Path {
 public:
  PATHOBJ* Get() override { return &object_.po; }
  void MoveTo(POINTFIX p) override {
    Figure f;
    f.start = p;
    // A move right after a move replaces the empty figure.
    if (!object_.figures.empty() && object_.figures.back().runs.empty() && !object_.figures.back().closed)
      object_.figures.back() = f;
    else
      object_.figures.push_back(f);
  }
  void LineTo(POINTFIX p) override {
    RunOf(object_, false).points.push_back(p);
    AddCurves(object_, 1, false);
  }
  void BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) override {
    auto& pts = RunOf(object_, true).points;
    pts.insert(pts.end(), {c1, c2, end});
    AddCurves(object_, 1, true);
  }
  void CloseFigure() override {
    // Closing with no open figure does nothing, so a second close cannot count a closing line
    // twice.
    if (object_.figures.empty() || object_.figures.back().closed) return;
    Figure& f = object_.figures.back();
    f.closed = true;
    // The closing line, when the figure does not end where it started.
    if (!Same(f.End(), f.start)) AddCurves(object_, 1, false);
  }
  // Takes effect at the next PATHOBJ_vEnumStart, since batches already built keep their size.
  void SetBatchPoints(ULONG points) override { object_.batchPoints = points; }
  PathObject object_;
};

// Paths the engine made for a driver, freed by EngDeletePath.
struct EnginePaths {
  std::mutex lock;
  std::set<PathImpl*> live;
};
EnginePaths& Paths() {
  static EnginePaths* p = new EnginePaths();
  return *p;
}

}  // namespace

std::unique_ptr<Path> Path::Create() { return std::make_unique<PathImpl>(); }

size_t LivePathCount() {
  std::lock_guard<std::mutex> g(Paths().lock);
  return Paths().live.size();
}

raster::Path RasterPathOf(PATHOBJ* ppo, double offset) {
  raster::Path out;
  if (!ppo) return out;
  // FIX counts sixteenths of a pixel: 24 becomes 1.5, and 2.0 with an offset of 0.5.
  auto d = [offset](FIX v) { return v / 16.0 + offset; };
  for (const Figure& f : ObjectOfPath(ppo)->figures) {
    out.MoveTo(d(f.start.x), d(f.start.y));
    for (const Run& r : f.runs) {
      if (r.bezier) {
        for (size_t i = 0; i + 2 < r.points.size(); i += 3)
          out.BezierTo(d(r.points[i].x), d(r.points[i].y), d(r.points[i + 1].x), d(r.points[i + 1].y),
                       d(r.points[i + 2].x), d(r.points[i + 2].y));
      } else {
        for (const POINTFIX& p : r.points) out.LineTo(d(p.x), d(p.y));
      }
    }
    if (f.closed) out.Close();
  }
  return out;
}

// Bézier control points count too, so the box may be larger than the curve but always contains it.
// A lone move gives a box of zero size and still returns true; a null or empty path returns false.
bool PathBounds(PATHOBJ* ppo, RECTFX& out) {
  bool any = false;
  auto add = [&](POINTFIX p) {
    if (!any) {
      out = {p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    out.xLeft = std::min(out.xLeft, p.x);
    out.yTop = std::min(out.yTop, p.y);
    out.xRight = std::max(out.xRight, p.x);
    out.yBottom = std::max(out.yBottom, p.y);
  };
  if (!ppo) return false;
  for (const Figure& f : ObjectOfPath(ppo)->figures) {
    add(f.start);
    for (const Run& r : f.runs)
      for (const POINTFIX& p : r.points) add(p);
  }
  if (!any) out = {};
  return any;
}

}  // namespace zunt::engine

using namespace zunt::engine;
namespace raster = zunt::raster;

WINAPI_EXPORT VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  Record("PATHOBJ_vEnumStart");
  if (ppo) BuildBatches(*ObjectOfPath(ppo));
}

WINAPI_EXPORT BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  Record("PATHOBJ_bEnum");
  if (!ppo || !ppd) return FALSE;
  PathObject& p = *ObjectOfPath(ppo);
  // Reached after the last batch, for an empty path, or when no enumeration was started.
  if (p.next >= p.batches.size()) {
    *ppd = {0, 0, nullptr};
    return FALSE;
  }
  Batch& b = p.batches[p.next++];
  ppd->flags = b.flags;
  ppd->count = static_cast<ULONG>(b.points.size());
  ppd->pptfx = b.points.data();
  // Tells whether more batches follow, not whether this one was filled: with two batches the calls
  // return TRUE, then FALSE, both with data. A caller must use the data before it tests the
  // result.
  return p.next < p.batches.size();
}

WINAPI_EXPORT VOID WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  Record("PATHOBJ_vGetBounds");
  if (!prectfx) return;
  // Stays all zero for a null or empty path, so the caller's rectangle is written either way.
  RECTFX r{};
  PathBounds(ppo, r);
  *prectfx = r;
}

WINAPI_EXPORT PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  Record("CLIPOBJ_ppoGetPath");
  if (!pco) return nullptr;
  auto* path = new (std::nothrow) PathImpl();
  if (!path) return nullptr;
  // Each rectangle of the region as a closed figure, clockwise from its top-left corner.
  for (const raster::Rect& r : ClipRects(pco, pco->rclBounds)) {
    path->MoveTo({LTOFX(r.left), LTOFX(r.top)});
    path->LineTo({LTOFX(r.right), LTOFX(r.top)});
    path->LineTo({LTOFX(r.right), LTOFX(r.bottom)});
    path->LineTo({LTOFX(r.left), LTOFX(r.bottom)});
    path->CloseFigure();
  }
  // Registered only once complete; from here the set tracks the path until EngDeletePath frees it.
  std::lock_guard<std::mutex> g(Paths().lock);
  Paths().live.insert(path);
  return path->Get();
}

WINAPI_EXPORT VOID WINAPI EngDeletePath(PATHOBJ* ppo) {
  Record("EngDeletePath");
  if (!ppo) return;
  std::lock_guard<std::mutex> g(Paths().lock);
  // Compares addresses without reading through `ppo`, so a path that is not in the set, such as
  // one from Path::Create, is left alone. The loop must end after the erase, which invalidates its
  // iterator.
  for (PathImpl* p : Paths().live)
    if (p->Get() == ppo) {
      Paths().live.erase(p);
      delete p;
      return;
    }
}
