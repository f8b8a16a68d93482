// The interleaved and 10-bit sources (NV12, NV21, P010, I010): their window entries
// against the reference model over random geometry; NV12 and NV21 against the same
// picture in three planes, and P010 against I010, under every colour space and
// adjustment; ignored P010 low bits and clamped I010 samples; the accuracy and end
// points of a 10-bit ramp in 8-bit RGB and AR30; the rejections these layouts add.
#include <cmath>
#include <memory>

#include "core/context.h"
#include "frames.h"
#include "yuv_to_rgb/ar30.h"
#include "yuv_to_rgb/kernels.h"

namespace yuvtest {
namespace {

using WindowEntry = int32_t (*)(SurfaceWindow, SurfaceWindow);

constexpr YuvSourceKind kSources[] = {SRC_NV12, SRC_NV21, SRC_P010, SRC_I010};

const char* source_name(YuvSourceKind k) {
  static const char* names[] = {"planar", "nv12", "nv21", "p010", "i010"};
  return names[k];
}
bool deep(YuvSourceKind k) { return k == SRC_P010 || k == SRC_I010; }

// The window entry of a source and output (kFormats order, then AR30).
WindowEntry entry_of(YuvSourceKind k, PixelFormat f) {
  static const WindowEntry entries[4][7] = {
      {nv12_to_rgb32, nv12_to_bgr32, nv12_to_rgb24, nv12_to_rgb565, nv12_to_rgb555, nv12_to_rgb8,
       nullptr},
      {nv21_to_rgb32, nv21_to_bgr32, nv21_to_rgb24, nv21_to_rgb565, nv21_to_rgb555, nv21_to_rgb8,
       nullptr},
      {p010_to_rgb32, p010_to_bgr32, p010_to_rgb24, p010_to_rgb565, p010_to_rgb555, p010_to_rgb8,
       p010_to_ar30},
      {i010_to_rgb32, i010_to_bgr32, i010_to_rgb24, i010_to_rgb565, i010_to_rgb555, i010_to_rgb8,
       i010_to_ar30},
  };
  const int32_t slot = f == FMT_AR30 ? 6 : f == FMT_RGB8 ? 5 : f;
  return entries[k - 1][slot];
}

// A one-buffer picture of a source layout, exactly as large as the layout says: H luma
// rows of pitch p, then for NV12 / NV21 / P010 (H + 1) / 2 chroma rows of pitch p, for
// I010 U and V planes of (H + 1) / 2 rows of pitch p / 2. Samples are random: any
// 16-bit value for P010 (garbage in the low 6 bits), 10-bit values for I010 with
// some above 1023.
struct SourcePicture {
  YuvSourceKind kind;
  int32_t width, height, pitch;
  std::vector<uint8_t> mem;

