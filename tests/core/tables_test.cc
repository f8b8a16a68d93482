// The set-up tables: clip tables, RGB-to-YUV tables and the chroma mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "color/space.h"
#include "core/setup.h"
#include "core/tables.h"

namespace ck {
namespace {

TEST(ClipTables, SaturateAndShiftOverTheWholeRange) {
  const uint8_t* tables[] = {clip_to_4bit, clip_to_5bit, clip_to_6bit, clip_to_7bit, clip_to_8bit};
  for (int32_t t = 0; t < 5; ++t) {
    for (int32_t i = kClipMin; i <= kClipMax; ++i) {
      const int32_t expected = i < 0 ? 0 : std::min(i, 255) >> (4 - t);
      ASSERT_EQ(tables[t][i], expected) << "table " << t << " index " << i;
    }
  }
  EXPECT_EQ(clip_to_8bit[-1], 0);
  EXPECT_EQ(clip_to_8bit[255], 255);
  EXPECT_EQ(clip_to_8bit[1407], 255);
  EXPECT_EQ(clip_to_5bit[255], 31);
  EXPECT_EQ(clip_to_6bit[128], 32);
  EXPECT_EQ(clip_to_4bit[-1152], 0);
}

TEST(RgbToYuvTables, StudioRangeEndsAndBt601Weights) {
  EXPECT_EQ(y_from_luma[0], 16);
  EXPECT_EQ(y_from_luma[255], 235);
  EXPECT_EQ(y_from_luma[258], 235);
  EXPECT_EQ(cr_from_r_minus_y[-179], 16);
  EXPECT_EQ(cr_from_r_minus_y[179], 240);
  EXPECT_EQ(cr_from_r_minus_y[0], 128);
  EXPECT_EQ(cb_from_b_minus_y[226], 240);
  EXPECT_EQ(cb_from_b_minus_y[-226], 16);
  // White weighs 255 in total, so white maps to studio white.
  EXPECT_EQ(y_weight_r[255] + y_weight_g[255] + y_weight_b[255], 255);
  EXPECT_EQ(y_weight_r[128], 38);  // 38.272
  EXPECT_EQ(y_weight_b[250], 28);  // 28.5 exactly: ties go to even
  // Every entry the default context's kernels can reach is what it has always been:
  // the double-precision product rounded to nearest, ties to even.
  for (int32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(y_weight_r[i], std::nearbyint(i * 0.299)) << i;
    ASSERT_EQ(y_weight_g[i], std::nearbyint(i * 0.587)) << i;
    ASSERT_EQ(y_weight_b[i], std::nearbyint(i * 0.114)) << i;
  }
  for (int32_t j = 0; j <= 258; ++j) {
    ASSERT_EQ(y_from_luma[j], std::min(std::nearbyint(j * (219.0 / 255.0)), 219.0) + 16) << j;
  }
  for (int32_t d = -258; d <= 258; ++d) {
    ASSERT_EQ(cr_from_r_minus_y[d],
              std::clamp(std::nearbyint(d * (224.0 / 255.0 / 1.402)), -112.0, 112.0) + 128) << d;
    ASSERT_EQ(cb_from_b_minus_y[d],
              std::clamp(std::nearbyint(d * (224.0 / 255.0 / 1.772)), -112.0, 112.0) + 128) << d;
  }
}

// In every colour space: BT.601 limited range alone sums luma in whole steps; any
// colour's weighted sum indexes y_from_luma inside its bounds, black and white land on
// the range's ends, and the mean of any colour differences indexes the chroma tables
// inside their bounds.
TEST(RgbToYuvTables, EveryIndexStaysInsideTheTablesInEveryColorSpace) {
  for (int32_t matrix : {kMatrixBt709, kMatrixFcc, kMatrixBt470bg, kMatrixBt601, kMatrixSmpte240,
                         kMatrixBt2020}) {
    for (int32_t range : {kRangeLimited, kRangeFull}) {
      SCOPED_TRACE(testing::Message() << "matrix " << matrix << " range " << range);
      RgbYuvTables t{};
      build_rgb_to_yuv_tables(t, {matrix, range});
      const bool bt601 = matrix == kMatrixBt601 || matrix == kMatrixBt470bg;
      const int32_t s = bt601 && range == kRangeLimited ? 0 : kFineLumaShift;
      ASSERT_EQ(t.luma_shift, s);
      const ColorTable* w[3] = {&t.y_weight_r, &t.y_weight_g, &t.y_weight_b};
      int32_t lo[3], hi[3];
      for (int32_t c = 0; c < 3; ++c) {
        const auto [a, b] = std::minmax_element(w[c]->begin(), w[c]->end());
        lo[c] = *a;
        hi[c] = *b;
      }
      EXPECT_GE(lo[0] + lo[1] + lo[2], 0);
      EXPECT_LT(hi[0] + hi[1] + hi[2], kYFromLumaSize);
      const int32_t white = 255 << s;
      EXPECT_EQ((*w[0])[255] + (*w[1])[255] + (*w[2])[255], white);
      EXPECT_EQ(t.y_from_luma[0], range == kRangeLimited ? 16 : 0);
      EXPECT_EQ(t.y_from_luma[white], range == kRangeLimited ? 235 : 255);
      // (X << s) - L over every colour, X red (c 0) or blue (c 2).
      for (int32_t c : {0, 2}) {
        int32_t own_lo = INT32_MAX, own_hi = INT32_MIN;
        for (int32_t i = 0; i < 256; ++i) {
          own_lo = std::min(own_lo, (i << s) - (*w[c])[i]);
          own_hi = std::max(own_hi, (i << s) - (*w[c])[i]);
        }
        const int32_t others_lo = lo[0] + lo[1] + lo[2] - lo[c];
        const int32_t others_hi = hi[0] + hi[1] + hi[2] - hi[c];
        EXPECT_GE(own_lo - others_hi, -kRgbYuvDifferenceRange) << "channel " << c;
        EXPECT_LE(own_hi - others_lo, kRgbYuvDifferenceRange) << "channel " << c;
      }
    }
  }
}

TEST(ChromaMode, StoresAnyValueAndReturnsThePrevious) {
  const int32_t saved = rgb_to_yuv_chroma_mode;
  set_rgb_to_yuv_chroma_mode(0);
  EXPECT_EQ(set_rgb_to_yuv_chroma_mode(2), 0);
  EXPECT_EQ(set_rgb_to_yuv_chroma_mode(1), 2);
  EXPECT_EQ(set_rgb_to_yuv_chroma_mode(-7), 1);
  EXPECT_EQ(set_rgb_to_yuv_chroma_mode(saved), -7);
}

TEST(CpuFeatures, ProbeIsStableAndBinary) {
  const int32_t flag = probe_cpu_features();
  EXPECT_TRUE(flag == 0 || flag == 1);
  EXPECT_EQ(cpu_feature_flag, flag);
#if defined(__x86_64__)
  EXPECT_EQ(flag, 1);  // every x86-64 processor has the multimedia instructions
#endif
}

}  // namespace
}  // namespace ck
