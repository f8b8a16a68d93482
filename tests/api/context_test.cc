// Conversion contexts through the public interface: CkConvert against the registry's
// converters on every pair, contexts that do not see each other's settings, the
// refusals (unknown colour spaces, pairs without a converter) and the life cycle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chromakit.h"
#include "robustness/pictures.h"

namespace cktest {
namespace {

struct ContextDeleter {
  void operator()(CkContext* c) const { CkContextDestroy(c); }
};
using ContextPtr = std::unique_ptr<CkContext, ContextDeleter>;
ContextPtr make_context() { return ContextPtr(CkContextCreate()); }

// Destination sizes per scale class (copy, shrink, grow, double, grow-wide) from a
// 20 x 14 source rectangle at (1, 1).
constexpr int32_t kScaled[5][2] = {{20, 14}, {13, 9}, {29, 19}, {40, 28}, {47, 33}};

int32_t convert_with(const CkContext* ctx, const RegistryPair& pair, const SurfaceWindow& dst,
                     Picture& src) {
  if (pair.source == COLOR_FORMAT_PLANES) {
    PlanarSource ps = src.planes();
    ps.x = ps.y = 1;
    ps.dx = 20;
    ps.dy = 14;
    return CkConvertPlanar(ctx, pair.target, dst, ps);
  }
  return CkConvert(ctx, pair.target, pair.source, dst, src.window(1, 1, 20, 14));
}

// The bytes of every registry pair converted by `convert` (the registry converter or
// a context form) into a destination of the pair's class sizes.
template <class Convert>
std::vector<std::vector<std::vector<uint8_t>>> convert_all(Convert&& convert) {
  std::vector<std::vector<std::vector<uint8_t>>> out;
  uint32_t seed = 7;
  int32_t n = 0;
  for (const RegistryPair& pair : registry_pairs()) {
    const int32_t* size = unscaled(pair) ? kScaled[0] : kScaled[n++ % 5];
    Picture src(pair.source, 24, 18, seed++);
    Picture dst(pair.target, size[0] + 3, size[1] + 3, seed++);
    EXPECT_EQ(convert(pair, dst.window(1, 1, size[0], size[1]), src), 0)
        << pair.source << " -> " << pair.target;
    dst.expect_unchanged_outside(1, 1, size[0], size[1]);
    out.push_back(dst.memory());
  }
  return out;
}

auto registry_results() {
  return convert_all([](const RegistryPair& p, const SurfaceWindow& d, Picture& s) {
    return convert(p, d, s, 1, 1, 20, 14);
  });
}
auto context_results(const CkContext* ctx) {
  return convert_all([ctx](const RegistryPair& p, const SurfaceWindow& d, Picture& s) {
    return convert_with(ctx, p, d, s);
  });
}

// Settings that change every table family: adjustments with hue, a palette, a chroma
// mode, and (for contexts) BT.709 full range.
const uint32_t kColors[4] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};
const uint32_t kSlots[4] = {3, 200, 17, 90};
void apply_settings(CkContext* ctx) {
  CkSetColorAdjustments(ctx, 0.2f, -0.3f, 0.4f, 0.25f);
  CkSetPalette(ctx, 4, kColors, kSlots);
  CkSetRgbToYuvChromaMode(ctx, 2);
}

// The documented built-in palette: a 6 x 8 x 5 cube (levels evenly spread, rounded)
// then 16 greys.
void install_builtin_palette(CkContext* ctx) {
  auto level = [](uint32_t i, uint32_t n) { return (255 * i * 2 + (n - 1)) / (2 * (n - 1)); };
  std::vector<uint32_t> colors, slots;
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 8; ++g)
      for (uint32_t b = 0; b < 5; ++b)
        colors.push_back(level(b, 5) << 16 | level(g, 8) << 8 | level(r, 6));
  for (uint32_t k = 0; k < 16; ++k) colors.push_back(17 * k * 0x010101);
  for (uint32_t i = 0; i < 256; ++i) slots.push_back(i);
  CkSetPalette(ctx, 256, colors.data(), slots.data());
}

class Contexts : public ::testing::Test {
 protected:
  void TearDown() override {
    install_builtin_palette(nullptr);
    SetColorAdjustments(0, 0, 0, 0);
    SetRgbToYuvChromaMode(0);
    CkSetColorSpace(nullptr, CK_MATRIX_BT601, CK_RANGE_LIMITED);
  }
};

