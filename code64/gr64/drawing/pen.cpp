#include "drawing/pen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::uint32_t kSolid = 0xFFFFFFFF;
constexpr std::uint32_t kDefaultMiter = 2560;  // a limit of 10
// Style elements are held within this, so that sums of billions of them cannot overflow.
constexpr std::int64_t kElementLimit = std::int64_t{1} << 40;

// A float truncated toward zero, held to the 32-bit range (the engine's FLOATs can be
// anything).
std::int64_t Truncate(float value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  return static_cast<std::int64_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// An array of integers from the PDEV's pool, handed back on every path.
struct PoolInts {
  PdevPool* pool;
  std::int64_t* at = nullptr;
  PoolInts(PdevPool* p, std::size_t count) : pool(p) {
    at = static_cast<std::int64_t*>(PoolAlloc(pool, count * sizeof(std::int64_t)));
  }
  ~PoolInts() { PoolFree(pool, at); }
  PoolInts(const PoolInts&) = delete;
  PoolInts& operator=(const PoolInts&) = delete;
  void Swap(PoolInts& other) { std::swap(at, other.at); }
};

std::int64_t Sum(const std::int64_t* e, std::size_t n) {
  std::int64_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += e[i];
  return s;
}

// The style folded into the pen's dash pattern, unit and offset (step 7 of the pen).
BOOL FoldStyle(Pdev* pdev, const LINEATTRS& la, bool geometric, std::int32_t scale, PenAttributes* pen) {
  const BOOL cannot = geometric ? FALSE : TRUE;  // a cosmetic line is then drawn solid
  if (pen->width != 1) return FALSE;
  std::size_t n = la.cstyle;
  if (n <= 1) return TRUE;
  const FLOAT_LONG* style = la.pstyle;
  std::int64_t gap = 0;
  if (la.fl & LA_STARTGAP) {
    gap = (geometric ? Truncate(style[0].e) : style[0].l) & 0xFF;
    ++style;
    if (--n <= 1) return TRUE;
  }
  const std::int64_t step = (pdev->resolution ? pdev->resolution : 600) / 50;
  PoolInts array(pdev->pool, n + 1);
  if (!array.at) return cannot;
  std::int64_t* e = array.at;
  for (std::size_t i = 0; i < n; ++i) {
    if (geometric) {
      e[i] = Truncate(style[i].e);
      if (scale > 0) e[i] = (e[i] * scale) >> 8;
    } else {
      e[i] = static_cast<std::int64_t>(style[i].l) * step;
    }
    e[i] = std::clamp<std::int64_t>(e[i], -kElementLimit, kElementLimit);
  }
  std::int64_t sum = Sum(e, n);
  if (sum == 0) return TRUE;
  pen->styleOffset = static_cast<std::uint16_t>(gap * 32 / sum);
  for (std::size_t i = 0; i < n; ++i)
    if (e[i] == 0) e[i] = i + 1 < n ? e[i + 1] : (n > 1 ? e[i - 1] : 0);
  sum = Sum(e, n);
  if (sum <= 0) return TRUE;  // negative elements leave nothing to fold: drawn solid
  if (sum > 32) {
    std::int64_t unit = sum / 32;
    if (unit > 255) {
      if (geometric) return FALSE;
      unit = 255;
    }
    pen->styleUnit = static_cast<std::uint16_t>(unit);
    std::int64_t t = 0;
    for (std::size_t i = 0; i < n; ++i) {
      e[i] = (e[i] * 32 / sum) & 0xFF;
      if (e[i] == 0) e[i] = 1;
      t += e[i];
    }
    if (t > 32) return cannot;
    for (std::size_t i = 0; i < n && static_cast<std::int64_t>(i) < 32 - t; ++i) ++e[i];
    e[n - 1] = (32 - (Sum(e, n) - e[n - 1])) & 0xFF;
    sum = 32;
  } else {
    pen->styleUnit = 1;
  }
  std::int64_t q = 32 / sum, r = 32 % sum;
  if (q > 1) {
    PoolInts wider(pdev->pool, n * static_cast<std::size_t>(q) + 1);
    if (wider.at) {
      for (std::int64_t k = 0; k < q; ++k)
        for (std::size_t i = 0; i < n; ++i) wider.at[static_cast<std::size_t>(k) * n + i] = e[i];
      array.Swap(wider);  // the old array goes with `wider`
      e = array.at;
      n *= static_cast<std::size_t>(q);
      q = 1;
      const auto count = static_cast<std::int64_t>(n);
      for (std::size_t i = 0; i < n; ++i) e[i] += r / count + (static_cast<std::int64_t>(i) < r % count ? 1 : 0);
      r = 0;
    }
  }
  // The runs, dash then gap, each stretched by q and one more unit while r lasts.
  std::uint32_t mask = 0;
  auto run = [&](std::size_t i) {
    const std::int64_t length = e[i] * q + (r > 0 ? 1 : 0);
    --r;
    return std::clamp<std::int64_t>(length, 0, 32);
  };
  for (std::size_t i = 0; i < n; i += 2) {
    for (std::int64_t k = run(i); k > 0; --k) mask = mask * 2 + 1;
    if (i + 1 >= n) break;
    for (std::int64_t k = run(i + 1); k > 0; --k) mask = mask * 2;
  }
  while (r-- > 0) mask = (mask << 1) | (mask & 1);
  pen->dashPattern = mask;
  return TRUE;
}

}  // namespace

