// Colour adjustments (brightness, contrast, saturation, hue) and the colour space, and
// the twelve lookup tables they produce for YUV-to-RGB and YUV-to-YUV conversion in a
// context. Builds on core/context.h and core/tables.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

namespace ck {

// The default context's colour tables and flags under their own names (what the
// process-wide entries convert with).
#define CK_DEFAULT_TABLE(group, name) \
  inline constexpr auto& name = default_context_storage.tables.group.name;
CK_DEFAULT_TABLE(yuv_rgb, luma_to_rgb)
CK_DEFAULT_TABLE(yuv_rgb, b_from_u)
CK_DEFAULT_TABLE(yuv_rgb, g_from_u)
CK_DEFAULT_TABLE(yuv_rgb, g_from_v)
CK_DEFAULT_TABLE(yuv_rgb, r_from_v)
CK_DEFAULT_TABLE(yuv_rgb, r_from_u_hue)
CK_DEFAULT_TABLE(yuv_rgb, b_from_v_hue)
CK_DEFAULT_TABLE(yuv_adjust, y_adjusted)
CK_DEFAULT_TABLE(yuv_adjust, u_adjusted)
CK_DEFAULT_TABLE(yuv_adjust, v_adjusted)
CK_DEFAULT_TABLE(yuv_adjust, u_from_v_hue)
CK_DEFAULT_TABLE(yuv_adjust, v_from_u_hue)
#undef CK_DEFAULT_TABLE
inline constexpr int32_t& brightness_active = default_context_storage.flags.brightness_active;
inline constexpr int32_t& contrast_active = default_context_storage.flags.contrast_active;
inline constexpr int32_t& saturation_active = default_context_storage.flags.saturation_active;
inline constexpr int32_t& hue_active = default_context_storage.flags.hue_active;
inline constexpr ColorSettings& color_settings = default_context_storage.settings;
inline constexpr int32_t& color_tables_built = default_context_storage.color_tables_built;

// Settings move in steps of a slider; a change below 1/1024 of the [-1, 1] range
// changes a table entry by less than a third of a step, so it is not worth a rebuild.
inline constexpr double kAdjustEpsilon = 1.0 / 1024.0;

// Piecewise-linear curve through (-1, low), (0, mid), (1, high); v clamps to [-1, 1].
double adjustment_curve(double v, double low, double mid, double high) noexcept;
int32_t exceeds_epsilon(double x) noexcept;

// Stores the settings and rebuilds the context's colour tables, unless the tables
// were built before and no setting moved by more than kAdjustEpsilon.
void set_color_adjustments(Context& ctx, float brightness, float contrast, float saturation,
                           float hue) noexcept;
// Writes nothing unless all four pointers are non-null.
void get_color_adjustments(const Context& ctx, float* brightness, float* contrast,
                           float* saturation, float* hue) noexcept;
// Takes a valid colour space and rebuilds every table that depends on it with the
// stored adjustments; returns 0, or -1 for an unknown matrix or range (nothing changes).
int32_t set_color_space(Context& ctx, int32_t matrix, int32_t range) noexcept;

// The same on the default context.
void set_color_adjustments(float brightness, float contrast, float saturation, float hue) noexcept;
void get_color_adjustments(float* brightness, float* contrast, float* saturation,
                           float* hue) noexcept;

}  // namespace ck