  SourcePicture(Rng& rng, YuvSourceKind k, int32_t w, int32_t h) : kind(k), width(w), height(h) {
    const int32_t sample = deep(k) ? 2 : 1;
    pitch = (w * sample + 3) / 4 * 4 + 4 * rng.uniform(0, 1);
    const size_t chroma_rows = size_t(h + 1) / 2;
    mem.resize(size_t(h) * size_t(pitch) + chroma_rows * size_t(pitch));
    if (k == SRC_I010) {
      for (size_t i = 0; i + 1 < mem.size(); i += 2) {
        const int32_t v = rng.uniform(0, 7) == 0 ? rng.uniform(0, 65535) : rng.uniform(0, 1023);
        mem[i] = uint8_t(v);
        mem[i + 1] = uint8_t(v >> 8);
      }
    } else {
      mem = rng.bytes(mem.size());
    }
  }
  SurfaceWindow window(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    return {mem.data(), width, height, pitch, x, y, dx, dy};
  }
  // The same planes as the model reads them, from the layout's definition.
  PlanarSource planes(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    const uint8_t* chroma = mem.data() + size_t(height) * size_t(pitch);
    PlanarSource p{mem.data(), chroma, nullptr, width, height, pitch, pitch, pitch, x, y, dx, dy};
    if (kind == SRC_I010) {
      p.u_pitch = p.v_pitch = pitch / 2;
      p.v = chroma + size_t(height + 1) / 2 * size_t(pitch / 2);
    }
    return p;
  }
};

std::vector<PixelFormat> outputs_of(YuvSourceKind k) {
  std::vector<PixelFormat> out(std::begin(kFormats), std::end(kFormats));
  if (deep(k)) out.push_back(FMT_AR30);
  return out;
}

TEST(Sources, WindowEntriesMatchTheModel) {
  ScopedPalette palette;
  const uint32_t seed = base_seed() + 40;
  Rng rng(seed);
  for (int32_t i = 0; i < 600; ++i) {
    const YuvSourceKind kind = kSources[rng.uniform(0, 3)];
    const std::vector<PixelFormat> outputs = outputs_of(kind);
    const PixelFormat f = outputs[size_t(rng.uniform(0, int32_t(outputs.size()) - 1))];
    const bool hue = rng.coin();
    ScopedColor color(0.3f, -0.4f, 0.8f, hue ? 0.6f : 0.0f);
    const RandomGeometry g = RandomGeometry::draw(rng);
    const auto [across, down, sdx, dx, sdy, dy, sx, sy] = g;
    SourcePicture pic(rng, kind, sx + sdx + rng.uniform(0, 2), sy + sdy + rng.uniform(0, 2));
    const int32_t x = rng.uniform(0, 3), y = rng.uniform(0, 2);
    Surface dst(f, x + dx + rng.uniform(0, 2), y + dy + rng.uniform(0, 2), rng.uniform(0, 2),
                rng.coin());
    SCOPED_TRACE(std::string(source_name(kind)) + " to " +
                 (f == FMT_AR30 ? "ar30" : format_name(f)) + (hue ? " hue " : " plain ") +
                 g.describe() + " seed " + std::to_string(seed) + " case " + std::to_string(i));
    ASSERT_EQ(entry_of(kind, f)(dst.window(x, y, dx, dy), pic.window(sx, sy, sdx, sdy)), 0);
    ASSERT_TRUE(dst.matches_model(f, hue, pic.planes(sx, sy, sdx, sdy), kind));
  }
}

// A context of the given colour space and adjustments (on the heap: contexts are large).
std::unique_ptr<Context> context_of(ColorSpace space, const ColorSettings& s) {
  auto ctx = std::make_unique<Context>();
  init_context(*ctx);
  EXPECT_EQ(set_color_space(*ctx, space.matrix, space.range), 0);
  set_color_adjustments(*ctx, s.brightness, s.contrast, s.saturation, s.hue);
  return ctx;
}

// Two conversions of the same request geometry into fresh guarded surfaces, compared
// byte for byte (guards included).
struct Twin {
  Surface a, b;
  Twin(PixelFormat f, int32_t w, int32_t h, bool bottom_up)
      : a(f, w, h, 1, bottom_up), b(f, w, h, 1, bottom_up) {}
};

// NV12 and NV21 convert exactly as the same picture held in three planes, and P010 as
// I010 with the same values, whatever the colour space, adjustments, hue family,
// scale classes and geometry.
TEST(Sources, InterleavedChromaAndP010MatchTheirPlanarTwinsInEveryColourSpace) {
  const uint32_t seed = base_seed() + 41;
  Rng rng(seed);
  const ColorSpace spaces[] = {{kMatrixBt601, kRangeLimited}, {kMatrixBt709, kRangeLimited},
                               {kMatrixBt709, kRangeFull},    {kMatrixBt2020, kRangeLimited},
                               {kMatrixBt2020, kRangeFull},   {kMatrixSmpte240, kRangeFull},
                               {kMatrixFcc, kRangeLimited}};
  const ColorSettings settings[] = {
      {0, 0, 0, 0}, {0.9f, 0.8f, 1.0f, 0}, {-1, -1, -1, 0}, {0.2f, -0.3f, 0.5f, -0.7f}};
  for (const ColorSpace& space : spaces) {
    for (const ColorSettings& set : settings) {
      const std::unique_ptr<Context> ctx = context_of(space, set);
      for (int32_t i = 0; i < 24; ++i) {
        const YuvSourceKind kind = kSources[rng.uniform(0, 3)];
        const std::vector<PixelFormat> outputs = outputs_of(kind);
        const PixelFormat f = outputs[size_t(rng.uniform(0, int32_t(outputs.size()) - 1))];
        const auto [sdx, dx] = axis(rng, kClasses[rng.uniform(0, 4)], 24);
        const auto [sdy, dy] = axis(rng, kClasses[rng.uniform(0, 4)], 12);
        const int32_t sx = rng.uniform(0, 3), sy = rng.uniform(0, 3);
        const int32_t w = sx + sdx + rng.uniform(0, 1), h = sy + sdy + rng.uniform(0, 1);
        SourcePicture pic(rng, kind, w, h);
        const PlanarSource src = pic.planes(sx, sy, sdx, sdy);

        // The twin: three 8-bit planes, or I010 planes holding the P010 values.
        const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        const int32_t sample = deep(kind) ? 2 : 1;
        const int32_t twin_pitch = (w * sample + 3) / 4 * 4;
        std::vector<uint8_t> luma(size_t(h) * size_t(twin_pitch));
        std::vector<uint8_t> u(size_t(ch) * size_t(cw) * size_t(sample)), v(u.size());
        for (int32_t r = 0; r < h; ++r) {
          for (int32_t k = 0; k < w; ++k) {
            const uint32_t y = model::luma_value(kind, src.luma + r * src.luma_pitch, k);
            for (int32_t b = 0; b < sample; ++b) {
              luma[size_t(r * twin_pitch + k * sample + b)] = uint8_t(y >> (8 * b));
            }
          }
        }
        for (int32_t r = 0; r < ch; ++r) {
          // U and V rows: two planes for I010, one interleaved row (V first for NV21).
          const uint8_t* row = src.u + r * src.u_pitch;
          const uint8_t* u_row = kind == SRC_NV21 ? row + sample : row;
          const uint8_t* v_row = kind == SRC_I010   ? src.v + r * src.u_pitch
                                 : kind == SRC_NV21 ? row
                                                    : row + sample;
          for (int32_t c = 0; c < cw; ++c) {
            const uint32_t uu = model::chroma_value(kind, u_row, c);
            const uint32_t vv = model::chroma_value(kind, v_row, c);
            for (int32_t b = 0; b < sample; ++b) {
              u[size_t((r * cw + c) * sample + b)] = uint8_t(uu >> (8 * b));
              v[size_t((r * cw + c) * sample + b)] = uint8_t(vv >> (8 * b));
            }
          }
        }
        const PlanarSource twin{luma.data(), u.data(),    v.data(), w,  h,   twin_pitch,
                                cw * sample, cw * sample, sx,       sy, sdx, sdy};
        const YuvSourceKind twin_kind = deep(kind) ? SRC_I010 : SRC_PLANAR8;

        const int32_t x = rng.uniform(0, 2), y = rng.uniform(0, 2);
        Twin out(f, x + dx + 1, y + dy, rng.coin());
        SCOPED_TRACE(std::string(source_name(kind)) + " matrix " + std::to_string(space.matrix) +
                     " range " + std::to_string(space.range) + " case " + std::to_string(i) +
                     " seed " + std::to_string(seed));
        ASSERT_EQ(convert_yuv_to_rgb(ctx->tables, kind, f, out.a.window(x, y, dx, dy), src), 0);
        ASSERT_EQ(convert_yuv_to_rgb(ctx->tables, twin_kind, f, out.b.window(x, y, dx, dy), twin),
                  0);
        ASSERT_EQ(out.a.pixels(), out.b.pixels());
        ASSERT_FALSE(out.a.untouched());
      }
    }
  }
}

// P010's low 6 bits are ignored; I010 samples above 1023 convert as 1023.
TEST(Sources, P010LowBitsAndI010ExcessAreIgnored) {
  Rng rng(base_seed() + 42);
  for (YuvSourceKind kind : {SRC_P010, SRC_I010}) {
    SourcePicture noisy(rng, kind, 21, 9);
    SourcePicture clean = noisy;
    for (size_t i = 0; i + 1 < clean.mem.size(); i += 2) {
      uint32_t v = uint32_t(clean.mem[i]) | uint32_t(clean.mem[i + 1]) << 8;
      v = kind == SRC_P010 ? v & 0xFFC0 : std::min<uint32_t>(v, 1023);
      clean.mem[i] = uint8_t(v);
      clean.mem[i + 1] = uint8_t(v >> 8);
    }
    ASSERT_NE(noisy.mem, clean.mem);
    for (PixelFormat f : outputs_of(kind)) {
      SCOPED_TRACE(std::string(source_name(kind)) + " " + std::to_string(f));
      Twin out(f, 40, 17, false);
      ASSERT_EQ(entry_of(kind, f)(out.a.window(0, 0, 40, 17), noisy.window(1, 1, 20, 8)), 0);
      ASSERT_EQ(entry_of(kind, f)(out.b.window(0, 0, 40, 17), clean.window(1, 1, 20, 8)), 0);
      EXPECT_EQ(out.a.pixels(), out.b.pixels());
    }
  }
}

// A grey ramp over every 10-bit code: each 8-bit channel is within half a step (plus
// the tables' fixed-point rounding) of the exact value, and AR30 within half a 10-bit
// code; limited range maps 64 and 940 to black and white, full range 0 and 1023.
TEST(Sources, TenBitGreyRampIsRoundedOnceInEveryColourSpace) {
  const int32_t matrices[] = {kMatrixBt601, kMatrixBt709, kMatrixBt2020, kMatrixSmpte240,
                              kMatrixFcc};
  constexpr int32_t kW = 1024;
  std::vector<uint8_t> ramp(size_t(kW) * 2 * 2 + size_t(kW) * 2);  // 2 rows, U and V rows
  for (int32_t k = 0; k < kW; ++k) {
    for (int32_t r = 0; r < 2; ++r) {
      ramp[size_t(r * kW + k) * 2] = uint8_t(k);
      ramp[size_t(r * kW + k) * 2 + 1] = uint8_t(k >> 8);
    }
  }
  for (size_t i = size_t(kW) * 4; i < ramp.size(); i += 2) {
    ramp[i] = 0;  // chroma 512
    ramp[i + 1] = 2;
  }
  const SurfaceWindow src{ramp.data(), kW, 2, 2 * kW, 0, 0, kW, 2};
  for (int32_t matrix : matrices) {
    for (int32_t range : {kRangeLimited, kRangeFull}) {
      SCOPED_TRACE("matrix " + std::to_string(matrix) + " range " + std::to_string(range));
      const std::unique_ptr<Context> ctx = context_of({matrix, range}, {0, 0, 0, 0});
      std::vector<uint32_t> rgb(size_t(kW) * 2), ar30(size_t(kW) * 2);
      const PlanarSource planes = planes_of_window(SRC_I010, src);
      ASSERT_EQ(convert_yuv_to_rgb(ctx->tables, SRC_I010, FMT_RGB32,
                                   {rgb.data(), kW, 2, 4 * kW, 0, 0, kW, 2}, planes),
                0);
      ASSERT_EQ(convert_yuv_to_rgb(ctx->tables, SRC_I010, FMT_AR30,
                                   {ar30.data(), kW, 2, 4 * kW, 0, 0, kW, 2}, planes),
                0);
      for (int32_t k = 0; k < kW; ++k) {
        const double exact = range == kRangeLimited
                                 ? std::clamp((k - 64) * 255.0 / 876.0, 0.0, 255.0)
                                 : k * 255.0 / 1023.0;
        const uint32_t p = rgb[size_t(k)];
        ASSERT_EQ(p, (p & 255) * 0x010101u) << "grey stays grey at " << k;
        EXPECT_LE(std::fabs(double(p & 255) - exact), 0.5 + 1.0 / 64) << k;
        const uint32_t w = ar30[size_t(k)];
        ASSERT_EQ(w >> 30, 3u);
        const uint32_t b10 = w & 1023;
        ASSERT_EQ(w & 0x3FFFFFFF, b10 << 20 | b10 << 10 | b10) << k;
        EXPECT_LE(std::fabs(double(b10) - exact * 1023.0 / 255.0), 0.5 + 1.0 / 16) << k;
      }
      const int32_t black = range == kRangeLimited ? 64 : 0;
      const int32_t white = range == kRangeLimited ? 940 : 1023;
      EXPECT_EQ(rgb[size_t(black)] & 0xFFFFFF, 0u);
      EXPECT_EQ(rgb[size_t(white)] & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_EQ(ar30[size_t(black)], 3u << 30);
      EXPECT_EQ(ar30[size_t(white)], 0xFFFFFFFFu);
    }
  }
}

// The AR30 channel scaling is a multiply instead of a divide: for every clamped sum
// it gives the divide's code, rounded to nearest with half a code up. The 16-bit form
// the vector converters use does too, for every sum saturated to 16 bits (white from
// 65281 up).
TEST(Sources, Ar30ScalingEqualsTheDivideForEverySum) {
  for (uint32_t v = 0; v <= 65535; ++v) {
    const uint32_t clamped = std::min(v, uint32_t(kAr30White));
    const uint32_t code = (clamped * 1023 + 32640) / 65280;
    if (v == clamped) {
      ASSERT_EQ(ten_bit_of_clamped(v), code) << v;
    }
    ASSERT_EQ(ten_bit_of_saturated(v), code) << v;
  }
}

// What these layouts add to the shared rejections: 16-bit planes at odd addresses or
// with odd pitches, a missing chroma plane, AR30 from 8-bit samples. The V plane of an
// interleaved source is not read, so it may be null. Rejected requests write nothing.
TEST(Sources, RejectionsOfTheNewLayouts) {
  Rng rng(base_seed() + 43);
  struct Case {
    const char* what;
    YuvSourceKind kind;
    PixelFormat f;
    void (*breaks)(PlanarSource&);
    int32_t result;
  };
  const Case cases[] = {
      {"nv12 accepted with a null V", SRC_NV12, FMT_RGB32, [](PlanarSource& s) { s.v = nullptr; },
       0},
      {"p010 accepted with a null V", SRC_P010, FMT_AR30, [](PlanarSource& s) { s.v = nullptr; },
       0},
      {"nv12 odd chroma address is fine", SRC_NV12, FMT_RGB24, [](PlanarSource& s) { s.u += 1; },
       0},
      {"nv12 null chroma", SRC_NV12, FMT_RGB32, [](PlanarSource& s) { s.u = nullptr; }, -1},
      {"nv21 chroma pitch 0", SRC_NV21, FMT_RGB565, [](PlanarSource& s) { s.u_pitch = 0; }, -1},
      {"nv12 into ar30", SRC_NV12, FMT_AR30, [](PlanarSource&) {}, -1},
      {"p010 odd chroma address", SRC_P010, FMT_RGB32, [](PlanarSource& s) { s.u += 1; }, -1},
      {"p010 odd chroma pitch", SRC_P010, FMT_RGB32, [](PlanarSource& s) { s.u_pitch -= 1; }, -1},
      {"p010 luma address only even", SRC_P010, FMT_RGB32, [](PlanarSource& s) { s.luma += 2; },
       -1},
      {"i010 odd V address", SRC_I010, FMT_AR30, [](PlanarSource& s) { s.v += 1; }, -1},
      {"i010 odd V pitch", SRC_I010, FMT_RGB8, [](PlanarSource& s) { s.v_pitch += 1; }, -1},
      {"i010 null V", SRC_I010, FMT_RGB32, [](PlanarSource& s) { s.v = nullptr; }, -1},
      {"i010 V pitch negative", SRC_I010, FMT_RGB32, [](PlanarSource& s) { s.v_pitch = -8; }, -1},
      {"i010 format 5", SRC_I010, PixelFormat(5), [](PlanarSource&) {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourcePicture pic(rng, c.kind, 12, 8);
    PlanarSource src = pic.planes(1, 1, 10, 6);
    c.breaks(src);
    Surface dst(c.f == PixelFormat(5) ? FMT_RGB8 : c.f, 12, 8, 0, false);
    EXPECT_EQ(convert_yuv_to_rgb(default_tables(), c.kind, c.f, dst.window(0, 0, 10, 6), src),
              c.result);
    EXPECT_EQ(dst.untouched(), c.result != 0);
  }
}

}  // namespace
}  // namespace yuvtest
