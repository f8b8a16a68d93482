// RGB to YUV 4:2:0 with and without an alpha plane: every entry function against the
// reference model on random geometry with guard bytes, then the trimming, rounding,
// rejection and plane-offset cases one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "color/adjust.h"
#include "color/palette.h"
#include "core/tables.h"
#include "model.h"
#include "rgb_to_yuv/rgb_to_yuv.h"

namespace {

constexpr size_t kGuard = 64;  // bytes of sentinel before and after the destination planes

struct Entry {
  const char* name;
  int32_t format;  // model format index
  WindowConverterFn fn;
};
const Entry kEntries[] = {
    {"rgb32", 0, rgb32_to_yuv420},       {"rgb24", 2, rgb24_to_yuv420},
    {"rgb565", 3, rgb565_to_yuv420},     {"rgb555", 4, rgb555_to_yuv420},
    {"rgb8", 6, rgb8_to_yuv420},         {"rgb32_be", 7, rgb32_be_to_yuv420},
    {"rgb24_be", 8, rgb24_be_to_yuv420}, {"rgba32", model::kRgba, rgba32_to_yuva420},
};

struct Geometry {
  int32_t dst_w, dst_h, dst_pitch, dst_x, dst_y, dx, dy;
  int32_t src_w, src_h, src_pitch, src_x, src_y;
};

std::string describe(const Geometry& g) {
  return "dst " + std::to_string(g.dst_w) + "x" + std::to_string(g.dst_h) + " pitch " +
         std::to_string(g.dst_pitch) + " rect " + std::to_string(g.dx) + "x" +
         std::to_string(g.dy) + " at (" + std::to_string(g.dst_x) + "," + std::to_string(g.dst_y) +
         "); src " + std::to_string(g.src_w) + "x" + std::to_string(g.src_h) + " pitch " +
         std::to_string(g.src_pitch) + " at (" + std::to_string(g.src_x) + "," +
         std::to_string(g.src_y) + ")";
}

// A destination buffer with guard bytes around all its planes, and a source allocated
// to exactly the bytes its surface spans, so that stray reads reach a redzone.
struct Scene {
  int32_t format;
  std::vector<uint8_t> dst_mem;
  std::vector<uint8_t> src_mem;
  SurfaceWindow dst, src;
};

size_t destination_bytes(int32_t height, int32_t pitch, bool alpha) {
  const size_t plane = size_t(height) * size_t(pitch);
  return plane + 2 * (plane / 4) + (alpha ? plane : 0);
}

Scene make_scene(int32_t format, const Geometry& g, std::mt19937& rng) {
  Scene s;
  s.format = format;
  const int32_t bpp = model::bytes_per_pixel(format);
  s.dst_mem.resize(kGuard + destination_bytes(g.dst_h, g.dst_pitch, format == model::kRgba) +
                   kGuard);
  s.src_mem.resize(size_t(std::abs(g.src_pitch)) * (g.src_h - 1) + size_t(g.src_w) * bpp);
  for (uint8_t& b : s.dst_mem) b = static_cast<uint8_t>(rng());
  for (uint8_t& b : s.src_mem) b = static_cast<uint8_t>(rng());
  s.dst = {s.dst_mem.data() + kGuard, g.dst_w, g.dst_h, g.dst_pitch, g.dst_x, g.dst_y, g.dx, g.dy};
  s.src = {s.src_mem.data(), g.src_w, g.src_h, g.src_pitch, g.src_x, g.src_y, g.dx, g.dy};
  return s;
}

// Runs the conversion and compares its result and every destination byte, guard
// bytes included, with the model for the given chroma mode, palette and colour space.
void check_against_model(Scene& s, const std::function<int32_t(SurfaceWindow, SurfaceWindow)>& fn,
                         int32_t mode, const uint32_t* palette,
                         const model::Space& space = model::kBt601Limited) {
  const bool alpha = s.format == model::kRgba;
  std::vector<uint8_t> expected = s.dst_mem;
  int32_t expected_result = model::trim(s.dst, s.src, alpha).result;
  if (!alpha && (mode < 0 || mode > 2)) expected_result = -1;
  if (expected_result == 0) {
    model::convert(expected, kGuard, s.dst, s.format, s.src, mode, palette, space);
  }
  const std::vector<uint8_t> source_before = s.src_mem;
  ASSERT_EQ(fn(s.dst, s.src), expected_result);
  EXPECT_EQ(s.src_mem, source_before);
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), s.dst_mem.begin());
  if (mismatch.first != expected.end()) {
    const auto at = mismatch.first - expected.begin() - std::ptrdiff_t(kGuard);
    const int64_t plane = int64_t{s.dst.height} * s.dst.pitch;
    FAIL() << "first wrong byte at destination offset " << at << " (planes at 0, " << plane
           << ", " << plane + plane / 4 << ", " << plane + 2 * (plane / 4) << "): expected "
           << int(*mismatch.first) << ", got " << int(*mismatch.second);
  }
}

