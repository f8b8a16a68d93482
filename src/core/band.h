// Bands: one conversion split into horizontal strips of destination rows that can
// run in any order, on any threads, and together write exactly the bytes of the whole
// conversion.
//
// Every vertical driver walks its destination rows in groups: the rows one converter
// call (or one pair of calls) writes, together with the rows copied or interpolated
// from them. A group belongs to the band whose nominal rows hold the group's key row
// (normally its first row), so a band always starts and ends on a group edge and
// writes every row of its groups itself. Each band steps the vertical walk from row 0
// (integer steps only, no conversion) and converts the groups it owns, so its error
// accumulators, dither and interpolated rows are exactly those of the whole call.
#pragma once

#include <cstdint>

namespace ck {

// Band `index` of `count`; {0, 1} is the whole picture. Valid when
// 0 <= index < count; the entry points check that before any driver runs.
struct RowBand {
  int32_t index;
  int32_t count;
};
inline constexpr RowBand kWholePicture{0, 1};

constexpr bool band_valid(RowBand b) noexcept { return b.count >= 1 && b.index >= 0 && b.index < b.count; }

// The nominal rows of a band over `rows` destination rows: row pairs shared out
// evenly, so each edge is an even row (on the chroma grid of a YUV destination whose
// rectangle starts on it). More bands than row pairs leaves some bands empty. The
// last band's end is past every row.
struct BandRows {
  int64_t lo, hi;

  constexpr bool owns(int64_t key_row) const noexcept { return key_row >= lo && key_row < hi; }
  constexpr bool whole() const noexcept { return lo <= 0 && hi == INT64_MAX; }
};

constexpr BandRows band_rows(RowBand b, int64_t rows) noexcept {
  const int64_t pairs = (rows + 1) / 2;
  const int64_t lo = 2 * (pairs * b.index / b.count);
  const int64_t hi = b.index + 1 >= b.count ? INT64_MAX : 2 * (pairs * (b.index + 1) / b.count);
  return {lo, hi};
}

// The row pairs [first, end) a band owns of `rows` destination rows converted two at a
// time (a pair's key row is its first): for the YUV destinations, whose rows come in
// pairs that share a chroma row.
struct PairSpan {
  int64_t first, end;
};
constexpr PairSpan band_pairs(RowBand b, int64_t rows) noexcept {
  const BandRows r = band_rows(b, rows);
  const int64_t pairs = (rows + 1) / 2;
  const int64_t first = r.lo / 2 + (r.lo & 1);
  const int64_t end = r.hi / 2 + (r.hi & 1);
  return {first < pairs ? first : pairs, end < pairs ? end : pairs};
}

// The whole picture as BandRows.
inline constexpr BandRows kAllRows{0, INT64_MAX};

}  // namespace ck
