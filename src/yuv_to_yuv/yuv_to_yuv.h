// YUV-to-YUV conversion: planar 4:2:0 copies with colour adjustment and chroma
// re-siting, the YV12 and NV12 reorderings, and packed 4:2:2 output. Builds on
// core/format.h for geometry and color/adjust.h for the adjustment tables.
#pragma once

#include <cstdint>

#include "chromakit.h"
#include "core/band.h"
#include "core/context.h"

namespace ck {

// ---- Geometry shared by every converter here --------------------------------

// Horizontal and vertical factor between the destination and the source rectangle:
// 1 when the lengths are equal, 2 when the destination is twice the source.
struct YuvFactors {
  int32_t fx;
  int32_t fy;
};

// Checks a destination surface against a source luma plane (given as a window:
// base, width, height, luma pitch and rectangle). Fails when a base or pitch is not a
// multiple of 4, a surface size or rectangle size is below 1, an origin is negative,
// a rectangle reaches past its surface, or a destination length is neither the
// source length nor twice it. On success stores the two factors.
bool validate_yuv_rects(const SurfaceWindow& dst, const SurfaceWindow& src_luma,
                        YuvFactors& factors) noexcept;

// The luma plane of a planar source seen as a window, for validate_yuv_rects.
inline SurfaceWindow luma_window(const PlanarSource& p) noexcept {
  return {const_cast<uint8_t*>(p.luma), p.width, p.height, p.luma_pitch, p.x, p.y, p.dx, p.dy};
}

// Moves one axis of a rectangle pair onto the 2x2 chroma grid of the destination:
// an odd destination position steps forward one (and the source by the factor), then
// an odd destination length drops its last sample (and the source the factor). The
// destination parity alone decides, so the source position may end up odd. Returns
// false, and leaves the four values untouched, when either length is no longer
// positive.
bool align_rect_pair(int32_t& dst_pos, int32_t& dst_size, int32_t& src_pos, int32_t& src_size,
                     int32_t factor) noexcept;

// Whether n bytes at a and m bytes at b share no byte.
inline bool disjoint(const uint8_t* a, int64_t n, const uint8_t* b, int64_t m) noexcept {
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x + static_cast<uintptr_t>(n) <= y || y + static_cast<uintptr_t>(m) <= x;
}

// Every converter here converts only the rows of its band (core/band.h): row pairs
// of the aligned destination rectangle for the planar outputs (so a band's chroma rows
// are whole), destination rows for the packed outputs.

// ---- Planar 4:2:0 destinations ----------------------------------------------

// Copies the rectangle into an I420 buffer, passing every sample through the colour
// context's adjustment tables while an adjustment is active, and re-sites chroma by averaging
// when the aligned source origin is odd. 0 done (or nothing left after alignment),
// -1 rejected.
int32_t convert_yuv420_planar(const ConvertTables& tables, const SurfaceWindow& dst,
                              const PlanarSource& src, RowBand band = kWholePicture) noexcept;
// The same without colour adjustment.
int32_t copy_yuv420_planar(const ConvertTables& tables, const SurfaceWindow& dst,
                           const PlanarSource& src, RowBand band = kWholePicture) noexcept;
// Into a YV12 buffer (V plane first); adjusts like convert_yuv420_planar but needs an
// even aligned source origin.
int32_t convert_yuv420_to_yv12(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band = kWholePicture) noexcept;
// Luma plane plus one interleaved U,V plane (src) into an I420 buffer; no adjustment.
int32_t convert_nv12_to_i420(const ConvertTables& tables, const SurfaceWindow& dst,
                             const SurfaceWindow& src, RowBand band = kWholePicture) noexcept;

// ---- Packed 4:2:2 destinations ----------------------------------------------

// One row of packed output: width luma samples and width / 2 samples of each chroma
// row become 2 * width bytes at dst. The width is even (an odd last pixel is not
// written).
using PackedRow = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                           int32_t width) noexcept;

int32_t convert_yuv420_to_yuy2(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band = kWholePicture) noexcept;
int32_t convert_yuv420_to_uyvy(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band = kWholePicture) noexcept;

// Plain rows without adjustment: one pixel pair at a time, the reference for the
// accelerated rows.
void yuy2_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept;
void uyvy_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept;

// One row of an interleaved chroma plane split in two: bytes 2c and 2c + 1 of uv
// become u[c] and v[c] for c = 0..n - 1. Reads exactly 2n bytes, writes n to each.
using SplitRow = void (*)(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept;
// The plain split, the reference for the accelerated ones.
void split_uv_row(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept;

// One row through a byte table: out[c] = table[in[c]] for c = 0..n - 1, each sample
// read before its output is written.
using MapRow = void (*)(const uint8_t* table, const uint8_t* in, uint8_t* out, int32_t n) noexcept;
void map_row(const uint8_t* table, const uint8_t* in, uint8_t* out, int32_t n) noexcept;

// One chroma component adjusted with hue from the byte planes of its two terms
// (core/context.h): out[c] = clip(direct[a[c]] + cross[b[c]]) to 0..255,
// c = 0..n - 1, each sample read before its output is written.
using HueRow = void (*)(const HueTerms& t, const uint8_t* a, const uint8_t* b, uint8_t* out,
                        int32_t n) noexcept;

// Copies n bytes between blocks that do not overlap.
using CopyBlock = void (*)(const uint8_t* in, uint8_t* out, int32_t n) noexcept;
void copy_block(const uint8_t* in, uint8_t* out, int32_t n) noexcept;

// The accelerated rows of one vector level, byte-identical to the plain rows: the
// portable rows (two pixel pairs per 64-bit store, the plain split), overridden by
// vector rows where the level has them. The packed rows read exactly width luma bytes
// and width / 2 bytes of each chroma row.
struct YuvRowKernels {
  PackedRow yuy2;
  PackedRow uyvy;
  SplitRow split_uv;
  CopyBlock copy;
  MapRow map;  // for rows that do not overlap their source
  HueRow hue;  // likewise; null where the level has none (the sample loop is faster)
};
// The table of a level (core/cpu.h); without an argument, of the level in use.
const YuvRowKernels& yuv_row_kernels(uint32_t level) noexcept;
const YuvRowKernels& yuv_row_kernels() noexcept;

// Vector levels that override the accelerated rows, each over the level below.
namespace sse2 {
void override_yuv_rows(YuvRowKernels& k) noexcept;
}
namespace avx2 {
void override_yuv_rows(YuvRowKernels& k) noexcept;
}
namespace avx512 {
void override_yuv_rows(YuvRowKernels& k) noexcept;
}

// The rows of the level in use.
void yuy2_row_accelerated(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int32_t width) noexcept;
void uyvy_row_accelerated(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int32_t width) noexcept;

}  // namespace ck
