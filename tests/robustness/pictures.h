// Pictures in every layout the registry names, held exactly as large as their geometry
// says with guard bytes around, for the robustness and thread tests. Builds on the
// public header only: layouts follow the documented single-buffer rules.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "chromakit.h"
#include "model/format_layouts.h"

namespace cktest {

using ckmodel::Layout;
using FormatInfo = ckmodel::FormatLayout;

inline FormatInfo format_info(ColorFormatId id) {
  const FormatInfo f = ckmodel::layout_of(id);
  if (!f.known) ADD_FAILURE() << "no layout for format " << id;
  return f;
}

// Every (source, target) pair of the registry with its converter.
struct RegistryPair {
  ColorFormatId source, target;
  ConverterFn fn;
};
inline std::vector<RegistryPair> registry_pairs() {
  std::vector<RegistryPair> out;
  for (ColorFormatId s = 0; s < 25; ++s) {
    int32_t ids[32];
    uint32_t n = 32;
    if (ListTargetFormats(s, ids, &n) != CK_S_OK) continue;
    for (uint32_t i = 0; i < n; ++i) out.push_back({s, ids[i], GetConverter(s, ids[i])});
  }
  return out;
}

// True for the families without scaling (every conversion into a YUV layout).
inline bool unscaled(const RegistryPair& p) { return !format_info(p.target).rgb; }

// One plane's rectangle of bytes: rows of row_bytes, pitch apart, in buffer `buffer`.
struct PlaneRect {
  int32_t buffer;
  ptrdiff_t first;
  ptrdiff_t pitch;
  int32_t rows;
  int32_t row_bytes;
  int32_t sample_bytes;  // bytes of one pixel or chroma sample (a horizontal step)
  bool chroma;           // a subsampled plane: half the columns and rows of luma
};

// The planes of the rectangle (x, y, dx, dy) of a picture of height h and pitch p in a
// layout (chroma planes of separate-plane pictures have pitch cp), by the documented
// single-buffer rules. Offsets count from each buffer's base.
inline std::vector<PlaneRect> rect_planes(Layout layout, int32_t bpp, int32_t h, int32_t p,
                                          int32_t cp, int32_t x, int32_t y, int32_t dx,
                                          int32_t dy) {
  const ptrdiff_t plane = static_cast<ptrdiff_t>(h) * p;
  const int32_t cx = x / 2, cy = y / 2;
  const int32_t cw = (x + dx - 1) / 2 - cx + 1, ch = (y + dy - 1) / 2 - cy + 1;
  const int32_t sb = layout == Layout::kPacked ? 1 : bpp;  // bytes a YUV sample
  auto luma = [&](int32_t buffer, ptrdiff_t at) {
    return PlaneRect{buffer,  at + static_cast<ptrdiff_t>(y) * p + static_cast<ptrdiff_t>(x) * sb,
                     p,       dy,
                     dx * sb, sb,
                     false};
  };
  auto chroma = [&](int32_t buffer, ptrdiff_t at, ptrdiff_t pitch, int32_t bytes = 1) {
    return PlaneRect{
        buffer, at + cy * pitch + static_cast<ptrdiff_t>(cx) * bytes, pitch, ch, cw * bytes, bytes,
        true};
  };
  switch (layout) {
    case Layout::kPacked: {
      const ptrdiff_t top = p < 0 ? static_cast<ptrdiff_t>(h - 1) * -p : 0;
      return {{0, top + static_cast<ptrdiff_t>(y) * p + static_cast<ptrdiff_t>(x) * bpp, p, dy,
               dx * bpp, bpp, false}};
    }
    case Layout::kI420:
      return {luma(0, 0), chroma(0, plane, p / 2), chroma(0, plane + plane / 4, p / 2)};
    case Layout::kYv12:
      return {luma(0, 0), chroma(0, plane + plane / 4, p / 2), chroma(0, plane, p / 2)};
    case Layout::kYuva420:
      return {luma(0, 0), chroma(0, plane, p / 2), chroma(0, plane + plane / 4, p / 2),
              luma(0, plane + 2 * (plane / 4))};
    case Layout::kPaddedUv: {
      const ptrdiff_t u = static_cast<ptrdiff_t>((static_cast<int64_t>(h) + 15) & 0xFFF0) * p;
      return {luma(0, 0), chroma(0, u, p), chroma(0, u + (p >> 1), p)};
    }
    case Layout::kNv12:
      return {luma(0, 0), chroma(0, plane, p, 2 * sb)};
    case Layout::kI010: {
      const ptrdiff_t u_rows = (static_cast<ptrdiff_t>(h) + 1) / 2;
      return {luma(0, 0), chroma(0, plane, p / 2, 2),
              chroma(0, plane + u_rows * (p / 2), p / 2, 2)};
    }
    case Layout::kPlanes:
      return {luma(0, 0), chroma(1, 0, cp), chroma(2, 0, cp)};
  }
  return {};
}

// Bytes a whole picture of height h and pitch p needs in each buffer: the end of its
// last plane's last row (an odd height needs full last chroma rows).
inline std::vector<size_t> buffer_sizes(Layout layout, int32_t bpp, int32_t w, int32_t h, int32_t p,
                                        int32_t cp) {
  std::vector<size_t> sizes(layout == Layout::kPlanes ? 3 : 1, 0);
  for (const PlaneRect& r : rect_planes(layout, bpp, h, p, cp, 0, 0, w, h)) {
    const ptrdiff_t lowest = r.pitch < 0 ? r.first + (r.rows - 1) * r.pitch : r.first;
    const ptrdiff_t end = (r.pitch < 0 ? r.first : r.first + (r.rows - 1) * r.pitch) + r.row_bytes;
    EXPECT_GE(lowest, 0);
    sizes[r.buffer] = std::max(sizes[r.buffer], static_cast<size_t>(end));
  }
  return sizes;
}

// A picture of w x h in the layout of `id`, its buffers exactly as large as the
// geometry says, between guard bytes, filled with random bytes (zeros for seed 0).
class Picture {
 public:
  static constexpr size_t kGuard = 64;

