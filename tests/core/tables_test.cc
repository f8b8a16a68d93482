// The set-up tables: clip tables, RGB-to-YUV tables and the chroma mode.
#include <gtest/gtest.h>

#include <cmath>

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
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(y_weight_g[i], std::nearbyint(i * 0.587)) << i;
  }
  EXPECT_EQ(y_weight_r[128], 38);  // 38.272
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
