// Rebuilds the colour tables of a context from its four adjustment settings and its
// colour space. Compiled with -ffp-contract=off: entries are products rounded
// ties-to-even, and a fused multiply-add could move one by a step.
#include "color/adjust.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "color/fixed_point.h"
#include "color/space.h"
#include "core/tables.h"

namespace ck {

namespace {

// Hue turns the (U, V) pair by t: U' = U cos t - V sin t, V' = V cos t + U sin t.
constexpr double kHueCrossUV = -1.0;
constexpr double kHueCrossVU = 1.0;

constexpr double kPi = std::numbers::pi;

int32_t round_even(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

// The byte planes of the colour tables (see YuvRgbPlanes), from the finished tables.
void build_color_planes(YuvRgbTables& rgb) noexcept {
  YuvRgbPlanes& p = rgb.planes;
  const std::array<std::pair<const ColorTable*, BytePlanes*>, 7> tables{{
      {&rgb.luma_to_rgb, &p.luma_to_rgb},
      {&rgb.b_from_u, &p.b_from_u},
      {&rgb.g_from_u, &p.g_from_u},
      {&rgb.g_from_v, &p.g_from_v},
      {&rgb.r_from_v, &p.r_from_v},
      {&rgb.r_from_u_hue, &p.r_from_u_hue},
      {&rgb.b_from_v_hue, &p.b_from_v_hue},
  }};
  int32_t exact = 1;
  for (const auto& [table, planes] : tables) {
    for (int32_t j = 0; j < 256; ++j) {
      const int32_t e = (*table)[j];
      if (e < -kYuvRgbPlaneLimit || e > kYuvRgbPlaneLimit) exact = 0;
      const auto bits = static_cast<uint16_t>(e);
      (*planes)[j] = static_cast<uint8_t>(bits);
      (*planes)[256 + j] = static_cast<uint8_t>(bits >> 8);
    }
  }
  p.exact = exact;
}

// The byte planes of one component's hue terms; false when a term does not fit 16 bits.
bool build_hue_terms(const ColorTable& direct, const ColorTable& cross, HueTerms& out) noexcept {
  for (size_t i = 0; i < 256; ++i) {
    if (direct[i] < INT16_MIN || direct[i] > INT16_MAX || cross[i] < INT16_MIN ||
        cross[i] > INT16_MAX) {
      return false;
    }
    const auto d = static_cast<uint16_t>(direct[i]), c = static_cast<uint16_t>(cross[i]);
    out.direct_low[i] = static_cast<uint8_t>(d);
    out.direct_high[i] = static_cast<uint8_t>(d >> 8);
    out.cross_low[i] = static_cast<uint8_t>(c);
    out.cross_high[i] = static_cast<uint8_t>(c >> 8);
  }
  return true;
}

// The byte forms of the YUV-to-YUV adjustment tables (see YuvAdjustTables).
void build_adjust_bytes(YuvAdjustTables& yuv) noexcept {
  for (size_t i = 0; i < 256; ++i) {
    yuv.y_bytes[i] = static_cast<uint8_t>(yuv.y_adjusted[i]);
    yuv.u_bytes[i] = static_cast<uint8_t>(yuv.u_adjusted[i]);
    yuv.v_bytes[i] = static_cast<uint8_t>(yuv.v_adjusted[i]);
  }
  yuv.hue_planes = build_hue_terms(yuv.u_adjusted, yuv.u_from_v_hue, yuv.u_hue) &&
                   build_hue_terms(yuv.v_adjusted, yuv.v_from_u_hue, yuv.v_hue);
}

// Every colour table of ctx from its stored settings and colour space.
//
// Luma: mid-grey of the range (half its luma steps above black) stays put when the
// contrast changes, so contrast spreads the picture evenly towards black and white;
// luma_to_rgb then scales the range's luma steps onto 0..255 (BT.601 limited:
// 16..235 onto 0..255). Chroma: the matrix's YCbCr-to-RGB coefficient times
// 255 / chroma steps (BT.601 limited: 1.772 x 255 / 224 for blue from U).
void build_color_tables(Context& ctx) noexcept {
  const ColorSettings& set = ctx.settings;
  const MatrixCoefficients& m = *matrix_coefficients(ctx.space.matrix);
  const RangeScale& range = *range_scale(ctx.space.range);
  YuvRgbTables& rgb = ctx.tables.yuv_rgb;
  YuvAdjustTables& yuv = ctx.tables.yuv_adjust;
  AdjustFlags& flags = ctx.flags;

  const double t = adjustment_curve(set.hue, -3 * kPi / 4, 0, 3 * kPi / 4);
  const double cos_t = std::cos(t);
  const double sin_t = std::sin(t);
  flags.hue_active = exceeds_epsilon(set.hue);
  const double s = adjustment_curve(set.saturation, std::sqrt(2.0) / 4, 1, std::sqrt(2.0));
  flags.saturation_active = exceeds_epsilon(set.saturation);
  const double b = adjustment_curve(set.brightness, 0.5, 1, std::sqrt(2.0));
  flags.brightness_active = exceeds_epsilon(set.brightness);
  const double c = adjustment_curve(set.contrast, 0.5, 1, 2);
  flags.contrast_active = exceeds_epsilon(set.contrast);

  const double luma_max = range.luma_steps;
  const double pivot = luma_max / 2;
  const double luma_scale = 255.0 / luma_max;
  const double blue_from_u = m.b_extent * 255.0 / range.chroma_steps;
  const double green_from_u = m.g_from_u * 255.0 / range.chroma_steps;
  const double green_from_v = m.g_from_v * 255.0 / range.chroma_steps;
  const double red_from_v = m.r_extent * 255.0 / range.chroma_steps;
  const int32_t hue = flags.hue_active;

  for (int32_t j = 0; j < 256; ++j) {
    const int32_t i = j - 128;
    const double u = i * b * s;
    const double l = (j - range.y_offset) * c + (1 - c) * pivot;
    rgb.luma_to_rgb[j] = round_even(std::clamp(l, 0.0, luma_max) * b * luma_scale);
    rgb.b_from_u[j] = round_even(u * cos_t * blue_from_u);
    rgb.r_from_v[j] = round_even(u * cos_t * red_from_v);
    rgb.g_from_u[j] = round_even(u * green_from_u);
    rgb.g_from_v[j] = round_even(u * green_from_v);
    rgb.b_from_v_hue[j] = round_even(u * (sin_t * kHueCrossUV) * blue_from_u);
    rgb.r_from_u_hue[j] = round_even(u * (sin_t * kHueCrossVU) * red_from_v);
    yuv.y_adjusted[j] = clip_to_8bit[round_even(l * b) + range.y_offset];
    const int32_t direct = round_even(u * cos_t) + 128;
    yuv.u_adjusted[j] = yuv.v_adjusted[j] = hue ? direct : clip_to_8bit[direct];
    yuv.u_from_v_hue[j] = round_even(u * sin_t * kHueCrossUV);
    yuv.v_from_u_hue[j] = round_even(u * sin_t * kHueCrossVU);
  }
  // The 10-bit tables: the same curves at each 10-bit code, kept in fixed point.
  DeepYuvRgbTables& deep = ctx.tables.yuv_rgb_deep;
  const double code_step = ctx.space.range == kRangeFull ? 255.0 / 1023.0 : 0.25;
  const double unit = static_cast<double>(1 << kDeepFraction);
  for (int32_t j = 0; j < kDeepSampleCount; ++j) {
    const double u = (j - 512) * code_step * b * s;
    const double l = (j * code_step - range.y_offset) * c + (1 - c) * pivot;
    deep.luma_to_rgb[j] = round_even(std::clamp(l, 0.0, luma_max) * b * luma_scale * unit);
    deep.b_from_u[j] = round_even(u * cos_t * blue_from_u * unit);
    deep.r_from_v[j] = round_even(u * cos_t * red_from_v * unit);
    deep.g_from_u[j] = round_even(u * green_from_u * unit);
    deep.g_from_v[j] = round_even(u * green_from_v * unit);
    deep.b_from_v_hue[j] = round_even(u * (sin_t * kHueCrossUV) * blue_from_u * unit);
    deep.r_from_u_hue[j] = round_even(u * (sin_t * kHueCrossVU) * red_from_v * unit);
  }
  rgb.hue_active = hue;
  build_color_planes(rgb);
  derive_yuv_rgb_fixed_point(rgb);
  derive_deep_yuv_rgb_fixed_point(deep, hue != 0);
  const bool any = (flags.brightness_active | flags.contrast_active | flags.saturation_active |
                    flags.hue_active) != 0;
  yuv.sample_map = !any ? 0 : hue ? 2 : 1;
  build_adjust_bytes(yuv);
  ctx.color_tables_built = 1;
}

}  // namespace

double adjustment_curve(double v, double low, double mid, double high) noexcept {
  v = std::clamp(v, -1.0, 1.0);
  return v >= 0 ? mid + v * (high - mid) : mid + v * (mid - low);
}

int32_t exceeds_epsilon(double x) noexcept { return std::fabs(x) > kAdjustEpsilon ? 1 : 0; }

void set_color_adjustments(Context& ctx, float brightness, float contrast, float saturation,
                           float hue) noexcept {
  // A NaN setting counts as neutral: it must not reach the integer conversions below,
  // nor stick in the stored settings, where no later difference would exceed the
  // epsilon.
  auto number_or_zero = [](float v) { return std::isnan(v) ? 0.0f : v; };
  brightness = number_or_zero(brightness);
  contrast = number_or_zero(contrast);
  saturation = number_or_zero(saturation);
  hue = number_or_zero(hue);
  if (ctx.color_tables_built) {
    // Differences between the stored and the new float; all four are evaluated.
    const ColorSettings& old = ctx.settings;
    const int32_t moved = exceeds_epsilon(static_cast<double>(old.brightness) - brightness) |
                          exceeds_epsilon(static_cast<double>(old.contrast) - contrast) |
                          exceeds_epsilon(static_cast<double>(old.saturation) - saturation) |
                          exceeds_epsilon(static_cast<double>(old.hue) - hue);
    if (!moved) return;
  }
  ctx.settings = {brightness, contrast, saturation, hue};
  build_color_tables(ctx);
}

void get_color_adjustments(const Context& ctx, float* brightness, float* contrast,
                           float* saturation, float* hue) noexcept {
  if (!brightness || !contrast || !saturation || !hue) return;
  *brightness = ctx.settings.brightness;
  *contrast = ctx.settings.contrast;
  *saturation = ctx.settings.saturation;
  *hue = ctx.settings.hue;
}

int32_t set_color_space(Context& ctx, int32_t matrix, int32_t range) noexcept {
  if (!valid_color_space(matrix, range)) return -1;
  ctx.space = {matrix, range};
  build_color_tables(ctx);
  build_rgb_to_yuv_tables(ctx.tables.rgb_yuv, ctx.space);
  return 0;
}

void set_color_adjustments(float brightness, float contrast, float saturation, float hue) noexcept {
  set_color_adjustments(default_context(), brightness, contrast, saturation, hue);
}

void get_color_adjustments(float* brightness, float* contrast, float* saturation,
                           float* hue) noexcept {
  get_color_adjustments(default_context(), brightness, contrast, saturation, hue);
}

}  // namespace ck
