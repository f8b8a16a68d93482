// The five vertical drivers of RGB to RGB conversion: which destination rows are
// converted, copied from the row above, or interpolated. Builds on the row routines.
//
// Rows are addressed as start + r x pitch in 64 bits. A driver writes exactly the
// dst_height rows of the destination rectangle, each dst_width pixels wide, converts
// each source row at most once and reads only source rows 0 .. src_height - 1.
//
// Each driver writes only the groups its band owns (core/band.h): a converted row with
// the rows copied from it, and for the interpolating classes the average rows above a
// converted row too. The walk itself is stepped from row 0 by every band.
#include <cstddef>
#include <cstring>

#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck {
namespace {

inline uint8_t* dst_row(uint8_t* start, int64_t r, int32_t pitch) noexcept {
  return start + static_cast<ptrdiff_t>(r) * pitch;
}
inline const uint8_t* src_row(const uint8_t* start, int64_t i, int32_t pitch) noexcept {
  return start + static_cast<ptrdiff_t>(i) * pitch;
}

// Row `to` repeats row `from`. memmove, because a caller's pitch may be smaller than a
// row (even zero), and then the rows overlap.
inline void copy_row(uint8_t* start, int64_t to, int64_t from, int32_t pitch, int32_t width,
                     int32_t bpp) noexcept {
  std::memmove(dst_row(start, to, pitch), dst_row(start, from, pitch),
               static_cast<size_t>(width) * static_cast<size_t>(bpp));
}

}  // namespace

// SCALE_SHRINK: the rows of the horizontal SCALE_SHRINK walk. D 4 from S 10 converts
// source rows 0, 2, 4, 7; D 3 from S 4 converts 0, 1, 3.
void rgb_vertical_shrink(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                         int32_t, const uint8_t* src, int32_t src_width, int32_t src_height,
                         int32_t src_pitch, int32_t, RgbRowConverter converter, RgbRowInterpolator,
                         const ConvertTables& tables, BandRows band) noexcept {
  int64_t err = src_height >> 1;
  int64_t i = 0;
  for (int64_t r = 0; r < band.hi; ++r) {
    if (band.owns(r)) {
      converter(dst_row(dst, r, dst_pitch), dst_width, src_row(src, i, src_pitch), src_width,
                tables);
    }
    if (r + 1 == dst_height) break;
    do {
      ++i;
      err -= dst_height;
    } while (err >= 0);
    err += src_height;
  }
}

// SCALE_COPY: source row r into destination row r.
void rgb_vertical_copy(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                       int32_t, const uint8_t* src, int32_t src_width, int32_t, int32_t src_pitch,
                       int32_t, RgbRowConverter converter, RgbRowInterpolator,
                       const ConvertTables& tables, BandRows band) noexcept {
  const int64_t end = band.hi < dst_height ? band.hi : dst_height;
  for (int64_t r = band.lo; r < end; ++r) {
    converter(dst_row(dst, r, dst_pitch), dst_width, src_row(src, r, src_pitch), src_width, tables);
  }
}

// SCALE_GROW: a row that shows the same source row as the row above is a byte copy of
// it. D 5 from S 4: s0 s1 s2 s2 s3; D 7 from S 4: s0 s1 s1 s2 s2 s3 s3.
void rgb_vertical_grow(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                       int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                       int32_t src_pitch, int32_t, RgbRowConverter converter, RgbRowInterpolator,
                       const ConvertTables& tables, BandRows band) noexcept {
  int64_t err = dst_height >> 1;
  int64_t i = 0;
  bool owned = band.owns(0);  // the group of the latest converted row
  if (owned) converter(dst, dst_width, src, src_width, tables);
  for (int64_t r = 1; r < dst_height; ++r) {
    err -= src_height;
    if (err < 0) {
      err += dst_height;
      ++i;
      if (r >= band.hi) return;
      owned = band.owns(r);
      if (owned) {
        converter(dst_row(dst, r, dst_pitch), dst_width, src_row(src, i, src_pitch), src_width,
                  tables);
      }
    } else if (owned) {
      copy_row(dst, r, r - 1, dst_pitch, dst_width, dst_bpp);
    }
  }
}

