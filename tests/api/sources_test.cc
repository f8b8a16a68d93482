// NV12 straight into RGB against NV12 split into I420 and then converted, through
// contexts of every colour space and adjustment; the separate-plane form
// (CkConvertPlanes) against the one-buffer entries; what CkConvertPlanes refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"

namespace {

// With this deleter, CkContextDestroy runs on every exit, including the early return of a failed
// ASSERT.
struct ContextDeleter {
  void operator()(CkContext* c) const { CkContextDestroy(c); }
};
using ContextPtr = std::unique_ptr<CkContext, ContextDeleter>;

// Targets are picked by rng() % 6, so that count must match the number of entries here.
constexpr int32_t kRgbTargets[] = {COLOR_FORMAT_RGB32,  COLOR_FORMAT_BGR32,  COLOR_FORMAT_RGB24,
                                   COLOR_FORMAT_RGB565, COLOR_FORMAT_RGB555, COLOR_FORMAT_RGB8};
// Gives bytes per destination pixel for sizing the pitch; any id not listed, such as RGB32 or
// AR30, counts as 4.
int32_t bytes_of(int32_t id) {
  switch (id) {
    case COLOR_FORMAT_RGB24:
      return 3;
    case COLOR_FORMAT_RGB565:
    case COLOR_FORMAT_RGB555:
      return 2;
    case COLOR_FORMAT_RGB8:
      return 1;
    default:
      return 4;
  }
}

// Each byte is the low 8 bits of one mt19937 output.
std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// NV12 -> RGB equals NV12 -> I420 -> RGB byte for byte, for every RGB layout, scale and
// origin, in every colour space with neutral, strong and hue-turning adjustments.
TEST(DecoderLayouts, ConvertLikeTheirI420Split) {
  // The fixed seed makes every random case repeat exactly from run to run.
  std::mt19937 rng(1812);
  const int32_t spaces[][2] = {{CK_MATRIX_BT601, CK_RANGE_LIMITED},
                               {CK_MATRIX_BT709, CK_RANGE_LIMITED},
                               {CK_MATRIX_BT709, CK_RANGE_FULL},
                               {CK_MATRIX_BT2020_NCL, CK_RANGE_LIMITED},
                               {CK_MATRIX_SMPTE240M, CK_RANGE_FULL}};
  const float adjustments[][4] = {{0, 0, 0, 0}, {0.7f, -0.6f, 0.9f, 0}, {-0.2f, 0.4f, -0.5f, 0.8f}};
  for (const auto& space : spaces) {
    for (const auto& a : adjustments) {
      const ContextPtr ctx(CkContextCreate());
      ASSERT_NE(ctx, nullptr);
      ASSERT_EQ(CkSetColorSpace(ctx.get(), space[0], space[1]), 0);
      CkSetColorAdjustments(ctx.get(), a[0], a[1], a[2], a[3]);
      // Width is a multiple of 4 from 4 to 32 and height is even from 2 to 16, so the 2 x 2 chroma
      // samples tile the frame exactly.
      for (int32_t i = 0; i < 12; ++i) {
        const int32_t w = 4 * static_cast<int32_t>(1 + rng() % 8),
                      h = 2 * static_cast<int32_t>(1 + rng() % 8);
        // NV12 and I420 have the same size: w * h luma bytes plus w * h / 2 chroma bytes.
        std::vector<uint8_t> nv12 = random_bytes(rng, static_cast<size_t>(w * h * 3 / 2));
        std::vector<uint8_t> i420(nv12.size());
        const SurfaceWindow whole_nv12{nv12.data(), w, h, w, 0, 0, w, h};
        const SurfaceWindow whole_i420{i420.data(), w, h, w, 0, 0, w, h};
        // The reference path first splits the NV12 chroma into I420 planes, using the same
        // context.
        ASSERT_EQ(
            CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_NV12, whole_i420, whole_nv12), 0);

        const int32_t target = kRgbTargets[rng() % 6];
        // The source window starts at (sx, sy), and its size stays inside the frame. For example,
        // w = 8 and sx = 5 allow sdx from 1 to 3.
        const int32_t sx = static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
        const int32_t sy = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
        const int32_t sdx = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w - sx));
        const int32_t sdy = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h - sy));
        // The destination size is drawn independently of the source window, so both enlarging and
        // shrinking get exercised.
        const int32_t dx = 1 + static_cast<int32_t>(rng() % 40),
                      dy = 1 + static_cast<int32_t>(rng() % 20);
        // Rows are rounded up to 4 bytes. For example, 5 RGB24 pixels take 15 bytes, padded to 16.
        const int32_t pitch = (dx * bytes_of(target) + 3) / 4 * 4;
        // Both buffers start as 0xA5, so any byte a conversion leaves unwritten, such as row
        // padding, must also match.
        std::vector<uint8_t> direct(static_cast<size_t>(pitch * dy), 0xA5), split = direct;
        SCOPED_TRACE("target " + std::to_string(target) + " matrix " + std::to_string(space[0]) +
                     " range " + std::to_string(space[1]) + " case " + std::to_string(i));
        ASSERT_EQ(CkConvert(ctx.get(), target, COLOR_FORMAT_NV12,
                            {direct.data(), dx, dy, pitch, 0, 0, dx, dy},
                            {nv12.data(), w, h, w, sx, sy, sdx, sdy}),
                  0);
        ASSERT_EQ(CkConvert(ctx.get(), target, COLOR_FORMAT_I420,
                            {split.data(), dx, dy, pitch, 0, 0, dx, dy},
                            {i420.data(), w, h, w, sx, sy, sdx, sdy}),
                  0);
        ASSERT_EQ(direct, split);
      }
    }
  }
}

