// Colour adjustments (brightness, contrast, saturation, hue) and the twelve lookup
// tables they produce for YUV-to-RGB and YUV-to-YUV conversion. Builds on core/tables.h.
#pragma once

#include <array>
#include <cstdint>

namespace ck {

using ColorTable = std::array<int32_t, 256>;

// Indexed by an 8-bit sample. YUV to RGB: red = clip(luma_to_rgb[Y] + r_from_v[V]
// (+ r_from_u_hue[U])), green = clip(luma_to_rgb[Y] + g_from_u[U] + g_from_v[V]),
// blue = clip(luma_to_rgb[Y] + b_from_u[U] (+ b_from_v_hue[V])). YUV to YUV:
// Y' = y_adjusted[Y], U' = clip(u_adjusted[U] + u_from_v_hue[V]),
// V' = clip(v_adjusted[V] + v_from_u_hue[U]).
extern ColorTable luma_to_rgb;
extern ColorTable b_from_u;
extern ColorTable g_from_u;
extern ColorTable g_from_v;
extern ColorTable r_from_v;
extern ColorTable r_from_u_hue;
extern ColorTable b_from_v_hue;
extern ColorTable y_adjusted;
extern ColorTable u_adjusted;
extern ColorTable v_adjusted;
extern ColorTable u_from_v_hue;
extern ColorTable v_from_u_hue;

// 1 when the setting differs from neutral by more than kAdjustEpsilon.
extern int32_t brightness_active;
extern int32_t contrast_active;
extern int32_t saturation_active;
extern int32_t hue_active;

struct ColorSettings {
  float brightness;
  float contrast;
  float saturation;
  float hue;
};
extern ColorSettings color_settings;
extern int32_t color_tables_built;

// Settings move in steps of a slider; a change below 1/1024 of the [-1, 1] range
// changes a table entry by less than a third of a step, so it is not worth a rebuild.
inline constexpr double kAdjustEpsilon = 1.0 / 1024.0;

// Largest adjusted luma above black before scaling to RGB: the studio range 16..235.
inline constexpr double kLumaMax = 219.0;

// Piecewise-linear curve through (-1, low), (0, mid), (1, high); v clamps to [-1, 1].
double adjustment_curve(double v, double low, double mid, double high) noexcept;
int32_t exceeds_epsilon(double x) noexcept;

void set_color_adjustments(float brightness, float contrast, float saturation, float hue) noexcept;
void get_color_adjustments(float* brightness, float* contrast, float* saturation,
                           float* hue) noexcept;

}  // namespace ck
