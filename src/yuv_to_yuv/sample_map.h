// How a YUV-to-YUV converter maps samples on their way to the destination: copied
// unchanged, or through the colour adjustment tables with or without hue cross terms.
// Builds on the adjustment tables of core/context.h and the clip tables.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/tables.h"

namespace ck {

struct ChromaPair {
  uint8_t u;
  uint8_t v;
};

// Samples pass unchanged; kIdentity lets rows be moved in bulk.
struct SampleCopy {
  static constexpr bool kIdentity = true;
  static constexpr bool kSeparable = true;  // U' depends on U alone, V' on V alone
  static constexpr bool kHueTerms = false;   // U' and V' from a direct and a cross term
  constexpr SampleCopy() noexcept = default;
  constexpr explicit SampleCopy(const YuvAdjustTables& /*tables*/) noexcept {}
  static uint8_t luma(uint8_t y) noexcept { return y; }
  static ChromaPair chroma(uint8_t u, uint8_t v) noexcept { return {u, v}; }
};

// Samples pass through a context's adjustment tables. Y' = y_adjusted[Y]. Without hue
// the direct chroma tables already hold 0..255; with hue each new component is its
// own direct term plus the other component's cross term, clipped:
// U' = clip(u_adjusted[U] + u_from_v_hue[V]), V' = clip(v_adjusted[V] + v_from_u_hue[U]).
template <bool kHue>
struct SampleAdjust {
  static constexpr bool kIdentity = false;
  static constexpr bool kSeparable = !kHue;
  static constexpr bool kHueTerms = kHue;
  explicit SampleAdjust(const YuvAdjustTables& tables) noexcept : t(&tables) {}
  uint8_t luma(uint8_t y) const noexcept { return static_cast<uint8_t>(t->y_adjusted[y]); }
  ChromaPair chroma(uint8_t u, uint8_t v) const noexcept {
    if constexpr (kHue) {
      return {clip_to_8bit[t->u_adjusted[u] + t->u_from_v_hue[v]],
              clip_to_8bit[t->v_adjusted[v] + t->v_from_u_hue[u]]};
    } else {
      return {static_cast<uint8_t>(t->u_adjusted[u]), static_cast<uint8_t>(t->v_adjusted[v])};
    }
  }
  const YuvAdjustTables* t;
};

// Index of the sample map for a context's settings: 0 copy, 1 adjust, 2 adjust with
// hue. Read once per conversion, before the rows are walked.
enum SampleMapIndex : int32_t { kMapCopy = 0, kMapAdjust = 1, kMapAdjustHue = 2 };
inline constexpr int32_t kSampleMapCount = 3;

inline SampleMapIndex sample_map_of(const YuvAdjustTables& tables) noexcept {
  return static_cast<SampleMapIndex>(tables.sample_map);
}

}  // namespace ck
