// Whole conversions through the exported entry functions against the model: random
// formats, scale classes on both axes, origins, odd ends, pitch slack and bottom-up
// surfaces; destination rows far wider than any scratch row; the hue family switch.
#include "frames.h"

#include <string>

namespace yuvtest {
namespace {

TEST(Frames, EntryFunctionsMatchTheModel) {
  ScopedPalette palette;
  const uint32_t seed = base_seed();
  Rng rng(seed);
  for (int32_t i = 0; i < 500; ++i) {
    const PixelFormat f = kFormats[rng.uniform(0, 5)];
    const bool hue = rng.coin();
    ScopedColor color(0.3f, -0.4f, 0.8f, hue ? 0.6f : 0.0f);
    const RandomGeometry g = RandomGeometry::draw(rng);
    const auto [across, down, sdx, dx, sdy, dy, sx, sy] = g;
    const Picture pic =
        Picture::random(rng, sx + sdx + rng.uniform(0, 2), sy + sdy + rng.uniform(0, 2));
    const int32_t x = rng.uniform(0, 3), y = rng.uniform(0, 2);
    Surface dst(f, x + dx + rng.uniform(0, 2), y + dy + rng.uniform(0, 2), rng.uniform(0, 2),
                rng.coin());
    const SurfaceWindow window = dst.window(x, y, dx, dy);
    const PlanarSource src = pic.planes(sx, sy, sdx, sdy);
    SCOPED_TRACE(std::string(format_name(f)) + (hue ? " hue " : " plain ") + g.describe() +
                 " pitch " + std::to_string(window.pitch) + " seed " + std::to_string(seed) +
                 " case " + std::to_string(i));
    ASSERT_EQ(planes_entry(f)(window, src), 0);
    ASSERT_TRUE(dst.matches_model(f, hue, src));
  }
}

// Destination rows of 16400 pixels in every layout, with lone first rows, rows
// converted alone at an odd end and the first interpolated rows, none of which may be
// bounded by scratch memory.
TEST(Frames, RowsWiderThan16384PixelsConvertInEveryLayout) {
  ScopedPalette palette;
  Rng rng(base_seed() + 1);
  const Picture pic = Picture::random(rng, 8201, 8);
  struct Case {
    ScaleClass down;
    int32_t sdy, dy, sy;
  };
  const Case cases[] = {{SCALE_DOUBLE, 2, 4, 1},
                        {SCALE_GROW_WIDE, 3, 7, 0},
                        {SCALE_COPY, 3, 3, 1},
                        {SCALE_SHRINK, 4, 3, 1}};
  for (PixelFormat f : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format_name(f)) + " " + class_name(c.down));
      Surface dst(f, 16400, c.dy, 0, f == FMT_RGB565);
      const PlanarSource src = pic.planes(1, c.sy, 8200, c.sdy);
      ASSERT_EQ(planes_entry(f)(dst.window(0, 0, 16400, c.dy), src), 0);
      ASSERT_TRUE(dst.matches_model(f, false, src));
    }
  }
}

// The family follows the hue setting at each call: the same entry gives the hue
// family's result after a hue change, and the plain one after it returns to 0.
TEST(Frames, HueSettingSwitchesTheFamilyBetweenFrames) {
  Rng rng(base_seed() + 2);
  const Picture pic = Picture::random(rng, 20, 10);
  const PlanarSource src = pic.planes(1, 1, 17, 8);
  for (bool hue : {false, true, false}) {
    ScopedColor color(0, 0, 0, hue ? -0.5f : 0.0f);
    ASSERT_EQ(hue_active, hue ? 1 : 0);
    Surface dst(FMT_RGB565, 40, 20, 0, false);
    ASSERT_EQ(planes_entry(FMT_RGB565)(dst.window(2, 1, 34, 16), src), 0);
    ASSERT_TRUE(dst.matches_model(FMT_RGB565, hue, src));
  }
}

}  // namespace
}  // namespace yuvtest
