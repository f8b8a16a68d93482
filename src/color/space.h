// Colour spaces: the coefficients of each supported matrix and the sample ranges of
// limited and full range, and the builder of the RGB-to-YUV tables of a context.
// Builds on core/context.h.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace ck {

// Luma weights (summing to 1) and the full extents of the colour differences,
// R - Y in -(1 - Kr)..(1 - Kr) and B - Y likewise, so 2 (1 - Kr) and 2 (1 - Kb). The
// green terms of YUV to RGB are -b_extent Kb / Kg (from U) and -r_extent Kr / Kg
// (from V). Every value is the standard's exact decimal; BT.601 keeps the six-digit
// green coefficients it publishes.
struct MatrixCoefficients {
  double kr, kg, kb;
  double r_extent, b_extent;
  double g_from_u, g_from_v;
};

// Steps of each range in 8 bits: luma black at y_offset, luma_steps up to white;
// chroma spans chroma_steps around 128 and is clamped to chroma_min..chroma_max
// around it.
struct RangeScale {
  int32_t y_offset;
  double luma_steps;
  double chroma_steps;
  int32_t chroma_min, chroma_max;
};

// Null for an id this library does not know.
const MatrixCoefficients* matrix_coefficients(int32_t matrix) noexcept;
const RangeScale* range_scale(int32_t range) noexcept;
bool valid_color_space(int32_t matrix, int32_t range) noexcept;

// Fills the weight, luma and chroma tables of t for a valid colour space; the chroma
// mode is left as it is.
void build_rgb_to_yuv_tables(RgbYuvTables& t, ColorSpace space) noexcept;

}  // namespace ck
