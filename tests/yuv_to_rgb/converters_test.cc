// The row-pair converters: every slot of both tables against the reference model over
// random widths, phases and odd ends, with guard bytes around every row, and the
// worked examples that pin quantization, dither and midpoint order.
#include <algorithm>
#include <string>

#include "harness.h"
#include "reference_model.h"
#include "yuv_to_rgb/kernels.h"

namespace yuvtest {
namespace {

struct Geometry {
  int32_t s, d;  // source samples, destination positions passed to the converter
};

// S and D of one random call of class c (SCALE_DOUBLE is given a stray D, which it
// must ignore; SCALE_COPY a stray S).
Geometry random_geometry(Rng& rng, ScaleClass c) {
  const int32_t s_max = rng.coin() ? 9 : 70;
  switch (c) {
    case SCALE_SHRINK: {
      const int32_t s = rng.uniform(2, s_max);
      return {s, rng.uniform(1, s - 1)};
    }
    case SCALE_COPY:
      return {rng.uniform(-5, 5), rng.uniform(1, s_max)};
    case SCALE_GROW: {
      const int32_t s = rng.uniform(2, s_max);
      return {s, rng.uniform(s + 1, 2 * s - 1)};
    }
    case SCALE_DOUBLE:
      return {rng.uniform(1, s_max), rng.uniform(0, 500)};
    case SCALE_GROW_WIDE: {
      const int32_t s = rng.uniform(1, s_max / 2 + 1);
      return {s, rng.uniform(2 * s + 1, rng.coin() ? 3 * s + 2 : 9 * s + 9)};
    }
  }
  return {};
}

// A previous row as the converters write it: whole pixels, with the bits every layout
// leaves zero (the top byte of 32-bit words, bit 15 of 5-5-5 words) clear.
std::vector<uint8_t> random_prev_row(Rng& rng, PixelFormat f, int32_t n) {
  std::vector<uint8_t> row(size_t(n) * size_t(model::bytes_of(f)));
  for (int32_t j = 0; j < n; ++j) {
    uint32_t w = static_cast<uint32_t>(rng.uniform(0, 0xFFFFFF));
    if (f == FMT_RGB555) w &= 0x7FFF;
    model::put(f, row, j, w);
  }
  return row;
}

// One converter call checked against the model: each row it must write equals the
// model's row, and no byte around any row changed. Variants leave rows out (null).
void check_slot(PixelFormat f, bool hue, ScaleClass c, const Geometry& g, int32_t phase, Rng& rng) {
  const int32_t s = c == SCALE_COPY ? g.d : g.s;
  const int32_t n = c == SCALE_DOUBLE ? 2 * s : g.d;
  const size_t row_bytes = size_t(n) * size_t(model::bytes_of(f));
  // Exactly sized source rows, so a read past the samples the row needs is caught
  // by the address sanitizer.
  const std::vector<uint8_t> y0 = rng.bytes(size_t(s)), y1 = rng.bytes(size_t(s));
  const size_t chroma = size_t(((s - 1 + (phase & 1)) >> 1) + 1);
  const std::vector<uint8_t> u = rng.bytes(chroma), v = rng.bytes(chroma);
  const std::vector<uint8_t> prev = random_prev_row(rng, f, n);
  const model::Rows in{y0.data(), y1.data(), u.data(), v.data(), phase & 1, s};
  const model::Output want = model::convert(f, hue, c, in, g.d, prev.data());

  const YuvRowPairConverter pair = yuv_rgb_pair_converters[hue][f][c];
  const YuvRowPairInterpolator interp = yuv_rgb_interp_converters[hue][f][c];
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(interp, nullptr);
  for (int32_t variant = 0; variant < 5; ++variant) {
    SCOPED_TRACE("variant " + std::to_string(variant));
    Guarded row0(row_bytes), row1(row_bytes), mid(row_bytes), between(row_bytes);
    const bool with_row1 = variant != 1 && variant != 4;
    const bool with_between = variant == 2 || variant == 4;
    if (variant < 2) {
      pair(row0.data(), with_row1 ? row1.data() : nullptr, g.d, y0.data(), y1.data(), u.data(),
           v.data(), phase, g.s, ck::default_tables());
    } else {
      interp(with_between ? prev.data() : nullptr, with_between ? between.data() : nullptr,
             row0.data(), with_row1 ? mid.data() : nullptr, with_row1 ? row1.data() : nullptr, g.d,
             y0.data(), y1.data(), u.data(), v.data(), phase, g.s, ck::default_tables());
    }
    EXPECT_EQ(row0.pixels(), want.row0);
    EXPECT_TRUE(row0.guards_intact());
    if (with_row1) {
      EXPECT_EQ(row1.pixels(), want.row1);
      EXPECT_TRUE(row1.guards_intact());
    }
    if (variant >= 2 && with_row1) {
      EXPECT_EQ(mid.pixels(), want.mid);
      EXPECT_TRUE(mid.guards_intact());
    }
    if (with_between) {
      EXPECT_EQ(between.pixels(), want.between);
      EXPECT_TRUE(between.guards_intact());
    }
    // Rows left out are not touched at all.
    const std::vector<uint8_t> untouched(row_bytes, Guarded::kSentinel);
    if (!with_row1) {
      EXPECT_EQ(row1.pixels(), untouched);
    }
    if (!with_between) {
      EXPECT_EQ(between.pixels(), untouched);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

class ConverterSlots : public ::testing::TestWithParam<std::tuple<PixelFormat, bool, ScaleClass>> {
};

TEST_P(ConverterSlots, MatchTheModel) {
  const auto [f, hue, c] = GetParam();
  ScopedPalette palette;
  for (int32_t setting = 0; setting < 2; ++setting) {
    // Neutral but for a hue, then settings strong enough to clip at both ends.
    ScopedColor color =
        setting == 0 ? ScopedColor(0, 0, 0, 0.4f) : ScopedColor(0.7f, 0.9f, 1, -0.8f);
    const uint32_t seed =
        base_seed() ^ (uint32_t(f) << 8 | uint32_t(hue) << 4 | uint32_t(c)) ^ (setting << 12);
    Rng rng(seed);
    for (int32_t i = 0; i < 24; ++i) {
      const Geometry g = random_geometry(rng, c);
      const int32_t phase = rng.uniform(0, 7);  // only bit 0 counts
      SCOPED_TRACE(std::string(format_name(f)) + (hue ? "_hue_" : "_") + class_name(c) + " S " +
                   std::to_string(g.s) + " D " + std::to_string(g.d) + " phase " +
                   std::to_string(phase) + " seed " + std::to_string(seed) + " case " +
                   std::to_string(i));
      check_slot(f, hue, c, g, phase, rng);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllSlots, ConverterSlots,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Bool(),
                                            ::testing::ValuesIn(kClasses)),
                         [](const auto& slot) {
                           return std::string(format_name(std::get<0>(slot.param))) +
                                  (std::get<1>(slot.param) ? "_hue_" : "_") +
                                  class_name(std::get<2>(slot.param));
                         });

// D = 0 writes nothing; SCALE_DOUBLE counts from S, so S = 0 writes nothing whatever D.
TEST(ConverterSlots, EmptyRowsWriteNothing) {
  const uint8_t samples[4] = {16, 80, 160, 235};
  for (bool hue : {false, true}) {
    for (PixelFormat f : kFormats) {
      for (ScaleClass c : kClasses) {
        Guarded r0(0), r1(0), mid(0), between(0);
        const uint8_t prev[4] = {};
        const int32_t d = c == SCALE_DOUBLE ? 7 : 0, s = c == SCALE_DOUBLE ? 0 : 3;
        yuv_rgb_pair_converters[hue][f][c](r0.data(), r1.data(), d, samples, samples, samples,
                                           samples, 0, s, ck::default_tables());
        yuv_rgb_interp_converters[hue][f][c](prev, between.data(), r0.data(), mid.data(), r1.data(),
                                             d, samples, samples, samples, samples, 1, s,
                                             ck::default_tables());
        EXPECT_TRUE(r0.guards_intact() && r1.guards_intact() && mid.guards_intact() &&
                    between.guards_intact())
            << format_name(f) << " " << class_name(c);
      }
    }
  }
}

// ---- Worked examples, with tables that make each sum a plain number: luma term =
// luma sample, all chroma terms zero, so every channel sum is the luma sample.
class FlatTables : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {luma_to_rgb, b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue};
    for (int32_t j = 0; j < 256; ++j) luma_to_rgb[j] = j;
    for (ColorTable* t : {&b_from_u, &g_from_u, &g_from_v, &r_from_v, &r_from_u_hue, &b_from_v_hue})
      t->fill(0);
    map_saved_ = inverse_color_map;
    palette_saved_ = palette_rgb;
  }
  void TearDown() override {
    luma_to_rgb = saved_[0];
    b_from_u = saved_[1];
    g_from_u = saved_[2];
    g_from_v = saved_[3];
    r_from_v = saved_[4];
    r_from_u_hue = saved_[5];
    b_from_v_hue = saved_[6];
    inverse_color_map = map_saved_;
    palette_rgb = palette_saved_;
  }
  // A map whose slot is the red cell, and sixteen grays: slot k holds gray 16 k.
  static void gray_palette() {
    for (uint32_t i = 0; i < 4096; ++i) inverse_color_map[i] = uint8_t(i >> 8);
    for (uint32_t k = 0; k < 256; ++k) palette_rgb[k] = (16 * (k & 15)) * 0x010101u;
  }

  std::vector<ColorTable> saved_;
  std::array<uint8_t, 4096> map_saved_{};
  std::array<uint32_t, 256> palette_saved_{};
};

// Runs pair converter `fn` on rows of luma values `l0`, `l1` (chroma irrelevant) and
// returns the two rows' words.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> run_pair(YuvRowPairConverter fn,
                                                                 PixelFormat f,
                                                                 const std::vector<uint8_t>& l0,
                                                                 const std::vector<uint8_t>& l1,
                                                                 int32_t d, int32_t phase) {
  const int32_t s = int32_t(l0.size());
  const std::vector<uint8_t> chroma(size_t(s) + 1, 128);
  const int32_t n = fn == yuv_rgb_pair_converters[0][f][SCALE_DOUBLE] ? 2 * s : d;
  std::vector<uint8_t> r0(size_t(n) * size_t(model::bytes_of(f))), r1 = r0;
  fn(r0.data(), r1.data(), d, l0.data(), l1.data(), chroma.data(), chroma.data(), phase, s,
     ck::default_tables());
  std::vector<uint32_t> w0, w1;
  for (int32_t j = 0; j < n; ++j) {
    w0.push_back(model::get(f, r0.data(), j));
    w1.push_back(model::get(f, r1.data(), j));
  }
  return {w0, w1};
}

std::vector<uint32_t> field(const std::vector<uint32_t>& words, int32_t shift, uint32_t mask) {
  std::vector<uint32_t> out;
  for (uint32_t w : words) out.push_back((w >> shift) & mask);
  return out;
}
using V = std::vector<uint32_t>;

TEST_F(FlatTables, SixteenBitDitherFollowsTheSourceSamples) {
  const std::vector<uint8_t> flat(5, 100);
  // Phase 0: blue 100 + 6 -> 13, 100 + 2 -> 12; the odd last pixel is rounded: 104 -> 13.
  auto [a0, a1] = run_pair(rgb565_pair_copy, FMT_RGB565, flat, flat, 5, 0);
  EXPECT_EQ(field(a0, 0, 31), (V{13, 12, 13, 12, 13}));
  EXPECT_EQ(field(a1, 0, 31), (V{12, 13, 12, 13, 13}));
  // Phase 1: the first pixel is lone (rounded), the pattern starts again at sample 1.
  auto [b0, b1] = run_pair(rgb565_pair_copy, FMT_RGB565, flat, flat, 5, 1);
  EXPECT_EQ(field(b0, 0, 31), (V{13, 13, 12, 13, 12}));
  EXPECT_EQ(field(b1, 0, 31), (V{13, 12, 13, 12, 13}));
  // SCALE_SHRINK rounds every pixel.
  auto [c0, c1] = run_pair(rgb565_pair_shrink, FMT_RGB565, flat, flat, 3, 0);
  EXPECT_EQ(field(c0, 0, 31), (V{13, 13, 13}));
  EXPECT_EQ(field(c1, 0, 31), (V{13, 13, 13}));
  // Green of 5-6-5 with sum 101: high 26, low 25, rounding 25.
  const std::vector<uint8_t> g101(3, 101);
  auto [g0, g1] = run_pair(rgb565_pair_copy, FMT_RGB565, g101, g101, 3, 0);
  EXPECT_EQ(field(g0, 5, 63), (V{26, 25, 25}));
  // SCALE_GROW repeats the word of its source sample: runs switch at sample boundaries.
  auto [r0, r1] = run_pair(rgb565_pair_grow, FMT_RGB565, {100, 100, 100}, {100, 100, 100}, 5, 0);
  EXPECT_EQ(field(r0, 0, 31), (V{13, 12, 12, 13, 13}));  // s0 s1 s1 s2 s2, s2 lone
  // Clamping after the bias: 252 + 6 -> 31, and a sum below zero gives 0 with any bias.
  auto [h0, h1] = run_pair(rgb555_pair_copy, FMT_RGB555, {252, 252}, {252, 252}, 2, 0);
  EXPECT_EQ(h0[0], 0x7FFFu);
  luma_to_rgb[5] = -10;
  auto [n0, n1] = run_pair(rgb555_pair_copy, FMT_RGB555, {5, 5}, {5, 5}, 2, 0);
  EXPECT_EQ(n0, (V{0, 0}));
  EXPECT_EQ(n1, (V{0, 0}));
}

TEST_F(FlatTables, EightBitCellsDitherAndAverage) {
  gray_palette();
  const std::vector<uint8_t> flat(4, 100);
  // 100 + 12 -> cell 7, 100 + 4 -> cell 6, in a 2 x 2 pattern.
  auto [a0, a1] = run_pair(rgb8_pair_copy, FMT_RGB8, flat, flat, 4, 0);
  EXPECT_EQ(a0, (V{7, 6, 7, 6}));
  EXPECT_EQ(a1, (V{6, 7, 6, 7}));
  // Phase 1, D 1: the single pixel is lone, offset 8: 108 -> 6.
  auto [b0, b1] = run_pair(rgb8_pair_copy, FMT_RGB8, {100}, {100}, 1, 1);
  EXPECT_EQ(b0, (V{6}));
  // SCALE_SHRINK: 120 + 8 -> cell 8 everywhere; 250 + 12 -> 15.
  auto [c0, c1] = run_pair(rgb8_pair_shrink, FMT_RGB8, {120, 120, 120}, {120, 120, 120}, 2, 0);
  EXPECT_EQ(c0, (V{8, 8}));
  auto [d0, d1] = run_pair(rgb8_pair_copy, FMT_RGB8, {250, 250}, {250, 250}, 2, 0);
  EXPECT_EQ(d0[0], 15u);
  // SCALE_DOUBLE, samples of slots 2 and 6 (24 + 12 -> 2, 100 + 4 -> 6): the middle is
  // the map's slot for the mean gray 64, cell 4; slots 2 and 5 give cell 3.
  auto [e0, e1] = run_pair(rgb8_pair_double, FMT_RGB8, {24, 100}, {24, 100}, 0, 0);
  EXPECT_EQ(e0, (V{2, 4, 6, 6}));
  auto [f0, f1] = run_pair(rgb8_pair_double, FMT_RGB8, {24, 84}, {24, 84}, 0, 0);
  EXPECT_EQ(f0, (V{2, 3, 5, 5}));
}

TEST_F(FlatTables, ThirtyTwoBitClipsAndKeepsTheTopByteZero) {
  for (int32_t j = 0; j < 256; ++j) b_from_u[j] = 40;
  auto [a0, a1] = run_pair(rgb32_pair_copy, FMT_RGB32, {250, 10}, {0, 255}, 2, 0);
  EXPECT_EQ(a0, (V{0xFAFAFF, 0x0A0A32}));  // blue 250 + 40 saturates at 255
  EXPECT_EQ(a1, (V{0x000028, 0xFFFFFF}));
  // The 24-bit row is the 32-bit row without its top bytes.
  auto [b0, b1] = run_pair(rgb24_pair_copy, FMT_RGB24, {250, 10}, {0, 255}, 2, 0);
  EXPECT_EQ(b0, a0);
  EXPECT_EQ(b1, a1);
}

// SCALE_DOUBLE interpolated rows average the neighbouring values at a midpoint, which
// can be one below the vertical average of the two midpoint pixels.
TEST_F(FlatTables, DoubleMidpointsAverageTheirNeighbours) {
  const std::vector<uint8_t> l0{1, 1}, l1{0, 2}, chroma(2, 128);
  std::vector<uint8_t> r0(16), mid(16), r1(16);
  rgb32_interp_double(nullptr, nullptr, r0.data(), mid.data(), r1.data(), 0, l0.data(), l1.data(),
                      chroma.data(), chroma.data(), 0, 2, ck::default_tables());
  EXPECT_EQ(model::get(FMT_RGB32, r0.data(), 1) & 255, 1u);
  EXPECT_EQ(model::get(FMT_RGB32, r1.data(), 1) & 255, 1u);
  EXPECT_EQ(model::get(FMT_RGB32, mid.data(), 1) & 255, 0u);  // avg(avg(1, 0), avg(1, 2))
  // SCALE_GROW_WIDE averages the two midpoint pixels vertically instead.
  std::vector<uint8_t> w0(20), wmid(20), w1(20);
  rgb32_interp_grow_wide(nullptr, nullptr, w0.data(), wmid.data(), w1.data(), 5, l0.data(),
                         l1.data(), chroma.data(), chroma.data(), 0, 2, ck::default_tables());
  EXPECT_EQ(model::get(FMT_RGB32, w0.data(), 1) & 255, 1u);  // s0 m0 ...
  EXPECT_EQ(model::get(FMT_RGB32, wmid.data(), 1) & 255, 1u);
}

}  // namespace
}  // namespace yuvtest
