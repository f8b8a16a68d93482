// The five vertical drivers of the YUV-to-RGB conversion: which destination rows
// show which source rows, converted by aligned pairs, lone rows or interpolation, and
// repeated rows copied. Builds on the walks of positions.h and the converters.
//
// Every driver converts only the groups its band owns (core/band.h) but steps the
// whole walk, so a band's rows are exactly those of the whole conversion.
#include <cstring>

#include "yuv_to_rgb/kernels.h"
#include "yuv_to_rgb/positions.h"

namespace ck {

namespace {

// One driver call's geometry, with the row addressing and the three kinds of
// converter call. Source rows k are rectangle rows; luma row k shares its chroma row
// with k + 1 when src_y + k is even (an aligned pair).
//
// Rows the converters would compute only to throw away (a lone row's partner, the
// rows above the first pair) are passed as null and are not computed at all, so no
// scratch memory bounds the destination width and concurrent conversions share no
// writable memory.
struct Frame {
  uint8_t* dst;
  ptrdiff_t dst_pitch;
  int32_t d;
  int32_t dy;
  int32_t bpp;
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  ptrdiff_t y_pitch;
  ptrdiff_t uv_pitch;
  int32_t src_x;
  int32_t src_y;
  int32_t s;
  int32_t sy;
  YuvRowPairConverter pair;
  YuvRowPairInterpolator interp;
  const ConvertTables* tables;
  BandRows band;

  uint8_t* row(int64_t r) const noexcept { return dst + r * dst_pitch; }
  const uint8_t* luma(int64_t k) const noexcept { return y + k * y_pitch; }
  ptrdiff_t chroma_offset(int64_t k) const noexcept {
    return (((src_y + k) >> 1) - (src_y >> 1)) * uv_pitch;
  }
  bool starts_pair(int64_t k) const noexcept { return ((src_y + k) & 1) == 0; }
  bool odd_end() const noexcept { return ((static_cast<int64_t>(src_y) + sy) & 1) != 0; }

