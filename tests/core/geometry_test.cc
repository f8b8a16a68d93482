// Scale classes, surface and plane addressing of the shared geometry helpers.
#include <gtest/gtest.h>

#include <vector>

#include "core/format.h"

namespace ck {
namespace {

// Each case pairs a destination length d with a source length s; the expected classes are copy
// when d equals s, shrink below s, grow between s and 2s, double at exactly 2s, and grow wide
// beyond 2s.
TEST(ScaleClass, ClassifiesEachAxisByLengths) {
  struct Case {
    int32_t d, s;
    ScaleClass expected;
  };
  const Case cases[] = {
      {8, 8, SCALE_COPY},        {7, 8, SCALE_SHRINK},      {1, 9, SCALE_SHRINK},
      {9, 8, SCALE_GROW},        {15, 8, SCALE_GROW},       {16, 8, SCALE_DOUBLE},
      {17, 8, SCALE_GROW_WIDE},  {3, 1, SCALE_GROW_WIDE},   {2, 1, SCALE_DOUBLE},
      {INT32_MAX, 1073741824, SCALE_GROW},  // 2S does not fit in 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_scale(c.d, c.s), c.expected) << c.d << " from " << c.s;
  }
}

TEST(SurfaceAddressing, NegativePitchStartsAtTheLastRowInMemory) {
  alignas(4) uint8_t buf[5 * 16] = {};
  SurfaceWindow w{buf, 4, 5, -16, 1, 0, 2, 2};
  // With pitch -16 and height 5, row 0 lies 4 * 16 bytes past base, and x of 1 adds one pixel of
  // the given byte size, 4 here.
  EXPECT_EQ(rect_start(w, 4), buf + 4 * 16 + 4);
  w.y = 4;  // the bottom row is the one at base
  EXPECT_EQ(rect_start(w, 4), buf + 4);
  w.pitch = 16;
  // With a positive pitch, row 4 lies 4 * 16 bytes past base, and x of 1 at 3 bytes a pixel adds
  // 3.
  EXPECT_EQ(rect_start(w, 3), buf + 4 * 16 + 3);
}

TEST(PlanarLayouts, DeriveChromaPlanesWithTruncatingDivisions) {
  std::vector<uint8_t> storage(352 * 112 * 2);
  uint8_t* buf = storage.data();
  const SurfaceWindow s99{buf, 352, 99, 352, 0, 0, 352, 99};
  const PlanarSource i420 = planar_from_window(s99, LAYOUT_I420);
  EXPECT_EQ(i420.u, buf + 99 * 352);
  // 99 * 352 = 34848 luma bytes precede U, and a quarter of them, 8712, is U's size.
  EXPECT_EQ(i420.v, buf + 99 * 352 + (99 * 352) / 4);
  EXPECT_EQ(i420.u_pitch, 176);
  EXPECT_EQ(i420.v_pitch, 176);

  const PlanarSource yv12 = planar_from_window(s99, LAYOUT_YV12);
  EXPECT_EQ(yv12.v, buf + 99 * 352);
  EXPECT_EQ(yv12.u, buf + 99 * 352 + (99 * 352) / 4);

  const SurfaceWindow s100{buf, 352, 100, 352, 0, 0, 352, 100};
  const PlanarSource padded = planar_from_window(s100, LAYOUT_PADDED_UV);
  // For a 100-row surface U starts 112 rows past the luma start; V lies 176 bytes after U within
  // the same 352-byte rows.
  EXPECT_EQ(padded.u, buf + 112 * 352);
  EXPECT_EQ(padded.v, padded.u + 176);
  EXPECT_EQ(padded.u_pitch, 352);
  EXPECT_EQ(padded.luma_pitch, 352);
}

TEST(PlanarLayouts, OddOriginReadsTheChromaSampleOfItsPair) {
  std::vector<uint8_t> yv(32 * 16), uv(8 * 8), vv(9 * 8);
  uint8_t *y = yv.data(), *u = uv.data(), *v = vv.data();
  const PlanarSource p{y, u, v, 16, 16, 32, 8, 9, 3, 5, 4, 4};
  const PlaneStarts s = plane_starts(p);
  // With origin (3, 5), chroma is read at the halved origin (1, 2) using each plane's own pitch, 8
  // for U and 9 for V.
  EXPECT_EQ(s.y, y + 5 * 32 + 3);
  EXPECT_EQ(s.u, u + 2 * 8 + 1);
  EXPECT_EQ(s.v, v + 2 * 9 + 1);
}

}  // namespace
}  // namespace ck
