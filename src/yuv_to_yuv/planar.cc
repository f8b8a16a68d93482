// Planar 4:2:0 destinations: the adjusting copy with chroma re-siting, the plain copy,
// the V-first (YV12) copy and the interleaved-chroma (NV12) split. Builds on the
// shared geometry of geometry.cc and the sample maps of sample_map.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/format.h"
#include "yuv_to_yuv/sample_map.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck {

namespace {

// Rectangle starts and pitches of the three planes on one side of a conversion.
template <class Byte>
struct Planes {
  Byte* y;
  Byte* u;
  Byte* v;
  ptrdiff_t y_pitch;
  ptrdiff_t u_pitch;
  ptrdiff_t v_pitch;
};
using SourcePlanes = Planes<const uint8_t>;
using DestPlanes = Planes<uint8_t>;

// The aligned geometry every planar converter works from: both origins and both
// lengths, w and h even and at least 2, the destination origin even.
struct Aligned {
  int32_t xd, yd, xs, ys, w, h;
};

// Shared steps of every planar converter: the rectangle checks, then the alignment of
// both axes. Returns -1 rejected, 0 nothing left to convert, 1 go on.
int32_t check_and_align(const SurfaceWindow& dst, const SurfaceWindow& src_luma, Aligned& a,
                        YuvFactors& f) noexcept {
  if (!validate_yuv_rects(dst, src_luma, f)) return -1;
  a = {dst.x, dst.y, src_luma.x, src_luma.y, dst.dx, dst.dy};
  int32_t sw = src_luma.dx, sh = src_luma.dy;
  if (!align_rect_pair(a.xd, a.w, a.xs, sw, f.fx)) return 0;
  if (!align_rect_pair(a.yd, a.h, a.ys, sh, f.fy)) return 0;
  return 1;
}

// Planes of a destination buffer held in one piece (I420: U then V; YV12: V then U),
// at the aligned rectangle. The pitch is positive here.
DestPlanes dest_planes(const SurfaceWindow& dst, PlanarLayout layout, const Aligned& a) noexcept {
  const PlanarSource whole = planar_from_window(dst, layout);
  auto* y = const_cast<uint8_t*>(whole.luma);
  auto* u = const_cast<uint8_t*>(whole.u);
  auto* v = const_cast<uint8_t*>(whole.v);
  const ptrdiff_t cp = whole.u_pitch;
  return {y + static_cast<ptrdiff_t>(a.yd) * dst.pitch + a.xd,
          u + static_cast<ptrdiff_t>(a.yd / 2) * cp + a.xd / 2,
          v + static_cast<ptrdiff_t>(a.yd / 2) * cp + a.xd / 2,
          dst.pitch,
          cp,
          cp};
}

SourcePlanes source_planes(const PlanarSource& src, const Aligned& a) noexcept {
  return {src.luma + static_cast<ptrdiff_t>(a.ys) * src.luma_pitch + a.xs,
          src.u + static_cast<ptrdiff_t>(a.ys / 2) * src.u_pitch + a.xs / 2,
          src.v + static_cast<ptrdiff_t>(a.ys / 2) * src.v_pitch + a.xs / 2,
          src.luma_pitch,
          src.u_pitch,
          src.v_pitch};
}

// One re-sited chroma sample. a is source chroma row r and b row r + 1 (or row r
// itself on the last row); cn is c + 1 (or c itself in the last column). Siting case
// = (source y odd) * 2 + (source x odd):
//   0: s(c, r)
//   1: (s(c, r) + s(c + 1, r) + 1) / 2                        odd column
//   2: (s(c, r) + s(c, r + 1) + 1) / 2                        odd row
//   3: (s(c, r) + s(c + 1, r) + s(c, r + 1) + s(c + 1, r + 1) + 2) / 4
// Repeating the row or column at the edges turns each average into the edge rule:
// 10, 11 over 12, 14 gives 49 / 4 = 12; the last column of case 3 gives
// (2a + 2b + 2) / 4 = (a + b + 1) / 2, and the corner gives s(n - 1, m - 1).
template <int kSite>
inline uint8_t resite(const uint8_t* a, const uint8_t* b, int32_t c, int32_t cn) noexcept {
  if constexpr (kSite == 0) {
    return a[c];
  } else if constexpr (kSite == 1) {
    return static_cast<uint8_t>((a[c] + a[cn] + 1) >> 1);
  } else if constexpr (kSite == 2) {
    return static_cast<uint8_t>((a[c] + b[c] + 1) >> 1);
  } else {
    return static_cast<uint8_t>((a[c] + a[cn] + b[c] + b[cn] + 2) >> 2);
  }
}

// Rows of `length` bytes at `pitch` that leave no gap between them form one block
// (copied or split in one call, as one long row) when the block fits a row length;
// the callers also check that no block they read overlaps one they write, so the
// order of the writes cannot show.
inline bool one_block(ptrdiff_t pitch, int32_t length, int64_t rows) noexcept {
  return pitch == length && rows > 0 && rows * length <= INT32_MAX;
}

// Luma rows of the row pairs `pairs`: moved as they are for SampleCopy, else through
// the context's luma byte table.
template <class Map>
void luma_rows(const YuvAdjustTables& tables, const SourcePlanes& s, const DestPlanes& d, int32_t w,
               PairSpan pairs) noexcept {
  if constexpr (Map::kIdentity) {
    const int64_t first = 2 * pairs.first, rows = 2 * (pairs.end - pairs.first);
    const uint8_t* in = s.y + first * s.y_pitch;
    uint8_t* out = d.y + first * d.y_pitch;
    if (one_block(s.y_pitch, w, rows) && one_block(d.y_pitch, w, rows) &&
        disjoint(in, rows * w, out, rows * w)) {
      yuv_row_kernels().copy(in, out, static_cast<int32_t>(rows * w));
      return;
    }
  }
  const MapRow fast = yuv_row_kernels().map;
  for (int64_t r = 2 * pairs.first; r < 2 * pairs.end; ++r) {
    const uint8_t* in = s.y + r * s.y_pitch;
    uint8_t* out = d.y + r * d.y_pitch;
    if constexpr (Map::kIdentity) {
      std::memmove(out, in, static_cast<size_t>(w));
    } else {
      (disjoint(in, w, out, w) ? fast : &map_row)(tables.y_bytes.data(), in, out, w);
    }
  }
}

// Whether a chroma row pair can be mapped plane after plane: the sample-by-sample
// order (U then V at each position) only shows where a row written overlaps a row
// read later.
inline bool rows_apart(const uint8_t* u, const uint8_t* v, const uint8_t* du, const uint8_t* dv,
                       int32_t n) noexcept {
  return disjoint(du, n, u, n) && disjoint(du, n, v, n) && disjoint(dv, n, u, n) &&
         disjoint(dv, n, v, n) && disjoint(du, n, dv, n);
}

// Writes exactly w x h luma samples and (w / 2) x (h / 2) samples of each chroma
// plane. Reads source chroma rows 0..h / 2 - 1 and columns 0..w / 2 - 1 from the
// aligned source chroma origin, never beyond: the row and column after the last are
// replaced by the last itself.
// Only the row pairs `pairs` of the rectangle are written (chroma rows of the same
// numbers); the edge rules above still look at the whole rectangle.
template <class Map, int kSite>
void planar_frame(const YuvAdjustTables& tables, const SourcePlanes& s, const DestPlanes& d,
                  int32_t w, int32_t h, PairSpan pairs) noexcept {
  const Map map(tables);
  luma_rows<Map>(tables, s, d, w, pairs);
  const int32_t n = w / 2, m = h / 2;
  if constexpr (Map::kIdentity && kSite == 0) {
    const int64_t rows = pairs.end - pairs.first, bytes = rows * n;
    const uint8_t* u = s.u + pairs.first * s.u_pitch;
    const uint8_t* v = s.v + pairs.first * s.v_pitch;
    uint8_t* du = d.u + pairs.first * d.u_pitch;
    uint8_t* dv = d.v + pairs.first * d.v_pitch;
    if (one_block(s.u_pitch, n, rows) && one_block(s.v_pitch, n, rows) &&
        one_block(d.u_pitch, n, rows) && one_block(d.v_pitch, n, rows) &&
        disjoint(du, bytes, dv, bytes) && disjoint(du, bytes, u, bytes) &&
        disjoint(du, bytes, v, bytes) && disjoint(dv, bytes, u, bytes) &&
        disjoint(dv, bytes, v, bytes)) {
      yuv_row_kernels().copy(u, du, static_cast<int32_t>(bytes));
      yuv_row_kernels().copy(v, dv, static_cast<int32_t>(bytes));
      return;
    }
  }
  // Separable maps at whole-sample siting: each chroma plane through the context's
  // byte table, U at position c from U alone (V likewise). With hue at whole-sample
  // siting, where the level has hue rows: each component from the byte planes of its
  // direct and cross terms, when every term fits 16 bits.
  const MapRow fast = yuv_row_kernels().map;
  const HueRow fast_hue = yuv_row_kernels().hue;
  bool terms = false;
  if constexpr (Map::kHueTerms && kSite == 0) terms = fast_hue != nullptr && tables.hue_planes;
  for (int64_t r = pairs.first; r < pairs.end; ++r) {
    const uint8_t* u0 = s.u + r * s.u_pitch;
    const uint8_t* v0 = s.v + r * s.v_pitch;
    uint8_t* du = d.u + r * d.u_pitch;
    uint8_t* dv = d.v + r * d.v_pitch;
    if constexpr (Map::kIdentity && kSite == 0) {
      std::memmove(du, u0, static_cast<size_t>(n));
      std::memmove(dv, v0, static_cast<size_t>(n));
    } else if (Map::kSeparable && kSite == 0 && rows_apart(u0, v0, du, dv, n)) {
      fast(tables.u_bytes.data(), u0, du, n);
      fast(tables.v_bytes.data(), v0, dv, n);
    } else if (terms && rows_apart(u0, v0, du, dv, n)) {
      fast_hue(tables.u_hue, u0, v0, du, n);
      fast_hue(tables.v_hue, v0, u0, dv, n);
    } else {
      const bool below = (kSite & 2) != 0 && r + 1 < m;
      const uint8_t* u1 = below ? u0 + s.u_pitch : u0;
      const uint8_t* v1 = below ? v0 + s.v_pitch : v0;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t cn = ((kSite & 1) != 0 && c + 1 < n) ? c + 1 : c;
        const ChromaPair p = map.chroma(resite<kSite>(u0, u1, c, cn), resite<kSite>(v0, v1, c, cn));
        du[c] = p.u;
        dv[c] = p.v;
      }
    }
  }
}

