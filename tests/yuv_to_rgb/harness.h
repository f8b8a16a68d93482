// Shared helpers of the YUV-to-RGB tests: seeded random data, colour settings and a
// palette that make every table term matter, guarded buffers, and names for traces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "color/adjust.h"
#include "color/palette.h"
#include "core/format.h"

namespace yuvtest {

using namespace ck;

inline constexpr PixelFormat kFormats[] = {FMT_RGB32,  FMT_BGR32,  FMT_RGB24,
                                           FMT_RGB565, FMT_RGB555, FMT_RGB8};
inline constexpr ScaleClass kClasses[] = {SCALE_SHRINK, SCALE_COPY, SCALE_GROW, SCALE_DOUBLE,
                                          SCALE_GROW_WIDE};

inline const char* format_name(PixelFormat f) {
  switch (f) {
    case FMT_RGB32:
      return "rgb32";
    case FMT_BGR32:
      return "bgr32";
    case FMT_RGB24:
      return "rgb24";
    case FMT_RGB565:
      return "rgb565";
    case FMT_RGB555:
      return "rgb555";
    case FMT_RGB8:
      return "rgb8";
    default:
      return "?";
  }
}
inline const char* class_name(ScaleClass c) {
  static const char* names[] = {"shrink", "copy", "grow", "double", "grow_wide"};
  return names[c];
}

// Seeds are reproducible; YUV_TEST_SEED replays one seed in the random tests.
inline uint32_t base_seed() {
  const char* env = std::getenv("YUV_TEST_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 0)) : 20240611u;
}

class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  int32_t uniform(int32_t lo, int32_t hi) {  // inclusive
    return std::uniform_int_distribution<int32_t>(lo, hi)(gen_);
  }
  bool coin() { return uniform(0, 1) == 1; }
  // Four bytes from each 32-bit draw: the generator's words are uniform, and a draw
  // through a distribution for every byte took most of the time of the longest tests.
  std::vector<uint8_t> bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i += 4) {
      const uint32_t word = gen_();
      for (size_t k = 0; k < 4 && i + k < n; ++k) v[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    return v;
  }

 private:
  std::mt19937 gen_;
};

// Colour settings for the duration of a test, back to neutral afterwards. Strong
// settings push sums past both ends of the clip range; a hue gives cross terms.
class ScopedColor {
 public:
  ScopedColor(float brightness, float contrast, float saturation, float hue) {
    set_color_adjustments(brightness, contrast, saturation, hue);
  }
  ~ScopedColor() { set_color_adjustments(0, 0, 0, 0); }
};

// Installs a full palette (a colour cube plus grays and odd colours in shuffled slots)
// so that 8-bit averages and the inverse map both vary; restores the load state.
class ScopedPalette {
 public:
  ScopedPalette() {
    std::vector<uint32_t> colors(256), slots(256);
    int32_t n = add_color_cube(0, colors.data());
    Rng rng(7);
    for (; n < 256; ++n) colors[n] = static_cast<uint32_t>(rng.uniform(0, 0xFFFFFF));
    for (uint32_t i = 0; i < 256; ++i) slots[i] = (i * 97 + 13) & 255;
    set_palette(256, colors.data(), slots.data());
  }
  ~ScopedPalette() {
    palette_rgb.fill(0);
    init_palette_tables();
  }
};

// A pixel buffer surrounded by guard bytes. The pixels start `guard` bytes in; check()
// reports any guard byte that changed.
class Guarded {
 public:
  static constexpr uint8_t kSentinel = 0xA5;
  Guarded(size_t bytes, size_t guard = 32) : guard_(guard), data_(bytes + 2 * guard, kSentinel) {}
  uint8_t* data() { return data_.data() + guard_; }
  std::vector<uint8_t> pixels() const {
    return {data_.begin() + static_cast<ptrdiff_t>(guard_),
            data_.end() - static_cast<ptrdiff_t>(guard_)};
  }
  bool guards_intact() const {
    for (size_t i = 0; i < guard_; ++i) {
      if (data_[i] != kSentinel || data_[data_.size() - 1 - i] != kSentinel) return false;
    }
    return true;
  }

 private:
  size_t guard_;
  std::vector<uint8_t> data_;
};

}  // namespace yuvtest
