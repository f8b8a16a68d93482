// Small fixtures for the worked examples (re-siting averages, chroma rows shared by
// odd source rows, the NV12 chroma offset, hue keeping each component in its own
// plane), the alignment of one axis, and the requests every converter turns down.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "color/adjust.h"
#include "harness.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::test {
namespace {

class YuvExamples : public ::testing::Test {
 protected:
  void TearDown() override { set_color_adjustments(0, 0, 0, 0); }
};

// Source chroma (0,0) (1,0) (0,1) (1,1) = 10 11 12 14 and the rectangle at (1,1):
// the inner sample averages four, the last column and the last row average two, the
// corner is taken alone. Row and column 2 hold 255 and must not be read.
TEST_F(YuvExamples, OddSourceOriginAveragesChroma) {
  std::vector<uint8_t> src(6 * 8 + 2 * (6 * 8 / 4), 100);  // 6x6, pitch 8, chroma pitch 4
  uint8_t* u = src.data() + 48;
  uint8_t* v = u + 12;
  std::fill(u, u + 24, 255);
  const uint8_t s[2][2] = {{10, 11}, {12, 14}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      u[r * 4 + c] = s[r][c];
      v[r * 4 + c] = static_cast<uint8_t>(s[r][c] + 100);
    }
  }
  std::vector<uint8_t> dst(4 * 4 + 2 * 4, 0);  // 4x4 I420, pitch 4: U at 16, V at 20
  ASSERT_EQ(i420_to_i420({dst.data(), 4, 4, 4, 0, 0, 4, 4}, {src.data(), 6, 6, 8, 1, 1, 4, 4}),
            0);
  EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 16, dst.end()),
            (std::vector<uint8_t>{12, 13, 13, 14, 112, 113, 113, 114}));
}

// Source y 1: destination rows 0..3 take chroma rows 0, 1, 1, 2.
TEST_F(YuvExamples, PackedRowsFromAnOddSourceRowShareChromaInPairs) {
  std::vector<uint8_t> luma(4 * 6, 16), u(2 * 3), v(2 * 3, 128);
  for (int r = 0; r < 3; ++r) u[2 * r] = u[2 * r + 1] = static_cast<uint8_t>(10 * (r + 1));
  std::vector<uint8_t> dst(4 * 8);
  const PlanarSource src{luma.data(), u.data(), v.data(), 4, 6, 4, 2, 2, 0, 1, 4, 4};
  ASSERT_EQ(planes_to_yuy2({dst.data(), 4, 4, 8, 0, 0, 4, 4}, src), 0);
  for (int k = 0; k < 4; ++k) {
    const int chroma_row = (1 + k) / 2;
    EXPECT_EQ(dst[8 * k + 1], 10 * (chroma_row + 1)) << "row " << k;
  }
}

// Source x 4: the first destination chroma sample is chroma position 2, the bytes 4
// and 5 of the interleaved row.
TEST_F(YuvExamples, Nv12SourceXSelectsTheBytePair) {
  std::vector<uint8_t> src(8 * 2 + 8);
  for (int i = 0; i < 8; ++i) src[16 + i] = static_cast<uint8_t>(100 + i);
  std::vector<uint8_t> dst(4 * 2 + 2 * 2, 0);  // 4x2 I420, pitch 4: U at 8, V at 10
  ASSERT_EQ(nv12_to_i420({dst.data(), 4, 2, 4, 0, 0, 4, 2}, {src.data(), 8, 2, 8, 4, 0, 4, 2}), 0);
  EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 8, dst.end()),
            (std::vector<uint8_t>{104, 106, 105, 107}));
}