// Saves and restores the process-wide state these tests change.
class RgbToYuv : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_mode_ = ck::rgb_to_yuv_chroma_mode;
    saved_palette_ = ck::palette_rgb;
    ck::set_rgb_to_yuv_chroma_mode(0);
  }
  void TearDown() override {
    ck::set_rgb_to_yuv_chroma_mode(saved_mode_);
    ck::palette_rgb = saved_palette_;
  }
  int32_t saved_mode_ = 0;
  std::array<uint32_t, 256> saved_palette_{};
};

class EveryEntry : public RgbToYuv, public ::testing::WithParamInterface<Entry> {};

int32_t round_up_4(int32_t v) { return (v + 3) & ~3; }

Geometry random_geometry(std::mt19937& rng, int32_t bpp) {
  auto in = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Geometry g{};
  g.dx = in(1, 24);
  g.dy = in(1, 24);
  g.dst_x = in(0, 5);
  g.dst_y = in(0, 5);
  g.dst_w = g.dst_x + g.dx + in(0, 3);
  g.dst_h = g.dst_y + g.dy + in(0, 3);
  g.dst_pitch = round_up_4(g.dst_w) + 4 * in(0, 2);
  g.src_x = in(0, 5);
  g.src_y = in(0, 5);
  g.src_w = g.src_x + g.dx + in(0, 3);
  g.src_h = g.src_y + g.dy + in(0, 3);
  g.src_pitch = (round_up_4(g.src_w * bpp) + 4 * in(0, 2)) * (in(0, 1) ? -1 : 1);
  return g;
}

// Random sizes (1 and odd included), origins of both parities, pitch slack, top-down
// and bottom-up sources, every chroma mode; for the alpha conversion also stored modes
// outside 0..2, and for the planar ones such a mode must be rejected. CK_REPLAY_SEED
// runs one seed only.
TEST_P(EveryEntry, MatchesTheModelOnRandomGeometry) {
  const Entry& e = GetParam();
  const bool alpha = e.format == model::kRgba;
  std::vector<int32_t> modes{0, 1, 2, 5, -1};
  uint32_t first = 1, count = 150;
  if (const char* replay = std::getenv("CK_REPLAY_SEED")) {
    first = static_cast<uint32_t>(std::strtoul(replay, nullptr, 10));
    count = 1;
  }
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    if (e.format == 6) {
      for (uint32_t& w : ck::palette_rgb) w = rng();
      ck::palette_rgb[rng() & 255] = ck::PALETTE_SLOT_EMPTY;
    }
    const Geometry g = random_geometry(rng, model::bytes_per_pixel(e.format));
    for (const int32_t mode : modes) {
      if (!alpha && (mode < 0 || mode > 2) && seed % 8 != 0) continue;  // rejection needs few cases
      SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(mode) + ": " +
                   describe(g));
      ck::set_rgb_to_yuv_chroma_mode(mode);
      Scene s = make_scene(e.format, g, rng);
      check_against_model(s, e.fn, mode, ck::palette_rgb.data());
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, EveryEntry, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& p) { return std::string(p.param.name); });

// Every source and chroma mode in colour spaces whose luma is summed in quarter steps,
// through a context of their own, against the model with that space's rules, on random
// geometry with guard bytes.
struct SpaceCase {
  const char* name;
  int32_t matrix, range;
  model::Space rules;
};
const SpaceCase kQuarterStepSpaces[] = {
    {"bt709_limited", ck::kMatrixBt709, ck::kRangeLimited,
     {2126, 7152, 722, 15748, 18556, false, 2}},
    {"bt709_full", ck::kMatrixBt709, ck::kRangeFull,
     {2126, 7152, 722, 15748, 18556, true, 2}},
    {"bt601_full", ck::kMatrixBt601, ck::kRangeFull, {2990, 5870, 1140, 14020, 17720, true, 2}},
    {"bt2020_limited", ck::kMatrixBt2020, ck::kRangeLimited,
     {2627, 6780, 593, 14746, 18814, false, 2}},
    {"smpte240m_full", ck::kMatrixSmpte240, ck::kRangeFull,
     {2120, 7010, 870, 15760, 18260, true, 2}},
    {"fcc_limited", ck::kMatrixFcc, ck::kRangeLimited, {3000, 5900, 1100, 14000, 17800, false, 2}},
};