using PlanarFrame = void (*)(const YuvAdjustTables&, const SourcePlanes&, const DestPlanes&,
                             int32_t, int32_t, PairSpan) noexcept;
using FramesBySite = std::array<PlanarFrame, 4>;

template <class Map>
constexpr FramesBySite frames_by_site{&planar_frame<Map, 0>, &planar_frame<Map, 1>,
                                      &planar_frame<Map, 2>, &planar_frame<Map, 3>};

// [sample map][siting case]
constexpr std::array<FramesBySite, kSampleMapCount> planar_frames{
    frames_by_site<SampleCopy>, frames_by_site<SampleAdjust<false>>,
    frames_by_site<SampleAdjust<true>>};

enum class Mode {
  kAdjustResite,  // I420 out, adjusts, any source parity
  kCopyResite,    // I420 out, never adjusts, any source parity
  kAdjustEven,    // YV12 out, adjusts, even source origin only
};

int32_t planar_convert(const ConvertTables& tables, const SurfaceWindow& dst,
                       const PlanarSource& src, Mode mode, RowBand band) noexcept {
  if (dst.base == nullptr || src.luma == nullptr || src.u == nullptr || src.v == nullptr) {
    return -1;
  }
  Aligned a{};
  YuvFactors f{};
  const int32_t go = check_and_align(dst, luma_window(src), a, f);
  if (go <= 0) return go;
  if (dst.pitch <= 0 || src.luma_pitch <= 0 || src.u_pitch <= 0 || src.v_pitch <= 0) return -1;
  if (f.fx != 1 || f.fy != 1) return -1;
  const int32_t site = ((a.ys & 1) << 1) | (a.xs & 1);
  if (mode == Mode::kAdjustEven && site != 0) return -1;

  const YuvAdjustTables& adjust = tables.yuv_adjust;
  const SampleMapIndex map = mode == Mode::kCopyResite ? kMapCopy : sample_map_of(adjust);
  const PlanarLayout layout = mode == Mode::kAdjustEven ? LAYOUT_YV12 : LAYOUT_I420;
  planar_frames[map][site](adjust, source_planes(src, a), dest_planes(dst, layout, a), a.w, a.h,
                           band_pairs(band, a.h));
  return 0;
}

}  // namespace