// With hue active the U plane (or U byte) gets the U result and the V plane the V
// result of the cross formula, whatever order the destination stores them in.
TEST_F(YuvExamples, HueKeepsEachComponentInItsOwnPlane) {
  set_color_adjustments(0, 0, 0, 0.5f);
  ASSERT_EQ(hue_active, 1);
  const uint8_t u_in = 60, v_in = 200;
  const auto u_out = static_cast<uint8_t>(std::clamp(u_adjusted[u_in] + u_from_v_hue[v_in], 0, 255));
  const auto v_out = static_cast<uint8_t>(std::clamp(v_adjusted[v_in] + v_from_u_hue[u_in], 0, 255));
  const auto y_out = static_cast<uint8_t>(y_adjusted[100]);
  ASSERT_NE(u_out, v_out);

  std::vector<uint8_t> src(4 * 4 + 2 * 4);  // 4x4 I420, pitch 4
  std::fill(src.begin(), src.begin() + 16, 100);
  std::fill(src.begin() + 16, src.begin() + 20, u_in);
  std::fill(src.begin() + 20, src.end(), v_in);
  const SurfaceWindow whole{src.data(), 4, 4, 4, 0, 0, 4, 4};

  std::vector<uint8_t> i420(src.size()), yv12(src.size()), yuy2(4 * 8);
  ASSERT_EQ(i420_to_i420({i420.data(), 4, 4, 4, 0, 0, 4, 4}, whole), 0);
  ASSERT_EQ(i420_to_yv12({yv12.data(), 4, 4, 4, 0, 0, 4, 4}, whole), 0);
  ASSERT_EQ(i420_to_yuy2({yuy2.data(), 4, 4, 8, 0, 0, 4, 4}, whole), 0);
  EXPECT_EQ(i420[0], y_out);
  EXPECT_EQ(i420[16], u_out);  // I420: U plane first
  EXPECT_EQ(i420[20], v_out);
  EXPECT_EQ(yv12[16], v_out);  // YV12: V plane first
  EXPECT_EQ(yv12[20], u_out);
  EXPECT_EQ(std::vector<uint8_t>(yuy2.begin(), yuy2.begin() + 4),
            (std::vector<uint8_t>{y_out, u_out, y_out, v_out}));
}

TEST(AlignRectPair, MovesOntoTheDestinationGrid) {
  struct Case {
    int32_t dp, ds, sp, ss, f;
    bool ok;
    int32_t dp2, ds2, sp2, ss2;
  };
  const Case cases[] = {
      {2, 6, 3, 6, 1, true, 2, 6, 3, 6},      // even: unchanged, odd source kept
      {3, 6, 4, 6, 1, true, 4, 4, 5, 4},      // odd start, then odd length
      {3, 5, 3, 5, 1, true, 4, 4, 4, 4},      // odd start leaves an even length
      {0, 7, 0, 7, 1, true, 0, 6, 0, 6},      // odd length only
      {1, 8, 0, 5, 2, true, 2, 6, 2, 1},      // factor 2: the source moves by 2
      {1, 8, 0, 4, 2, false, 1, 8, 0, 4},     // factor 2 empties the source first
      {0, 1, 0, 1, 1, false, 0, 1, 0, 1},     // one sample: nothing left
      {1, 2, 5, 2, 1, false, 1, 2, 5, 2},     // two samples at an odd start
      {0, 4, 0, 2, 2, true, 0, 4, 0, 2},
      {1, 2, INT32_MAX - 1, 1, 2, false, 1, 2, INT32_MAX - 1, 1},  // no overflow
  };
  for (const Case& c : cases) {
    int32_t dp = c.dp, ds = c.ds, sp = c.sp, ss = c.ss;
    SCOPED_TRACE(::testing::Message() << c.dp << " " << c.ds << " " << c.sp << " " << c.ss);
    EXPECT_EQ(align_rect_pair(dp, ds, sp, ss, c.f), c.ok);
    EXPECT_EQ(dp, c.dp2);
    EXPECT_EQ(ds, c.ds2);
    EXPECT_EQ(sp, c.sp2);
    EXPECT_EQ(ss, c.ss2);
  }
}

// Requests on an 8x8 picture, changed one way each; the result for the re-siting
// planar copies, the converters that need an even source origin (YV12 outputs and
// NV12), and the packed outputs. A refused request writes nothing; the others
// write what the model writes.
struct Request {
  SurfaceWindow dst;
  model::Source src;
};
struct Refusal {
  const char* what;
  std::function<void(Request&)> change;
  int32_t resite, even, packed;
  bool planes_only = false;
};

