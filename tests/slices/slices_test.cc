// Bands of one conversion: for every registry pair, every vertical scale class (with
// the horizontal classes rotating through), odd and even origins and sizes, with and
// without hue, each band run alone on a fresh destination writes only bytes of the
// whole conversion, no byte is written by two bands, and together they write every
// byte the whole call writes; run in a shuffled order into one destination they give
// the whole call's bytes, guard bytes included. Bad band arguments write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "robustness/pictures.h"

namespace cktest {
namespace {

struct Rect {
  int32_t x, y, dx, dy;
};

// A destination and a source rectangle on surfaces a little larger than them.
struct Case {
  Rect dst, src;
  bool bottom_up;  // packed destinations only
};

// Rows: (destination height, source height, source y) for each vertical scale class
// and its edge sizes; columns rotate through the horizontal classes.
struct Axis {
  int32_t d, s, at;
};
constexpr Axis kRows[] = {
    {9, 14, 1},  {4, 13, 0},                            // shrink
    {14, 14, 1}, {13, 13, 0}, {1, 1, 0},                // copy
    {19, 14, 1}, {5, 3, 0},   {7, 4, 1},                // grow
    {28, 14, 1}, {2, 1, 0},   {6, 3, 1},  {8, 4, 0},    // double
    {33, 14, 1}, {8, 2, 0},   {9, 2, 1},  {7, 1, 0},  {13, 4, 0}, {7, 3, 1}, {12, 3, 0},  // grow wide
};
constexpr Axis kColumns[] = {{20, 20, 1}, {13, 20, 1}, {29, 20, 0}, {40, 20, 1}, {47, 20, 1}};

std::vector<Case> scaled_cases() {
  std::vector<Case> cases;
  int32_t n = 0;
  for (const Axis& r : kRows) {
    const Axis& c = kColumns[n % 5];
    cases.push_back({{1 + n % 2, 2 - n % 2, c.d, r.d}, {c.at, r.at, c.s, r.s}, n % 3 == 2});
    ++n;
  }
  return cases;
}

// Unscaled families (YUV destinations): the rectangles move onto the destination's
// chroma grid; some of these are rejected for an odd source origin, and then every band
// must be rejected too.
std::vector<Case> unscaled_cases() {
  return {{{1, 1, 20, 14}, {1, 1, 20, 14}, false}, {{0, 0, 19, 13}, {0, 0, 19, 13}, false},
          {{2, 3, 18, 11}, {2, 2, 18, 11}, false}, {{0, 1, 8, 2}, {2, 1, 8, 2}, false},
          {{0, 0, 6, 3}, {0, 0, 6, 3}, false}};
}

int32_t call(const CkContext* ctx, const RegistryPair& p, Picture& dst, const Rect& d, Picture& src,
             const Rect& s, int32_t index, int32_t count) {
  const SurfaceWindow dw = dst.window(d.x, d.y, d.dx, d.dy);
  if (p.source == COLOR_FORMAT_PLANES) {
    PlanarSource ps = src.planes();
    ps.x = s.x;
    ps.y = s.y;
    ps.dx = s.dx;
    ps.dy = s.dy;
    return count == 0 ? CkConvertPlanar(ctx, p.target, dw, ps)
                      : CkConvertPlanarSlice(ctx, p.target, dw, ps, index, count);
  }
  const SurfaceWindow sw = src.window(s.x, s.y, s.dx, s.dy);
  return count == 0 ? CkConvert(ctx, p.target, p.source, dw, sw)
                    : CkConvertSlice(ctx, p.target, p.source, dw, sw, index, count);
}

bool yuv_source(ColorFormatId id) { return !format_info(id).rgb; }

// Checks every band count for one pair, case and context.
void check_bands(const CkContext* ctx, const RegistryPair& p, const Case& c, uint32_t seed) {
  const bool packed = format_info(p.target).layout == ckmodel::Layout::kPacked;
  Picture src(p.source, c.src.x + c.src.dx + 2, c.src.y + c.src.dy + 1, seed);
  const Picture fresh(p.target, c.dst.x + c.dst.dx + 1, c.dst.y + c.dst.dy + 2, seed + 1,
                      c.bottom_up && packed);
  Picture whole = fresh;
  const int32_t expected = call(ctx, p, whole, c.dst, src, c.src, 0, 0);
  ASSERT_TRUE(expected == 0 || expected == -1) << expected;
  const auto& before = fresh.memory();
  const auto& after = whole.memory();

  std::mt19937 rng(seed);
  const int32_t many = c.dst.dy + 3;  // more bands than row pairs
  for (int32_t count : {1, 2, 3, 4, 5, 6, 7, many}) {
    SCOPED_TRACE("count " + std::to_string(count));
    // Each band alone: which bytes it writes.
    std::vector<std::vector<int32_t>> writer(before.size());
    for (size_t b = 0; b < before.size(); ++b) writer[b].assign(before[b].size(), -1);
    for (int32_t i = 0; i < count; ++i) {
      Picture alone = fresh;
      ASSERT_EQ(call(ctx, p, alone, c.dst, src, c.src, i, count), expected) << "band " << i;
      for (size_t b = 0; b < before.size(); ++b) {
        for (size_t k = 0; k < before[b].size(); ++k) {
          const uint8_t v = alone.memory()[b][k];
          if (v == before[b][k]) continue;
          ASSERT_EQ(v, after[b][k]) << "band " << i << " wrote a wrong byte, buffer " << b
                                    << " offset " << k;
          ASSERT_EQ(writer[b][k], -1) << "bands " << writer[b][k] << " and " << i
                                      << " both wrote buffer " << b << " offset " << k;
          writer[b][k] = i;
        }
      }
    }
    for (size_t b = 0; b < before.size(); ++b) {
      for (size_t k = 0; k < before[b].size(); ++k) {
        if (after[b][k] != before[b][k]) {
          ASSERT_NE(writer[b][k], -1) << "no band wrote buffer " << b << " offset " << k;
        }
      }
    }
    // All bands in a shuffled order into one destination.
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    Picture joined = fresh;
    for (int32_t i : order) call(ctx, p, joined, c.dst, src, c.src, i, count);
    ASSERT_TRUE(joined.memory() == after) << "bands in shuffled order";
  }
}

class Slices : public ::testing::Test {
 protected:
  void SetUp() override {
    plain_ = CkContextCreate();
    hue_ = CkContextCreate();
    ASSERT_NE(plain_, nullptr);
    ASSERT_NE(hue_, nullptr);
    CkSetColorAdjustments(hue_, 0.1f, -0.2f, 0.3f, 0.4f);
    ASSERT_EQ(CkSetColorSpace(hue_, CK_MATRIX_BT709, CK_RANGE_FULL), 0);
  }
  void TearDown() override {
    CkContextDestroy(plain_);
    CkContextDestroy(hue_);
  }
  CkContext* plain_ = nullptr;
  CkContext* hue_ = nullptr;
};

TEST_F(Slices, BandsAddUpToTheWholeConversion) {
  uint32_t seed = 1;
  for (const RegistryPair& p : registry_pairs()) {
    SCOPED_TRACE("format " + std::to_string(p.source) + " -> " + std::to_string(p.target));
    for (const Case& c : unscaled(p) ? unscaled_cases() : scaled_cases()) {
      SCOPED_TRACE("dst " + std::to_string(c.dst.dx) + "x" + std::to_string(c.dst.dy) + " at " +
                   std::to_string(c.dst.x) + "," + std::to_string(c.dst.y) + " from " +
                   std::to_string(c.src.dx) + "x" + std::to_string(c.src.dy) + " at " +
                   std::to_string(c.src.x) + "," + std::to_string(c.src.y) +
                   (c.bottom_up ? " bottom-up" : ""));
      check_bands(plain_, p, c, seed += 2);
      if (yuv_source(p.source)) check_bands(hue_, p, c, seed += 2);
      if (HasFatalFailure()) return;
    }
  }
}

// Large pictures exercise long walks: a band's accumulators must agree with the whole
// walk's far from row 0.
TEST_F(Slices, LongWalksAgreeFarFromTheTop) {
  const RegistryPair pairs[] = {{COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, nullptr},
                                {COLOR_FORMAT_RGB24, COLOR_FORMAT_RGB565, nullptr}};
  const Case cases[] = {{{0, 1, 61, 307}, {1, 1, 50, 211}, false},
                        {{0, 0, 61, 997}, {1, 1, 50, 211}, false},
                        {{1, 0, 61, 150}, {1, 1, 50, 211}, false}};
  uint32_t seed = 500;
  for (const RegistryPair& p : pairs) {
    for (const Case& c : cases) {
      Picture src(p.source, c.src.x + c.src.dx, c.src.y + c.src.dy, seed++);
      const Picture fresh(p.target, c.dst.x + c.dst.dx, c.dst.y + c.dst.dy, seed++);
      Picture whole = fresh;
      ASSERT_EQ(call(hue_, p, whole, c.dst, src, c.src, 0, 0), 0);
      for (int32_t count : {3, 7, 64}) {
        Picture joined = fresh;
        for (int32_t i = count - 1; i >= 0; --i) {
          ASSERT_EQ(call(hue_, p, joined, c.dst, src, c.src, i, count), 0);
        }
        EXPECT_TRUE(joined.memory() == whole.memory()) << p.source << " -> " << p.target
                                                      << ", " << c.dst.dy << " rows, " << count;
      }
    }
  }
}

TEST(SliceArguments, BadBandsWriteNothing) {
  Picture src(COLOR_FORMAT_I420, 16, 12, 7);
  Picture dst(COLOR_FORMAT_RGB32, 16, 12, 8);
  const SurfaceWindow d = dst.window();
  const SurfaceWindow s = src.window();
  PlanarSource planes{};  // never read: the band is refused first
  const int32_t bad[][2] = {{0, 0}, {0, -1}, {-1, 3}, {3, 3}, {4, 3}, {INT32_MAX, 2},
                            {INT32_MIN, INT32_MAX}, {0, INT32_MIN}};
  for (const auto& b : bad) {
    EXPECT_EQ(CkConvertSlice(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d, s, b[0], b[1]), -1)
        << b[0] << " of " << b[1];
    EXPECT_EQ(CkConvertPlanarSlice(nullptr, COLOR_FORMAT_RGB32, d, planes, b[0], b[1]), -1);
  }
  EXPECT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d, s, 0, nullptr,
                              nullptr),
            -1);
  EXPECT_EQ(CkConvertPlanarThreaded(nullptr, COLOR_FORMAT_RGB32, d, planes, -3, nullptr, nullptr),
            -1);
  dst.expect_unchanged();
  // Pairs the registry does not list, and planes through the window form.
  EXPECT_EQ(CkConvertSlice(nullptr, COLOR_FORMAT_YUY2, COLOR_FORMAT_RGB32, d, s, 0, 1),
            CK_E_NO_CONVERTER);
  EXPECT_EQ(CkConvertSlice(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_PLANES, d, s, 0, 1),
            CK_E_NO_CONVERTER);
  EXPECT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_YUY2, COLOR_FORMAT_RGB32, d, s, 2, nullptr,
                              nullptr),
            CK_E_NO_CONVERTER);
  dst.expect_unchanged();
}

