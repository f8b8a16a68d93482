// Row walkers of the diagonal plane filter and the two table grids that choose a
// response table per square. Builds on postfilter/response.h.
//
// Square (q, j) joins rows q, q + 1 and columns j, j + 1. Its responses are
//   A(q, j) = T[X(q + 1, j) - X(q, j + 1)]   (lower-left minus upper-right)
//   B(q, j) = T[X(q + 1, j + 1) - X(q, j)]   (lower-right minus upper-left).
// A is added to the lower-left sample and taken from the upper-right one, B added
// to the lower-right sample and taken from the upper-left one, so each response
// moves value between two diagonal neighbours. Sample (r, x) collects
//   X + A(r - 1, x) + B(r - 1, x - 1) - A(r, x - 1) - B(r, x).
//
// Order of work, which lets the filter run in place: square row r - 1 is kept from
// the previous row; square row r is computed from rows r and r + 1 while row r is
// updated, sample x right after square x. Square x reads X(r, x) and X(r, x + 1),
// which are still unfiltered at that point, and row r + 1 is only read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "postfilter/filter.h"
#include "postfilter/response.h"

namespace ck {

// Responses of one square row: a[j] = A(q, j), b[j] = B(q, j) for j = 0..W - 2.
struct SquareRow {
  std::array<int32_t, kMaxFilterWidth> a;
  std::array<int32_t, kMaxFilterWidth> b;
};

// Computes squares j0 <= j < j1 of the square row joining `top` and `bottom`.
inline void square_span(const uint8_t* top, const uint8_t* bottom, SquareRow& out, int32_t j0,
                        int32_t j1, const int32_t* table) noexcept {
  for (int32_t j = j0; j < j1; ++j) {
    out.a[j] = table[bottom[j] - top[j + 1]];
    out.b[j] = table[bottom[j + 1] - top[j]];
  }
}

// Computes squares x0 <= x < x1 of square row r into `cur` and updates samples
// x0..x1 - 1 of `row` (row r) in place; `prev` holds square row r - 1 and `cur`
// already holds squares 0..x0 - 1. Needs x0 >= 1. Per sample: two response reads,
// one clamp read. With kWide the sum is first clamped into `filter_clip`'s range
// (needed only when a table entry exceeds kNarrowPeak).
template <bool kWide>
inline void update_span(uint8_t* row, const uint8_t* below, const SquareRow& prev, SquareRow& cur,
                        int32_t x0, int32_t x1, const int32_t* table) noexcept {
  int32_t a_left = cur.a[x0 - 1];
  int32_t c = row[x0];
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t right = row[x + 1];
    const int32_t a = table[below[x] - right];
    const int32_t b = table[below[x + 1] - c];
    cur.a[x] = a;
    cur.b[x] = b;
    int32_t sum = c + prev.a[x] + prev.b[x - 1] - a_left - b;
    if constexpr (kWide) sum = std::clamp(sum, kFilterClipMin, kFilterClipMax);
    row[x] = static_cast<uint8_t>(filter_clip[sum]);
    a_left = a;
    c = right;
  }
}

// Table choice of FilterPlaneUniform: one span, the uniform response throughout.
struct UniformGrid {
  const int32_t* uniform;  // entry 0 of the context's uniform response
  template <class Fn>
  void for_each_span(int32_t /*q*/, int32_t end, Fn&& fn) const noexcept {
    fn(0, end, uniform);
  }
};

// Table choice of FilterPlaneBlockAware: squares that span rows 7|8 and 8|9 of each
// block (q mod 8 is 7 or 0, including q = 0) read `response_block_edge` throughout;
// on other square rows, squares j >= 7 with j mod 8 of 7 or 0 do. For W = 20:
// j 0..6 uniform, 7..8 edge, 9..14 uniform, 15..16 edge, 17..18 uniform.
struct BlockGrid {
  const int32_t* uniform;  // entry 0 of the context's uniform response
  template <class Fn>
  void for_each_span(int32_t q, int32_t end, Fn&& fn) const noexcept {
    const int32_t phase = q & 7;
    if (phase == 7 || phase == 0) {
      fn(0, end, response_block_edge);
      return;
    }
    for (int32_t j = 0, edge = 7; j < end; edge += 8) {
      const int32_t uniform_end = std::min(edge, end);
      const int32_t edge_end = std::min(edge + 2, end);
      fn(j, uniform_end, uniform);
      if (uniform_end < edge_end) fn(uniform_end, edge_end, response_block_edge);
      j = edge_end;
    }
  }
};

}  // namespace ck