// SCALE_DOUBLE (the count is S): s0 a01 s1 a12 s2 ... s(S-1) s(S-1), where each average
// row comes from the interpolator together with the source row below it.
//
// Source row i > 0 is a group of two rows (2i - 1, 2i), row 0 a group of its own, and
// groups go to bands two at a time (0 and 1, 2 and 3, ...). A band that starts at group
// i converts source row i - 1 into row 2i + 1 (the next group's average row, or the
// last row) for the interpolator to read, and overwrites it later.
void rgb_vertical_double(uint8_t* dst, int32_t dst_width, int32_t, int32_t dst_pitch,
                         int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                         int32_t src_pitch, int32_t, RgbRowConverter converter,
                         RgbRowInterpolator interpolator, const ConvertTables& tables,
                         BandRows band) noexcept {
  bool owned = band.owns(0);
  if (owned) converter(dst, dst_width, src, src_width, tables);
  for (int64_t i = 1; i < src_height; ++i) {
    const int64_t key = (i & 1) ? 2 * (i - 1) - 1 : 2 * i - 1;  // first row of the even group
    const int64_t key_row = key < 0 ? 0 : key;
    if (key_row >= band.hi) return;
    const bool was_owned = owned;
    owned = band.owns(key_row);
    if (!owned) continue;
    const uint8_t* prev = dst_row(dst, 2 * i - 2, dst_pitch);
    if (!was_owned) {
      uint8_t* scratch = dst_row(dst, 2 * i + 1, dst_pitch);
      converter(scratch, dst_width, src_row(src, i - 1, src_pitch), src_width, tables);
      prev = scratch;
    }
    interpolator(prev, dst_row(dst, 2 * i - 1, dst_pitch), dst_row(dst, 2 * i, dst_pitch),
                 dst_width, src_row(src, i, src_pitch), src_width, tables);
  }
  if (!owned) return;
  const int64_t last = 2 * static_cast<int64_t>(src_height) - 1;
  copy_row(dst, last, last - 1, dst_pitch, dst_width, dst_bpp);
}

// SCALE_GROW_WIDE: row r shows the half-step element h(k) (h(2i) = source row i,
// h(2i + 1) = the average of source rows i and i + 1), k walked like SCALE_GROW with step
// 2S over D; the last Q = (2D - (D >> 1)) / 2S rows repeat the row before them, which
// shows h(2S - 2). k grows by at most one per row and the rows before the tail end on
// an even element, so every run of average rows is closed by a converted row.
//
// A run of average rows m .. n - 1 is written when row n (the next source row) is
// reached: one interpolator call writes rows m and n from row m - 1, then rows
// m + 1 .. n - 1 copy row m. D 13 from S 4 (Q 2):
//   row   0  1  2  3  4  5  6  7  8  9 10 11 12
//   shows h0 h1 h1 h2 h2 h3 h4 h4 h5 h6 h6 h6 h6
//   interpolator (prev, mid, new, source row) = (0, 1, 3, 1), (4, 5, 6, 2), (7, 8, 9, 3).
//
// A group is source row i's rows: the average rows above it, its own row and its
// copies (the tail with the last group). Groups go to bands two at a time as for
// SCALE_DOUBLE; a band starting at group i converts source row i - 1 into row n + 1
// (Q >= 1, so it exists) for the interpolator to read, and overwrites it later.
void rgb_vertical_grow_wide(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                            int32_t dst_bpp, const uint8_t* src, int32_t src_width,
                            int32_t src_height, int32_t src_pitch, int32_t,
                            RgbRowConverter converter, RgbRowInterpolator interpolator,
                            const ConvertTables& tables, BandRows band) noexcept {
  const int64_t d = dst_height;
  const int64_t step = 2 * static_cast<int64_t>(src_height);
  const int64_t tail = (2 * d - (d >> 1)) / step;
  const int64_t body = d - tail;
  int64_t err = d >> 1;
  int64_t k = 0;
  int64_t run = 0;  // first row of the pending run of average rows
  bool owned = band.owns(0);  // the group of the latest source row
  bool was_owned = owned;     // the group before it
  if (owned) converter(dst, dst_width, src, src_width, tables);
  for (int64_t r = 1; r < body; ++r) {
    err -= step;
    if (err < 0) {
      err += d;
      ++k;
      if (k & 1) {
        run = r;  // written once the next source row is reached
        // The group of source row (k + 1) / 2 starts here; odd source rows share the
        // key of the even one before them.
        if (((k + 1) / 2 & 1) == 0) {
          if (r >= band.hi) return;
          was_owned = owned;
          owned = band.owns(r);
        } else {
          was_owned = owned;
        }
      } else if (owned) {
        const uint8_t* prev = dst_row(dst, run - 1, dst_pitch);
        if (!was_owned) {
          uint8_t* scratch = dst_row(dst, r + 1, dst_pitch);
          converter(scratch, dst_width, src_row(src, (k >> 1) - 1, src_pitch), src_width, tables);
          prev = scratch;
        }
        interpolator(prev, dst_row(dst, run, dst_pitch), dst_row(dst, r, dst_pitch), dst_width,
                     src_row(src, k >> 1, src_pitch), src_width, tables);
        for (int64_t t = run + 1; t < r; ++t) copy_row(dst, t, run, dst_pitch, dst_width, dst_bpp);
      }
    } else if (!(k & 1) && owned) {
      copy_row(dst, r, r - 1, dst_pitch, dst_width, dst_bpp);
    }
  }
  if (!owned) return;
  for (int64_t r = body; r < d; ++r) copy_row(dst, r, r - 1, dst_pitch, dst_width, dst_bpp);
}

}  // namespace ck