// The default context (NULL) and a new context reproduce the registry converters on
// every pair with neutral settings; with active settings, the default context and a
// clone of it still do.
TEST_F(Contexts, ConvertEqualsTheRegistryConverterOnEveryPair) {
  const auto neutral = registry_results();
  EXPECT_EQ(context_results(nullptr), neutral);
  const ContextPtr fresh = make_context();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(context_results(fresh.get()), neutral);

  apply_settings(nullptr);
  const auto active = registry_results();
  EXPECT_NE(active, neutral);
  EXPECT_EQ(context_results(nullptr), active);
  const ContextPtr clone(CkContextClone(nullptr));
  EXPECT_EQ(context_results(clone.get()), active);
  EXPECT_EQ(context_results(fresh.get()), neutral) << "a context ignores the default's settings";

  TearDown();
  EXPECT_EQ(registry_results(), neutral) << "the built-in palette is restored exactly";
}

// A setter on one context changes nothing that another context, or the default
// context, produces; and a clone is a copy, not a view.
TEST_F(Contexts, SettersChangeOnlyTheirOwnContext) {
  const auto neutral = registry_results();
  const ContextPtr a = make_context();
  const ContextPtr b = make_context();
  apply_settings(a.get());
  ASSERT_EQ(CkSetColorSpace(a.get(), CK_MATRIX_BT709, CK_RANGE_FULL), 0);
  const ContextPtr a_copy(CkContextClone(a.get()));
  const auto a_results = context_results(a.get());
  EXPECT_NE(a_results, neutral);
  EXPECT_EQ(context_results(b.get()), neutral);
  EXPECT_EQ(registry_results(), neutral);

  CkSetColorAdjustments(a.get(), 0, 0, 0, 0);
  EXPECT_EQ(context_results(a_copy.get()), a_results);

  float v[4] = {9, 9, 9, 9};
  CkGetColorAdjustments(nullptr, &v[0], &v[1], &v[2], &v[3]);
  EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f);
  CkGetColorAdjustments(a_copy.get(), &v[0], &v[1], &v[2], &v[3]);
  EXPECT_FLOAT_EQ(v[3], 0.25f);
  int32_t matrix = 0, range = 0;
  CkGetColorSpace(a_copy.get(), &matrix, &range);
  EXPECT_EQ(matrix, CK_MATRIX_BT709);
  EXPECT_EQ(range, CK_RANGE_FULL);
  CkGetColorSpace(nullptr, &matrix, &range);
  EXPECT_EQ(matrix, CK_MATRIX_BT601);
  EXPECT_EQ(range, CK_RANGE_LIMITED);
  EXPECT_EQ(CkSetRgbToYuvChromaMode(b.get(), 1), 0);
  EXPECT_EQ(CkSetRgbToYuvChromaMode(a_copy.get(), 0), 2);
}

TEST_F(Contexts, UnknownColorSpacesAreRefusedAndChangeNothing) {
  const ContextPtr ctx = make_context();
  ASSERT_EQ(CkSetColorSpace(ctx.get(), CK_MATRIX_BT2020_NCL, CK_RANGE_FULL), 0);
  const auto before = context_results(ctx.get());
  const int32_t bad[][2] = {{0, 0}, {2, 0}, {3, 1}, {8, 0}, {10, 0}, {-1, 0}, {1, 2}, {6, -1}};
  for (const auto& b : bad) {
    EXPECT_EQ(CkSetColorSpace(ctx.get(), b[0], b[1]), -1) << b[0] << ", " << b[1];
    EXPECT_EQ(CkSetColorSpace(nullptr, b[0], b[1]), -1);
  }
  int32_t matrix = 0, range = 0;
  EXPECT_EQ(CkGetColorSpace(ctx.get(), &matrix, &range), 0);
  EXPECT_EQ(matrix, CK_MATRIX_BT2020_NCL);
  EXPECT_EQ(range, CK_RANGE_FULL);
  EXPECT_EQ(context_results(ctx.get()), before);
  EXPECT_EQ(CkGetColorSpace(nullptr, nullptr, nullptr), 0);
}

