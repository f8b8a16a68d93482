// The caller-facing conventions the README states: what each family returns for a
// rectangle that trimming to the chroma grid empties, and where a bottom-up picture
// starts for the converters and for the plane filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kW = 8, kH = 8;
constexpr uint8_t kUntouched = 0xAA;

// Destination bytes of an 8 x 8 picture (luma pitch 8 for YUV targets).
struct Target {
  WindowConverterFn fn;
  int32_t pitch;
  int32_t bytes;
};

TEST(Conventions, EmptiedRectangleResultByFamily) {
  alignas(4) uint8_t rgb[kW * kH * 4];
  alignas(4) uint8_t i420[kW * kH * 3 / 2];
  std::fill(std::begin(rgb), std::end(rgb), 100);
  std::fill(std::begin(i420), std::end(i420), 100);
  const Target yuv420{rgb32_to_yuv420, kW, kW * kH * 3 / 2};
  const Target yuva420{rgba32_to_yuva420, kW, kW * kH * 5 / 2};
  const Target i420_dst{i420_to_i420, kW, kW * kH * 3 / 2};
  const Target yuy2{i420_to_yuy2, kW * 2, kW * kH * 2};
  struct Case {
    const char* name;
    Target target;
    int32_t x, y, dx, dy;
    int32_t want;
  } cases[] = {
      {"rgb32_to_yuv420 1x1 at 0,0 (odd length)", yuv420, 0, 0, 1, 1, -1},
      {"rgb32_to_yuv420 2x2 at 1,1 (odd length after the origin step)", yuv420, 1, 1, 2, 2, -1},
      {"rgb32_to_yuv420 1x1 at 1,1 (origin step)", yuv420, 1, 1, 1, 1, 0},
      {"rgba32_to_yuva420 1x1 at 0,0", yuva420, 0, 0, 1, 1, 0},
      {"rgba32_to_yuva420 2x2 at 1,1", yuva420, 1, 1, 2, 2, 0},
      {"i420_to_i420 1x1 at 0,0", i420_dst, 0, 0, 1, 1, 0},
      {"i420_to_i420 2x2 at 1,1", i420_dst, 1, 1, 2, 2, 0},
      {"i420_to_i420 1x1 at 7,7", i420_dst, 7, 7, 1, 1, 0},
      {"i420_to_yuy2 1x4 at 0,0 (columns only)", yuy2, 0, 0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool from_rgb = c.target.fn == yuv420.fn || c.target.fn == yuva420.fn;
    std::vector<uint8_t> dst(static_cast<size_t>(c.target.bytes), kUntouched);
    const SurfaceWindow d{dst.data(), kW, kH, c.target.pitch, c.x, c.y, c.dx, c.dy};
    const SurfaceWindow s = from_rgb ? SurfaceWindow{rgb, kW, kH, kW * 4, c.x, c.y, c.dx, c.dy}
                                     : SurfaceWindow{i420, kW, kH, kW, c.x, c.y, c.dx, c.dy};
    EXPECT_EQ(c.target.fn(d, s), c.want);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == kUntouched; }));
  }
}

// A bottom-up plane converted into through its lowest address B is filtered through its
// top row, B + (H - 1) |p|: both touch only the buffer between the guards.
TEST(Conventions, BottomUpConverterBaseAndFilterRowZeroShareOneBuffer) {
  constexpr int32_t kPw = 32, kPh = 20, kPitch = 40, kGuard = 64;
  constexpr int32_t kBytes = (kPh - 1) * kPitch + kPw;
  alignas(4) uint8_t rgb[kPw * kPh * 4];
  for (int32_t i = 0; i < kPw * kPh * 4; ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 251);
  // An RGB8 destination: any plane of one byte a pixel, with guards either side.
  alignas(4) uint8_t buffer[kGuard + kBytes + kGuard];
  std::fill(std::begin(buffer), std::end(buffer), kUntouched);
  uint8_t* const lowest = buffer + kGuard;
  const SurfaceWindow dst{lowest, kPw, kPh, -kPitch, 0, 0, kPw, kPh};
  ASSERT_EQ(0, rgb32_to_rgb8(dst, {rgb, kPw, kPh, kPw * 4, 0, 0, kPw, kPh}));
  const std::vector<uint8_t> converted(lowest, lowest + kBytes);

  FilterPlaneUniform(lowest + (kPh - 1) * kPitch, kPh, kPw, -kPitch, 1.0f);
  EXPECT_NE(std::vector<uint8_t>(lowest, lowest + kBytes), converted);  // it did filter
  for (int32_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(buffer[i], kUntouched) << "below the buffer, byte " << i;
    EXPECT_EQ(buffer[kGuard + kBytes + i], kUntouched) << "above the buffer, byte " << i;
  }
}

}  // namespace
