// Response tables, the clamp table and the sharpness setting: table invariants,
// worked entries, the setting's round trip, and its effect on a soft edge.
#include "postfilter/response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "filter_model.h"

namespace ck::test {
namespace {

class Response : public ::testing::Test {
 protected:
  void SetUp() override { prime_filters(); }
  void TearDown() override { restore_builtin_state(); }
};

// Every build leaves the table odd with zero ends, within the saturation limit;
// builds of the uniform table never touch the block-edge table, even with
// parameters whose knots fall outside 1..255.
TEST_F(Response, EveryBuildIsOddWithZeroEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Build {
    std::string name;
    std::function<void()> run;
    float a;  // for the uniform table: entries 1..a - 1 are 0 when b is 0
    bool b_zero;
  };
  std::vector<Build> builds = {
      {"block edge", [] { build_response_block_edge(); }, 0, false},
      {"default uniform", [] { build_response_uniform(10, 0, 25); }, 10, true},
      {"two lobes", [] { build_response_uniform(20, 8, 30); }, 20, false},
      {"negative depth", [] { build_response_uniform(10, -5, 12); }, 10, false},
      {"knot 1 beyond 255", [] { build_response_uniform(1000, 5, 5); }, 0, false},
      {"knot 1 below 1", [] { build_response_uniform(-20, 3, 3); }, 0, false},
      {"nan a", [=] { build_response_uniform(nan, 3, 3); }, 0, false},
  };
  for (float v : {0.0f, 0.5f, 1.0f, 2.5f, -1.0f, 1e30f, -1e30f, inf, -inf, nan}) {
    for (int32_t flag : {0, 1}) {
      builds.push_back({"sharpness " + std::to_string(v) + " flag " + std::to_string(flag),
                        [=] { set_sharpness(v, flag); }, 10, true});
    }
  }
  build_response_block_edge();
  const ResponseStorage edge = response_block_edge_storage;
  for (const Build& b : builds) {
    SCOPED_TRACE(b.name);
    b.run();
    const int32_t* t = b.name == "block edge" ? response_block_edge : response_uniform;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 0);
    EXPECT_EQ(t[-255], 0);
    for (int32_t d = 1; d <= kResponseRange; ++d) {
      ASSERT_EQ(t[-d], -t[d]) << d;
      ASSERT_LE(std::abs(t[d]), kResponseLimit) << d;
    }
    if (b.b_zero) {
      for (int32_t d = 1; d < b.a; ++d) EXPECT_EQ(t[d], 0) << d;
    }
    if (t != response_block_edge) {
      EXPECT_TRUE(response_block_edge_storage == edge);
    }
  }
}

// Worked entries. Default uniform (10, 0, 25): the lobe rises from 10 to its peak
// at 132.5 and falls to 0 at 255, with the knot 134 = 25. Block edge (50, 0, 50)
// with knots 25 = 0 and 154 = 40. Two lobes (20, 8, 30): a smoothing lobe of depth
// 8 peaking at 10 (the first knot), then the sharpening lobe with knot 139 = 30.
TEST_F(Response, WorkedEntries) {
  struct Entry {
    int32_t d, value;
  };
  build_response_uniform(10, 0, 25);
  for (Entry e : {Entry{5, 0},
                  {9, 0},
                  {10, 0},
                  {11, 0},
                  {59, 10},
                  {-59, -10},
                  {132, 24},
                  {133, 24},
                  {134, 25},
                  {135, 24},
                  {200, 11},
                  {254, 0},
                  {-134, -25}}) {
    EXPECT_EQ(response_uniform[e.d], e.value) << "uniform " << e.d;
  }
  for (int32_t d = 11; d <= 132; ++d) EXPECT_LE(response_uniform[d - 1], response_uniform[d]);
  for (int32_t d = 136; d <= 255; ++d) EXPECT_GE(response_uniform[d - 1], response_uniform[d]);

  for (Entry e : {Entry{25, 0},
                  {49, 0},
                  {50, 0},
                  {100, 24},
                  {152, 49},
                  {153, 49},
                  {154, 40},
                  {-154, -40},
                  {155, 48},
                  {254, 0}}) {
    EXPECT_EQ(response_block_edge[e.d], e.value) << "block edge " << e.d;
  }

  build_response_uniform(20, 8, 30);
  for (Entry e : {Entry{1, 0},
                  {2, -1},
                  {5, -4},
                  {10, -8},
                  {15, -4},
                  {19, 0},
                  {20, 0},
                  {-5, 4},
                  {139, 30},
                  {100, 20}}) {
    EXPECT_EQ(response_uniform[e.d], e.value) << "two lobes " << e.d;
  }
}

TEST_F(Response, FilterClipClampsToByteRange) {
  for (auto [index, value] : {std::pair{-319, 0},
                              {-1, 0},
                              {0, 0},
                              {1, 1},
                              {128, 128},
                              {255, 255},
                              {256, 255},
                              {300, 255},
                              {510, 255}}) {
    EXPECT_EQ(filter_clip[index], value) << index;
  }
}

// SetSharpness stores what it is given (flag: low 16 bits) and GetSharpness hands it
// back; a non-zero flag reads the value in percent.
TEST_F(Response, SharpnessRoundTripAndScales) {
  float value = -7.0f;
  int16_t flag = -7;
  EXPECT_EQ(SetSharpness(1.5f, 1), 1);
  EXPECT_EQ(GetSharpness(&value, &flag), &value);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(flag, 1);

  SetSharpness(-2.25f, 0x1FFFF);
  GetSharpness(&value, &flag);
  EXPECT_EQ(value, -2.25f);
  EXPECT_EQ(flag, -1);
  // Null pointers are skipped; the first argument is returned as given.
  flag = 0;
  EXPECT_EQ(GetSharpness(nullptr, &flag), nullptr);
  EXPECT_EQ(flag, -1);
  value = 0.0f;
  EXPECT_EQ(GetSharpness(&value, nullptr), &value);
  EXPECT_EQ(value, -2.25f);

  build_response_uniform(kUniformA, kUniformB, kUniformC);
  const ResponseStorage builtin = response_uniform_storage;
  SetSharpness(1.0f, 0);
  EXPECT_TRUE(response_uniform_storage == builtin) << "1.0 is the built-in strength";
  SetSharpness(100.0f, 1);
  EXPECT_TRUE(response_uniform_storage == builtin) << "100 percent is the built-in strength";
  SetSharpness(1.0f, 0x10000);  // low 16 bits zero: not a percentage
  EXPECT_TRUE(response_uniform_storage == builtin);
  GetSharpness(&value, &flag);
  EXPECT_EQ(flag, 0);
  SetSharpness(0.0f, 0);
  EXPECT_TRUE(response_uniform_storage == ResponseStorage{}) << "0 is off";
}

// A soft vertical edge (60 to 160 over two samples) on a lightly noisy background.
// A moderate sharpness (0.5) steepens the edge, moves only the samples next to it
// (noise below the lobe's start stays), and overshoots by a few levels; a negative
// sharpness softens the edge instead.
TEST_F(Response, ModerateSharpnessSteepensASoftEdgeWithoutRinging) {
  constexpr int32_t kH = 24, kW = 40, kEdge = 20;  // columns kEdge, kEdge + 1 ramp
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> noise(-2, 2);
  Samples input{kH, kW, std::vector<uint8_t>(kH * kW)};
  for (int32_t r = 0; r < kH; ++r) {
    for (int32_t x = 0; x < kW; ++x) {
      const int32_t base = x < kEdge ? 60 : x == kEdge ? 93 : x == kEdge + 1 ? 127 : 160;
      input.at(r, x) = static_cast<uint8_t>(base + noise(rng));
    }
  }
  auto step = [&](const Samples& s) {  // mean rise from column kEdge - 1 to kEdge + 2
    double sum = 0;
    for (int32_t r = 1; r < kH - 1; ++r) sum += s.at(r, kEdge + 2) - s.at(r, kEdge - 1);
    return sum / (kH - 2);
  };
  auto filtered = [&](float sharpness) {
    SetSharpness(sharpness, 0);
    Samples s = input;
    FilterPlaneUniform(s.v.data(), kH, kW, kW, 1.0f);
    return s;
  };

  const Samples sharp = filtered(0.5f);
  EXPECT_GT(step(sharp), step(input) + 4.0);
  for (int32_t r = 0; r < kH; ++r) {
    for (int32_t x = 0; x < kW; ++x) {
      if (x < kEdge - 1 || x > kEdge + 2) {
        EXPECT_EQ(sharp.at(r, x), input.at(r, x)) << r << "," << x;
      }
      EXPECT_GE(sharp.at(r, x), 60 - 2 - 8);
      EXPECT_LE(sharp.at(r, x), 160 + 2 + 8);
    }
  }
  EXPECT_LT(step(filtered(-0.5f)), step(input) - 4.0);
}

// Lifecycle in a fresh process: everything starts at zero; the first
// FilterPlaneUniform call replaces a table set by SetSharpness with the built-in
// one; later SetSharpness calls apply to later filter calls.
TEST(ResponseLifecycle, FreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        float value = -1.0f;
        int16_t flag = -1;
        GetSharpness(&value, &flag);
        if (value != 0.0f || flag != 0) std::exit(1);
        if (!(response_uniform_storage == ResponseStorage{}) ||
            !(response_block_edge_storage == ResponseStorage{}))
          std::exit(2);
        SetSharpness(3.0f, 0);  // amplitude 75: entry 59 is 49 x 75 / 122.5 = 30
        if (response_uniform[59] != 30) std::exit(3);
        std::vector<uint8_t> plane(20 * 20, 50);
        FilterPlaneUniform(plane.data(), 20, 20, 20, 1.0f);
        if (response_uniform[59] != 10 || filter_clip[300] != 255) std::exit(4);
        SetSharpness(3.0f, 0);
        FilterPlaneUniform(plane.data(), 20, 20, 20, 1.0f);
        if (response_uniform[59] != 30) std::exit(5);
        if (response_block_edge[154] != 0) std::exit(6);  // built by its own filter
        FilterPlaneBlockAware(plane.data(), 20, 20, 20, 1.0f);
        if (response_block_edge[154] != 40 || response_uniform[59] != 30) std::exit(7);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ck::test
