// Pixel policies: how one pixel of each RGB layout is loaded, stored, built from
// 8-bit channels, read back into channels, and averaged with another pixel of the
// same layout. Nothing here walks a row; the walkers of each subsystem take a policy
// as a template parameter. Builds on the palette tables for the 8-bit layout.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "color/palette.h"
#include "core/format.h"

namespace ck {

static_assert(std::endian::native == std::endian::little,
              "multi-byte pixels are stored least significant byte first");

// Channels of one pixel, 0..255 each.
struct Rgb {
  uint32_t r, g, b;
};

// Packed average of two pixels: floor((a + b) / 2) in every field at once, with no
// carry between fields. mask has every field's top bit cleared.
template <class Word, uint32_t kMask>
constexpr Word packed_average(Word a, Word b) noexcept {
  return static_cast<Word>((a & b) + (((a ^ b) >> 1) & kMask));
}

template <class Word, int32_t kSize>
inline Word load_bytes(const uint8_t* p) noexcept {
  Word w = 0;
  std::memcpy(&w, p, kSize);
  return w;
}
template <class Word, int32_t kSize>
inline void store_bytes(uint8_t* p, Word w) noexcept {
  std::memcpy(p, &w, kSize);
}

// A policy is a small object made from the palette of the conversion's context:
// `const Px px(tables.palette);` then px.average, px.from_rgb, px.to_rgb. Only the
// 8-bit layout keeps the pointer; the packed layouts are empty and every member is
// static.
//
// What every packed layout shares: its word, its size in memory, and the packed
// average with its field mask.
template <class W, int32_t kSize, uint32_t kMask>
struct PackedPixel {
  constexpr PackedPixel() noexcept = default;
  constexpr explicit PackedPixel(const Palette& /*palette*/) noexcept {}
  using Word = W;
  static constexpr int32_t kBytes = kSize;
  static constexpr uint32_t kAverageMask = kMask;
  static Word load(const uint8_t* p) noexcept { return load_bytes<Word, kSize>(p); }
  static void store(uint8_t* p, Word w) noexcept { store_bytes<Word, kSize>(p, w); }
  static constexpr Word average(Word a, Word b) noexcept { return packed_average<Word, kMask>(a, b); }
};

struct Rgb32 : PackedPixel<uint32_t, 4, 0x7F7F7F> {
  using PackedPixel::PackedPixel;
  static constexpr PixelFormat kFormat = FMT_RGB32;
  static constexpr Word from_rgb(uint32_t r, uint32_t g, uint32_t b) noexcept { return r << 16 | g << 8 | b; }
  static constexpr Rgb to_rgb(Word w) noexcept { return {(w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF}; }
};

struct Bgr32 : PackedPixel<uint32_t, 4, 0x7F7F7F> {
  using PackedPixel::PackedPixel;
  static constexpr PixelFormat kFormat = FMT_BGR32;
  static constexpr Word from_rgb(uint32_t r, uint32_t g, uint32_t b) noexcept { return b << 16 | g << 8 | r; }
  static constexpr Rgb to_rgb(Word w) noexcept { return {w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF}; }
};

// Three bytes B, G, R held in a word as 0x00RRGGBB; the packed average of two such
// words is the byte-by-byte average.
struct Rgb24 : PackedPixel<uint32_t, 3, 0x7F7F7F> {
  using PackedPixel::PackedPixel;
  static constexpr PixelFormat kFormat = FMT_RGB24;
  // Byte by byte: a 3-byte memcpy into a word goes through the stack and stalls.
  static Word load(const uint8_t* p) noexcept {
    return static_cast<Word>(p[0]) | static_cast<Word>(p[1]) << 8 | static_cast<Word>(p[2]) << 16;
  }
  static void store(uint8_t* p, Word w) noexcept {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
  }
  static constexpr Word from_rgb(uint32_t r, uint32_t g, uint32_t b) noexcept { return r << 16 | g << 8 | b; }
  static constexpr Rgb to_rgb(Word w) noexcept { return {(w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF}; }
};

// Red 15..11, green 10..5, blue 4..0. Channels widen by a plain shift (no bit
// replication) and narrow by truncation.
struct Rgb565 : PackedPixel<uint16_t, 2, 0x7BEF> {
  using PackedPixel::PackedPixel;
  static constexpr PixelFormat kFormat = FMT_RGB565;
  static constexpr Word pack(uint32_t r5, uint32_t g6, uint32_t b5) noexcept {
    return static_cast<Word>(r5 << 11 | g6 << 5 | b5);
  }
  static constexpr Word from_rgb(uint32_t r, uint32_t g, uint32_t b) noexcept { return pack(r >> 3, g >> 2, b >> 3); }
  static constexpr Rgb to_rgb(Word w) noexcept {
    return {static_cast<uint32_t>(w >> 11) << 3, static_cast<uint32_t>((w >> 5) & 0x3F) << 2,
            static_cast<uint32_t>(w & 0x1F) << 3};
  }
};

// Bit 15 spare (written 0), red 14..10, green 9..5, blue 4..0.
struct Rgb555 : PackedPixel<uint16_t, 2, 0x3DEF> {
  using PackedPixel::PackedPixel;
  static constexpr PixelFormat kFormat = FMT_RGB555;
  static constexpr Word pack(uint32_t r5, uint32_t g5, uint32_t b5) noexcept {
    return static_cast<Word>(r5 << 10 | g5 << 5 | b5);
  }
  static constexpr Word from_rgb(uint32_t r, uint32_t g, uint32_t b) noexcept { return pack(r >> 3, g >> 3, b >> 3); }
  static constexpr Rgb to_rgb(Word w) noexcept {
    return {static_cast<uint32_t>((w >> 10) & 0x1F) << 3, static_cast<uint32_t>((w >> 5) & 0x1F) << 3,
            static_cast<uint32_t>(w & 0x1F) << 3};
  }
};

// A palette slot. Reading goes through the palette's colours (an empty slot reads as
// white), writing through its inverse colour map; the average of two slots is the
// map's slot for the mean of their two colours, each channel truncated to its 4-bit
// cell.
struct Rgb8 {
  explicit Rgb8(const Palette& palette) noexcept : palette_(&palette) {}
  using Word = uint8_t;
  static constexpr PixelFormat kFormat = FMT_RGB8;
  static constexpr int32_t kBytes = 1;
  static Word load(const uint8_t* p) noexcept { return *p; }
  static void store(uint8_t* p, Word w) noexcept { *p = w; }
  Word average(Word a, Word b) const noexcept {
    const uint32_t ca = palette_->rgb[a];
    const uint32_t cb = palette_->rgb[b];
    const uint32_t r = ((ca & 0xFF) + (cb & 0xFF)) >> 5;
    const uint32_t g = (((ca >> 8) & 0xFF) + ((cb >> 8) & 0xFF)) >> 5;
    const uint32_t bl = (((ca >> 16) & 0xFF) + ((cb >> 16) & 0xFF)) >> 5;
    return palette_->inverse_map[r << 8 | g << 4 | bl];
  }
  Word from_rgb(uint32_t r, uint32_t g, uint32_t b) const noexcept {
    return from_cell(static_cast<uint32_t>(inverse_map_cell(r, g, b)));
  }
  Word from_cell(uint32_t cell) const noexcept { return palette_->inverse_map[cell]; }
  Rgb to_rgb(Word w) const noexcept {
    const uint32_t c = palette_->rgb[w];
    return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
  }

 private:
  const Palette* palette_;
};

}  // namespace ck