  Picture(ColorFormatId id, int32_t w, int32_t h, uint32_t seed, bool bottom_up = false)
      : info_(format_info(id)), w_(w), h_(h) {
    const int32_t row = w * info_.bpp;
    p_ = (row + 3) & ~3;
    if (bottom_up && info_.layout == Layout::kPacked) p_ = -p_;
    cp_ = ((w + 1) / 2 + 3) & ~3;
    std::mt19937 rng(seed);
    for (size_t size : buffer_sizes(info_.layout, info_.bpp, w, h, p_, cp_)) {
      mem_.emplace_back(size + 2 * kGuard);
      if (seed != 0) {
        for (uint8_t& b : mem_.back()) b = static_cast<uint8_t>(rng());
      }
    }
    before_ = mem_;
  }

  SurfaceWindow window(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    return {base(0), w_, h_, p_, x, y, dx, dy};
  }
  SurfaceWindow window() { return window(0, 0, w_, h_); }
  PlanarSource planes() { return {base(0), base(1), base(2), w_, h_, p_, cp_, cp_, 0, 0, w_, h_}; }
  std::vector<PlaneRect> planes_of(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    return rect_planes(info_.layout, info_.bpp, h_, p_, cp_, x, y, dx, dy);
  }
  std::vector<PlaneRect> planes_of() const { return planes_of(0, 0, w_, h_); }
  uint8_t* at(const PlaneRect& r, int32_t row, int32_t byte) {
    return base(r.buffer) + r.first + row * r.pitch + byte;
  }
  uint8_t* base(int32_t buffer) {
    return buffer < static_cast<int32_t>(mem_.size()) ? mem_[buffer].data() + kGuard : nullptr;
  }
  const uint8_t* at(const PlaneRect& r, int32_t row, int32_t byte) const {
    return mem_[r.buffer].data() + kGuard + r.first + row * r.pitch + byte;
  }

  // Every byte outside the rectangle (x, y, dx, dy) as it was at construction (or at
  // the last settle()).
  void expect_unchanged_outside(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    std::vector<std::vector<uint8_t>> now = mem_;
    for (const PlaneRect& r : planes_of(x, y, dx, dy)) {
      for (int32_t row = 0; row < r.rows; ++row) {
        const size_t at = kGuard + r.first + row * r.pitch;
        std::memcpy(now[r.buffer].data() + at, before_[r.buffer].data() + at, r.row_bytes);
      }
    }
    for (size_t i = 0; i < mem_.size(); ++i) {
      EXPECT_TRUE(now[i] == before_[i]) << "bytes outside the rectangle changed in buffer " << i;
    }
  }
  void expect_unchanged() const {
    for (size_t i = 0; i < mem_.size(); ++i) EXPECT_TRUE(mem_[i] == before_[i]) << "buffer " << i;
  }
  void settle() { before_ = mem_; }

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  const std::vector<std::vector<uint8_t>>& memory() const { return mem_; }

 private:
  FormatInfo info_;
  int32_t w_, h_, p_ = 0, cp_ = 0;
  std::vector<std::vector<uint8_t>> mem_;
  std::vector<std::vector<uint8_t>> before_;
};

// Calls a registry converter with a window or a planes source as its source id needs.
inline int32_t convert(const RegistryPair& pair, const SurfaceWindow& dst, Picture& src, int32_t x,
                       int32_t y, int32_t dx, int32_t dy) {
  if (pair.source == COLOR_FORMAT_PLANES) {
    PlanarSource ps = src.planes();
    ps.x = x;
    ps.y = y;
    ps.dx = dx;
    ps.dy = dy;
    return reinterpret_cast<PlanarConverterFn>(pair.fn)(dst, ps);
  }
  return reinterpret_cast<WindowConverterFn>(pair.fn)(dst, src.window(x, y, dx, dy));
}

}  // namespace cktest
