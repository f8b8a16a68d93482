// Colour adjustment tables: neutral values, the rebuild rules, and the promise that
// every sum a converter forms stays inside the clip tables.
#include "color/adjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/tables.h"

namespace ck {
namespace {

class ColorAdjust : public ::testing::Test {
 protected:
  void TearDown() override { set_color_adjustments(0, 0, 0, 0); }
};

TEST_F(ColorAdjust, NeutralTablesAreIdentityAndBt601) {
  set_color_adjustments(0, 0, 0, 0);
  EXPECT_EQ(hue_active | saturation_active | brightness_active | contrast_active, 0);
  for (int32_t j = 0; j < 256; ++j) {
    ASSERT_EQ(y_adjusted[j], j);
    ASSERT_EQ(u_adjusted[j], j);
    ASSERT_EQ(v_adjusted[j], j);
    ASSERT_EQ(r_from_u_hue[j], 0);
    ASSERT_EQ(b_from_v_hue[j], 0);
    ASSERT_EQ(u_from_v_hue[j], 0);
    ASSERT_EQ(v_from_u_hue[j], 0);
    ASSERT_EQ(luma_to_rgb[j], std::nearbyint(std::clamp(j - 16.0, 0.0, 219.0) * 255.0 / 219.0));
  }
  EXPECT_EQ(luma_to_rgb[16], 0);
  EXPECT_EQ(luma_to_rgb[235], 255);
  EXPECT_EQ(luma_to_rgb[255], 255);
  // Red from Cr 1.596, blue from Cb 2.017, green -0.392 and -0.813 per chroma step.
  EXPECT_EQ(r_from_v[240], 179);
  EXPECT_EQ(b_from_u[240], 226);
  EXPECT_EQ(g_from_u[240], -44);
  EXPECT_EQ(g_from_v[240], -91);
  EXPECT_EQ(r_from_v[128], 0);
}

TEST_F(ColorAdjust, SmallChangesAreIgnoredAndStoredValuesKept) {
  set_color_adjustments(0.5f, 0, 0, 0);
  const ColorTable before = luma_to_rgb;
  set_color_adjustments(0.5f + 1.0f / 2048, 0, 0, 0);
  float b, c, s, h;
  get_color_adjustments(&b, &c, &s, &h);
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(luma_to_rgb, before);
  set_color_adjustments(0.51f, 0, 0, 0);
  get_color_adjustments(&b, &c, &s, &h);
  EXPECT_EQ(b, 0.51f);
}

TEST_F(ColorAdjust, HueRotatesChromaAndLeavesGreenAlone) {
  set_color_adjustments(0, 0, 0, 0);
  const ColorTable green_u = g_from_u, green_v = g_from_v;
  set_color_adjustments(0, 0, 0, 0.5f);
  EXPECT_EQ(hue_active, 1);
  EXPECT_EQ(saturation_active, 0);
  EXPECT_EQ(g_from_u, green_u);
  EXPECT_EQ(g_from_v, green_v);
  const double t = 3 * std::numbers::pi / 8;
  // u_adjusted is not clipped while hue is active; the pair turns by t.
  EXPECT_EQ(u_adjusted[0], std::nearbyint(-128 * std::cos(t)) + 128);
  EXPECT_EQ(u_from_v_hue[0], std::nearbyint(-128 * std::sin(t) * -1.0));
  EXPECT_EQ(v_from_u_hue[0], std::nearbyint(-128 * std::sin(t)));
  EXPECT_EQ(b_from_v_hue[0], std::nearbyint(-128 * (std::sin(t) * -1.0) * (1.772 * 255 / 224)));
}

TEST_F(ColorAdjust, SaturationBelowNeutralClipsDirectChroma) {
  set_color_adjustments(0, 0, -1, 0);
  EXPECT_EQ(hue_active, 0);
  EXPECT_EQ(saturation_active, 1);
  for (int32_t j = 0; j < 256; ++j) {
    EXPECT_GE(u_adjusted[j], 0);
    EXPECT_LE(u_adjusted[j], 255);
  }
  EXPECT_EQ(u_adjusted[255], std::nearbyint(127 * std::sqrt(2.0) / 4) + 128);
}

TEST_F(ColorAdjust, OutOfRangeSettingsClampButAreReportedAsGiven) {
  set_color_adjustments(1, 0, 0, 0);
  const ColorTable at_one = luma_to_rgb;
  set_color_adjustments(3, 0, 0, 0);
  EXPECT_EQ(luma_to_rgb, at_one);
  float b, c, s, h;
  get_color_adjustments(&b, &c, &s, &h);
  EXPECT_EQ(b, 3.0f);
}

TEST_F(ColorAdjust, FullContrastSaturatesLuma) {
  set_color_adjustments(0, 1, 0, 0);
  EXPECT_EQ(contrast_active, 1);
  EXPECT_EQ(luma_to_rgb[16], 0);    // below black clamps to 0
  EXPECT_EQ(luma_to_rgb[255], 255);  // clamps at LUMA_MAX, scaled to 255
  EXPECT_EQ(y_adjusted[0], 0);
  EXPECT_EQ(y_adjusted[255], 255);
  EXPECT_EQ(y_adjusted[126], 126);  // the pivot, 109.5 above black, barely moves
}

TEST_F(ColorAdjust, GetWithANullPointerWritesNothing) {
  float b = 9, c = 9, h = 9;
  get_color_adjustments(&b, &c, nullptr, &h);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(h, 9);
}

// Every sum any converter feeds into a clip table, with the largest bias added
// (12, the 8-bit dither), must stay inside -1152..1407 for every setting in every
// colour space. The luma table follows brightness and contrast only, the chroma
// tables brightness, saturation and hue only, so over a grid the extreme sums are,
// for each brightness, the extreme luma over the contrasts plus the extreme chroma
// terms over the saturations and hues: the settings are walked along those two
// planes (a ninth of the grid), and the tables each plane leaves out are checked to
// stay put along it.
TEST_F(ColorAdjust, EverySumStaysInsideTheClipTables) {
  const int32_t spaces[][2] = {{kMatrixBt601, kRangeLimited},  {kMatrixBt601, kRangeFull},
                               {kMatrixBt709, kRangeLimited},  {kMatrixBt709, kRangeFull},
                               {kMatrixBt2020, kRangeLimited}, {kMatrixBt2020, kRangeFull},
                               {kMatrixFcc, kRangeLimited},    {kMatrixSmpte240, kRangeLimited}};
  const float grid[] = {-2.0f, -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f};
  int32_t lo = 0, hi = 0;
  auto track = [&](int32_t low, int32_t high) {
    lo = std::min(lo, low);
    hi = std::max(hi, high);
  };
  auto range = [](const ColorTable& t) { return std::minmax_element(t.begin(), t.end()); };
  Context ctx{};
  init_context(ctx);
  const YuvRgbTables& rgb = ctx.tables.yuv_rgb;
  const YuvAdjustTables& yuv = ctx.tables.yuv_adjust;
  auto set = [&](float br, float co, float sa, float hu) {
    set_color_adjustments(ctx, br, co, sa, hu);
    const ColorSettings& stored = ctx.settings;
    return stored.brightness == br && stored.contrast == co && stored.saturation == sa &&
           stored.hue == hu;
  };
  auto chroma_tables = [&] {
    return std::vector<ColorTable>{rgb.r_from_v,     rgb.r_from_u_hue,  rgb.b_from_u,
                                   rgb.b_from_v_hue, rgb.g_from_u,      rgb.g_from_v,
                                   yuv.u_adjusted,   yuv.u_from_v_hue,  yuv.v_adjusted,
                                   yuv.v_from_u_hue};
  };
  // The other spaces on a coarser grid that keeps the extremes (and hue 1/3, where
  // the turned chroma terms peak).
  const std::vector<float> full(std::begin(grid), std::end(grid));
  const std::vector<float> coarse = {-1.0f, -0.5f, -1.0f / 3, 0.0f, 1.0f / 3, 0.5f, 1.0f};
  for (const auto& space : spaces) {
    SCOPED_TRACE("space " + std::to_string(space[0]) + " range " + std::to_string(space[1]));
    const std::vector<float>& g =
        space[0] == kMatrixBt601 && space[1] == kRangeLimited ? full : coarse;
    ASSERT_EQ(set_color_space(ctx, space[0], space[1]), 0);
    for (float br : g) {
      SCOPED_TRACE("brightness " + std::to_string(br));
      // Luma over the contrasts, saturation and hue neutral.
      int32_t lmin = INT32_MAX, lmax = INT32_MIN;
      std::vector<ColorTable> chroma;
      for (float co : g) {
        ASSERT_TRUE(set(br, co, 0.0f, 0.0f));
        const auto [l0, l1] = range(rgb.luma_to_rgb);
        lmin = std::min(lmin, *l0);
        lmax = std::max(lmax, *l1);
        if (chroma.empty()) chroma = chroma_tables();
        ASSERT_TRUE(chroma_tables() == chroma) << "contrast " << co << " moved a chroma table";
      }
      // Chroma over the saturations and hues, contrast neutral.
      ASSERT_TRUE(set(br, 0.0f, 0.0f, 0.0f));
      const ColorTable luma = rgb.luma_to_rgb;
      for (float sa : g)
        for (float hu : g) {
          ASSERT_TRUE(set(br, 0.0f, sa, hu));
          ASSERT_TRUE(rgb.luma_to_rgb == luma)
              << "saturation " << sa << " hue " << hu << " moved the luma table";
          const auto [rvmin, rvmax] = range(rgb.r_from_v);
          const auto [ruhmin, ruhmax] = range(rgb.r_from_u_hue);
          const auto [bumin, bumax] = range(rgb.b_from_u);
          const auto [bvhmin, bvhmax] = range(rgb.b_from_v_hue);
          const auto [gumin, gumax] = range(rgb.g_from_u);
          const auto [gvmin, gvmax] = range(rgb.g_from_v);
          track(lmin + *rvmin + *ruhmin, lmax + *rvmax + *ruhmax + 12);
          track(lmin + *bumin + *bvhmin, lmax + *bumax + *bvhmax + 12);
          track(lmin + *gumin + *gvmin, lmax + *gumax + *gvmax + 12);
          const auto [uamin, uamax] = range(yuv.u_adjusted);
          const auto [uvhmin, uvhmax] = range(yuv.u_from_v_hue);
          const auto [vamin, vamax] = range(yuv.v_adjusted);
          const auto [vuhmin, vuhmax] = range(yuv.v_from_u_hue);
          track(*uamin + *uvhmin, *uamax + *uvhmax);
          track(*vamin + *vuhmin, *vamax + *vuhmax);
        }
    }
  }
  EXPECT_GE(lo, kClipMin);
  EXPECT_LE(hi, kClipMax);
}

}  // namespace
}  // namespace ck
