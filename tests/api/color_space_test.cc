// Every colour space against a double-precision model of its standard, through the
// public interface: YUV to RGB and RGB to YUV within 1.5 steps with no bias beyond a
// quarter step, exact range end points, smooth round trips, and YUV-to-YUV copies
// that stay exact when neutral and pivot on the range's mid-grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chromakit.h"

namespace {

struct Space {
  const char* name;
  int32_t matrix, range;
  double kr, kb;
};
constexpr double k601r = 0.299, k601b = 0.114;
const Space kSpaces[] = {
    {"bt601_limited", CK_MATRIX_BT601, CK_RANGE_LIMITED, k601r, k601b},
    {"bt470bg_full", CK_MATRIX_BT470BG, CK_RANGE_FULL, k601r, k601b},
    {"bt601_full", CK_MATRIX_BT601, CK_RANGE_FULL, k601r, k601b},
    {"bt709_limited", CK_MATRIX_BT709, CK_RANGE_LIMITED, 0.2126, 0.0722},
    {"bt709_full", CK_MATRIX_BT709, CK_RANGE_FULL, 0.2126, 0.0722},
    {"bt2020_limited", CK_MATRIX_BT2020_NCL, CK_RANGE_LIMITED, 0.2627, 0.0593},
    {"bt2020_full", CK_MATRIX_BT2020_NCL, CK_RANGE_FULL, 0.2627, 0.0593},
    {"fcc_limited", CK_MATRIX_FCC, CK_RANGE_LIMITED, 0.30, 0.11},
    {"smpte240m_full", CK_MATRIX_SMPTE240M, CK_RANGE_FULL, 0.212, 0.087},
    {"smpte240m_limited", CK_MATRIX_SMPTE240M, CK_RANGE_LIMITED, 0.212, 0.087},
};

struct Scale {
  double y0, ys, cs;  // luma black, luma steps, chroma steps
};
Scale scale_of(const Space& s) {
  return s.range == CK_RANGE_FULL ? Scale{0, 255, 255} : Scale{16, 219, 224};
}

// The standard's conversions in double precision, 8-bit values unrounded.
struct Model {
  explicit Model(const Space& s) : kr(s.kr), kb(s.kb), kg(1 - s.kr - s.kb), sc(scale_of(s)) {}
  double kr, kb, kg;
  Scale sc;
  void to_rgb(double y, double u, double v, double out[3]) const {
    const double l = (y - sc.y0) / sc.ys, pb = (u - 128) / sc.cs, pr = (v - 128) / sc.cs;
    const double r = l + 2 * (1 - kr) * pr, b = l + 2 * (1 - kb) * pb;
    const double g = (l - kr * r - kb * b) / kg;
    for (double c : {r, g, b}) *out++ = std::clamp(255 * c, 0.0, 255.0);
  }
  void to_yuv(double r, double g, double b, double out[3]) const {
    const double l = (kr * r + kg * g + kb * b) / 255;
    const double lo = 128 - sc.cs / 2, hi = 128 + sc.cs / 2;
    out[0] = sc.y0 + sc.ys * l;
    out[1] = std::clamp(128 + sc.cs * (b / 255 - l) / (2 * (1 - kb)), lo, std::min(hi, 255.0));
    out[2] = std::clamp(128 + sc.cs * (r / 255 - l) / (2 * (1 - kr)), lo, std::min(hi, 255.0));
  }
};

// RGB to YUV luma stays within 1.5 steps of the model, except in BT.601 limited range:
// it keeps the tables the library has always had, which round each weight product to a
// whole step, so up to 1.5 steps of the weighted sum, scaled by 219 / 255, plus the
// final rounding: 1.77 steps at worst. The other spaces sum in quarter steps.
double luma_limit(const Space& s) {
  return s.kr == k601r && s.range == CK_RANGE_LIMITED ? 1.78 : 1.5;
}

struct ContextDeleter {
  void operator()(CkContext* c) const { CkContextDestroy(c); }
};
using ContextPtr = std::unique_ptr<CkContext, ContextDeleter>;
ContextPtr context_for(const Space& s) {
  ContextPtr ctx(CkContextCreate());
  EXPECT_EQ(CkSetColorSpace(ctx.get(), s.matrix, s.range), 0);
  return ctx;
}

// An I420 picture of w x h (w, h even) whose 2 x 2 blocks each hold one colour.
struct I420 {
  int32_t w, h;
  std::vector<uint8_t> mem;
  I420(int32_t width, int32_t height)
      : w(width), h(height), mem(static_cast<size_t>(w) * h * 3 / 2) {}
  uint8_t* y() { return mem.data(); }
  uint8_t* u() { return mem.data() + w * h; }
  uint8_t* v() { return u() + w * h / 4; }
  SurfaceWindow window() { return {mem.data(), w, h, w, 0, 0, w, h}; }
  void set_block(int32_t bx, int32_t by, uint8_t yy, uint8_t uu, uint8_t vv) {
    for (int32_t j = 0; j < 2; ++j)
      for (int32_t i = 0; i < 2; ++i) y()[(2 * by + j) * w + 2 * bx + i] = yy;
    u()[by * (w / 2) + bx] = uu;
    v()[by * (w / 2) + bx] = vv;
  }
};

// Signed error statistics of one channel, in 8-bit steps.
struct Errors {
  double max = 0, sum = 0;
  int64_t n = 0;
  void add(double e) {
    max = std::max(max, std::fabs(e));
    sum += e;
    ++n;
  }
  double bias() const { return sum / static_cast<double>(n); }
};

class ColorSpaces : public ::testing::TestWithParam<Space> {};

// Every nominal Y on a grid of nominal chroma pairs: each block of a 2 x 2 grid
// converts to the model's colour within 1.5 steps per channel, with no bias beyond
// 0.25.
TEST_P(ColorSpaces, YuvToRgbFollowsTheStandard) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  const Model m(s);
  const Scale sc = scale_of(s);
  // Step i of n over the range's nominal values low..low + steps (the headroom and
  // footroom of limited range clamp luma before chroma is added, as players do).
  auto nominal = [](int32_t i, int32_t n, double low, double steps) {
    return static_cast<uint8_t>(std::min(255.0, std::floor(low + steps * i / n + 0.5)));
  };
  const int32_t bw = 256, bh = 17 * 17;
  I420 pic(2 * bw, 2 * bh);
  for (int32_t by = 0; by < bh; ++by)
    for (int32_t bx = 0; bx < bw; ++bx)
      pic.set_block(bx, by, nominal(bx, 255, sc.y0, sc.ys),
                    nominal(by / 17, 16, 128 - sc.cs / 2, sc.cs),
                    nominal(by % 17, 16, 128 - sc.cs / 2, sc.cs));
  std::vector<uint32_t> out(static_cast<size_t>(pic.w) * pic.h);
  const SurfaceWindow dst{out.data(), pic.w, pic.h, pic.w * 4, 0, 0, pic.w, pic.h};
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, dst, pic.window()), 0);
  Errors err[3];
  for (int32_t by = 0; by < bh; ++by)
    for (int32_t bx = 0; bx < bw; ++bx) {
      double want[3];
      m.to_rgb(pic.y()[2 * by * pic.w + 2 * bx], pic.u()[by * bw + bx], pic.v()[by * bw + bx],
               want);
      const uint32_t px = out[static_cast<size_t>(2 * by) * pic.w + 2 * bx];
      const double got[3] = {double(px >> 16 & 255), double(px >> 8 & 255), double(px & 255)};
      for (int c = 0; c < 3; ++c) err[c].add(got[c] - want[c]);
    }
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(err[c].max, 1.5) << "channel " << c;
    EXPECT_LE(std::fabs(err[c].bias()), 0.25) << "channel " << c;
  }
}

