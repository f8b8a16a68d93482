// How a YUV-to-YUV converter maps samples on their way to the destination: copied
// unchanged, or through the colour adjustment tables with or without hue cross terms.
// Builds on color/adjust.h and the clip tables of core/tables.h.
#pragma once

#include <cstdint>

#include "color/adjust.h"
#include "core/tables.h"

namespace ck {

struct ChromaPair {
  uint8_t u;
  uint8_t v;
};

// Samples pass unchanged; kIdentity lets rows be moved in bulk.
struct SampleCopy {
  static constexpr bool kIdentity = true;
  static uint8_t luma(uint8_t y) noexcept { return y; }
  static ChromaPair chroma(uint8_t u, uint8_t v) noexcept { return {u, v}; }
};

// Samples pass through the adjustment tables. Y' = y_adjusted[Y]. Without hue the
// direct chroma tables already hold 0..255; with hue each new component is its own
// direct term plus the other component's cross term, clipped:
// U' = clip(u_adjusted[U] + u_from_v_hue[V]), V' = clip(v_adjusted[V] + v_from_u_hue[U]).
template <bool kHue>
struct SampleAdjust {
  static constexpr bool kIdentity = false;
  static uint8_t luma(uint8_t y) noexcept { return static_cast<uint8_t>(y_adjusted[y]); }
  static ChromaPair chroma(uint8_t u, uint8_t v) noexcept {
    if constexpr (kHue) {
      return {clip_to_8bit[u_adjusted[u] + u_from_v_hue[v]],
              clip_to_8bit[v_adjusted[v] + v_from_u_hue[u]]};
    } else {
      return {static_cast<uint8_t>(u_adjusted[u]), static_cast<uint8_t>(v_adjusted[v])};
    }
  }
};

// Index of the sample map for the current settings: 0 copy, 1 adjust, 2 adjust with
// hue. Read once per conversion, before the rows are walked.
enum SampleMapIndex : int32_t { kMapCopy = 0, kMapAdjust = 1, kMapAdjustHue = 2 };
inline constexpr int32_t kSampleMapCount = 3;

inline bool any_adjustment_active() noexcept {
  return (brightness_active | contrast_active | saturation_active | hue_active) != 0;
}

inline SampleMapIndex current_sample_map() noexcept {
  if (!any_adjustment_active()) return kMapCopy;
  return hue_active ? kMapAdjustHue : kMapAdjust;
}

}  // namespace ck
