// Rebuilds the colour tables of adjust.h from the four settings. Compiled with
// -ffp-contract=off: entries are products rounded ties-to-even, and a fused
// multiply-add could move one by a step.
#include "color/adjust.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "color/palette.h"
#include "core/tables.h"

namespace ck {

ColorTable luma_to_rgb{};
ColorTable b_from_u{};
ColorTable g_from_u{};
ColorTable g_from_v{};
ColorTable r_from_v{};
ColorTable r_from_u_hue{};
ColorTable b_from_v_hue{};
ColorTable y_adjusted{};
ColorTable u_adjusted{};
ColorTable v_adjusted{};
ColorTable u_from_v_hue{};
ColorTable v_from_u_hue{};
int32_t brightness_active = 0;
int32_t contrast_active = 0;
int32_t saturation_active = 0;
int32_t hue_active = 0;
ColorSettings color_settings{};
int32_t color_tables_built = 0;

namespace {

// Mid-grey of the studio luma range (219 / 2 steps above black) stays put when the
// contrast changes, so contrast spreads the picture evenly towards black and white.
constexpr double kContrastPivot = 109.5;
// Studio luma steps to RGB steps: 16..235 onto 0..255.
constexpr double kLumaScale = 255.0 / 219.0;
// BT.601 YCbCr-to-RGB coefficients scaled by 255/224, since chroma spans 224 steps:
// 1.772, -0.344136, -0.714136, 1.402 times 255/224.
constexpr double kBlueFromU = 1.772 * 255.0 / 224.0;
constexpr double kGreenFromU = -0.344136 * 255.0 / 224.0;
constexpr double kGreenFromV = -0.714136 * 255.0 / 224.0;
constexpr double kRedFromV = 1.402 * 255.0 / 224.0;
// Hue turns the (U, V) pair by t: U' = U cos t - V sin t, V' = V cos t + U sin t.
constexpr double kHueCrossUV = -1.0;
constexpr double kHueCrossVU = 1.0;

constexpr double kPi = std::numbers::pi;

int32_t round_even(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

void run_one_time_chain() noexcept {
  probe_cpu_features();
  build_clip_tables();
  init_palette_tables();
}

}  // namespace

double adjustment_curve(double v, double low, double mid, double high) noexcept {
  v = std::clamp(v, -1.0, 1.0);
  return v >= 0 ? mid + v * (high - mid) : mid + v * (mid - low);
}

int32_t exceeds_epsilon(double x) noexcept { return std::fabs(x) > kAdjustEpsilon ? 1 : 0; }

void set_color_adjustments(float brightness, float contrast, float saturation,
                           float hue) noexcept {
  // A NaN setting counts as neutral: it must not reach the integer conversions below,
  // nor stick in the stored settings, where no later difference would exceed the
  // epsilon.
  auto number_or_zero = [](float v) { return std::isnan(v) ? 0.0f : v; };
  brightness = number_or_zero(brightness);
  contrast = number_or_zero(contrast);
  saturation = number_or_zero(saturation);
  hue = number_or_zero(hue);
  if (color_tables_built == 0) {
    run_one_time_chain();
    color_tables_built = 1;
  } else {
    // Differences between the stored and the new float; all four are evaluated.
    const int32_t moved = exceeds_epsilon(static_cast<double>(color_settings.brightness) - brightness) |
                          exceeds_epsilon(static_cast<double>(color_settings.contrast) - contrast) |
                          exceeds_epsilon(static_cast<double>(color_settings.saturation) - saturation) |
                          exceeds_epsilon(static_cast<double>(color_settings.hue) - hue);
    if (!moved) return;
  }

  const double t = adjustment_curve(hue, -3 * kPi / 4, 0, 3 * kPi / 4);
  color_settings.hue = hue;
  const double cos_t = std::cos(t);
  const double sin_t = std::sin(t);
  hue_active = exceeds_epsilon(hue);

  const double s = adjustment_curve(saturation, std::sqrt(2.0) / 4, 1, std::sqrt(2.0));
  color_settings.saturation = saturation;
  saturation_active = exceeds_epsilon(saturation);

  const double b = adjustment_curve(brightness, 0.5, 1, std::sqrt(2.0));
  color_settings.brightness = brightness;
  brightness_active = exceeds_epsilon(brightness);

  const double c = adjustment_curve(contrast, 0.5, 1, 2);
  color_settings.contrast = contrast;
  contrast_active = exceeds_epsilon(contrast);

  for (int32_t j = 0; j < 256; ++j) {
    const int32_t i = j - 128;
    const double u = i * b * s;
    const double l = (j - 16) * c + (1 - c) * kContrastPivot;
    luma_to_rgb[j] = round_even(std::clamp(l, 0.0, kLumaMax) * b * kLumaScale);
    b_from_u[j] = round_even(u * cos_t * kBlueFromU);
    r_from_v[j] = round_even(u * cos_t * kRedFromV);
    g_from_u[j] = round_even(u * kGreenFromU);
    g_from_v[j] = round_even(u * kGreenFromV);
    b_from_v_hue[j] = round_even(u * (sin_t * kHueCrossUV) * kBlueFromU);
    r_from_u_hue[j] = round_even(u * (sin_t * kHueCrossVU) * kRedFromV);
    y_adjusted[j] = clip_to_8bit[round_even(l * b) + 16];
    const int32_t direct = round_even(u * cos_t) + 128;
    u_adjusted[j] = v_adjusted[j] = hue_active ? direct : clip_to_8bit[direct];
    u_from_v_hue[j] = round_even(u * sin_t * kHueCrossUV);
    v_from_u_hue[j] = round_even(u * sin_t * kHueCrossVU);
  }
}

void get_color_adjustments(float* brightness, float* contrast, float* saturation,
                           float* hue) noexcept {
  if (!brightness || !contrast || !saturation || !hue) return;
  *brightness = color_settings.brightness;
  *contrast = color_settings.contrast;
  *saturation = color_settings.saturation;
  *hue = color_settings.hue;
}

}  // namespace ck