// Uniform 2 x 2 blocks of every colour on a 4-step grid (all four pixels alike, so
// the chroma average is exact) convert to the model's Y, Cb, Cr.
TEST_P(ColorSpaces, RgbToYuvFollowsTheStandard) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  const Model m(s);
  std::vector<int32_t> levels;
  for (int32_t l = 0; l < 252; l += 4) levels.push_back(l);
  levels.push_back(255);
  const int32_t n = static_cast<int32_t>(levels.size());
  const int32_t bw = n, bh = n * n;
  const int32_t w = 2 * bw, h = 2 * bh;
  std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
  for (int32_t by = 0; by < bh; ++by)
    for (int32_t bx = 0; bx < bw; ++bx) {
      const uint32_t c = static_cast<uint32_t>(levels[by / n]) << 16 |
                         static_cast<uint32_t>(levels[by % n]) << 8 |
                         static_cast<uint32_t>(levels[bx]);
      for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 2; ++i) rgb[static_cast<size_t>(2 * by + j) * w + 2 * bx + i] = c;
    }
  I420 out(w, h);
  const SurfaceWindow src{rgb.data(), w, h, w * 4, 0, 0, w, h};
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, out.window(), src), 0);
  Errors err[3];
  for (int32_t by = 0; by < bh; ++by)
    for (int32_t bx = 0; bx < bw; ++bx) {
      double want[3];
      m.to_yuv(levels[by / n], levels[by % n], levels[bx], want);
      const double got[3] = {double(out.y()[2 * by * w + 2 * bx]), double(out.u()[by * bw + bx]),
                             double(out.v()[by * bw + bx])};
      for (int c = 0; c < 3; ++c) err[c].add(got[c] - want[c]);
    }
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(err[c].max, c == 0 ? luma_limit(s) : 1.5) << "plane " << c;
    EXPECT_LE(std::fabs(err[c].bias()), 0.25) << "plane " << c;
  }
}