class QuarterSteps : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(QuarterSteps, EverySourceMatchesTheModel) {
  const SpaceCase& sc = GetParam();
  const auto ctx = std::make_unique<ck::Context>();
  ck::init_context(*ctx);
  ASSERT_EQ(ck::set_color_space(*ctx, sc.matrix, sc.range), 0);
  std::array<uint32_t, 256>& palette = ctx->tables.palette.rgb;
  for (const Entry& e : kEntries) {
    const bool alpha = e.format == model::kRgba;
    const auto convert = [&](SurfaceWindow d, SurfaceWindow src) {
      return alpha ? ck::convert_rgba32_to_yuva420(ctx->tables, d, src)
                   : ck::convert_rgb_to_yuv420(ctx->tables, d, e.format, src);
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      std::mt19937 rng(seed);
      if (e.format == 6) {
        for (uint32_t& w : palette) w = rng();
      }
      const Geometry g = random_geometry(rng, model::bytes_per_pixel(e.format));
      for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(std::string(e.name) + " seed " + std::to_string(seed) + " mode " +
                     std::to_string(mode) + ": " + describe(g));
        ck::set_rgb_to_yuv_chroma_mode(*ctx, mode);
        Scene s = make_scene(e.format, g, rng);
        check_against_model(s, convert, mode, palette.data(), sc.rules);
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spaces, QuarterSteps, ::testing::ValuesIn(kQuarterStepSpaces),
                         [](const auto& p) { return std::string(p.param.name); });

// The written part of the luma plane as (x, y, width, height); all zero if nothing.
struct Box {
  int32_t x, y, w, h;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")";
}
Box written_luma(const Scene& s, const std::vector<uint8_t>& before) {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t r = 0; r < s.dst.height; ++r) {
    for (int32_t c = 0; c < s.dst.width; ++c) {
      const size_t i = kGuard + size_t(r) * s.dst.pitch + c;
      if (s.dst_mem[i] != before[i]) {
        x0 = std::min(x0, c), y0 = std::min(y0, r), x1 = std::max(x1, c), y1 = std::max(y1, r);
      }
    }
  }
  return x1 < 0 ? Box{0, 0, 0, 0} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Destination and source rectangles start at the same position of two 8 x 8 surfaces.
// The source is a gradient, so the luma written at the box's corner shows which source
// pixel was read. The destination is zero-filled, which no luma sample (16..235) equals.
TEST_F(RgbToYuv, TrimsToWholeBlocksOfTheDestination) {
  struct Case {
    bool alpha;
    int32_t x, y, dx, dy;
    int32_t result;
    Box box;
  };
  const Case cases[] = {
      {false, 1, 1, 3, 3, 0, {2, 2, 2, 2}},  // both origins move by one
      {false, 0, 1, 5, 3, 0, {0, 2, 4, 2}},
      {false, 2, 0, 1, 2, -1, {}},           // 1 wide at an even x
      {false, 1, 0, 2, 2, -1, {}},           // 2 wide at an odd x
      {false, 1, 0, 1, 2, 0, {}},            // 1 wide at an odd x: nothing to do
      {false, 0, 3, 2, 2, -1, {}},           // 2 high at an odd y
      {false, 0, 3, 2, 1, 0, {}},            // 1 high at an odd y
      {false, 1, 1, 1, 3, 0, {}},            // emptied width, then 2 high: still nothing
      {true, 3, 3, 5, 5, 0, {4, 4, 4, 4}},
      {true, 1, 1, 1, 1, 0, {}},
      {true, 2, 0, 1, 2, 0, {}},  // the alpha conversion never rejects an emptied rectangle
      {true, 1, 0, 2, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alpha ? "alpha" : "planar") + " rect " + std::to_string(c.dx) +
                 "x" + std::to_string(c.dy) + " at (" + std::to_string(c.x) + "," +
                 std::to_string(c.y) + ")");
    const Geometry g{8, 8, 8, c.x, c.y, c.dx, c.dy, 8, 8, 32, c.x, c.y};
    std::mt19937 rng(1);
    Scene s = make_scene(c.alpha ? model::kRgba : 0, g, rng);
    for (int32_t r = 0; r < 8; ++r) {
      for (int32_t col = 0; col < 8; ++col) {
        uint8_t* p = s.src_mem.data() + r * 32 + col * 4;
        p[0] = p[1] = p[2] = static_cast<uint8_t>(20 * col + 3 * r);
        p[3] = 0x80;
      }
    }
    std::fill(s.dst_mem.begin(), s.dst_mem.end(), 0);
    const std::vector<uint8_t> before = s.dst_mem;
    EXPECT_EQ((c.alpha ? rgba32_to_yuva420 : rgb32_to_yuv420)(s.dst, s.src), c.result);
    const Box box = written_luma(s, before);
    EXPECT_EQ(box, c.box);
    if (c.box.w == 0) {
      EXPECT_EQ(s.dst_mem, before);
    } else {
      const uint8_t gray = static_cast<uint8_t>(20 * c.box.x + 3 * c.box.y);
      const model::Pixel corner{gray, gray, gray, 0x80};
      EXPECT_EQ(s.dst_mem[kGuard + size_t(c.box.y) * 8 + c.box.x], model::luma_of_sum(corner.sum()));
    }
  }
}

// Each case changes one field of a valid request; nothing may be written.
TEST_F(RgbToYuv, RejectsBadRequestsWithoutWriting) {
  struct Case {
    const char* what;
    void (*mutate)(SurfaceWindow& dst, SurfaceWindow& src, int32_t& mode);
    bool alpha_rejects;  // the alpha conversion rejects it too
  };
  const Case cases[] = {
      {"null destination", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.base = nullptr; }, true},
      {"null source", [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.base = nullptr; }, true},
      {"destination base not a multiple of 4",
       [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.base = static_cast<uint8_t*>(d.base) + 2; }, true},
      {"source base not a multiple of 4",
       [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.base = static_cast<uint8_t*>(s.base) + 1; }, true},
      {"destination pitch not a multiple of 4", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.pitch = 18; }, true},
      {"source pitch not a multiple of 4", [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.pitch = -62; }, true},
      {"destination pitch negative", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.pitch = -16; }, true},
      {"destination pitch zero", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.pitch = 0; }, true},
      {"destination width zero", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.width = 0; }, true},
      {"source height negative", [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.height = -8; }, true},
      {"negative origin", [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.x = -2; }, true},
      {"empty rectangle", [](SurfaceWindow& d, SurfaceWindow& s, int32_t&) { d.dy = s.dy = 0; }, true},
      {"rectangle outside the destination", [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.y = 9; }, true},
      {"rectangle outside the source", [](SurfaceWindow&, SurfaceWindow& s, int32_t&) { s.x = 10; }, true},
      {"origin near the 32-bit limit",
       [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.x = INT32_MAX - 1; }, true},
      {"destination twice the source size",
       [](SurfaceWindow& d, SurfaceWindow&, int32_t&) { d.dx *= 2, d.dy *= 2, d.y = 0; }, true},
      {"stored chroma mode 3", [](SurfaceWindow&, SurfaceWindow&, int32_t& m) { m = 3; }, false},
      {"stored chroma mode -1", [](SurfaceWindow&, SurfaceWindow&, int32_t& m) { m = -1; }, false},
  };
  for (const Case& c : cases) {
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (alpha ? ", alpha" : ", planar"));
      // 16 x 16 destination, an 8 x 8 source (bottom-up), an 8 x 8 rectangle.
      const Geometry g{16, 16, 16, 0, 8, 8, 8, 16, 8, -64, 2, 0};
      std::mt19937 rng(7);
      Scene s = make_scene(alpha ? model::kRgba : 0, g, rng);
      int32_t mode = 0;
      c.mutate(s.dst, s.src, mode);
      ck::set_rgb_to_yuv_chroma_mode(mode);
      const std::vector<uint8_t> before = s.dst_mem;
      const int32_t expected = (!alpha || c.alpha_rejects) ? -1 : 0;
      EXPECT_EQ((alpha ? rgba32_to_yuva420 : rgb32_to_yuv420)(s.dst, s.src), expected);
      if (expected == -1) {
        EXPECT_EQ(s.dst_mem, before);
      }
    }
  }
}

