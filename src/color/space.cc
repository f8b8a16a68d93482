// Matrix coefficients, range scales and the RGB-to-YUV table builder. Compiled with
// -ffp-contract=off so that no fused multiply-add moves an entry by one.
#include "color/space.h"

#include <algorithm>
#include <cmath>

namespace ck {

namespace {

constexpr MatrixCoefficients kBt601{0.299, 0.587, 0.114, 1.402, 1.772, -0.344136, -0.714136};

constexpr MatrixCoefficients exact(double kr, double kg, double kb, double r_extent,
                                   double b_extent) noexcept {
  return {kr, kg, kb, r_extent, b_extent, -b_extent * kb / kg, -r_extent * kr / kg};
}
constexpr MatrixCoefficients kBt709 = exact(0.2126, 0.7152, 0.0722, 1.5748, 1.8556);
constexpr MatrixCoefficients kFcc = exact(0.30, 0.59, 0.11, 1.4, 1.78);
constexpr MatrixCoefficients kSmpte240 = exact(0.212, 0.701, 0.087, 1.576, 1.826);
constexpr MatrixCoefficients kBt2020 = exact(0.2627, 0.6780, 0.0593, 1.4746, 1.8814);

constexpr RangeScale kLimited{16, 219.0, 224.0, -112, 112};
constexpr RangeScale kFull{0, 255.0, 255.0, -128, 127};

// Nearest integer, ties to even (the default rounding mode).
int32_t round_even(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

const MatrixCoefficients* matrix_coefficients(int32_t matrix) noexcept {
  switch (matrix) {
    case kMatrixBt709:
      return &kBt709;
    case kMatrixFcc:
      return &kFcc;
    case kMatrixBt470bg:
    case kMatrixBt601:
      return &kBt601;
    case kMatrixSmpte240:
      return &kSmpte240;
    case kMatrixBt2020:
      return &kBt2020;
    default:
      return nullptr;
  }
}

const RangeScale* range_scale(int32_t range) noexcept {
  if (range == kRangeLimited) return &kLimited;
  if (range == kRangeFull) return &kFull;
  return nullptr;
}

bool valid_color_space(int32_t matrix, int32_t range) noexcept {
  return matrix_coefficients(matrix) != nullptr && range_scale(range) != nullptr;
}

// Luma: the weighted sum L of 8-bit R, G, B in steps of 2^-luma_shift (each weight
// product rounded once), scaled onto the range's luma steps with one rounding per
// entry. Chroma: the colour difference, in the same steps, over its full extent,
// scaled onto the chroma steps and clamped, e.g. BT.601 limited
// Cr = 128 + clamp(round(d (224 / 255) / 1.402), -112, 112). BT.601 limited range keeps
// whole steps, so its tables stay those the library has always used.
void build_rgb_to_yuv_tables(RgbYuvTables& t, ColorSpace space) noexcept {
  const MatrixCoefficients& m = *matrix_coefficients(space.matrix);
  const RangeScale& r = *range_scale(space.range);
  const bool whole_steps = &m == &kBt601 && space.range == kRangeLimited;
  t.luma_shift = whole_steps ? 0 : kFineLumaShift;
  const double unit = 1 << t.luma_shift;
  const int32_t white = 255 << t.luma_shift;
  for (int32_t i = 0; i < 256; ++i) {
    t.y_weight_r[i] = round_even(i * unit * m.kr);
    t.y_weight_g[i] = round_even(i * unit * m.kg);
    t.y_weight_b[i] = round_even(i * unit * m.kb);
  }
  // White must stay white: where the three rounded products of 255 do not add up to
  // white (BT.709 in whole steps: 54 + 182 + 18), the product rounded furthest the
  // wrong way takes the difference (there, blue: 18.411 becomes 19). BT.601 already
  // adds up.
  ColorTable* weights[3] = {&t.y_weight_r, &t.y_weight_g, &t.y_weight_b};
  const double exact[3] = {white * m.kr, white * m.kg, white * m.kb};
  const int32_t missing = white - (t.y_weight_r[255] + t.y_weight_g[255] + t.y_weight_b[255]);
  if (missing != 0) {
    int32_t pick = 0;
    for (int32_t c = 1; c < 3; ++c) {
      if ((exact[c] - (*weights[c])[255]) * missing >
          (exact[pick] - (*weights[pick])[255]) * missing) {
        pick = c;
      }
    }
    (*weights[pick])[255] += missing;
  }
  const double y_scale = r.luma_steps / 255.0 / unit;
  const auto luma_max = static_cast<int32_t>(r.luma_steps);
  for (int32_t j = 0; j < kYFromLumaSize; ++j) {
    t.y_from_luma[j] = std::min(round_even(j * y_scale), luma_max) + r.y_offset;
  }
  const double cr_scale = (r.chroma_steps / 255.0) / m.r_extent / unit;
  const double cb_scale = (r.chroma_steps / 255.0) / m.b_extent / unit;
  for (int32_t d = -kRgbYuvDifferenceRange; d <= kRgbYuvDifferenceRange; ++d) {
    const size_t at = static_cast<size_t>(d + kRgbYuvDifferenceRange);
    t.cr_storage[at] = std::clamp(round_even(d * cr_scale), r.chroma_min, r.chroma_max) + 128;
    t.cb_storage[at] = std::clamp(round_even(d * cb_scale), r.chroma_min, r.chroma_max) + 128;
  }
}

}  // namespace ck
