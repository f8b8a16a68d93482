// Matrix coefficients, range scales and the RGB-to-YUV table builder, which rounds
// every entry once, in exact integer arithmetic.
#include "color/space.h"

#include <algorithm>
#include <cmath>

#include "color/fixed_point.h"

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

// The coefficient in ten-thousandths: exact, since every weight and extent of the
// standards has at most four decimals.
int64_t ten_thousandths(double v) noexcept { return std::llround(v * 10000); }

// num / den (den > 0) rounded to the nearest integer, ties to even, in exact integer
// arithmetic: some entries are exact ties (in BT.601 full range a blue difference of
// 443 quarter steps is 62.5 chroma steps), which floating point would settle by its
// own rounding error.
int32_t round_ratio(int64_t num, int64_t den) noexcept {
  int64_t q = num / den;
  int64_t rem = num % den;
  if (rem < 0) {
    --q;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1) != 0)) ++q;
  return static_cast<int32_t>(q);
}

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
// Cr = 128 + clamp(round(d (224 / 255) / 1.402), -112, 112). Every rounding is exact,
// to the nearest with ties to even. BT.601 limited range keeps whole steps, so its
// tables stay those the library has always used.
void build_rgb_to_yuv_tables(RgbYuvTables& t, ColorSpace space) noexcept {
  const MatrixCoefficients& m = *matrix_coefficients(space.matrix);
  const RangeScale& r = *range_scale(space.range);
  const bool whole_steps = &m == &kBt601 && space.range == kRangeLimited;
  t.luma_shift = whole_steps ? 0 : kFineLumaShift;
  const int64_t unit = int64_t{1} << t.luma_shift;
  const int64_t white = 255 * unit;
  const int64_t k[3] = {ten_thousandths(m.kr), ten_thousandths(m.kg), ten_thousandths(m.kb)};
  ColorTable* weights[3] = {&t.y_weight_r, &t.y_weight_g, &t.y_weight_b};
  for (int32_t c = 0; c < 3; ++c) {
    for (int32_t i = 0; i < 256; ++i) (*weights[c])[i] = round_ratio(i * unit * k[c], 10000);
    t.ratios.weight[c] = {unit * k[c], 10000};
  }
  // White must stay white: where the three rounded products of 255 do not add up to
  // white (BT.709 in whole steps: 54 + 182 + 18), the product rounded furthest the
  // wrong way takes the difference (there, blue: 18.411 becomes 19). BT.601 already
  // adds up.
  const int64_t missing = white - ((*weights[0])[255] + (*weights[1])[255] + (*weights[2])[255]);
  if (missing != 0) {
    // Each product's rounding error in ten-thousandths of a step, signed towards missing.
    auto short_by = [&](int32_t c) { return (white * k[c] - 10000 * (*weights[c])[255]) * missing; };
    int32_t pick = 0;
    for (int32_t c = 1; c < 3; ++c) {
      if (short_by(c) > short_by(pick)) pick = c;
    }
    (*weights[pick])[255] += static_cast<int32_t>(missing);
  }
  const auto luma_steps = static_cast<int64_t>(r.luma_steps);
  for (int32_t j = 0; j < kYFromLumaSize; ++j) {
    t.y_from_luma[j] =
        std::min(round_ratio(j * luma_steps, 255 * unit), static_cast<int32_t>(luma_steps)) +
        r.y_offset;
  }
  t.ratios.luma = {luma_steps, 255 * unit};
  const auto chroma_steps = static_cast<int64_t>(r.chroma_steps);
  const int64_t cr_den = 255 * ten_thousandths(m.r_extent) * unit;
  const int64_t cb_den = 255 * ten_thousandths(m.b_extent) * unit;
  for (int32_t d = -kRgbYuvDifferenceRange; d <= kRgbYuvDifferenceRange; ++d) {
    const size_t at = static_cast<size_t>(d + kRgbYuvDifferenceRange);
    const int64_t num = d * chroma_steps * 10000;
    t.cr_storage[at] = std::clamp(round_ratio(num, cr_den), r.chroma_min, r.chroma_max) + 128;
    t.cb_storage[at] = std::clamp(round_ratio(num, cb_den), r.chroma_min, r.chroma_max) + 128;
  }
  t.ratios.cr = {chroma_steps * 10000, cr_den};
  t.ratios.cb = {chroma_steps * 10000, cb_den};
  derive_rgb_yuv_fixed_point(t);
}

}  // namespace ck