TEST(Refusals, EachConverterTurnsDownBadRequests) {
  const Refusal refusals[] = {
      {"null destination", [](Request& r) { r.dst.base = nullptr; }, -1, -1, -1},
      {"null source",
       [](Request& r) { r.src.window.base = nullptr, r.src.planes.luma = nullptr; }, -1, -1, -1},
      {"null V plane", [](Request& r) { r.src.planes.v = nullptr; }, -1, -1, -1, true},
      {"zero U pitch", [](Request& r) { r.src.planes.u_pitch = 0; }, -1, -1, -1, true},
      {"destination base off by 2",
       [](Request& r) { r.dst.base = static_cast<uint8_t*>(r.dst.base) + 2; }, -1, -1, -1},
      {"source pitch 10",
       [](Request& r) { r.src.window.pitch = 10, r.src.planes.luma_pitch = 10; }, -1, -1, -1},
      {"negative source pitch",
       [](Request& r) { r.src.window.pitch *= -1, r.src.planes.luma_pitch *= -1; }, -1, -1, -1},
      {"negative destination pitch", [](Request& r) { r.dst.pitch *= -1; }, -1, -1, 0},
      {"rectangle past the surface", [](Request& r) { r.dst.x = 1; }, -1, -1, -1},
      {"destination twice as wide", [](Request& r) { r.dst.width = r.dst.dx = 16; }, -1, -1, -1},
      {"destination twice as high", [](Request& r) { r.dst.height = r.dst.dy = 16; }, -1, -1, -1},
      {"one column",
       [](Request& r) { r.dst.dx = 1, r.src.window.dx = r.src.planes.dx = 1; }, 0, 0, 0},
      {"two columns at an odd x",
       [](Request& r) { r.dst.x = 1, r.dst.dx = r.src.window.dx = r.src.planes.dx = 2; }, 0, 0,
       0},
      {"odd source x, even destination x",
       [](Request& r) {
         r.src.window.x = r.src.planes.x = 1;
         r.dst.dx = r.src.window.dx = r.src.planes.dx = 7;
       },
       0, -1, -1},
      {"odd source y, even destination y",
       [](Request& r) {
         r.src.window.y = r.src.planes.y = 1;
         r.dst.dy = r.src.window.dy = r.src.planes.dy = 7;
       },
       0, -1, 0},
  };
  std::mt19937 rng(3);
  for (const ConverterCase& conv : kConverters) {
    for (const Refusal& ref : refusals) {
      if (ref.planes_only && conv.src != SrcKind::kPlanes) continue;
      SCOPED_TRACE(::testing::Message() << conv.name << ": " << ref.what);
      SourcePicture pic(conv.src, 8, 8, 8, 4, 4, rng);
      GuardedDest out(conv.dst, 16, 16, is_packed(conv.dst) ? 32 : 16, rng);
      Request req{out.window, pic.src};
      req.dst.width = req.dst.height = req.dst.dx = req.dst.dy = 8;
      ref.change(req);
      const int32_t want = conv.rule == Rule::kPacked ? ref.packed
                           : (conv.rule == Rule::kAdjustResite || conv.rule == Rule::kCopyResite)
                               ? ref.resite
                               : ref.even;
      // The request's destination, moved onto a copy of the guarded buffer.
      auto onto = [&](std::vector<uint8_t>& copy) {
        SurfaceWindow w = req.dst;
        if (w.base != nullptr) {
          w.base = copy.data() + (static_cast<uint8_t*>(w.base) - out.bytes.data());
        }
        return w;
      };
      std::vector<uint8_t> expected = out.bytes, actual = out.bytes;
      ASSERT_EQ(model::convert(conv.rule, conv.dst, onto(expected), req.src), want);
      EXPECT_EQ(call(conv, onto(actual), req.src), want);
      EXPECT_TRUE(same_bytes(expected, actual));
      if (want == -1) {
        EXPECT_TRUE(same_bytes(out.bytes, actual));
      }
    }
  }
}

}  // namespace
}  // namespace ck::test