int32_t convert_yuv420_planar(const ConvertTables& tables, const SurfaceWindow& dst,
                              const PlanarSource& src, RowBand band) noexcept {
  return planar_convert(tables, dst, src, Mode::kAdjustResite, band);
}

int32_t copy_yuv420_planar(const ConvertTables& tables, const SurfaceWindow& dst,
                           const PlanarSource& src, RowBand band) noexcept {
  return planar_convert(tables, dst, src, Mode::kCopyResite, band);
}

int32_t convert_yuv420_to_yv12(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band) noexcept {
  return planar_convert(tables, dst, src, Mode::kAdjustEven, band);
}

// The source chroma plane follows the luma plane (base + height x pitch) and has the
// same pitch; chroma position c of a row is the byte pair 2c (U), 2c + 1 (V).
int32_t convert_nv12_to_i420(const ConvertTables& tables, const SurfaceWindow& dst,
                             const SurfaceWindow& src, RowBand band) noexcept {
  if (dst.base == nullptr || src.base == nullptr) return -1;
  Aligned a{};
  YuvFactors f{};
  const int32_t go = check_and_align(dst, src, a, f);
  if (go <= 0) return go;
  if (dst.pitch <= 0 || src.pitch <= 0 || f.fx != 1 || f.fy != 1) return -1;
  if (((a.xs | a.ys) & 1) != 0) return -1;

  const auto* base = static_cast<const uint8_t*>(src.base);
  const ptrdiff_t q = src.pitch;
  const uint8_t* chroma = base + static_cast<ptrdiff_t>(src.height) * q;
  const SourcePlanes s{base + a.ys * q + a.xs, chroma + (a.ys / 2) * q + a.xs, nullptr, q, q, 0};
  const DestPlanes d = dest_planes(dst, LAYOUT_I420, a);
  const PairSpan pairs = band_pairs(band, a.h);
  luma_rows<SampleCopy>(tables.yuv_adjust, s, d, a.w, pairs);
  const int32_t n = a.w / 2;
  // Chroma rows that overlap (a pitch below the row; with two rows the U row can run
  // into the V row) keep the plain order of writes, U and V sample by sample.
  const SplitRow split = d.u_pitch < n ? &split_uv_row : yuv_row_kernels().split_uv;
  const int64_t rows = pairs.end - pairs.first;
  const uint8_t* in = s.u + pairs.first * q;
  uint8_t* du = d.u + pairs.first * d.u_pitch;
  uint8_t* dv = d.v + pairs.first * d.v_pitch;
  if (one_block(q, 2 * n, rows) && one_block(d.u_pitch, n, rows) &&
      one_block(d.v_pitch, n, rows) && disjoint(in, 2 * rows * n, du, rows * n) &&
      disjoint(in, 2 * rows * n, dv, rows * n) && disjoint(du, rows * n, dv, rows * n)) {
    split(in, du, dv, static_cast<int32_t>(rows * n));
    return 0;
  }
  for (int64_t r = pairs.first; r < pairs.end; ++r) {
    split(s.u + r * q, d.u + r * d.u_pitch, d.v + r * d.v_pitch, n);
  }
  return 0;
}

}  // namespace ck