// The planar conversions shift the chroma difference sums (toward minus infinity), the
// alpha conversion divides them (toward zero). Each block is checked in both.
TEST_F(RgbToYuv, ChromaRoundingOfNegativeSums) {
  using P = model::Pixel;
  const P g6{6, 6, 6, 0}, g4{4, 4, 4, 0}, g1{1, 1, 1, 0}, b5{6, 6, 5, 0};
  struct Case {
    int32_t mode;
    P px[4];  // upper left, upper right, lower left, lower right
    int32_t sum_b, sum_r;          // sum B - sum L and sum R - sum L over the mode's pixels
    int32_t shifted_b, shifted_r;  // planar indices
    int32_t divided_b, divided_r;  // alpha indices
  };
  const Case cases[] = {
      {0, {g6, g6, g6, g1}, -3, -3, -1, -1, 0, 0},
      {0, {g4, g4, g4, g1}, 3, 3, 0, 0, 0, 0},
      {0, {b5, b5, g6, g1}, -5, -3, -2, -1, -1, 0},
      {1, {b5, g6, g1, g1}, -3, -2, -2, -1, -1, -1},
      {2, {g1, g1, b5, g6}, -3, -2, -2, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " sums " + std::to_string(c.sum_b));
    int32_t sb = 0, sr = 0;
    for (int32_t i = 0; i < 4; ++i) {
      const bool used = c.mode == 0 || (c.mode == 1) == (i < 2);
      if (used) {
        sb += c.px[i].b - c.px[i].sum();
        sr += c.px[i].r - c.px[i].sum();
      }
    }
    ASSERT_EQ(sb, c.sum_b);
    ASSERT_EQ(sr, c.sum_r);
    ck::set_rgb_to_yuv_chroma_mode(c.mode);
    alignas(4) uint8_t src[16];
    for (int32_t i = 0; i < 4; ++i) {
      src[4 * i] = uint8_t(c.px[i].b), src[4 * i + 1] = uint8_t(c.px[i].g);
      src[4 * i + 2] = uint8_t(c.px[i].r), src[4 * i + 3] = 0;
    }
    // 2 x 2 destination with pitch 4: luma 0..7, Cb at 8, Cr at 10, alpha 12..19.
    alignas(4) uint8_t planar[12] = {}, alpha[20] = {};
    const SurfaceWindow source{src, 2, 2, 8, 0, 0, 2, 2};
    ASSERT_EQ(rgb32_to_yuv420({planar, 2, 2, 4, 0, 0, 2, 2}, source), 0);
    ASSERT_EQ(rgba32_to_yuva420({alpha, 2, 2, 4, 0, 0, 2, 2}, source), 0);
    EXPECT_EQ(planar[8], ck::cb_from_b_minus_y[c.shifted_b]);
    EXPECT_EQ(planar[10], ck::cr_from_r_minus_y[c.shifted_r]);
    EXPECT_EQ(alpha[8], ck::cb_from_b_minus_y[c.divided_b]);
    EXPECT_EQ(alpha[10], ck::cr_from_r_minus_y[c.divided_r]);
  }
  // The indices that differ above give different samples, so the cases tell the two
  // roundings apart.
  EXPECT_NE(ck::cr_from_r_minus_y[-1], ck::cr_from_r_minus_y[0]);
  EXPECT_NE(ck::cb_from_b_minus_y[-2], ck::cb_from_b_minus_y[-1]);
}