// The helper hands its bands to the caller's job runner, which may run them in any
// order; rejected geometry is reported as the whole call reports it.
TEST(SliceArguments, ThreadedHelperRunsEveryBandOnce) {
  Picture src(COLOR_FORMAT_I420, 30, 20, 11);
  const Picture fresh(COLOR_FORMAT_RGB24, 45, 30, 12);
  Picture whole = fresh;
  ASSERT_EQ(CkConvert(nullptr, COLOR_FORMAT_RGB24, COLOR_FORMAT_I420, whole.window(),
                      src.window()),
            0);
  struct Runner {
    std::vector<int32_t> calls;
    static void run(void* pool, CkJobFn job, void* data, int32_t count) {
      auto* r = static_cast<Runner*>(pool);
      for (int32_t i = count - 1; i >= 0; --i) {  // backwards
        r->calls.push_back(i);
        job(data, i);
      }
    }
  };
  for (int32_t threads : {1, 2, 5, 40, INT32_MAX}) {
    Runner runner;
    Picture dst = fresh;
    EXPECT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_RGB24, COLOR_FORMAT_I420, dst.window(),
                                src.window(), threads, &Runner::run, &runner),
              0);
    // At most one band per row pair (15 here).
    EXPECT_EQ(runner.calls.size(), static_cast<size_t>(std::min(threads, 15)));
    EXPECT_TRUE(dst.memory() == whole.memory()) << threads << " threads";
    Picture inline_dst = fresh;
    EXPECT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_RGB24, COLOR_FORMAT_I420,
                                inline_dst.window(), src.window(), threads, nullptr, nullptr),
              0);
    EXPECT_TRUE(inline_dst.memory() == whole.memory()) << threads << " bands inline";
  }
  Picture dst = fresh;
  SurfaceWindow outside = dst.window();
  outside.dy = outside.height + 1;
  EXPECT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_RGB24, COLOR_FORMAT_I420, outside,
                              src.window(), 3, nullptr, nullptr),
            -1);
  dst.expect_unchanged();
}

}  // namespace
}  // namespace cktest