// Luma of every 8-bit colour, one picture per red level holding every green and blue,
// within the luma limit of the model and without bias.
TEST_P(ColorSpaces, RgbToYuvLumaOfEveryColor) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  const Model m(s);
  const int32_t w = 256, h = 256;
  std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
  I420 out(w, h);
  const SurfaceWindow src{rgb.data(), w, h, w * 4, 0, 0, w, h};
  Errors err;
  for (uint32_t r = 0; r < 256; ++r) {
    for (uint32_t g = 0; g < 256; ++g)
      for (uint32_t b = 0; b < 256; ++b) rgb[g * w + b] = r << 16 | g << 8 | b;
    ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, out.window(), src), 0);
    for (int32_t g = 0; g < 256; ++g)
      for (int32_t b = 0; b < 256; ++b) {
        double want[3];
        m.to_yuv(r, g, b, want);
        err.add(out.y()[g * w + b] - want[0]);
      }
  }
  EXPECT_LE(err.max, luma_limit(s));
  EXPECT_LE(std::fabs(err.bias()), 0.25);
}

// Range end points are exact: grey black and white in both directions.
TEST_P(ColorSpaces, RangeEndPointsAreExact) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  const uint8_t black = s.range == CK_RANGE_FULL ? 0 : 16;
  const uint8_t white = s.range == CK_RANGE_FULL ? 255 : 235;
  I420 pic(4, 2);
  pic.set_block(0, 0, black, 128, 128);
  pic.set_block(1, 0, white, 128, 128);
  uint32_t rgb[8] = {};
  const SurfaceWindow win{rgb, 4, 2, 16, 0, 0, 4, 2};
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, win, pic.window()), 0);
  EXPECT_EQ(rgb[0], 0x000000u);
  EXPECT_EQ(rgb[3], 0xFFFFFFu);
  I420 back(4, 2);
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, back.window(), win), 0);
  EXPECT_EQ(back.mem, pic.mem);
}

// A smooth picture survives RGB to YUV to RGB within a few steps.
TEST_P(ColorSpaces, SmoothPicturesRoundTrip) {
  const ContextPtr ctx = context_for(GetParam());
  const int32_t w = 64, h = 48;
  std::vector<uint32_t> rgb(w * h), back(w * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      rgb[y * w + x] = static_cast<uint32_t>(40 + 3 * x) << 16 |
                       static_cast<uint32_t>(30 + 4 * y) << 8 |
                       static_cast<uint32_t>(200 - 2 * x - y);
  I420 yuv(w, h);
  const SurfaceWindow src{rgb.data(), w, h, w * 4, 0, 0, w, h};
  const SurfaceWindow dst{back.data(), w, h, w * 4, 0, 0, w, h};
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, yuv.window(), src), 0);
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, dst, yuv.window()), 0);
  int32_t worst = 0;
  for (int32_t i = 0; i < w * h; ++i)
    for (int32_t sh : {0, 8, 16})
      worst = std::max(worst, std::abs(int32_t(rgb[i] >> sh & 255) - int32_t(back[i] >> sh & 255)));
  EXPECT_LE(worst, 6);
}

