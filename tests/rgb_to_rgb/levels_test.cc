// Every vector level's RGB-to-RGB row converters against the plain ones, byte for
// byte: each slot alone over every width 1..300 and long rows at unaligned addresses
// with guard bytes, then whole entry calls over random geometry at each level.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "core/format.h"
#include "harness.h"
#include "model/cpu_levels.h"

namespace rgbtest {
namespace {

// A source length of class cls for destination length d, or 0 when there is none.
int32_t source_length(std::mt19937& rng, int32_t cls, int32_t d) {
  auto pick = [&](int32_t lo, int32_t hi) {
    return lo > hi ? 0 : std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  switch (cls) {
    case ck::SCALE_SHRINK:
      return pick(d + 1, 2 * d + 1);
    case ck::SCALE_COPY:
      return d;
    case ck::SCALE_GROW:
      return pick(d / 2 + 1, d - 1);
    case ck::SCALE_DOUBLE:
      return d % 2 ? 0 : d / 2;
    default:
      return pick(1, (d - 1) / 2);
  }
}

class RgbLevels : public testing::TestWithParam<uint32_t> {
 protected:
  static void SetUpTestSuite() { install_test_palette(); }
};

// One row at a time: a source that ends exactly at its allocation, and a destination
// with guard bytes on both sides, both at random byte offsets.
TEST_P(RgbLevels, RowConvertersMatchThePlainOnes) {
  const uint32_t level = GetParam();
  const ck::RgbConverterTable& fast = ck::rgb_row_kernels(level);
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= 300; ++w) widths.push_back(w);
  for (int32_t w : {1920, 4093, 4096}) widths.push_back(w);
  constexpr size_t kGuard = 80;
  for (const Pair& pair : kPairs) {
    for (int32_t cls = 0; cls < ck::kScaleClassCount; ++cls) {
      const ck::RgbRowConverter plain = ck::rgb_row_converters[pair.dst][pair.src][cls];
      const ck::RgbRowConverter vec = fast[pair.dst][pair.src][cls];
      if (vec == plain) continue;
      std::mt19937 rng(base_seed() ^ level << 24 ^ (pair.dst * 7 + pair.src) << 8 ^ cls);
      const size_t db = model::bytes_of(pair.dst), sb = model::bytes_of(pair.src);
      for (const int32_t d : widths) {
        const int32_t s = source_length(rng, cls, d);
        if (s == 0) continue;
        const size_t so = rng() % 64, dof = rng() % 64;
        std::vector<uint8_t> src(so + static_cast<size_t>(s) * sb);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> want(kGuard + dof + static_cast<size_t>(d) * db + kGuard);
        for (auto& b : want) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> got = want;
        plain(want.data() + kGuard + dof, d, src.data() + so, s, ck::default_tables());
        vec(got.data() + kGuard + dof, d, src.data() + so, s, ck::default_tables());
        ASSERT_EQ(first_difference(got, want), "")
            << pair.name << " class " << cls << " width " << d << " offsets " << so << "/" << dof;
      }
    }
  }
}

// Whole calls through the entry functions: random sizes up to 300 pixels, origins,
// pitch slack and sign, against the same call at the plain level.
TEST_P(RgbLevels, EntriesMatchThePlainLevel) {
  const uint32_t level = GetParam();
  for (const Pair& pair : kPairs) {
    const int db = model::bytes_of(pair.dst), sb = model::bytes_of(pair.src);
    for (int rep = 0; rep < 12; ++rep) {
      const uint32_t seed = base_seed() ^ level << 24 ^ (pair.dst * 7 + pair.src) << 8 ^ rep;
      std::mt19937 rng(seed);
      const int dx = std::uniform_int_distribution<int>(1, 300)(rng);
      const int dy = std::uniform_int_distribution<int>(1, 6)(rng);
      const int sy = rep % 3 == 0 ? dy : std::uniform_int_distribution<int>(1, 6)(rng);
      const int sx = rep % 2 == 0 ? dx : std::uniform_int_distribution<int>(1, 300)(rng);
      Surface src = make_surface(rng, sb, sx, sy, rng() & 1);
      Surface dst = make_surface(rng, db, dx, dy, rng() & 1);
      SCOPED_TRACE(testing::Message() << pair.name << " seed 0x" << std::hex << seed << std::dec
                                      << ": " << dx << "x" << dy << " from " << sx << "x" << sy);
      Surface want = dst;
      want.w.base = want.mem.data();
      {
        ckmodel::ScopedLevel plain(ck::CPU_PLAIN);
        ASSERT_EQ(pair.entry(want.w, src.w), 0);
      }
      ckmodel::ScopedLevel forced(level);
      ASSERT_EQ(pair.entry(dst.w, src.w), 0);
      ASSERT_EQ(first_difference(dst.mem, want.mem), "");
    }
  }
}

// On a machine with the level, its table really holds vector converters, so the
// comparisons above test them rather than the plain ones twice.
TEST_P(RgbLevels, LevelOverridesTheCopySlots) {
  const ck::RgbConverterTable& fast = ck::rgb_row_kernels(GetParam());
  if (GetParam() < ck::CPU_SSE41) GTEST_SKIP() << "no RGB-to-RGB rows at this level";
  EXPECT_NE(fast[ck::FMT_RGB565][ck::FMT_RGB32][ck::SCALE_COPY],
            ck::rgb_row_converters[ck::FMT_RGB565][ck::FMT_RGB32][ck::SCALE_COPY]);
}

INSTANTIATE_TEST_SUITE_P(Levels, RgbLevels, testing::ValuesIn(ckmodel::vector_levels()),
                         [](const testing::TestParamInfo<uint32_t>& param) {
                           return ckmodel::level_name(param.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RgbLevels);

}  // namespace
}  // namespace rgbtest
