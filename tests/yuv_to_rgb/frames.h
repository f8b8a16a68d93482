// Pictures and guarded destination surfaces for the whole-conversion tests, and the
// check of a converted surface against the reference model.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "chromakit.h"
#include "harness.h"
#include "reference_model.h"

namespace yuvtest {

// A planar 4:2:0 picture with random samples in three exactly sized planes, so that
// the address sanitizer catches a read past any plane.
struct Picture {
  int32_t width = 0, height = 0, y_pitch = 0, uv_pitch = 0;
  std::vector<uint8_t> y, u, v;

  // fast_pitches: chroma pitch = luma pitch / 2, as the fast paths step it.
  static Picture random(Rng& rng, int32_t width, int32_t height, bool fast_pitches = false) {
    Picture p;
    p.width = width;
    p.height = height;
    p.y_pitch = (width + 3) / 4 * 4 + 4 * rng.uniform(0, 2);
    p.uv_pitch = fast_pitches ? p.y_pitch / 2 : (width + 1) / 2 + rng.uniform(0, 3);
    p.y = rng.bytes(size_t(height) * size_t(p.y_pitch));
    p.u = rng.bytes(size_t((height + 1) / 2) * size_t(p.uv_pitch));
    p.v = rng.bytes(size_t((height + 1) / 2) * size_t(p.uv_pitch));
    return p;
  }
  PlanarSource planes(int32_t x, int32_t y0, int32_t dx, int32_t dy) const {
    return {y.data(), u.data(), v.data(), width, height, y_pitch,
            uv_pitch, uv_pitch, x,        y0,    dx,     dy};
  }
};

// A destination surface in guarded memory: pitch = the row rounded up to 4 bytes plus
// slack words, negative for a bottom-up surface.
class Surface {
 public:
  Surface(PixelFormat f, int32_t width, int32_t height, int32_t slack_words, bool bottom_up)
      : width_(width),
        height_(height),
        pitch_(((width * model::bytes_of(f) + 3) / 4 + slack_words) * 4 * (bottom_up ? -1 : 1)),
        mem_(size_t(height) * size_t(std::abs(pitch_))) {}

  SurfaceWindow window(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    window_ = {mem_.data(), width_, height_, pitch_, x, y, dx, dy};
    return window_;
  }
  uint8_t* memory() { return mem_.data(); }
  std::vector<uint8_t> pixels() const { return mem_.pixels(); }
  bool untouched() const {
    return mem_.guards_intact() &&
           pixels() == std::vector<uint8_t>(pixels().size(), Guarded::kSentinel);
  }

  // The memory equals the model's conversion of src into the last window, byte for
  // byte, and the guards around it are intact.
  ::testing::AssertionResult matches_model(PixelFormat f, bool hue, const PlanarSource& src,
                                           YuvSourceKind source = SRC_PLANAR8) const {
    std::vector<uint8_t> want(pixels().size(), Guarded::kSentinel);
    model::convert_frame(f, hue, window_, src, want, source);
    if (!mem_.guards_intact()) return ::testing::AssertionFailure() << "guard bytes overwritten";
    const std::vector<uint8_t> got = pixels();
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i] != want[i]) {
        const size_t p = size_t(std::abs(pitch_));
        return ::testing::AssertionFailure()
               << "memory row " << i / p << " byte " << i % p << ": got " << int(got[i])
               << ", want " << int(want[i]);
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  int32_t width_, height_, pitch_;
  Guarded mem_;
  SurfaceWindow window_{};
};

// S and D of one axis for class c, S at most s_max.
inline std::pair<int32_t, int32_t> axis(Rng& rng, ScaleClass c, int32_t s_max) {
  switch (c) {
    case SCALE_SHRINK: {
      const int32_t s = rng.uniform(2, s_max);
      return {s, rng.uniform(1, s - 1)};
    }
    case SCALE_COPY: {
      const int32_t s = rng.uniform(1, s_max);
      return {s, s};
    }
    case SCALE_GROW: {
      const int32_t s = rng.uniform(2, s_max);
      return {s, rng.uniform(s + 1, 2 * s - 1)};
    }
    case SCALE_DOUBLE: {
      const int32_t s = rng.uniform(1, s_max);
      return {s, 2 * s};
    }
    case SCALE_GROW_WIDE: {
      const int32_t s = rng.uniform(1, s_max / 2 + 1);
      return {s, rng.uniform(2 * s + 1, 5 * s + 4)};
    }
  }
  return {};
}

// The random geometry of the whole-conversion tests: a scale class on each axis, the
// source rectangle (origin 0..3, at most 30 x 14 samples) and the destination size,
// drawn in this order.
struct RandomGeometry {
  ScaleClass across, down;
  int32_t sdx, dx, sdy, dy, sx, sy;

  static RandomGeometry draw(Rng& rng) {
    RandomGeometry g{};
    g.across = kClasses[rng.uniform(0, 4)];
    g.down = kClasses[rng.uniform(0, 4)];
    std::tie(g.sdx, g.dx) = axis(rng, g.across, 30);
    std::tie(g.sdy, g.dy) = axis(rng, g.down, 14);
    g.sx = rng.uniform(0, 3);
    g.sy = rng.uniform(0, 3);
    return g;
  }
  std::string describe() const {
    return std::string(class_name(across)) + " " + std::to_string(sdx) + "->" + std::to_string(dx) +
           " x " + class_name(down) + " " + std::to_string(sdy) + "->" + std::to_string(dy) +
           " src at " + std::to_string(sx) + "," + std::to_string(sy);
  }
};

using PlanarEntry = int32_t (*)(SurfaceWindow, PlanarSource);
inline PlanarEntry planes_entry(PixelFormat f) {
  switch (f) {
    case FMT_RGB32:
      return &planes_to_rgb32;
    case FMT_BGR32:
      return &planes_to_bgr32;
    case FMT_RGB24:
      return &planes_to_rgb24;
    case FMT_RGB565:
      return &planes_to_rgb565;
    case FMT_RGB555:
      return &planes_to_rgb555;
    case FMT_RGB8:
      return &planes_to_rgb8;
    default:
      return nullptr;
  }
}

}  // namespace yuvtest