// The fast frame entries convert with the default context, so they follow its colour
// space: 1:1 and doubled, into 32-bit and 5-6-5, they give what CkConvert gives through
// a context of the same space.
TEST_P(ColorSpaces, FastFrameEntriesFollowTheDefaultContext) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  struct RestoreDefault {
    ~RestoreDefault() { CkSetColorSpace(nullptr, CK_MATRIX_BT601, CK_RANGE_LIMITED); }
  } restore;
  I420 pic(16, 8);
  for (size_t i = 0; i < pic.mem.size(); ++i) pic.mem[i] = static_cast<uint8_t>(i * 29 + 7);
  for (const int32_t doubled : {0, 1}) {
    for (const int32_t format : {COLOR_FORMAT_RGB32, COLOR_FORMAT_RGB565}) {
      SCOPED_TRACE(testing::Message() << "doubled " << doubled << " format " << format);
      const int32_t w = pic.w << doubled, h = pic.h << doubled;
      const int32_t bpp = format == COLOR_FORMAT_RGB32 ? 4 : 2;
      std::vector<uint8_t> fast(static_cast<size_t>(w) * h * bpp), want(fast.size());
      ASSERT_EQ(CkSetColorSpace(nullptr, s.matrix, s.range), 0);
      if (format == COLOR_FORMAT_RGB32) {
        ConvertFrameRgb32Fast(pic.y(), pic.u(), pic.v(), pic.w, fast.data(), pic.w, pic.h, w, 0,
                              doubled);
      } else {
        ASSERT_EQ(ConvertFrameFast(pic.y(), pic.u(), pic.v(), pic.w, fast.data(), pic.w, pic.h, w,
                                   8, doubled),
                  0);
      }
      ASSERT_EQ(CkSetColorSpace(nullptr, CK_MATRIX_BT601, CK_RANGE_LIMITED), 0);
      const SurfaceWindow dst{want.data(), w, h, w * bpp, 0, 0, w, h};
      ASSERT_EQ(CkConvert(ctx.get(), format, COLOR_FORMAT_I420, dst, pic.window()), 0);
      EXPECT_EQ(fast, want);
    }
  }
}

// Neutral adjustments copy YUV exactly in every colour space; contrast pivots on the
// range's mid-grey, so the two samples beside it move symmetrically.
TEST_P(ColorSpaces, YuvAdjustmentsCopyWhenNeutralAndPivotOnMidGrey) {
  const Space s = GetParam();
  const ContextPtr ctx = context_for(s);
  I420 src(32, 16), dst(32, 16);
  for (size_t i = 0; i < src.mem.size(); ++i) src.mem[i] = static_cast<uint8_t>(i * 37 + 11);
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_I420, dst.window(), src.window()),
            0);
  EXPECT_EQ(dst.mem, src.mem);
  CkSetColorAdjustments(ctx.get(), 0, 0.6f, 0, 0);
  const int32_t below = s.range == CK_RANGE_FULL ? 127 : 125;  // mid-grey 127.5 or 125.5
  for (int32_t i = 0; i < 32 * 16; ++i)
    src.mem[i] = static_cast<uint8_t>((i & 1) ? below + 11 : below - 10);
  ASSERT_EQ(CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_I420, dst.window(), src.window()),
            0);
  EXPECT_EQ(dst.mem[0] + dst.mem[1], 2 * below + 1);
  EXPECT_LT(dst.mem[0], below - 10);
}

INSTANTIATE_TEST_SUITE_P(AllSpaces, ColorSpaces, ::testing::ValuesIn(kSpaces),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