// The separate-plane form reads the same picture as the one-buffer entry when its planes
// are the buffer's planes, whatever pitch each plane has; NV21 with the pairs swapped
// equals NV12.
TEST(DecoderLayouts, SeparatePlanesMatchTheOneBufferForms) {
  std::mt19937 rng(1813);
  // The pitch of 12 leaves slack past the 10 pixels. The odd height of 7 makes the chroma rows
  // round up.
  constexpr int32_t kW = 10, kH = 7, kP = 12;  // chroma rows (7 + 1) / 2 = 4
  struct Case {
    int32_t source;
    int32_t target;
    int32_t sample;  // bytes a sample
  };
  const Case cases[] = {
      {COLOR_FORMAT_NV12, COLOR_FORMAT_RGB32, 1}, {COLOR_FORMAT_NV21, COLOR_FORMAT_RGB565, 1},
      {COLOR_FORMAT_P010, COLOR_FORMAT_AR30, 2},  {COLOR_FORMAT_P010, COLOR_FORMAT_RGB24, 2},
      {COLOR_FORMAT_I010, COLOR_FORMAT_AR30, 2},  {COLOR_FORMAT_I010, COLOR_FORMAT_RGB8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target));
    // In the one buffer, the luma takes kH rows of pitch p and is followed by 4 chroma rows of
    // pitch p.
    const int32_t p = kP * c.sample;
    std::vector<uint8_t> one = random_bytes(rng, static_cast<size_t>(p * kH + p * 4));
    // The same planes apart, each with a wider pitch.
    const int32_t lp = p + 8, cp = p + 4;
    std::vector<uint8_t> luma(static_cast<size_t>(lp * kH)), chroma(static_cast<size_t>(cp * 4));
    std::vector<uint8_t> v_plane(static_cast<size_t>(cp * 4));
    for (int32_t r = 0; r < kH; ++r) std::memcpy(&luma[r * lp], &one[r * p], p);
    // The window at origin (1, 1), size 9 x 6, is the same one given to CkConvert below. The v
    // plane stays null except for I010.
    PlanarSource ps{luma.data(), chroma.data(), nullptr, kW, kH, lp, cp, cp, 1, 1, 9, 6};
    if (c.source == COLOR_FORMAT_I010) {
      // U and V planes of pitch p / 2 after the luma plane.
      for (int32_t r = 0; r < 4; ++r) {
        // For I010, the buffer holds 4 U rows of p / 2 bytes and then 4 V rows of the same width.
        std::memcpy(&chroma[r * cp], &one[p * kH + r * (p / 2)], p / 2);
        std::memcpy(&v_plane[r * cp], &one[p * kH + 4 * (p / 2) + r * (p / 2)], p / 2);
      }
      ps.v = v_plane.data();
    } else {
      // The semi-planar sources hold interleaved chroma, 4 rows of the full pitch p.
      for (int32_t r = 0; r < 4; ++r) std::memcpy(&chroma[r * cp], &one[p * kH + r * p], p);
    }
    // A 13 x 11 destination differs from the 9 x 6 window, so scaling is part of the comparison.
    const int32_t dp = (13 * bytes_of(c.target) + 3) / 4 * 4;
    std::vector<uint8_t> a(static_cast<size_t>(dp * 11), 0xA5), b = a;
    const SurfaceWindow da{a.data(), 13, 11, dp, 0, 0, 13, 11},
        db{b.data(), 13, 11, dp, 0, 0, 13, 11};
    // Both calls pass a null context, so they convert under the same settings.
    ASSERT_EQ(CkConvert(nullptr, c.target, c.source, da, {one.data(), kW, kH, p, 1, 1, 9, 6}), 0);
    ASSERT_EQ(CkConvertPlanes(nullptr, c.target, c.source, db, ps), 0);
    EXPECT_EQ(a, b);
    if (c.source == COLOR_FORMAT_NV21) {
      // Swapping each adjacent byte pair from offset p * kH, where the chroma starts, exchanges
      // the two chroma components. Converting that buffer as NV12 must then reproduce the NV21
      // result.
      std::vector<uint8_t> swapped = one, s = a;
      for (size_t i = static_cast<size_t>(p * kH); i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
      const SurfaceWindow ds{s.data(), 13, 11, dp, 0, 0, 13, 11};
      ASSERT_EQ(CkConvert(nullptr, c.target, COLOR_FORMAT_NV12, ds,
                          {swapped.data(), kW, kH, p, 1, 1, 9, 6}),
                0);
      EXPECT_EQ(s, a);
    }
  }
}

