// Pixel formats, scale classes and the addressing rules every dispatcher shares.
// Builds on the public records of chromakit.h; holds no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chromakit.h"

namespace ck {

// Internal pixel-format index. Dispatch tables are indexed by it, so the values are
// fixed; 5 is never a format.
enum PixelFormat : int32_t {
  FMT_RGB32 = 0,     // 0x00RRGGBB
  FMT_BGR32 = 1,     // 0x00BBGGRR
  FMT_RGB24 = 2,     // bytes B, G, R
  FMT_RGB565 = 3,    // red 15..11, green 10..5, blue 4..0
  FMT_RGB555 = 4,    // bit 15 zero, red 14..10, green 9..5, blue 4..0
  FMT_RGB8 = 6,      // palette slot
  FMT_RGB32_BE = 7,  // bytes spare, R, G, B (RGB-to-YUV sources only)
  FMT_RGB24_BE = 8,  // bytes R, G, B (RGB-to-YUV sources only)
  FMT_AR30 = 9,  // 2-10-10-10: alpha 3, red 29..20, green 19..10, blue 9..0 (from 10-bit YUV only)
};

// Formats 0..6 index the RGB output tables.
inline constexpr int32_t kRgbFormatCount = 7;

// Bytes per pixel of formats 0..6; 0 marks the missing format 5.
inline constexpr std::array<int32_t, kRgbFormatCount> bytes_per_pixel{4, 4, 3, 2, 2, 0, 1};

enum ScaleClass : int32_t {
  SCALE_SHRINK = 0,     // D < S
  SCALE_COPY = 1,       // D = S
  SCALE_GROW = 2,       // S < D < 2S
  SCALE_DOUBLE = 3,     // D = 2S
  SCALE_GROW_WIDE = 4,  // D > 2S
};
inline constexpr int32_t kScaleClassCount = 5;

// Scale class of one axis from the destination length d and the source length s
// (both positive). Compared in 64 bits so that 2s cannot overflow.
constexpr ScaleClass classify_scale(int32_t d, int32_t s) noexcept {
  if (d == s) return SCALE_COPY;
  if (d < s) return SCALE_SHRINK;
  const int64_t twice = 2 * static_cast<int64_t>(s);
  if (d < twice) return SCALE_GROW;
  if (d == twice) return SCALE_DOUBLE;
  return SCALE_GROW_WIDE;
}

// Ways a planar 4:2:0 picture is held in one buffer.
enum PlanarLayout : int32_t {
  LAYOUT_I420 = 0,       // Y, then U (pitch p/2), then V
  LAYOUT_YV12 = 1,       // Y, then V, then U
  LAYOUT_PADDED_UV = 2,  // Y padded to 16 rows, then rows of pitch p holding U | V
};

inline bool is_multiple_of_4(const void* p) noexcept {
  return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}
inline bool is_multiple_of_4(int32_t v) noexcept { return (v & 3) == 0; }

// The rectangle lies inside its surface; sizes and origins must already be checked
// non-negative. 64-bit sums so that x + dx cannot wrap.
inline bool rect_inside(int32_t x, int32_t dx, int32_t limit) noexcept {
  return static_cast<int64_t>(x) + dx <= limit;
}

// Address of the top row of a surface: with a negative pitch the base is the lowest
// address and the top row lies (height - 1) * |pitch| above it.
inline uint8_t* surface_top(void* base, int32_t height, int32_t pitch) noexcept {
  auto* b = static_cast<uint8_t*>(base);
  if (pitch < 0) b -= static_cast<ptrdiff_t>(height - 1) * pitch;
  return b;
}
inline const uint8_t* surface_top(const void* base, int32_t height, int32_t pitch) noexcept {
  return surface_top(const_cast<void*>(base), height, pitch);
}

// First byte of the rectangle of a surface with bpp bytes per pixel.
inline uint8_t* rect_start(const SurfaceWindow& w, int32_t bpp) noexcept {
  return surface_top(w.base, w.height, w.pitch) + static_cast<ptrdiff_t>(w.y) * w.pitch +
         static_cast<ptrdiff_t>(w.x) * bpp;
}

// base + offset computed on the integer address, so that a layout derived from
// geometry that is later rejected cannot trip pointer-overflow checks.
inline const uint8_t* offset_address(const uint8_t* base, ptrdiff_t offset) noexcept {
  return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(base) +
                                          static_cast<uintptr_t>(offset));
}

// The three planes of a planar picture held in one buffer (pitch p describes luma).
// Divisions truncate toward zero, as callers of these layouts expect.
inline PlanarSource planar_from_window(const SurfaceWindow& s, PlanarLayout layout) noexcept {
  const auto* base = static_cast<const uint8_t*>(s.base);
  const ptrdiff_t plane = static_cast<ptrdiff_t>(s.height) * s.pitch;
  PlanarSource p{};
  p.luma = base;
  p.width = s.width;
  p.height = s.height;
  p.luma_pitch = s.pitch;
  p.x = s.x;
  p.y = s.y;
  p.dx = s.dx;
  p.dy = s.dy;
  switch (layout) {
    case LAYOUT_I420:
      p.u = offset_address(base, plane);
      p.v = offset_address(p.u, plane / 4);
      p.u_pitch = p.v_pitch = s.pitch / 2;
      break;
    case LAYOUT_YV12:
      p.v = offset_address(base, plane);
      p.u = offset_address(base, plane + plane / 4);
      p.u_pitch = p.v_pitch = s.pitch / 2;
      break;
    case LAYOUT_PADDED_UV:
      // The mask keeps the low 16 bits of the rounded-up height (rounded in 64 bits, so
      // that a height near INT32_MAX cannot overflow).
      p.u = offset_address(
          base, static_cast<ptrdiff_t>((static_cast<int64_t>(s.height) + 15) & 0xFFF0) * s.pitch);
      p.v = offset_address(p.u, s.pitch >> 1);
      p.u_pitch = p.v_pitch = s.pitch;
      break;
  }
  return p;
}

// Start addresses of the rectangle in each plane of a planar source. The rectangle
// origin is never negative here; x / 2 and y / 2 round down.
struct PlaneStarts {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
};
inline PlaneStarts plane_starts(const PlanarSource& p) noexcept {
  return {p.luma + static_cast<ptrdiff_t>(p.y) * p.luma_pitch + p.x,
          p.u + static_cast<ptrdiff_t>(p.y / 2) * p.u_pitch + p.x / 2,
          p.v + static_cast<ptrdiff_t>(p.y / 2) * p.v_pitch + p.x / 2};
}

}  // namespace ck

// The records are passed by value across the C interface: pin their layout.
static_assert(offsetof(SurfaceWindow, width) == sizeof(void*));
static_assert(offsetof(SurfaceWindow, dy) == sizeof(void*) + 6 * sizeof(int32_t));
static_assert(offsetof(PlanarSource, width) == 3 * sizeof(void*));
static_assert(offsetof(PlanarSource, dy) == 3 * sizeof(void*) + 8 * sizeof(int32_t));