  // Source row k alone into destination row r.
  void convert_lone(int64_t r, int64_t k) const noexcept {
    const ptrdiff_t c = chroma_offset(k);
    pair(row(r), nullptr, d, luma(k), luma(k), u + c, v + c, src_x, s, *tables);
  }
  // The aligned pair k, k + 1 into destination rows r0 and r1.
  void convert_pair(int64_t r0, int64_t r1, int64_t k) const noexcept {
    const ptrdiff_t c = chroma_offset(k);
    pair(row(r0), row(r1), d, luma(k), luma(k + 1), u + c, v + c, src_x, s, *tables);
  }
  // The aligned pair k, k + 1, or the single row k when row1 is null.
  void interpolate(const uint8_t* prev, uint8_t* between, uint8_t* row0, uint8_t* mid,
                   uint8_t* row1, int64_t k) const noexcept {
    const ptrdiff_t c = chroma_offset(k);
    interp(prev, between, row0, mid, row1, d, luma(k), luma(row1 ? k + 1 : k), u + c, v + c, src_x,
           s, *tables);
  }
  // Recomputes into row_at the previous pair's second row (source row k - 1), which the
  // interpolating call for pair k reads as prev_row when the band starts at pair k and
  // another band wrote the real one. The pair's first row goes to scratch. Both rows
  // belong to this band and are written again afterwards. With k == 1 the previous
  // row is source row 0 converted lone.
  void recompute_prev(uint8_t* scratch, uint8_t* row_at, int64_t k) const noexcept {
    if (k == 1) {
      const ptrdiff_t c = chroma_offset(0);
      pair(row_at, nullptr, d, luma(0), luma(0), u + c, v + c, src_x, s, *tables);
    } else {
      const ptrdiff_t c = chroma_offset(k - 2);
      pair(scratch, row_at, d, luma(k - 2), luma(k - 1), u + c, v + c, src_x, s, *tables);
    }
  }
  // The interpolating call for pair k with the midpoint row above it, as the first
  // group of a band: prev_row is recomputed into row1 (mid as scratch), the upper half
  // (between, row0) is written from it, then the lower half (row0 again, mid, row1).
  void interpolate_band_start(uint8_t* between, uint8_t* row0, uint8_t* mid, uint8_t* row1,
                              int64_t k) const noexcept {
    recompute_prev(mid, row1, k);
    interpolate(row1, between, row0, nullptr, nullptr, k);
    interpolate(nullptr, nullptr, row0, mid, row1, k);
  }
  // Fills the rest of a run with byte copies of its first row. memmove: a caller's
  // pitch shorter than a row makes rows overlap, which must not be undefined.
  void copy_run(const Run& run) const noexcept {
    const size_t bytes = static_cast<size_t>(d) * static_cast<size_t>(bpp);
    for (int64_t i = 1; i < run.count; ++i) std::memmove(row(run.first + i), row(run.first), bytes);
  }
};

Frame make_frame(CK_YUV_DRIVER_ARGS) noexcept {
  return {dst_start, dst_pitch, d,  dy,  bpp,          y_start,          u_start, v_start,
          y_pitch,   uv_pitch,  src_x, src_y, s,       sy,               pair_converter,
          interp_converter,     &tables, band};
}

}  // namespace

// SCALE_SHRINK: each destination row shows one source row, skipping ahead by the
// shrink walk. Two consecutive rows showing an aligned pair are one call; any other
// shown row is lone.
//   DY 3 from SY 4: s0 s1 s3: pair (D0, D1) from rows 0, 1; lone D2 from row 3.
//   The same with src_y odd: three lone calls.
void vertical_shrink(CK_YUV_DRIVER_ARGS) noexcept {
  const Frame f =
      make_frame(dst_start, d, dy, dst_pitch, bpp, y_start, u_start, v_start, src_x, src_y, s, sy,
                 y_pitch, uv_pitch, pair_converter, interp_converter, tables, band);
  ShrinkWalk walk(dy, sy);
  int64_t r = 0;
  int32_t k = walk.next_sample();
  while (r < dy && r < band.hi) {
    const int32_t next = r + 1 < dy ? walk.next_sample() : -1;
    if (f.starts_pair(k) && next == k + 1) {
      if (band.owns(r)) f.convert_pair(r, r + 1, k);
      r += 2;
      if (r < dy) k = walk.next_sample();
    } else {
      if (band.owns(r)) f.convert_lone(r, k);
      r += 1;
      k = next;
    }
  }
}

// SCALE_COPY: row k shows source row k. With src_y odd and SY 4: lone D0 (chroma row
// 0), pair (D1, D2), lone D3 (chroma row 2).
void vertical_copy(CK_YUV_DRIVER_ARGS) noexcept {
  const Frame f =
      make_frame(dst_start, d, dy, dst_pitch, bpp, y_start, u_start, v_start, src_x, src_y, s, sy,
                 y_pitch, uv_pitch, pair_converter, interp_converter, tables, band);
  int64_t k = 0;
  if (sy > 0 && !f.starts_pair(0)) {
    if (band.owns(0)) f.convert_lone(0, 0);
    k = 1;
  }
  // Groups start at k; skip those before the band without stepping through them.
  if (k < band.lo) k += (band.lo - k + 1) & ~int64_t{1};
  for (; k + 1 < sy && k < band.hi; k += 2) f.convert_pair(k, k + 1, k);
  if (k < sy && band.owns(k)) f.convert_lone(k, k);
}

// SCALE_GROW: runs of source rows from the grow walk; the first row of each run is
// converted (by aligned pairs where both rows are shown), the rest copied.
//   DY 5 from SY 3: s0 s1 s1 s2 s2: pair (D0, D1) from rows 0, 1; D2 copied from D1;
//   lone D3 from row 2; D4 copied from D3.
void vertical_grow(CK_YUV_DRIVER_ARGS) noexcept {
  const Frame f =
      make_frame(dst_start, d, dy, dst_pitch, bpp, y_start, u_start, v_start, src_x, src_y, s, sy,
                 y_pitch, uv_pitch, pair_converter, interp_converter, tables, band);
  if (sy <= 0) return;
  RunReader runs(GrowWalk(dy, sy, f.odd_end()), dy);
  Run a{}, b{};
  bool has_a = runs.next(a);
  while (has_a && a.first < band.hi) {
    const int64_t k = a.h >> 1;
    const bool has_b = runs.next(b);
    const bool owned = band.owns(a.first);
    if (f.starts_pair(k) && has_b && b.h == a.h + 2) {
      if (owned) {
        f.convert_pair(a.first, b.first, k);
        f.copy_run(a);
        f.copy_run(b);
      }
      has_a = runs.next(a);
    } else {
      if (owned) {
        f.convert_lone(a.first, k);
        f.copy_run(a);
      }
      has_a = has_b;
      a = b;
    }
  }
}

// SCALE_DOUBLE (DY = 2 SY): s0 m0 s1 m1 ... s(SY - 1) s(SY - 1). Each aligned pair is
// one interpolating call that also writes the midpoint row above it (from the
// previous pair's second row); a first row that is the second of its chroma pair is
// converted lone first, and a single row left at the end is interpolated alone.
//   DY 8 from SY 4: interp (-, -, D0, D1, D2) from rows 0, 1; interp (D2, D3, D4, D5,
//   D6) from rows 2, 3; D7 copied from D6.
//   src_y odd, SY 3: lone D0 from row 0; interp (D0, D1, D2, D3, D4) from rows 1, 2;
//   D5 copied from D4.
// A group is one call with its rows (the midpoint row above included); the single
// row at the end and the last row's copy go with the group before them.
void vertical_double(CK_YUV_DRIVER_ARGS) noexcept {
  const Frame f =
      make_frame(dst_start, d, dy, dst_pitch, bpp, y_start, u_start, v_start, src_x, src_y, s, sy,
                 y_pitch, uv_pitch, pair_converter, interp_converter, tables, band);
  if (sy <= 0 || dy <= 0) return;
  const uint8_t* prev = nullptr;
  uint8_t* between = nullptr;
  int64_t k = 0;
  bool owned = false;  // whether this band converted the latest group
  if (!f.starts_pair(0) || sy == 1) {
    owned = band.owns(0);
    if (owned) f.convert_lone(0, 0);
    prev = f.row(0);
    between = f.row(1);
    k = 1;
  }
  for (; k + 1 < sy; k += 2) {
    const bool was_owned = owned;
    owned = band.owns(between ? 2 * k - 1 : 2 * k);
    if (owned && !was_owned && between) {
      f.interpolate_band_start(between, f.row(2 * k), f.row(2 * k + 1), f.row(2 * k + 2), k);
    } else if (owned) {
      f.interpolate(prev, between, f.row(2 * k), f.row(2 * k + 1), f.row(2 * k + 2), k);
    }
    prev = f.row(2 * k + 2);
    between = f.row(2 * k + 3);
  }
  if (!owned) return;
  if (k < sy) f.interpolate(prev, between, f.row(2 * k), nullptr, nullptr, k);
  const int64_t last = 2 * static_cast<int64_t>(sy) - 1;
  f.copy_run({0, last - 1, 2});
}

// SCALE_GROW_WIDE: runs of source rows and of midpoint rows from the grow-wide walk.
// Every half position appears, in order, so the calls go as for SCALE_DOUBLE: per
// aligned pair an interpolating call writes the first rows of the runs m(k - 1) (as
// between_row), s(k), m(k) and s(k + 1); the rest of each run is copied after it.
//   DY 9 from SY 4: s0 m0 s1 m1 s2 s2 m2 s3 s3: interp (-, -, D0, D1, D2) from rows 0,
//   1; interp (D2, D3, D4, D6, D7) from rows 2, 3; D5 copied from D4, D8 from D7.
// Two source rows starting a chroma pair use the whole walk without a tail
// (DY 8 from SY 2: s0 s0 m0 m0 s1 s1 s1 s1); one source row shows s0 everywhere. The
// rows after the main walk of an odd end divide as described at GrowWideWalk, ending
// on the last source row. Groups as for SCALE_DOUBLE: one call with its runs.
void vertical_grow_wide(CK_YUV_DRIVER_ARGS) noexcept {
  const Frame f =
      make_frame(dst_start, d, dy, dst_pitch, bpp, y_start, u_start, v_start, src_x, src_y, s, sy,
                 y_pitch, uv_pitch, pair_converter, interp_converter, tables, band);
  if (sy <= 0 || dy <= 0) return;
  if (sy == 1) {
    if (!band.owns(0)) return;
    f.convert_lone(0, 0);
    f.copy_run({0, 0, dy});
    return;
  }
  RunReader runs(GrowWideWalk(dy, sy, f.odd_end(), sy == 2 && f.starts_pair(0)), dy);
  Run sample{}, mid{}, next{}, between{};
  bool have_between = false;
  const uint8_t* prev = nullptr;
  if (!runs.next(sample)) return;
  int64_t k = 0;
  bool owned = false;  // whether this band converted the latest group
  if (!f.starts_pair(0)) {
    owned = band.owns(sample.first);
    if (owned) {
      f.convert_lone(sample.first, 0);
      f.copy_run(sample);
    }
    prev = f.row(sample.first);
    if (!runs.next(between) || !runs.next(sample)) return;
    have_between = true;
    k = 1;
  }
  // Every run read below exists: the walk shows s(0), m(0), ..., m(SY - 2), s(SY - 1)
  // each at least once, in order (checked exhaustively by the tests); the early
  // returns only guard the reads.
  for (;;) {
    uint8_t* between_row = have_between ? f.row(between.first) : nullptr;
    if (k + 1 >= sy) {  // a single row left at the end: its midpoint row above
      if (!owned) return;
      f.interpolate(prev, between_row, f.row(sample.first), nullptr, nullptr, k);
      if (have_between) f.copy_run(between);
      f.copy_run(sample);
      return;
    }
    const int64_t key = have_between ? between.first : sample.first;
    if (key >= band.hi) return;
    const bool was_owned = owned;
    owned = key >= band.lo;
    if (!runs.next(mid) || !runs.next(next)) return;
    if (owned) {
      if (!was_owned && have_between) {
        f.interpolate_band_start(between_row, f.row(sample.first), f.row(mid.first),
                                 f.row(next.first), k);
      } else {
        f.interpolate(prev, between_row, f.row(sample.first), f.row(mid.first), f.row(next.first),
                      k);
      }
      if (have_between) f.copy_run(between);
      f.copy_run(sample);
      f.copy_run(mid);
      f.copy_run(next);
    }
    prev = f.row(next.first);
    if (k + 2 >= sy) return;
    if (!runs.next(between) || !runs.next(sample)) return;
    have_between = true;
    k += 2;
  }
}

}  // namespace ck