// Pairs the registry does not list: a distinct negative result, nothing written.
TEST_F(Contexts, PairsWithoutAConverterWriteNothing) {
  const ContextPtr ctx = make_context();
  Picture src(COLOR_FORMAT_RGB32, 16, 16, 1);
  Picture dst(COLOR_FORMAT_RGB32, 16, 16, 2);
  const int32_t pairs[][2] = {{COLOR_FORMAT_NV12, COLOR_FORMAT_RGB32},
                              {COLOR_FORMAT_RGB32, COLOR_FORMAT_YUY2},
                              {COLOR_FORMAT_RGB32, COLOR_FORMAT_BGR32},
                              {COLOR_FORMAT_END, COLOR_FORMAT_RGB32},
                              {COLOR_FORMAT_RGB32, -1},
                              {99, COLOR_FORMAT_RGB32},
                              {COLOR_FORMAT_RGB32, COLOR_FORMAT_PLANES}};
  for (const CkContext* c : std::vector<const CkContext*>{nullptr, ctx.get()}) {
    for (const auto& p : pairs) {
      EXPECT_EQ(CkConvert(c, p[0], p[1], dst.window(), src.window()), CK_E_NO_CONVERTER)
          << p[1] << " -> " << p[0];
    }
    // Three-plane sources go through CkConvertPlanar only.
    EXPECT_EQ(CkConvert(c, COLOR_FORMAT_RGB32, COLOR_FORMAT_PLANES, dst.window(), src.window()),
              CK_E_NO_CONVERTER);
    Picture planes(COLOR_FORMAT_PLANES, 16, 16, 3);
    EXPECT_EQ(CkConvertPlanar(c, COLOR_FORMAT_NV12, dst.window(), planes.planes()),
              CK_E_NO_CONVERTER);
    EXPECT_EQ(CkConvertPlanar(c, COLOR_FORMAT_I420, dst.window(), planes.planes()),
              CK_E_NO_CONVERTER);
  }
  dst.expect_unchanged();
  // Rejected geometry keeps the converters' -1.
  SurfaceWindow bad = dst.window();
  bad.dx = 0;
  EXPECT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_RGB32, COLOR_FORMAT_RGB32, bad, src.window()), -1);
}

TEST_F(Contexts, LifeCycle) {
  CkContextDestroy(nullptr);
  const ContextPtr ctx = make_context();
  ASSERT_NE(ctx, nullptr);
  float value = 5;
  int16_t flag = 5;
  EXPECT_EQ(CkGetSharpness(ctx.get(), &value, &flag), &value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(CkSetSharpness(ctx.get(), 1.5f, 1), 1);
  CkGetSharpness(ctx.get(), &value, &flag);
  EXPECT_EQ(value, 1.5f);
  EXPECT_EQ(flag, 1);
  CkGetSharpness(nullptr, &value, &flag);
  EXPECT_EQ(flag, 0) << "the default context keeps its own sharpness";
  EXPECT_EQ(CkSetPalette(ctx.get(), 0, kColors, kSlots), 0);
  EXPECT_EQ(CkSetPalette(ctx.get(), 4, kColors, kSlots), 4);
}

// A new context filters like the default context does from its first filtering call
// on; a context with its own sharpness filters like the default context set the same.
TEST_F(Contexts, FiltersReadTheContextsSharpness) {
  Picture plane(COLOR_FORMAT_RGB8, 40, 24, 11);
  auto filtered = [&](const CkContext* ctx, bool block) {
    Picture p = plane;
    uint8_t* base = p.base(0);
    const int32_t pitch = p.window().pitch;
    if (block) {
      CkFilterPlaneBlockAware(ctx, base, 24, 40, pitch, 1.0f);
    } else {
      CkFilterPlaneUniform(ctx, base, 24, 40, pitch, 1.0f);
    }
    return p.memory();
  };
  const ContextPtr ctx = make_context();
  for (bool block : {false, true}) {
    const auto builtin = filtered(nullptr, block);
    EXPECT_NE(builtin, plane.memory());
    EXPECT_EQ(filtered(ctx.get(), block), builtin);
  }
  CkSetSharpness(ctx.get(), 0.4f, 0);
  const auto mild = filtered(ctx.get(), false);
  EXPECT_NE(mild, filtered(nullptr, false));
  SetSharpness(0.4f, 0);
  EXPECT_EQ(filtered(nullptr, false), mild);
  SetSharpness(1.0f, 0);
}

}  // namespace
}  // namespace cktest
