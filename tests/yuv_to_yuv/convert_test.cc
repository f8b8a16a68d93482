// Every converter against the reference model on random geometry: sizes from 1,
// odd and even origins on both sides, odd heights, slack in every pitch, different U
// and V pitches, bottom-up packed destinations, doubled or mismatched rectangles;
// under neutral settings, adjustments without hue and with hue; packed outputs at
// the plain and the probed level; wide rows again at every vector level. CK_TEST_SEED
// replays one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include "color/adjust.h"
#include "core/tables.h"
#include "harness.h"
#include "core/context_entries.h"
#include "core/setup.h"
#include "model/cpu_levels.h"

namespace ck::test {
namespace {

struct Settings {
  const char* name;
  float brightness, contrast, saturation, hue;
};
const Settings kSettings[] = {
    {"neutral", 0, 0, 0, 0},
    {"adjusted", 0.3f, -0.4f, 0.5f, 0},
    {"hue", 0.2f, 0.3f, -0.6f, 0.7f},
};

// A random request: source surface and rectangle, destination surface and rectangle.
struct Geometry {
  int32_t sw, sh, sp, up, vp, sx, sy, sdx, sdy;
  int32_t dw, dh, dp, dx, dy, ddx, ddy;

  std::string describe() const {
    std::ostringstream o;
    o << "src " << sw << "x" << sh << " pitch " << sp << " (u " << up << ", v " << vp
      << ") rect " << sx << "," << sy << " " << sdx << "x" << sdy << "; dst " << dw << "x" << dh
      << " pitch " << dp << " rect " << dx << "," << dy << " " << ddx << "x" << ddy;
    return o.str();
  }
};

// Source widths up to max_width (the wide runs reach the vector rows' whole steps).
Geometry random_geometry(const ConverterCase& c, std::mt19937& rng, int32_t max_width = 36) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  Geometry g{};
  g.sw = 1 + pick(max_width);
  g.sh = 1 + pick(20);
  g.sx = pick(std::min(g.sw, 7));
  g.sy = pick(std::min(g.sh, 7));
  g.sdx = 1 + pick(g.sw - g.sx);
  g.sdy = 1 + pick(g.sh - g.sy);
  g.sp = round_up4(g.sw) + 4 * pick(3);
  g.up = (g.sw + 1) / 2 + pick(5);
  g.vp = (g.sw + 1) / 2 + pick(5);
  g.ddx = g.sdx;
  g.ddy = g.sdy;
  switch (pick(12)) {  // a few requests the converters must turn down
    case 0: g.ddx = 2 * g.sdx; break;
    case 1: g.ddy = 2 * g.sdy; break;
    case 2: g.ddx = g.sdx + 1; break;
    case 3: g.sp = -g.sp; break;
    default: break;
  }
  // Destination origins mostly share the source parity, so that the converters that
  // need an even aligned source origin still have work.
  g.dx = 2 * pick(3) + (pick(4) != 0 ? g.sx % 2 : pick(2));
  g.dy = 2 * pick(3) + (pick(4) != 0 ? g.sy % 2 : pick(2));
  g.dw = g.dx + g.ddx + pick(3);
  g.dh = g.dy + g.ddy + pick(3);
  if (is_packed(c.dst)) {
    g.dp = round_up4(2 * g.dw) + 4 * pick(2);
    if (pick(2)) g.dp = -g.dp;
  } else {
    g.dp = round_up4(g.dw) + 4 * pick(3);
    if (pick(16) == 0) g.dp = -g.dp;
  }
  return g;
}

uint32_t base_seed() {
  const char* env = std::getenv("CK_TEST_SEED");
  return env != nullptr ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 0;
}

class ConverterVsModel
    : public ::testing::TestWithParam<std::tuple<ConverterCase, Settings>> {
 protected:
  void TearDown() override {
    set_color_adjustments(0, 0, 0, 0);
  }

  // Converts `runs` random requests (seeds from base_seed()) and compares each with the
  // model; packed outputs once at the plain level and once at the probed one.
  void check_runs(int32_t runs, int32_t max_width) {
    const ConverterCase& conv = std::get<0>(GetParam());
    int32_t converted = 0;
    for (int32_t i = 0; i < runs; ++i) {
      check_one(conv, base_seed() + static_cast<uint32_t>(i), max_width, converted);
      if (HasFatalFailure()) return;
    }
    // The geometry mix must produce work, not only rejections and empty rectangles.
    if (runs > 1) {
      EXPECT_GT(converted, runs / 4);
    }
  }

  void check_one(const ConverterCase& conv, uint32_t seed, int32_t max_width, int32_t& converted) {
    std::mt19937 rng(seed);
    const Geometry g = random_geometry(conv, rng, max_width);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ": " << g.describe());

    SourcePicture pic(conv.src, g.sw, g.sh, g.sp < 0 ? -g.sp : g.sp, g.up, g.vp, rng);
    pic.set_rect(g.sx, g.sy, g.sdx, g.sdy);
    pic.src.window.pitch = g.sp;  // the buffer is laid out for |pitch|
    GuardedDest out(conv.dst, g.dw, g.dh, g.dp, rng);
    out.window.x = g.dx;
    out.window.y = g.dy;
    out.window.dx = g.ddx;
    out.window.dy = g.ddy;

    std::vector<uint8_t> expected = out.bytes;
    const int32_t want = model::convert(conv.rule, conv.dst, out.window_in(expected), pic.src);
    converted += want == 0 && expected != out.bytes;
    const std::vector<uint32_t> levels =
        is_packed(conv.dst) ? std::vector<uint32_t>{CPU_PLAIN, probed_cpu_level()}
                            : std::vector<uint32_t>{probed_cpu_level()};
    for (const uint32_t level : levels) {
      SCOPED_TRACE(::testing::Message() << "level " << ckmodel::level_name(level));
      const ckmodel::ScopedLevel scope(level);
      std::vector<uint8_t> actual = out.bytes;
      ASSERT_EQ(call(conv, out.window_in(actual), pic.src), want);
      ASSERT_TRUE(same_bytes(expected, actual));
    }
  }
};

