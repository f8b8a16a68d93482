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

}  // namespace
