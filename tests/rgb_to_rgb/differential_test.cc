// Every RGB-to-RGB entry function and row interpolator against the reference model,
// over random sizes, origins, pitch signs and every pair of scale classes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "harness.h"

namespace rgbtest {
namespace {

class RgbToRgb : public testing::TestWithParam<Pair> {
 protected:
  static void SetUpTestSuite() { install_test_palette(); }
};

// Whole rectangles at every horizontal and vertical class: the destination buffer must
// equal its old contents with exactly the rectangle replaced by the model's pixels, and
// the source must be unchanged.
TEST_P(RgbToRgb, MatchesModelAtEveryScaleClass) {
  const Pair& pair = GetParam();
  const int db = model::bytes_of(pair.dst), sb = model::bytes_of(pair.src);
  for (int hc = 0; hc < 5; ++hc) {
    for (int vc = 0; vc < 5; ++vc) {
      for (int rep = 0; rep < 4; ++rep) {
        const uint32_t seed =
            base_seed() ^ (pair.dst * 7 + pair.src) << 16 ^ hc << 12 ^ vc << 8 ^ rep;
        std::mt19937 rng(seed);
        const auto [dx, sx] = lengths_for(rng, hc);
        const auto [dy, sy] = lengths_for(rng, vc);
        Surface dst = make_surface(rng, db, dx, dy, rng() & 1);
        Surface src = make_surface(rng, sb, sx, sy, rng() & 1);
        std::ostringstream trace;
        trace << "seed 0x" << std::hex << seed << std::dec << ": " << dx << "x" << dy << " at ("
              << dst.w.x << "," << dst.w.y << ") pitch " << dst.w.pitch << " from " << sx << "x"
              << sy << " at (" << src.w.x << "," << src.w.y << ") pitch " << src.w.pitch;
        SCOPED_TRACE(trace.str());

        std::vector<uint8_t> want = dst.mem;
        const std::vector<uint8_t> src_before = src.mem;
        const auto pixels = model::convert_picture(
            pair.dst, pair.src, [&](int i) { return src.rect(0, i); }, dx, dy, sx, sy);
        for (int r = 0; r < dy; ++r) {
          for (int j = 0; j < dx; ++j) {
            model::store(want.data() + (dst.rect(j, r) - dst.mem.data()), db, pixels[r][j]);
          }
        }

        ASSERT_EQ(pair.entry(dst.w, src.w), 0);
        ASSERT_EQ(first_difference(dst.mem, want), "");
        ASSERT_EQ(first_difference(src.mem, src_before), "");
      }
    }
  }
}

// Each interpolator slot on its own: the new row equals the converter's row, the middle
// row is the model's, the previous row is left as it was, and for SCALE_DOUBLE the odd
// positions of the previous row (scrambled here) are not read.
TEST_P(RgbToRgb, InterpolatorsWriteNewAndMiddleRowsOnly) {
  const Pair& pair = GetParam();
  const int db = model::bytes_of(pair.dst), sb = model::bytes_of(pair.src);
  for (int hc = 0; hc < 5; ++hc) {
    for (int rep = 0; rep < 6; ++rep) {
      std::mt19937 rng(base_seed() ^ (pair.dst * 7 + pair.src) << 8 ^ hc << 4 ^ rep);
      const auto [d, s] = lengths_for(rng, hc);
      SCOPED_TRACE(testing::Message() << "class " << hc << ", " << d << " from " << s);
      const ck::RgbRowConverter convert = ck::rgb_row_converters[pair.dst][pair.src][hc];
      const ck::RgbRowInterpolator interpolate = ck::rgb_row_interpolators[pair.dst][pair.src][hc];

      std::vector<uint8_t> upper(static_cast<size_t>(s) * sb), lower(upper.size());
      for (auto& b : upper) b = static_cast<uint8_t>(rng());
      for (auto& b : lower) b = static_cast<uint8_t>(rng());
      const auto upper_px = model::convert_row(pair.dst, pair.src, upper.data(), d, s);
      const auto lower_px = model::convert_row(pair.dst, pair.src, lower.data(), d, s);
      auto mid_px = model::middle_row(pair.dst, upper_px, lower_px, d, s);

      std::vector<uint8_t> prev(static_cast<size_t>(d) * db), mid(prev.size()), next(prev.size()),
          converted(prev.size());
      convert(prev.data(), d, upper.data(), s, ck::default_tables());
      if (hc == model::DOUBLE) {
        for (int j = 1; j < d; j += 2) model::store(prev.data() + j * db, db, rng());
      }
      const std::vector<uint8_t> prev_before = prev;
      interpolate(prev.data(), mid.data(), next.data(), d, lower.data(), s, ck::default_tables());
      convert(converted.data(), d, lower.data(), s, ck::default_tables());

      EXPECT_EQ(first_difference(prev, prev_before), "") << "previous row";
      EXPECT_EQ(first_difference(next, converted), "") << "new row against the converter";
      for (int j = 0; j < d; ++j) {
        ASSERT_EQ(model::load(next.data() + j * db, db), lower_px[j]) << "new, position " << j;
        ASSERT_EQ(model::load(mid.data() + j * db, db), mid_px[j]) << "middle, position " << j;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPairs, RgbToRgb, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<Pair>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace rgbtest
