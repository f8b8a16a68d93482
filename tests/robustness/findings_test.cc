// Regressions for faults the fuzz harnesses found: each test is the smallest call that
// showed the fault, and runs under ASan and UBSan with the rest of the suite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "chromakit.h"

namespace {

// A NaN setting counts as neutral: it used to reach a float-to-int conversion (UB) and,
// once stored, no later change of that setting could exceed the change threshold.
TEST(Findings, NanColorAdjustmentCountsAsNeutral) {
  SetColorAdjustments(0.5f, NAN, 0.0f, NAN);
  float b = -1, c = -1, s = -1, h = -1;
  GetColorAdjustments(&b, &c, &s, &h);
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(h, 0.0f);
  SetColorAdjustments(0.5f, 0.0f, 0.0f, 0.25f);  // only the hue moves
  GetColorAdjustments(&b, &c, &s, &h);
  EXPECT_EQ(h, 0.25f);
  SetColorAdjustments(0, 0, 0, 0);
}

// The padded-chroma layout rounds the height up to 16 rows and keeps the low 16 bits;
// for a height near INT32_MAX the rounding overflowed 32 bits (UB). Height INT32_MAX
// rounds to 0x8000000E & 0xFFF0 = 0 rows: U at the base, V 2 bytes on (pitch 4).
TEST(Findings, PaddedChromaHeightNearInt32MaxWrapsWithoutOverflow) {
  alignas(4) uint8_t src[64];
  for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(16 + 3 * i);
  uint32_t got[4] = {}, want[4] = {};
  const SurfaceWindow dst{got, 2, 2, 8, 0, 0, 2, 2};
  const SurfaceWindow padded{src, 2, INT32_MAX, 4, 0, 0, 2, 2};
  ASSERT_EQ(0, padded_uv_to_rgb32(dst, padded));
  const PlanarSource planes{src, src, src + 2, 2, INT32_MAX, 4, 4, 4, 0, 0, 2, 2};
  ASSERT_EQ(0, planes_to_rgb32({want, 2, 2, 8, 0, 0, 2, 2}, planes));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

}  // namespace