TEST(DecoderLayouts, ConvertPlanesRefusesPairsItHasNoConverterFor) {
  std::vector<uint8_t> buf(4096, 16), dst(4096, 0xA5);
  const std::vector<uint8_t> before = dst;
  // Three planes sit 1024 bytes apart, each an 8 x 8 window with pitch 8.
  const PlanarSource ps{buf.data(), buf.data() + 1024, buf.data() + 2048, 8, 8, 8, 8, 8, 0, 0, 8,
                        8};
  // The pitch of 32 holds 8 pixels of 4 bytes.
  const SurfaceWindow d{dst.data(), 8, 8, 32, 0, 0, 8, 8};
  // Each pair lists the target first and the source second. The list includes ids outside the
  // format list: 99, -1 and COLOR_FORMAT_END.
  const int32_t refused[][2] = {{COLOR_FORMAT_AR30, COLOR_FORMAT_NV12},
                                {COLOR_FORMAT_AR30, COLOR_FORMAT_I420},
                                {COLOR_FORMAT_I420, COLOR_FORMAT_NV12},
                                {COLOR_FORMAT_RGB32, COLOR_FORMAT_YUY2},
                                {COLOR_FORMAT_RGB32, COLOR_FORMAT_PLANES},
                                {COLOR_FORMAT_RGB32, 99},
                                {-1, COLOR_FORMAT_P010},
                                {COLOR_FORMAT_END, COLOR_FORMAT_I010}};
  for (const auto& r : refused) {
    EXPECT_EQ(CkConvertPlanes(nullptr, r[0], r[1], d, ps), CK_E_NO_CONVERTER)
        << r[1] << " -> " << r[0];
  }
  // Refused calls must leave the destination untouched.
  EXPECT_EQ(dst, before);
  // The same arguments with a supported pair succeed, so the refusals above come from the format
  // pair alone.
  EXPECT_EQ(CkConvertPlanes(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d, ps), 0);
}

}  // namespace