// Plane starts of odd and even destination heights: with H odd the Cr plane begins
// (H x Q) / 4 bytes after Cb, in the middle of a chroma row; alpha (H x Q) / 4 after Cr.
TEST_F(RgbToYuv, PlanesStartWhereTheLayoutPutsThem) {
  struct Case {
    bool alpha;
    int32_t height, pitch;
    int32_t cb, cr, alpha_start;
  };
  const Case cases[] = {
      {false, 5, 8, 40, 50, 0},
      {false, 6, 8, 48, 60, 0},
      {true, 6, 8, 48, 60, 72},
      {true, 5, 8, 40, 50, 60},
  };
  const model::Pixel color{200, 30, 90, 0x5A};
  const model::Chroma chroma = model::block_chroma({color, color, color, color}, false);
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + (c.alpha ? " alpha" : ""));
    std::vector<uint8_t> dst(destination_bytes(c.height, c.pitch, c.alpha), 0);
    std::vector<uint8_t> src(4 * 4 * 4);
    for (size_t i = 0; i < src.size(); i += 4) {
      src[i] = uint8_t(color.b), src[i + 1] = uint8_t(color.g), src[i + 2] = uint8_t(color.r);
      src[i + 3] = uint8_t(color.a);
    }
    const SurfaceWindow d{dst.data(), 4, c.height, c.pitch, 0, 0, 4, 4};
    const SurfaceWindow s{src.data(), 4, 4, 16, 0, 0, 4, 4};
    ASSERT_EQ((c.alpha ? rgba32_to_yuva420 : rgb32_to_yuv420)(d, s), 0);
    // Two chroma rows of two samples, rows pitch / 2 apart, in each chroma plane.
    for (const int32_t at : {0, 1, c.pitch / 2, c.pitch / 2 + 1}) {
      EXPECT_EQ(dst[c.cb + at], chroma.cb) << at;
      EXPECT_EQ(dst[c.cr + at], chroma.cr) << at;
    }
    EXPECT_EQ(dst[c.cr - 1], 0);
    EXPECT_EQ(dst[c.cb + 2], 0);
    if (c.alpha) {
      EXPECT_EQ(dst[c.alpha_start - 1], 0);
      for (int32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(dst[c.alpha_start + r * c.pitch + 3], 0x5A) << r;
        EXPECT_EQ(dst[c.alpha_start + r * c.pitch + 4], 0) << r;
      }
    }
  }
}

