// Every vector level's RGB-to-YUV row pairs against the plain ones, byte for byte: each
// slot alone over even widths 2..300 and long rows at unaligned addresses with guard
// bytes, in every colour space, with tables the fixed-point forms cannot reproduce, and
// then whole entry calls over random geometry (overlapping rows included) at each level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "chromakit.h"
#include "color/adjust.h"
#include "color/fixed_point.h"
#include "core/context.h"
#include "core/context_entries.h"
#include "core/setup.h"
#include "core/tables.h"
#include "model/cpu_levels.h"
#include "rgb_to_yuv/rgb_to_yuv.h"

namespace {

uint32_t base_seed() {
  const char* env = std::getenv("CK_TEST_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 0)) : 0x5EED0017u;
}

// Bytes that reach white, black and the clamped ends of the chroma tables often.
uint8_t sample(std::mt19937& rng) {
  const uint32_t r = rng();
  switch (r % 8) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 255;
    default:
      return static_cast<uint8_t>(r >> 8);
  }
}

struct Space {
  const char* name;
  int32_t matrix, range;
};
constexpr Space kSpaces[] = {
    {"bt601", ck::kMatrixBt601, 0},    {"bt601_full", ck::kMatrixBt601, 1}, {"bt709", ck::kMatrixBt709, 0},
    {"bt709_full", ck::kMatrixBt709, 1}, {"fcc", ck::kMatrixFcc, 0},       {"smpte240", ck::kMatrixSmpte240, 0},
    {"bt2020", ck::kMatrixBt2020, 0},  {"bt2020_full", ck::kMatrixBt2020, 1}};

// The contexts every slot runs with: each colour space; BT.601 with white's weights
// moved between green and blue, which the vector forms reproduce with their correction
// at 255; and tables altered so that no fixed-point form reproduces them (the vector
// slots must then match by handing the rows to the plain ones).
std::vector<std::pair<std::string, ck::Context>> contexts() {
  ck::ensure_setup();
  std::vector<std::pair<std::string, ck::Context>> out;
  for (const Space& s : kSpaces) {
    ck::Context ctx{};
    ck::init_context(ctx);
    EXPECT_EQ(ck::set_color_space(ctx, s.matrix, s.range), 0);
    out.emplace_back(s.name, ctx);
  }
  // Colour adjustments leave the RGB-to-YUV tables as the colour space builds them.
  // (Index into kSpaces, brightness, contrast, saturation, hue.)
  for (const auto& [space, b, c, s, h] : {std::tuple{3, 1.0f, -1.0f, 1.0f, 0.5f},
                                           std::tuple{6, -0.7f, 0.9f, -1.0f, -1.0f}}) {
    ck::Context ctx = out[static_cast<size_t>(space)].second;
    ck::set_color_adjustments(ctx, b, c, s, h);
    const std::string name = std::string(kSpaces[space].name) + "_adjusted";
    out.emplace_back(name, ctx);
  }
  ck::Context moved = out[0].second;
  moved.tables.rgb_yuv.y_weight_g[255] -= 1;
  moved.tables.rgb_yuv.y_weight_b[255] += 1;
  ck::derive_rgb_yuv_fixed_point(moved.tables.rgb_yuv);
  out.emplace_back("white_moved", moved);
  ck::Context bent = out[0].second;
  bent.tables.rgb_yuv.y_weight_g[100] += 1;
  ck::derive_rgb_yuv_fixed_point(bent.tables.rgb_yuv);
  out.emplace_back("bent_weight", bent);
  bent = out[0].second;
  bent.tables.rgb_yuv.cr_storage[ck::kRgbYuvDifferenceRange + 40] ^= 1;
  ck::derive_rgb_yuv_fixed_point(bent.tables.rgb_yuv);
  out.emplace_back("bent_chroma", bent);
  return out;
}

// The default colour space (BT.601 limited range, whole steps) has a 16-bit vector
// form, also with a correction at white; the quarter-step tables of the other colour
// spaces, whose exact ties no 16-bit multiplier reproduces, have the 32-bit exact form.
// So the comparisons below exercise both vector arithmetics; altered tables are refused.
TEST(RgbYuvFixedPoint, CoversEverySpaceAndRefusesAlteredTables) {
  for (const auto& [name, ctx] : contexts()) {
    const ck::RgbYuvTables& t = ctx.tables.rgb_yuv;
    if (name == "bt601" || name == "white_moved") {
      EXPECT_EQ(t.fixed.usable, 1) << name;
      EXPECT_EQ(t.fixed.has_white_fix, name == "white_moved" ? 1 : 0) << name;
    } else if (name.find("bent") != std::string::npos) {
      EXPECT_EQ(t.fixed.usable, 0) << name;
      EXPECT_EQ(t.exact.usable, 0) << name;
    } else {
      EXPECT_EQ(t.luma_shift, ck::kFineLumaShift) << name;
      EXPECT_EQ(t.exact.usable, 1) << name;
    }
  }
}

constexpr int32_t kFormats[] = {ck::FMT_RGB32, ck::FMT_RGB24, ck::FMT_RGB565, ck::FMT_RGB555,
                                ck::FMT_RGB8,  ck::FMT_RGB32_BE, ck::FMT_RGB24_BE};
constexpr int32_t kAlphaSlot = -1;  // the alpha row pairs, in place of a source format

class RgbYuvLevels : public testing::TestWithParam<uint32_t> {};

// One row pair at a time: sources that end exactly at their allocation, destinations
// with guard bytes on both sides, all at random byte offsets.
TEST_P(RgbYuvLevels, RowPairsMatchThePlainOnes) {
  const uint32_t level = GetParam();
  const ck::RgbToYuvKernels& fast = ck::rgb_to_yuv_kernels(level);
  const ck::RgbToYuvKernels& plain = ck::rgb_to_yuv_kernels(ck::CPU_PLAIN);
  std::vector<int32_t> widths;
  for (int32_t w = 2; w <= 300; w += 2) widths.push_back(w);
  for (int32_t w : {1920, 4094, 4096}) widths.push_back(w);
  constexpr size_t kGuard = 70;
  std::vector<int32_t> slots(std::begin(kFormats), std::end(kFormats));
  slots.push_back(kAlphaSlot);
  for (const auto& [space, ctx] : contexts()) {
    for (const int32_t fmt : slots) {
      for (int32_t mode = 0; mode < ck::kChromaModeCount; ++mode) {
        const bool alpha = fmt == kAlphaSlot;
        if (!alpha && fast.planar[fmt][mode] == plain.planar[fmt][mode]) continue;
        const int32_t bpp = alpha ? 4 : ck::rgb_source_bytes_per_pixel[fmt];
        std::mt19937 rng(base_seed() ^ level << 24 ^ (fmt + 2) << 8 ^ mode);
        for (const int32_t w : widths) {
          const size_t so = rng() % 64, pitch = size_t(w) * bpp + rng() % 8;
          std::vector<uint8_t> src(so + pitch + size_t(w) * bpp);
          for (auto& b : src) b = sample(rng);
          // luma0, luma1, cb, cr, alpha0, alpha1, each with guards, in one buffer.
          const size_t sizes[6] = {size_t(w), size_t(w), size_t(w) / 2, size_t(w) / 2, size_t(w),
                                   size_t(w)};
          size_t at[6], total = 0;
          for (int i = 0; i < 6; ++i) {
            total += kGuard + rng() % 32;
            at[i] = total;
            total += sizes[i];
          }
          std::vector<uint8_t> want(total + kGuard);
          for (auto& b : want) b = static_cast<uint8_t>(rng());
          std::vector<uint8_t> got = want;
          const uint8_t* s0 = src.data() + so;
          const uint8_t* s1 = s0 + pitch;
          auto run = [&](const ck::RgbToYuvKernels& k, std::vector<uint8_t>& out) {
            uint8_t* p = out.data();
            if (alpha) {
              k.alpha[mode](p + at[0], p + at[1], p + at[2], p + at[3], p + at[4], p + at[5], s0,
                            s1, w, ctx.tables);
            } else {
              k.planar[fmt][mode](p + at[0], p + at[1], p + at[2], p + at[3], s0, s1, w,
                                  ctx.tables);
            }
          };
          run(plain, want);
          run(fast, got);
          size_t first = 0;
          while (first < want.size() && got[first] == want[first]) ++first;
          ASSERT_EQ(first, want.size())
              << space << " format " << fmt << " mode " << mode << " width " << w
              << ": first difference at byte " << first << " (planes at " << at[0] << " " << at[1]
              << " " << at[2] << " " << at[3] << " " << at[4] << " " << at[5] << ")";
        }
      }
    }
  }
}

struct Entry {
  const char* name;
  int32_t bpp;
  int32_t (*fn)(const ck::ConvertTables&, SurfaceWindow, SurfaceWindow) noexcept;
  bool alpha;
};

// Whole calls over random geometry (sizes up to 300, odd origins, pitch slack, bottom-up
// sources, destination rows that overlap) against the same call at the plain level.
TEST_P(RgbYuvLevels, EntriesMatchThePlainLevel) {
  const uint32_t level = GetParam();
#define LEVEL_ENTRY(name, bpp, alpha)                                                 \
  {#name, bpp,                                                                     \
   [](const ck::ConvertTables& t, SurfaceWindow d, SurfaceWindow s) noexcept {     \
     return ck::with_context::name(t, d, s);                                       \
   },                                                                              \
   alpha}
  const Entry entries[] = {
      LEVEL_ENTRY(rgb32_to_yuv420, 4, false),    LEVEL_ENTRY(rgb24_to_yuv420, 3, false),
      LEVEL_ENTRY(rgb32_be_to_yuv420, 4, false), LEVEL_ENTRY(rgb24_be_to_yuv420, 3, false),
      LEVEL_ENTRY(rgba32_to_yuva420, 4, true),
  };
#undef LEVEL_ENTRY
  const auto ctxs = contexts();
  for (const Entry& e : entries) {
    for (int rep = 0; rep < 24; ++rep) {
      const uint32_t seed = base_seed() ^ level << 24 ^ rep ^ (e.bpp + 8 * e.alpha) << 12;
      std::mt19937 rng(seed);
      auto in = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
      };
      ck::Context ctx = ctxs[rng() % ctxs.size()].second;
      ctx.tables.rgb_yuv.chroma_mode = in(0, 2);
      const int32_t dx = in(1, 300), dy = in(1, 7);
      const int32_t dst_x = in(0, 5), dst_y = in(0, 3), src_x = in(0, 5), src_y = in(0, 3);
      const int32_t dst_w = dst_x + dx + in(0, 3), dst_h = dst_y + dy + in(0, 3);
      const bool overlap = rep % 6 == 5;  // a pitch shorter than the rectangle's rows
      const int32_t dst_pitch = overlap ? std::max(4, (dx / 2) & ~3) : ((dst_w + 3) & ~3) + 4 * in(0, 2);
      const int32_t src_w = src_x + dx + in(0, 3), src_h = src_y + dy + in(0, 3);
      const int32_t src_pitch = (((src_w * e.bpp + 3) & ~3) + 4 * in(0, 2)) * (in(0, 1) ? -1 : 1);
      std::vector<uint8_t> src(size_t(std::abs(src_pitch)) * src_h);
      for (auto& b : src) b = sample(rng);
      const size_t plane = size_t(dst_h) * dst_pitch;
      // Room for every plane even where overlapping rows run past the planes' extent.
      std::vector<uint8_t> want(plane * 3 + size_t(dst_w) * 4 + 64);
      for (auto& b : want) b = static_cast<uint8_t>(rng());
      std::vector<uint8_t> got = want;
      SCOPED_TRACE(testing::Message() << e.name << " seed 0x" << std::hex << seed << std::dec
                                      << ": " << dx << "x" << dy << " pitch " << dst_pitch);
      // A negative pitch makes the last row of memory the top one.
      const SurfaceWindow s{src.data(), src_w, src_h, src_pitch, src_x, src_y, dx, dy};
      int32_t want_result, got_result;
      {
        ckmodel::ScopedLevel plain(ck::CPU_PLAIN);
        want_result = e.fn(ctx.tables, {want.data(), dst_w, dst_h, dst_pitch, dst_x, dst_y, dx, dy}, s);
      }
      {
        ckmodel::ScopedLevel forced(level);
        got_result = e.fn(ctx.tables, {got.data(), dst_w, dst_h, dst_pitch, dst_x, dst_y, dx, dy}, s);
      }
      ASSERT_EQ(got_result, want_result);
      ASSERT_TRUE(got == want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, RgbYuvLevels, testing::ValuesIn(ckmodel::vector_levels()),
                         [](const testing::TestParamInfo<uint32_t>& param) {
                           return ckmodel::level_name(param.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RgbYuvLevels);

}  // namespace