std::int32_t PenXformScale(XFORMOBJ* xform) {
  XFORML m{};
  if (XFORMOBJ_iGetXform(xform, &m) == GX_IDENTITY) return -1;
  const std::int64_t a = std::llabs(Truncate(m.eM11 * 256.0f)), b = std::llabs(Truncate(m.eM22 * 256.0f));
  return static_cast<std::int32_t>(std::min<std::int64_t>((a + b) / 2, 0x7FFFFFFF));
}

BOOL PenFromLineAttrs(Pdev* pdev, const LINEATTRS* attrs, std::uint32_t color, XFORMOBJ* xform, PenAttributes* pen,
                      std::int16_t* geometric) {
  const LINEATTRS& la = *attrs;
  *pen = {};
  pen->dashPattern = kSolid;
  const bool isGeometric = la.fl & LA_GEOMETRIC;
  std::int32_t scale = 0;
  if (isGeometric) {
    scale = PenXformScale(xform);
    // A width between 0 and 1 is a thin line; the integer form is read only where the
    // float is a denormal, which is how a small LONG looks.
    std::int64_t w = Truncate(la.elWidth.e);
    if (w == 0 && std::fpclassify(la.elWidth.e) == FP_SUBNORMAL) w = la.elWidth.l;
    if (w < 1) {
      pen->width = 1;
    } else if (scale == -1) {
      pen->width = static_cast<std::uint16_t>(std::min<std::int64_t>(w, 0xFFFF));
    } else if (scale == 0) {
      if (geometric) *geometric = 1;
      return FALSE;
    } else {
      const std::int64_t width = std::min<std::int64_t>((w * scale) >> 8, 0xFFFF);
      pen->width = static_cast<std::uint16_t>(width == 0 ? 1 : width);
    }
  } else {
    pen->width = 1;
  }
  if (geometric) *geometric = isGeometric ? 1 : 0;
  if (isGeometric) {
    pen->lineJoin = la.iJoin == JOIN_BEVEL ? 1 : la.iJoin == JOIN_MITER ? 2 : 0;
    pen->endCap = la.iEndCap == ENDCAP_SQUARE ? 2 : la.iEndCap == ENDCAP_BUTT ? 1 : 0;
  }
  const bool shaped = la.fl & (LA_GEOMETRIC | LA_STYLED);
  if (shaped) {
    const float limit = std::max(std::min(std::isnan(la.eMiterLimit) ? 1.0f : la.eMiterLimit, 32767.0f), 1.0f);
    pen->miterLimit = static_cast<std::uint32_t>(limit * 256.0f);
  } else {
    pen->miterLimit = kDefaultMiter;
  }
  pen->color = color;
  if (shaped && la.pstyle && la.cstyle) return FoldStyle(pdev, la, isGeometric, scale, pen);
  return TRUE;
}
