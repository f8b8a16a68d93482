// The fixed-point forms of the RGB-to-YUV tables that the vector kernels compute
// (RgbYuvFixedPoint in core/context.h). Builds on core/context.h.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace ck {

// The rounding multiply-high of the vector kernels: (x m + 2^14) >> 15, rounding
// toward minus infinity on the final shift.
constexpr int32_t q15(int32_t x, int32_t m) noexcept { return (x * m + (1 << 14)) >> 15; }

// Derives t.fixed from the tables of t and checks it against every entry it replaces;
// t.fixed.usable says whether it matched them all. Leaves the tables as they are.
void derive_rgb_yuv_fixed_point(RgbYuvTables& t) noexcept;

}  // namespace ck