TEST_P(ConverterVsModel, MatchesModelOnRandomGeometry) {
  const Settings& settings = std::get<1>(GetParam());
  set_color_adjustments(settings.brightness, settings.contrast, settings.saturation,
                        settings.hue);
  check_runs(std::getenv("CK_TEST_SEED") != nullptr ? 1 : 250, 36);
}

// Rows wide enough for the whole steps of every vector level, at each level.
TEST_P(ConverterVsModel, MatchesModelOnWideRowsAtEveryLevel) {
  const Settings& settings = std::get<1>(GetParam());
  set_color_adjustments(settings.brightness, settings.contrast, settings.saturation,
                        settings.hue);
  for (const uint32_t level : ckmodel::available_levels()) {
    SCOPED_TRACE(::testing::Message() << "level " << ckmodel::level_name(level));
    const ckmodel::ScopedLevel scope(level);
    check_runs(std::getenv("CK_TEST_SEED") != nullptr ? 1 : 24, 300);
    if (HasFatalFailure()) return;
  }
}

// Rows without gaps (pitch equal to the width on both sides) are copied and split as
// one block; whole pictures and each band of a split picture must still give the
// model's bytes, at every level.
TEST(PlanarCopies, TightPitchesMatchTheModelWholeAndInBands) {
  const ConverterCase* cases[] = {&kConverters[0], &kConverters[1], &kConverters[5]};
  std::mt19937 rng(23);
  for (const uint32_t level : ckmodel::available_levels()) {
    const ckmodel::ScopedLevel scope(level);
    for (const ConverterCase* conv : cases) {
      for (int32_t trial = 0; trial < 6; ++trial) {
        const int32_t w = 4 * (1 + static_cast<int32_t>(rng() % 100));
        const int32_t h = 2 + static_cast<int32_t>(rng() % 40);
        const int32_t bands = 1 + static_cast<int32_t>(rng() % 4);
        SCOPED_TRACE(::testing::Message() << ckmodel::level_name(level) << " " << conv->name
                                          << " " << w << "x" << h << " bands " << bands);
        SourcePicture pic(conv->src, w, h, w, w / 2, w / 2, rng);
        GuardedDest out(conv->dst, w, h, w, rng);
        std::vector<uint8_t> expected = out.bytes;
        ASSERT_EQ(model::convert(conv->rule, conv->dst, out.window_in(expected), pic.src), 0);
        std::vector<uint8_t> actual = out.bytes;
        for (int32_t b = 0; b < bands; ++b) {
          const RowBand band{b, bands};
          const SurfaceWindow d = out.window_in(actual);
          const int32_t got =
              conv->src == SrcKind::kNv12
                  ? with_context::nv12_to_i420(default_tables(), d, pic.src.window, band)
              : conv->src == SrcKind::kYv12
                  ? with_context::yv12_to_i420(default_tables(), d, pic.src.window, band)
                  : with_context::i420_to_i420(default_tables(), d, pic.src.window, band);
          ASSERT_EQ(got, 0);
        }
        ASSERT_TRUE(same_bytes(expected, actual));
      }
    }
  }
}