// With a negative pitch the base is the lowest address and the rectangle's row 0 is the
// highest row of the buffer.
TEST_F(RgbToYuv, BottomUpSourceStartsAtTheHighestRow) {
  alignas(4) uint8_t src[3 * 8];  // three rows of two RGB24 pixels, pitch 8
  for (int32_t row = 0; row < 3; ++row) {
    std::fill_n(src + 8 * row, 8, static_cast<uint8_t>(50 + 60 * row));
  }
  alignas(4) uint8_t dst[4 * 2 + 4] = {};
  ASSERT_EQ(rgb24_to_yuv420({dst, 2, 2, 4, 0, 0, 2, 2}, {src, 2, 3, -8, 0, 0, 2, 2}), 0);
  const auto luma_of_gray = [](int32_t v) { return model::luma_of_sum(model::Pixel{v, v, v, 0}.sum()); };
  EXPECT_EQ(dst[0], luma_of_gray(170));  // memory row 2
  EXPECT_EQ(dst[4], luma_of_gray(110));  // memory row 1
}

// The whole-picture entry: rows of 3w bytes padded to a multiple of 4, luma pitch w.
TEST_F(RgbToYuv, Rgb24ToI420FrameConvertsTheWholePicture) {
  for (const auto& [w, h] : {std::pair{8, 6}, std::pair{12, 5}, std::pair{4, 2}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Geometry g{w, h, w, 0, 0, w, h, w, h, (3 * w + 3) & ~3, 0, 0};
    std::mt19937 rng(w * 100 + h);
    Scene s = make_scene(2, g, rng);
    std::vector<uint8_t> expected = s.dst_mem;
    model::convert(expected, kGuard, s.dst, 2, s.src, 0, ck::palette_rgb.data());
    EXPECT_EQ(Rgb24ToI420Frame(s.dst.base, s.src.base, w, h, 12345), 0);
    EXPECT_EQ(s.dst_mem, expected);
  }
  alignas(4) uint8_t buf[64] = {};
  EXPECT_EQ(Rgb24ToI420Frame(buf, buf, 6, 2, 0), -1);  // luma pitch 6 is not a multiple of 4
  EXPECT_EQ(Rgb24ToI420Frame(buf, buf, 0x40000000, 1, 0), -1);  // row of 3 GiB: no pitch
  EXPECT_EQ(Rgb24ToI420Frame(nullptr, buf, 4, 2, 0), -1);
  EXPECT_EQ(Rgb24ToI420Frame(buf, buf, 4, 0, 0), -1);
  EXPECT_EQ(Rgb24ToI420Frame(buf, buf, 4, 1, 0), -1);  // one row trims to none
  EXPECT_TRUE(std::all_of(buf, buf + 64, [](uint8_t b) { return b == 0; }));
}

}  // namespace
