// Read policies of the RGB-to-YUV sources that core/pixel.h does not cover: the
// byte-reversed 32- and 24-bit layouts and 32-bit pixels whose fourth byte is alpha,
// plus a faster 3-byte read for FMT_RGB24. Each has the read half of a pixel policy
// (kFormat, Word, kBytes, load, to_rgb); the other sources use core/pixel.h as it is.
#pragma once

#include <cstdint>

#include "core/pixel.h"

namespace ck {

// Bytes spare, red, green, blue: the word reads 0xBBGGRRxx.
struct Rgb32Be {
  constexpr Rgb32Be() noexcept = default;
  constexpr explicit Rgb32Be(const Palette& /*palette*/) noexcept {}
  using Word = uint32_t;
  static constexpr PixelFormat kFormat = FMT_RGB32_BE;
  static constexpr int32_t kBytes = 4;
  static Word load(const uint8_t* p) noexcept { return load_bytes<Word, 4>(p); }
  static constexpr Rgb to_rgb(Word w) noexcept {
    return {(w >> 8) & 0xFF, (w >> 16) & 0xFF, w >> 24};
  }
};

// Bytes red, green, blue: the word reads 0x00BBGGRR.
struct Rgb24Be {
  constexpr Rgb24Be() noexcept = default;
  constexpr explicit Rgb24Be(const Palette& /*palette*/) noexcept {}
  using Word = uint32_t;
  static constexpr PixelFormat kFormat = FMT_RGB24_BE;
  static constexpr int32_t kBytes = 3;
  static Word load(const uint8_t* p) noexcept { return Rgb24::load(p); }
  static constexpr Rgb to_rgb(Word w) noexcept { return {w & 0xFF, (w >> 8) & 0xFF, w >> 16}; }
};

// Bytes blue, green, red, alpha: the FMT_RGB32 layout with its fourth byte kept.
struct Rgba32 {
  constexpr Rgba32() noexcept = default;
  constexpr explicit Rgba32(const Palette& /*palette*/) noexcept {}
  using Word = uint32_t;
  static constexpr int32_t kBytes = 4;
  static Word load(const uint8_t* p) noexcept { return load_bytes<Word, 4>(p); }
  static constexpr Rgb to_rgb(Word w) noexcept { return Rgb32::to_rgb(w); }
  static constexpr uint8_t alpha(Word w) noexcept { return static_cast<uint8_t>(w >> 24); }
};

}  // namespace ck

// The seven source layouts of the planar conversion: entry-name prefix and read policy.
// The read policy's kFormat is the row of rgb_to_yuv_row_pairs it fills.
#define CK_RGB_TO_YUV_SOURCES(X) \
  X(rgb32, Rgb32)                \
  X(rgb24, Rgb24)                \
  X(rgb565, Rgb565)              \
  X(rgb555, Rgb555)              \
  X(rgb8, Rgb8)                  \
  X(rgb32_be, Rgb32Be)           \
  X(rgb24_be, Rgb24Be)