// Adjusted packed rows, staged through the byte-table rows in runs where the level has
// them: rows of several runs with a part-run end, odd rectangle widths and x origins,
// bottom-up destinations, at every level and both byte orders, against the model.
TEST(PackedRows, AdjustedLongRowsMatchTheModelAtEveryLevel) {
  const ConverterCase* cases[] = {&kConverters[6], &kConverters[9]};
  std::mt19937 rng(29);
  for (const Settings& settings : kSettings) {
    set_color_adjustments(settings.brightness, settings.contrast, settings.saturation,
                          settings.hue);
    for (const uint32_t level : ckmodel::available_levels()) {
      const ckmodel::ScopedLevel scope(level);
      for (const ConverterCase* conv : cases) {
        const int32_t w = 500 + static_cast<int32_t>(rng() % 700), h = 3;
        const int32_t x = static_cast<int32_t>(rng() % 3) * 2, dx = w - x - static_cast<int32_t>(rng() % 3);
        const int32_t pitch = (2 * w + 3) / 4 * 4 * (rng() % 2 ? 1 : -1);
        SCOPED_TRACE(::testing::Message() << settings.name << " " << ckmodel::level_name(level)
                                          << " " << conv->name << " " << w << " wide at " << x
                                          << ", " << dx << " long, pitch " << pitch);
        SourcePicture pic(conv->src, w, h, (w + 3) / 4 * 4, (w + 1) / 2, (w + 1) / 2, rng);
        pic.set_rect(x, 0, dx, h);
        GuardedDest out(conv->dst, w, h, pitch, rng);
        out.window.x = x;
        out.window.dx = dx;
        std::vector<uint8_t> expected = out.bytes;
        ASSERT_EQ(model::convert(conv->rule, conv->dst, out.window_in(expected), pic.src), 0);
        std::vector<uint8_t> actual = out.bytes;
        ASSERT_EQ(call(*conv, out.window_in(actual), pic.src), 0);
        ASSERT_TRUE(same_bytes(expected, actual));
      }
    }
  }
  set_color_adjustments(0, 0, 0, 0);
}

void PrintTo(const Settings& s, std::ostream* os) { *os << s.name; }

std::string case_name(
    const ::testing::TestParamInfo<std::tuple<ConverterCase, Settings>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllConverters, ConverterVsModel,
                         ::testing::Combine(::testing::ValuesIn(kConverters),
                                            ::testing::ValuesIn(kSettings)),
                         case_name);

}  // namespace
}  // namespace ck::test
