// Reference model of the diagonal plane filter and a guarded plane for its tests.
// One sample at a time, from a copy of the unfiltered plane, by the defining rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chromakit.h"
#include "postfilter/response.h"

namespace ck::test {

// Dense H x W copy of a plane: at(r, x).
struct Samples {
  int32_t height = 0;
  int32_t width = 0;
  std::vector<uint8_t> v;
  uint8_t at(int32_t r, int32_t x) const { return v[static_cast<size_t>(r) * width + x]; }
  uint8_t& at(int32_t r, int32_t x) { return v[static_cast<size_t>(r) * width + x]; }
  bool operator==(const Samples&) const = default;
};

// Square (q, j) of the block-aware filter uses the block-edge table when it spans
// block rows 7|8 or 8|9 (q mod 8 is 7 or 0, q = 0 included), or such columns from
// j = 7 on.
inline bool model_block_edge_square(int32_t q, int32_t j) {
  const bool row_edge = q % 8 == 7 || q % 8 == 0;
  const bool col_edge = j >= 7 && (j % 8 == 7 || j % 8 == 0);
  return row_edge || col_edge;
}

// The filtered plane. `uniform` and `edge` point to entry 0 of the two tables, read
// at -255..255; they need not be odd.
inline Samples model_filter(const Samples& x, bool block_aware, const int32_t* uniform,
                            const int32_t* edge) {
  auto table = [&](int32_t q, int32_t j) {
    return block_aware && model_block_edge_square(q, j) ? edge : uniform;
  };
  // Lower-left minus upper-right, and lower-right minus upper-left, of square (q, j).
  auto A = [&](int32_t q, int32_t j) -> int64_t {
    return table(q, j)[x.at(q + 1, j) - x.at(q, j + 1)];
  };
  auto B = [&](int32_t q, int32_t j) -> int64_t {
    return table(q, j)[x.at(q + 1, j + 1) - x.at(q, j)];
  };
  Samples out = x;
  for (int32_t r = 1; r <= x.height - 2; ++r) {
    for (int32_t c = 1; c <= x.width - 2; ++c) {
      const int64_t sum = x.at(r, c) + A(r - 1, c) + B(r - 1, c - 1) - A(r, c - 1) - B(r, c);
      out.at(r, c) = static_cast<uint8_t>(std::clamp<int64_t>(sum, 0, 255));
    }
  }
  return out;
}

// A plane inside an exactly sized buffer: kGuard sentinel bytes before and after,
// and the slack of every row (|pitch| - W bytes) also sentinel. A negative pitch
// stores row 0 last, so row r starts at row0() + r x pitch.
class GuardedPlane {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kSentinel = 0xA5;

  GuardedPlane(int32_t height, int32_t width, int32_t pitch)
      : height_(height), width_(width), pitch_(pitch) {
    const size_t span = static_cast<size_t>(std::abs(pitch)) * std::max(height, 1);
    buffer_.assign(span + 2 * kGuard, kSentinel);
  }

  uint8_t* row0() {
    const ptrdiff_t first = pitch_ < 0 ? static_cast<ptrdiff_t>(height_ - 1) * -pitch_ : 0;
    return buffer_.data() + kGuard + first;
  }
  uint8_t* row(int32_t r) { return row0() + static_cast<ptrdiff_t>(r) * pitch_; }

  void fill(const Samples& s) {
    for (int32_t r = 0; r < height_; ++r)
      std::copy_n(&s.v[static_cast<size_t>(r) * width_], width_, row(r));
  }
  Samples read() {
    Samples s{height_, width_, std::vector<uint8_t>(static_cast<size_t>(height_) * width_)};
    for (int32_t r = 0; r < height_; ++r)
      std::copy_n(row(r), width_, &s.v[static_cast<size_t>(r) * width_]);
    return s;
  }
  // Number of bytes outside the samples that are no longer the sentinel.
  size_t stray_writes() {
    std::vector<bool> inside(buffer_.size(), false);
    for (int32_t r = 0; r < height_; ++r) {
      const size_t start = static_cast<size_t>(row(r) - buffer_.data());
      for (int32_t c = 0; c < width_; ++c) inside[start + c] = true;
    }
    size_t n = 0;
    for (size_t i = 0; i < buffer_.size(); ++i) n += !inside[i] && buffer_[i] != kSentinel;
    return n;
  }
  const std::vector<uint8_t>& bytes() const { return buffer_; }

 private:
  int32_t height_, width_, pitch_;
  std::vector<uint8_t> buffer_;
};

// Makes the first call of both filters (on a flat plane, which stays as it is), so
// that their first-call table builds cannot replace tables a test sets up.
inline void prime_filters() {
  std::vector<uint8_t> flat(16 * 17, 9);
  FilterPlaneUniform(flat.data(), 16, 17, 17, 1.0f);
  FilterPlaneBlockAware(flat.data(), 16, 17, 17, 1.0f);
}

// The built-in tables and a zero sharpness setting.
inline void restore_builtin_state() {
  build_response_uniform(kUniformA, kUniformB, kUniformC);
  build_response_block_edge();
  sharpness_value = 0.0f;
  sharpness_flag = 0;
}

}  // namespace ck::test
