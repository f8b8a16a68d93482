// The fixed-point forms of the RGB-to-YUV and YUV-to-RGB tables that the vector
// kernels compute (RgbYuvFixedPoint, YuvRgbFixedPoint in core/context.h). Builds on
// core/context.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

namespace ck {

// The rounding multiply-high of the vector kernels: (x m + 2^14) >> 15, rounding
// toward minus infinity on the final shift.
constexpr int32_t q15(int32_t x, int32_t m) noexcept { return (x * m + (1 << 14)) >> 15; }

// Derives t.fixed from the tables of t and checks it against every entry it replaces;
// t.fixed.usable says whether it matched them all. Leaves the tables as they are.
void derive_rgb_yuv_fixed_point(RgbYuvTables& t) noexcept;

// Derives t.fixed from the colour tables, hue flag and byte planes of t and checks it
// against every entry; t.fixed.usable says whether the vector kernels may use it.
void derive_yuv_rgb_fixed_point(YuvRgbTables& t) noexcept;

// Derives t.fixed from the 10-bit tables of t (the hue terms only when hue_active)
// and checks it against all 1024 entries of each; t.fixed.usable says whether the
// vector kernels may use it, t.fixed.wide_runs whether in runs of 128 codes.
void derive_deep_yuv_rgb_fixed_point(DeepYuvRgbTables& t, bool hue_active) noexcept;

// One entry of a fixed-point 10-bit table, as the vector kernels compute it: 32-bit
// lanes whose product wraps, arithmetic shift. (The luma entry is then clamped to
// the table's flat ends.)
constexpr int32_t deep_term(const DeepFixedTerm& t, int32_t code) noexcept {
  const uint32_t sum = static_cast<uint32_t>(code) * static_cast<uint32_t>(t.mul) +
                       static_cast<uint32_t>(t.bias[static_cast<size_t>(code >> kDeepRunBits)]);
  return static_cast<int32_t>(sum) >> t.shift;
}
constexpr int32_t deep_luma_term(const DeepYuvRgbFixedPoint& f, int32_t code) noexcept {
  const int32_t e = deep_term(f.luma, code);
  return e < f.luma_min ? f.luma_min : e > f.luma_max ? f.luma_max : e;
}

// One entry of a fixed-point YUV-to-RGB table, as the vector kernels compute it.
constexpr int32_t yuv_rgb_chroma_term(YuvRgbFixedTerm term, int32_t sample) noexcept {
  return q15((sample - 128) * (1 << term.shift), term.mul);
}
constexpr int32_t yuv_rgb_luma_term(const YuvRgbFixedPoint& f, int32_t sample) noexcept {
  const int32_t y = sample < f.luma_lo ? f.luma_lo : sample > f.luma_hi ? f.luma_hi : sample;
  return q15((y - f.luma_origin) * (1 << f.luma.shift), f.luma.mul) + f.luma_add;
}

}  // namespace ck
