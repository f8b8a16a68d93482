// Every vector level's YUV-to-RGB converters against the plain ones, byte for byte:
// each overridden slot of every source layout (three planes, NV12, NV21, P010, I010)
// alone over every width 1..300 and long rows, both phases, unaligned rows with guard
// bytes, every row variant, in contexts of every colour space with neutral, random and
// extreme settings and a random palette; then whole conversions of every source layout
// over random geometry (overlapping rows included) and the frame entries at each
// level; and the byte planes the vector converters read.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "chromakit.h"
#include "color/adjust.h"
#include "color/fixed_point.h"
#include "color/palette.h"
#include "core/setup.h"
#include "harness.h"
#include "model/cpu_levels.h"
#include "yuv_to_rgb/kernels.h"

namespace yuvtest {
namespace {

constexpr int32_t kSpaces[][2] = {{kMatrixBt601, kRangeLimited},
                                  {kMatrixBt709, kRangeFull},
                                  {kMatrixBt2020, kRangeLimited},
                                  {kMatrixSmpte240, kRangeFull},
                                  {kMatrixFcc, kRangeLimited}};

// A context in colour space `space` with settings of the given kind: 0 neutral,
// 1 random, 2 extreme (every setting at -1 or 1), and a random palette.
struct TestContext {
  Context ctx{};
  TestContext(Rng& rng, int32_t space, int32_t kind) {
    ensure_setup();
    init_context(ctx);
    EXPECT_EQ(set_color_space(ctx, kSpaces[space][0], kSpaces[space][1]), 0);
    auto setting = [&] {
      if (kind == 0) return 0.0f;
      if (kind == 2) return rng.coin() ? 1.0f : -1.0f;
      return static_cast<float>(rng.uniform(-1000, 1000)) / 1000.0f;
    };
    const float b = setting(), c = setting(), s = setting(), h = setting();
    set_color_adjustments(ctx, b, c, s, h);
    std::vector<uint32_t> colors(256), slots(256);
    for (auto& col : colors) col = static_cast<uint32_t>(rng.uniform(0, 0xFFFFFF));
    for (uint32_t i = 0; i < 256; ++i) slots[i] = i;
    set_palette(ctx.tables.palette, rng.uniform(1, 256), colors.data(), slots.data());
  }
};

std::vector<TestContext> test_contexts(Rng& rng) {
  std::vector<TestContext> out;
  for (int32_t space = 0; space < 5; ++space) out.emplace_back(rng, space, space % 3);
  out.emplace_back(rng, 0, 2);
  out.emplace_back(rng, 1, 1);
  return out;
}

// FCC studio range at the lowest brightness, the highest saturation and the widest
// hue: its 10-bit blue term has a fixed-point form in runs of 64 codes, not of 128.
TestContext narrow_runs_context(Rng& rng) {
  TestContext tc(rng, 4, 0);
  set_color_adjustments(tc.ctx, -1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(tc.ctx.tables.yuv_rgb_deep.fixed.usable, 1);
  EXPECT_EQ(tc.ctx.tables.yuv_rgb_deep.fixed.wide_runs, 0);
  return tc;
}

// Seven contexts whose 8-bit and 10-bit tables both have a fixed-point form (what
// the fixed-point converters are given): every colour space neutral, and random or
// extreme settings, most of them with a hue. For the form in wide runs
// (YuvRgbForm::kAllWideRuns) all seven have it; for the other the first is one
// without it.
std::vector<TestContext> fixed_point_contexts(Rng& rng, bool wide) {
  std::vector<TestContext> out;
  if (!wide) out.push_back(narrow_runs_context(rng));
  for (int32_t i = 0; out.size() < 7 && i < 200; ++i) {
    TestContext tc(rng, i % 5, i < 5 ? 0 : 1 + i % 2);
    const DeepYuvRgbFixedPoint& deep = tc.ctx.tables.yuv_rgb_deep.fixed;
    if (tc.ctx.tables.yuv_rgb.fixed.usable && deep.usable && (!wide || deep.wide_runs)) {
      out.push_back(std::move(tc));
    }
  }
  EXPECT_EQ(out.size(), 7u);
  return out;
}

// Source lengths S (SCALE_COPY: D) worth checking: every length to `every` (300, or
// 140 for a second form of the same converters: past two blocks of 64 and four of 32
// with every end), then long rows and lengths around the converters' internal steps
// (a last step of 256 samples shortened to leave a block for the rest).
std::vector<int32_t> lengths(int32_t every) {
  std::vector<int32_t> n;
  for (int32_t w = 1; w <= every; ++w) n.push_back(w);
  for (int32_t w : {258, 277, 321, 322, 323, 383, 384, 385, 511, 512, 513, 1920, 4093}) {
    if (w > every) n.push_back(w);
  }
  return n;
}

constexpr YuvSourceKind kSourceKinds[] = {SRC_PLANAR8, SRC_NV12, SRC_NV21, SRC_P010, SRC_I010};
const char* source_name(YuvSourceKind k) {
  static const char* names[] = {"planar", "nv12", "nv21", "p010", "i010"};
  return names[k];
}
bool is_deep(YuvSourceKind k) { return k == SRC_P010 || k == SRC_I010; }
bool is_interleaved(YuvSourceKind k) { return k == SRC_NV12 || k == SRC_NV21 || k == SRC_P010; }
int32_t sample_bytes(YuvSourceKind k) { return is_deep(k) ? 2 : 1; }

// Random sample bytes of a source layout: any 16-bit value for P010 (garbage in the
// low 6 bits); for I010 mostly 10-bit values and one sample in eight above 1023.
std::vector<uint8_t> sample_bytes(Rng& rng, YuvSourceKind k, size_t n) {
  std::vector<uint8_t> b = rng.bytes(n);
  if (k == SRC_I010) {
    for (size_t i = 1; i < n; i += 2) {
      if (rng.uniform(0, 7) != 0) b[i] &= 3;
    }
  }
  return b;
}

// A row of exactly n bytes at a random even offset in its allocation, so a read past
// its end is caught by the address sanitizer.
struct SourceRow {
  std::vector<uint8_t> mem;
  size_t offset;
  SourceRow(Rng& rng, size_t n, YuvSourceKind k = SRC_PLANAR8)
      : offset(2 * static_cast<size_t>(rng.uniform(0, 31))) {
    mem = sample_bytes(rng, k, offset + n);
  }
  const uint8_t* data() const { return mem.data() + offset; }
};

// The rows of one converter call in the layout of `kind`: luma rows of s samples, and
// `chroma` chroma samples in two planes or one interleaved row (U first for NV12 and
// P010, V first for NV21), each exactly as long as it must be.
struct SourceRows {
  SourceRow y0, y1, c0, c1;
  const uint8_t* u;
  const uint8_t* v;
  SourceRows(Rng& rng, YuvSourceKind k, int32_t s, size_t chroma)
      : y0(rng, size_t(s) * sample_bytes(k), k),
        y1(rng, size_t(s) * sample_bytes(k), k),
        c0(rng, chroma * sample_bytes(k) * (is_interleaved(k) ? 2 : 1), k),
        c1(rng, is_interleaved(k) ? 0 : chroma * sample_bytes(k), k) {
    const uint8_t* base = c0.data();
    const size_t other = size_t(sample_bytes(k));
    u = k == SRC_NV21 ? base + other : base;
    v = !is_interleaved(k) ? c1.data() : k == SRC_NV21 ? base : base + other;
  }
};

// The converter slots of a source layout, family and output (a format index, or
// FMT_AR30 for the 10-bit layouts).
const YuvPairByClass& pair_slots(const YuvRgbKernels& k, YuvSourceKind kind, int32_t hue,
                                 int32_t output) {
  if (kind == SRC_PLANAR8) return k.pair[hue][output];
  return k.source_pair[kind - 1][hue][output == FMT_AR30 ? kYuvAr30Output : output];
}
const YuvInterpByClass& interp_slots(const YuvRgbKernels& k, YuvSourceKind kind, int32_t hue,
                                     int32_t output) {
  if (kind == SRC_PLANAR8) return k.interp[hue][output];
  return k.source_interp[kind - 1][hue][output == FMT_AR30 ? kYuvAr30Output : output];
}

// The outputs of a source layout: the six formats, and AR30 from 10-bit samples.
std::vector<PixelFormat> outputs_of(YuvSourceKind k) {
  std::vector<PixelFormat> f(std::begin(kFormats), std::end(kFormats));
  if (is_deep(k)) f.push_back(FMT_AR30);
  return f;
}
int32_t output_bytes(PixelFormat f) { return f == FMT_AR30 ? 4 : bytes_per_pixel[f]; }
std::string output_name(PixelFormat f) { return f == FMT_AR30 ? "ar30" : format_name(f); }

// A destination length of class c for s source samples, or 0 when there is none.
int32_t destination_length(Rng& rng, ScaleClass c, int32_t s) {
  switch (c) {
    case SCALE_SHRINK:
      return s > 1 ? rng.uniform(1, s - 1) : 0;
    case SCALE_COPY:
      return s;
    case SCALE_GROW:
      return s > 1 ? rng.uniform(s + 1, 2 * s - 1) : 0;
    case SCALE_DOUBLE:
      return 2 * s;
    default:  // up to 3x, or much wider: long runs and long tails
      return rng.coin() ? rng.uniform(2 * s + 1, 3 * s + 2)
                        : rng.uniform(2 * s + 1, std::max(3 * s + 2, std::min(64 * s, 6000)));
  }
}

class YuvLevels : public ::testing::TestWithParam<uint32_t> {};

// One slot: the vector converter and the plain one on the same rows, with the same
// random destination bytes around and inside every row; all bytes must agree. The
// converters of every form: those reading the tables with any context, the
// fixed-point ones with contexts that have a fixed-point form (the 10-bit sources
// also with the form in runs of 64 codes, whose 8-bit converters are those of the
// form in wide runs).
TEST_P(YuvLevels, RowConvertersMatchThePlainOnes) {
  const uint32_t level = GetParam();
  for (const YuvRgbForm form :
       {YuvRgbForm::kTables, YuvRgbForm::kAllFixedPoint, YuvRgbForm::kAllWideRuns}) {
  const bool fixed = form != YuvRgbForm::kTables;
  const bool wide = form == YuvRgbForm::kAllWideRuns;
  SCOPED_TRACE(wide ? "fixed-point form in wide runs" : fixed ? "fixed-point form" : "table form");
  const YuvRgbKernels& fast = yuv_rgb_kernels(level, form);
  const YuvRgbKernels& plain = yuv_rgb_kernels(CPU_PLAIN);
  Rng rng(base_seed() ^ level << 24 ^ (wide ? 0xF2 : fixed ? 0xF1 : 0));
  const std::vector<TestContext> contexts =
      fixed ? fixed_point_contexts(rng, wide) : test_contexts(rng);
  const std::vector<int32_t> ns = lengths(fixed ? 140 : 300);
  constexpr size_t kGuard = 80;
  int32_t checked = 0;
  for (const YuvSourceKind kind : kSourceKinds) {
    if (form == YuvRgbForm::kAllFixedPoint && !is_deep(kind)) continue;
    for (const PixelFormat f : outputs_of(kind)) {
      const size_t bpp = static_cast<size_t>(output_bytes(f));
      for (int32_t hue = 0; hue < 2; ++hue) {
        for (const ScaleClass c : kClasses) {
          const YuvRowPairConverter vpair = pair_slots(fast, kind, hue, f)[c];
          const YuvRowPairInterpolator vinterp = interp_slots(fast, kind, hue, f)[c];
          const YuvRowPairConverter ppair = pair_slots(plain, kind, hue, f)[c];
          const YuvRowPairInterpolator pinterp = interp_slots(plain, kind, hue, f)[c];
          const bool pair_differs = vpair != ppair;
          const bool interp_differs = vinterp != pinterp;
          if (!pair_differs && !interp_differs) continue;
          ++checked;
          for (const int32_t n : ns) {
            // The other source layouts share the walkers and differ in their loads: a
            // random eighth of the lengths (a quarter of the long rows) will do.
            if (kind != SRC_PLANAR8 && rng.uniform(0, n <= 300 ? 7 : 3) != 0) continue;
            const TestContext& tc = contexts[static_cast<size_t>(rng.uniform(0, 6))];
            const int32_t phase = rng.uniform(0, 3);
            const int32_t s = n;
            const int32_t d = destination_length(rng, c, s);
            if (d == 0) continue;
            const size_t row_bytes = static_cast<size_t>(d) * bpp;
            const size_t chroma = static_cast<size_t>(((s - 1 + (phase & 1)) >> 1) + 1);
            const SourceRows src(rng, kind, s, chroma);
            const int32_t variant = rng.uniform(pair_differs ? 0 : 2, interp_differs ? 5 : 1);
            SCOPED_TRACE(std::string(source_name(kind)) + " " + output_name(f) +
                         (hue ? " hue " : " ") + class_name(c) + " S " + std::to_string(s) +
                         " phase " + std::to_string(phase) + " variant " + std::to_string(variant));
            // Five rows (row0, row1, mid, between, prev) with guards, at a random offset.
            const size_t off = static_cast<size_t>(rng.uniform(0, 63));
            const size_t stride = kGuard + off + row_bytes + kGuard;
            std::vector<uint8_t> want = rng.bytes(5 * stride);
            if (f == FMT_RGB32 || f == FMT_BGR32 || f == FMT_AR30) {
              // A previous row as a converter leaves it: the spare byte is 0 (AR30:
              // alpha 3).
              for (size_t j = 0; j < static_cast<size_t>(d); ++j) {
                uint8_t& top = want[4 * stride + kGuard + off + 4 * j + 3];
                top = f == FMT_AR30 ? uint8_t(0xC0 | (top & 0x3F)) : 0;
              }
            }
            std::vector<uint8_t> got = want;
            auto run = [&](std::vector<uint8_t>& mem, YuvRowPairConverter pair,
                           YuvRowPairInterpolator interp) {
              uint8_t* rows[5];
              for (size_t r = 0; r < 5; ++r) rows[r] = mem.data() + r * stride + kGuard + off;
              const bool with_row1 = variant != 1 && variant != 4;
              const bool with_between = variant == 2 || variant == 4 || variant == 5;
              if (variant < 2) {
                pair(rows[0], with_row1 ? rows[1] : nullptr, d, src.y0.data(), src.y1.data(), src.u,
                     src.v, phase, s, tc.ctx.tables);
              } else {
                interp(with_between ? rows[4] : nullptr, with_between ? rows[3] : nullptr, rows[0],
                       with_row1 && variant != 5 ? rows[2] : nullptr, with_row1 ? rows[1] : nullptr,
                       d, src.y0.data(), src.y1.data(), src.u, src.v, phase, s, tc.ctx.tables);
              }
            };
            run(want, ppair, pinterp);
            run(got, vpair, vinterp);
            ASSERT_TRUE(got == want)
                << "first difference at byte "
                << (std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin())
                << " (rows " << stride << " bytes apart)";
          }
        }
      }
    }
  }
  // Levels from AVX2 up have vector converters, so the comparisons above tested them.
  if (level >= CPU_AVX2) {
    EXPECT_GT(checked, 0) << "the level overrides no slot";
  }
  }
}

// The scaled 32-bit rows from three planes at the ratios where the vector converters
// change their way of working: shrinking to just above, at and below half (where 64
// positions stop fitting within 128 samples, and 16 within 32), around a third (where
// the plain converter takes over) and at 3/4; growing by a hair, by 1.5 and to just
// below double. Widths below, at and around one and two blocks of 64 and of 32, half
// blocks of 16, and their last partial blocks; sources around 32 samples (the shortest
// rows AVX2 gathers from); both phases (odd ends either way), with and without row 1,
// guard bytes around every row.
TEST_P(YuvLevels, ScaledRgb32RowsMatchThePlainOnesAtEveryHandOver) {
  const uint32_t level = GetParam();
  constexpr size_t kGuard = 80;
  for (const YuvRgbForm form : {YuvRgbForm::kTables, YuvRgbForm::kAllFixedPoint}) {
    const bool fixed = form == YuvRgbForm::kAllFixedPoint;
    SCOPED_TRACE(fixed ? "fixed-point form" : "table form");
    const YuvRgbKernels& fast = yuv_rgb_kernels(level, form);
    const YuvRgbKernels& plain = yuv_rgb_kernels(CPU_PLAIN);
    Rng rng(base_seed() ^ level << 24 ^ (fixed ? 0x6A7 : 0x6A8));
    const std::vector<TestContext> contexts =
        fixed ? fixed_point_contexts(rng, true) : test_contexts(rng);
    // (D, class, S) at which the positions of a few blocks advance by a whole even
    // number of samples, so that their gathers repeat: exactly 3/4, 1/2 and 2/3
    // shrinking, 1.5 and 4/3 growing (an odd end of 4/3 makes the last position show
    // S - 1 where its closed form shows S - 2), and two whose shortest runs advance an
    // odd number (640 from 645 shrinking, 129 samples in two blocks; 640 from 490
    // growing, 49 in one), over enough blocks to repeat, ending in whole and partial
    // blocks (and growing, in the tail showing S - 1). For blocks of 32: 3/4 repeats
    // every 3 blocks (99 from 132: once, then a partial block), 640 from 645 every 8
    // (129 samples in four blocks, twice), 600 from 900 every block, 640 from 854 not
    // within 8.
    const std::vector<std::tuple<int32_t, ScaleClass, int32_t>> repeating = {
        {1920, SCALE_SHRINK, 2560}, {1917, SCALE_SHRINK, 2556}, {999, SCALE_SHRINK, 1332},
        {500, SCALE_SHRINK, 1000},  {701, SCALE_SHRINK, 1402},  {640, SCALE_SHRINK, 960},
        {640, SCALE_SHRINK, 645},   {640, SCALE_SHRINK, 854},   {600, SCALE_SHRINK, 900},
        {99, SCALE_SHRINK, 132},    {1200, SCALE_GROW, 800},    {1011, SCALE_GROW, 674},
        {640, SCALE_GROW, 490},     {640, SCALE_GROW, 480}};
    for (const int32_t n : {1, 2, 3, 5, 15, 16, 17, 24, 31, 32, 33, 63, 64, 65, 66, 96, 127, 128,
                            129, 130, 191, 255, 256, 257, 300, 321, 640, 1001, 0}) {
      // (D, class, S) for destination length n; n 0 stands for the repeating ones.
      std::vector<std::tuple<int32_t, ScaleClass, int32_t>> cases;
      for (const int32_t s : {n + 1, (4 * n + 2) / 3, 2 * n - 1, 2 * n, 2 * n + 1, 2 * n + 2,
                              17 * n / 8, 5 * n / 2, 3 * n - 1, 3 * n, 3 * n + 1}) {
        if (n > 0 && s > n) cases.emplace_back(n, SCALE_SHRINK, s);
      }
      for (const int32_t s : {n - 1, (2 * n + 1) / 3, n / 2 + 1}) {
        if (s >= 1 && s < n && n < 2 * s) cases.emplace_back(n, SCALE_GROW, s);
      }
      if (n == 0) cases = repeating;
      for (const auto& [d, c, s] : cases) {
        for (const PixelFormat f : {FMT_RGB32, FMT_BGR32}) {
          for (int32_t hue = 0; hue < 2; ++hue) {
            for (int32_t phase = 0; phase < 2; ++phase) {
              const YuvRowPairConverter vpair = fast.pair[hue][f][c];
              const YuvRowPairConverter ppair = plain.pair[hue][f][c];
              const TestContext& tc = contexts[static_cast<size_t>(rng.uniform(0, 6))];
              const size_t chroma = static_cast<size_t>(((s - 1 + phase) >> 1) + 1);
              const SourceRows src(rng, SRC_PLANAR8, s, chroma);
              const bool with_row1 = rng.coin();
              SCOPED_TRACE(output_name(f) + (hue ? " hue " : " ") + class_name(c) + " D " +
                           std::to_string(d) + " S " + std::to_string(s) + " phase " +
                           std::to_string(phase) + (with_row1 ? " two rows" : " one row"));
              const size_t off = static_cast<size_t>(rng.uniform(0, 63));
              const size_t stride = kGuard + off + static_cast<size_t>(d) * 4 + kGuard;
              std::vector<uint8_t> want = rng.bytes(2 * stride);
              std::vector<uint8_t> got = want;
              auto run = [&](std::vector<uint8_t>& mem, YuvRowPairConverter pair) {
                uint8_t* row0 = mem.data() + kGuard + off;
                pair(row0, with_row1 ? row0 + stride : nullptr, d, src.y0.data(), src.y1.data(),
                     src.u, src.v, phase, s, tc.ctx.tables);
              };
              run(want, ppair);
              run(got, vpair);
              ASSERT_TRUE(got == want)
                  << "first difference at byte "
                  << (std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin())
                  << " (rows " << stride << " bytes apart)";
            }
          }
        }
      }
    }
  }
}

// Whole conversions through the dispatcher: every source layout, random sizes,
// origins, phases, pitches and orientation, every class on both axes, against the same
// call at the plain level.
// Some destinations have a pitch shorter than a row; the rows then overlap and the
// plain store order must decide the bytes at every level.
TEST_P(YuvLevels, ConversionsMatchThePlainLevel) {
  const uint32_t level = GetParam();
  Rng rng(base_seed() ^ level << 24 ^ 0x5A5A);
  const std::vector<TestContext> contexts = test_contexts(rng);
  for (int32_t rep = 0; rep < 480; ++rep) {
    const YuvSourceKind kind = kSourceKinds[rep % 5];
    const std::vector<PixelFormat> outputs = outputs_of(kind);
    const PixelFormat f = outputs[size_t(rep / 5) % outputs.size()];
    const int32_t bpp = output_bytes(f);
    const TestContext& tc = contexts[static_cast<size_t>(rng.uniform(0, 6))];
    const int32_t sx = rng.uniform(1, 300), sy = rng.uniform(1, 7);
    auto across = [&](int32_t s) {
      switch (rng.uniform(0, 4)) {
        case 0:
          return s;
        case 1:
          return 2 * s;
        case 2:
          return rng.uniform(1, 3 * s);
        default:
          return rng.coin() ? s : 2 * s;
      }
    };
    const int32_t dx = across(sx), dy = across(sy);
    // Source: luma and chroma planes of the layout with slack, origin anywhere; an
    // interleaved layout has no V plane.
    const int32_t x0 = rng.uniform(0, 5), y0 = rng.uniform(0, 3);
    const int32_t width = x0 + sx + rng.uniform(0, 3), height = y0 + sy + rng.uniform(0, 2);
    const int32_t sample = sample_bytes(kind);
    const int32_t luma_pitch = (width * sample + 3) / 4 * 4 + 4 * rng.uniform(0, 2);
    const int32_t chroma_pitch =
        ((width + 1) / 2 * (is_interleaved(kind) ? 2 : 1) + rng.uniform(0, 9)) * sample;
    const std::vector<uint8_t> luma =
        sample_bytes(rng, kind, static_cast<size_t>(luma_pitch) * height);
    const int32_t chroma_rows = (height + 1) / 2;
    const size_t chroma_bytes = static_cast<size_t>(chroma_pitch) * chroma_rows;
    const std::vector<uint8_t> cu = sample_bytes(rng, kind, chroma_bytes);
    const std::vector<uint8_t> cv =
        sample_bytes(rng, kind, is_interleaved(kind) ? 0 : chroma_bytes);
    const PlanarSource src{luma.data(),  cu.data(),    is_interleaved(kind) ? nullptr : cv.data(),
                           width,        height,       luma_pitch,
                           chroma_pitch, chroma_pitch, x0,
                           y0,           sx,           sy};
    // Destination: a rectangle in a surface; one case in eight has overlapping rows.
    const int32_t dxo = rng.uniform(0, 4), dyo = rng.uniform(0, 2);
    const int32_t dwidth = dxo + dx + rng.uniform(0, 2), dheight = dyo + dy + rng.uniform(0, 2);
    const int32_t row = dwidth * bpp;
    int32_t pitch = (row + 3) / 4 * 4 + 4 * rng.uniform(0, 2);
    if (rep % 8 == 7) pitch = std::max(4, (dx * bpp / 2) / 4 * 4);
    const bool up = rng.coin();
    const size_t bytes = static_cast<size_t>(pitch) * (dheight - 1) + static_cast<size_t>(row) + 64;
    std::vector<uint8_t> want = rng.bytes(bytes);
    std::vector<uint8_t> got = want;
    // With either sign of pitch the base is the lowest address.
    auto window = [&](std::vector<uint8_t>& mem) {
      return SurfaceWindow{mem.data(), dwidth, dheight, up ? -pitch : pitch, dxo, dyo, dx, dy};
    };
    SCOPED_TRACE(std::string(source_name(kind)) + " " + output_name(f) + " " + std::to_string(dx) +
                 "x" + std::to_string(dy) + " from " + std::to_string(sx) + "x" +
                 std::to_string(sy) + " at " + std::to_string(x0) + "," + std::to_string(y0) +
                 " pitch " + std::to_string(up ? -pitch : pitch) + " rep " + std::to_string(rep));
    {
      ckmodel::ScopedLevel plain(CPU_PLAIN);
      ASSERT_EQ(convert_yuv_to_rgb(tc.ctx.tables, kind, f, window(want), src), 0);
    }
    ckmodel::ScopedLevel forced(level);
    ASSERT_EQ(convert_yuv_to_rgb(tc.ctx.tables, kind, f, window(got), src), 0);
    ASSERT_TRUE(got == want) << "first difference at byte "
                             << (std::mismatch(got.begin(), got.end(), want.begin()).first -
                                 got.begin());
  }
}

// The whole-picture entries at 1:1 and 2:1, top-down and bottom-up, with the default
// context neutral and with a hue.
TEST_P(YuvLevels, FrameEntriesMatchThePlainLevel) {
  const uint32_t level = GetParam();
  Rng rng(base_seed() ^ level << 24 ^ 0xF0F0);
  ScopedPalette palette;
  for (int32_t rep = 0; rep < 32; ++rep) {
    ScopedColor color = rep % 2 ? ScopedColor(0.3f, -0.2f, 0.5f, 0.6f) : ScopedColor(0, 0, 0, 0);
    const int32_t width = rng.uniform(1, 200), height = rng.uniform(1, 9);
    const int32_t pitch = (width + 3) / 4 * 4;
    const std::vector<uint8_t> luma = rng.bytes(static_cast<size_t>(pitch) * height);
    const std::vector<uint8_t> cu =
        rng.bytes(static_cast<size_t>(pitch / 2) * (height + 1) / 2 + 2);
    const std::vector<uint8_t> cv =
        rng.bytes(static_cast<size_t>(pitch / 2) * (height + 1) / 2 + 2);
    const int32_t doubled = rep / 2 % 2;
    const int32_t code = 6 + rep / 4 % 4;  // 6: the 32-bit entry; 7, 8, 9
    const int32_t bpp = code == 6 ? 4 : code == 7 ? 3 : 2;
    const int32_t out_w = width << doubled, out_h = height << doubled;
    const int32_t dst_pitch_px = (rng.coin() ? 1 : -1) * (out_w + rng.uniform(0, 3));
    const size_t bytes = static_cast<size_t>(std::abs(dst_pitch_px)) * bpp * out_h + 16;
    std::vector<uint8_t> want = rng.bytes(bytes), got = want;
    auto run = [&](std::vector<uint8_t>& mem) {
      if (code == 6) {
        ConvertFrameRgb32Fast(luma.data(), cu.data(), cv.data(), pitch, mem.data(), width, height,
                              dst_pitch_px, 0, doubled);
      } else {
        ConvertFrameFast(luma.data(), cu.data(), cv.data(), pitch, mem.data(), width, height,
                         dst_pitch_px, code, doubled);
      }
    };
    SCOPED_TRACE("code " + std::to_string(code) + " doubled " + std::to_string(doubled) + " " +
                 std::to_string(width) + "x" + std::to_string(height));
    {
      ckmodel::ScopedLevel plain(CPU_PLAIN);
      run(want);
    }
    ckmodel::ScopedLevel forced(level);
    run(got);
    ASSERT_TRUE(got == want);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, YuvLevels, ::testing::ValuesIn(ckmodel::vector_levels()),
                         [](const ::testing::TestParamInfo<uint32_t>& param) {
                           return ckmodel::level_name(param.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(YuvLevels);

// The byte planes hold every table entry exactly, for every colour space and for
// settings at their extremes, so the vector converters run for every real setting;
// a context whose planes are not exact converts with the plain converters, one with
// a fixed-point form with the fixed-point ones.
TEST(YuvRgbPlanes, HoldTheTablesForEverySetting) {
  Rng rng(base_seed() ^ 0x77);
  for (int32_t kind = 0; kind < 3; ++kind) {
    for (int32_t space = 0; space < 5; ++space) {
      TestContext tc(rng, space, kind);
      const YuvRgbTables& t = tc.ctx.tables.yuv_rgb;
      ASSERT_EQ(t.planes.exact, 1);
      const std::pair<const ColorTable*, const BytePlanes*> pairs[] = {
          {&t.luma_to_rgb, &t.planes.luma_to_rgb},  {&t.b_from_u, &t.planes.b_from_u},
          {&t.g_from_u, &t.planes.g_from_u},        {&t.g_from_v, &t.planes.g_from_v},
          {&t.r_from_v, &t.planes.r_from_v},        {&t.r_from_u_hue, &t.planes.r_from_u_hue},
          {&t.b_from_v_hue, &t.planes.b_from_v_hue}};
      for (const auto& [table, planes] : pairs) {
        for (int32_t j = 0; j < 256; ++j) {
          const auto e = static_cast<int16_t>((*planes)[j] | (*planes)[256 + j] << 8);
          ASSERT_EQ(e, (*table)[j]) << "space " << space << " kind " << kind << " entry " << j;
        }
      }
      const YuvRgbKernels& vector = yuv_rgb_kernels(cpu_level(), yuv_rgb_form(tc.ctx.tables));
      EXPECT_EQ(&yuv_rgb_kernels_for(tc.ctx.tables, 64, 2, 64), &vector);
      // Overlapping rows, or tables without an exact plane form: plain converters.
      EXPECT_EQ(&yuv_rgb_kernels_for(tc.ctx.tables, 64, 2, -60), &yuv_rgb_kernels(CPU_PLAIN));
      EXPECT_EQ(&yuv_rgb_kernels_for(tc.ctx.tables, 64, 1, 4), &vector);
      tc.ctx.tables.yuv_rgb.planes.exact = 0;
      EXPECT_EQ(&yuv_rgb_kernels_for(tc.ctx.tables, 64, 2, 64), &yuv_rgb_kernels(CPU_PLAIN));
    }
  }
}

// Which contexts have a fixed-point form: every colour space with neutral settings,
// and the default context. Tables it cannot reproduce exactly (any one entry moved
// by one step, or settings whose rounding no 16-bit multiplier follows) are rejected,
// and such contexts still convert to the plain path's bytes at every level.
TEST(YuvRgbFixedPoint, ReproducesNeutralTablesAndRejectsOthers) {
  ensure_setup();
  EXPECT_EQ(default_tables().yuv_rgb.fixed.usable, 1);
  const int32_t matrices[] = {kMatrixBt709, kMatrixFcc, kMatrixBt470bg, kMatrixBt601,
                              kMatrixSmpte240, kMatrixBt2020};
  for (const int32_t matrix : matrices) {
    for (const int32_t range : {kRangeLimited, kRangeFull}) {
      Context ctx{};
      init_context(ctx);
      ASSERT_EQ(set_color_space(ctx, matrix, range), 0);
      const bool fcc = matrix == kMatrixFcc;  // its tables round beyond a 16-bit multiplier
      EXPECT_EQ(ctx.tables.yuv_rgb.fixed.usable, fcc ? 0 : 1)
          << "matrix " << matrix << " range " << range;
    }
  }
  // One entry of one table a step off: no line reproduces it. The cross terms count
  // only when the hue is active.
  Rng rng(base_seed() ^ 0xB3);
  Context hued{};
  init_context(hued);
  set_color_adjustments(hued, 0, 0, 0, 0.25f);
  ASSERT_EQ(hued.tables.yuv_rgb.fixed.usable, 1);
  ColorTable YuvRgbTables::*const tables[] = {
      &YuvRgbTables::luma_to_rgb, &YuvRgbTables::b_from_u,     &YuvRgbTables::g_from_u,
      &YuvRgbTables::g_from_v,    &YuvRgbTables::r_from_v,     &YuvRgbTables::r_from_u_hue,
      &YuvRgbTables::b_from_v_hue};
  for (ColorTable YuvRgbTables::*const table : tables) {
    Context bent = hued;
    const int32_t at = rng.uniform(40, 200);
    (bent.tables.yuv_rgb.*table)[static_cast<size_t>(at)] += rng.coin() ? 1 : -1;
    derive_yuv_rgb_fixed_point(bent.tables.yuv_rgb);
    EXPECT_EQ(bent.tables.yuv_rgb.fixed.usable, 0) << "entry " << at;
  }
  // Contexts without a fixed-point form, whole conversions at every level.
  std::vector<TestContext> rejected;
  for (int32_t i = 0; rejected.size() < 4 && i < 400; ++i) {
    TestContext tc(rng, i % 5, 1 + i % 2);
    if (!tc.ctx.tables.yuv_rgb.fixed.usable) rejected.push_back(std::move(tc));
  }
  ASSERT_EQ(rejected.size(), 4u);
  const int32_t w = 203, h = 5, lp = 204, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const std::vector<uint8_t> luma = rng.bytes(static_cast<size_t>(lp) * h);
  const std::vector<uint8_t> cu = rng.bytes(static_cast<size_t>(cw) * ch);
  const std::vector<uint8_t> cv = rng.bytes(static_cast<size_t>(cw) * ch);
  const PlanarSource src{luma.data(), cu.data(), cv.data(), w, h, lp, cw, cw, 0, 0, w, h};
  for (const TestContext& tc : rejected) {
    for (const PixelFormat f : kFormats) {
      const int32_t pitch = (w * bytes_per_pixel[f] + 3) / 4 * 4;
      std::vector<uint8_t> want(static_cast<size_t>(pitch) * h), got(want.size());
      auto window = [&](std::vector<uint8_t>& mem) {
        return SurfaceWindow{mem.data(), w, h, pitch, 0, 0, w, h};
      };
      {
        ckmodel::ScopedLevel plain(CPU_PLAIN);
        ASSERT_EQ(convert_yuv420_to_rgb(tc.ctx.tables, f, window(want), src), 0);
      }
      ASSERT_EQ(convert_yuv420_to_rgb(tc.ctx.tables, f, window(got), src), 0);
      ASSERT_TRUE(got == want) << format_name(f);
    }
  }
}

// The 10-bit tables have a fixed-point form in runs of 128 codes for every colour
// space, neutral or with random settings. (Not always at the extremes: FCC at the
// lowest saturation and the widest hue makes a cross term 25.5 per code, whose entries
// are exact ties rounded to even, which no line follows; at the lowest brightness and
// the highest saturation its form needs runs of 64.) A table with one entry moved by
// two steps has none (no line passes within half a step of its neighbours there, and
// an entry at a flat end leaves it), and such a context converts P010 and I010 at
// every level to the plain level's bytes, through the gathers; so does the context
// whose form is in runs of 64, through that form or the gathers.
TEST(DeepYuvRgbFixedPoint, ReproducesTheTablesAndRejectsOthers) {
  ensure_setup();
  EXPECT_EQ(default_tables().yuv_rgb_deep.fixed.usable, 1);
  EXPECT_EQ(default_tables().yuv_rgb_deep.fixed.wide_runs, 1);
  const int32_t matrices[] = {kMatrixBt709, kMatrixFcc, kMatrixBt470bg, kMatrixBt601,
                              kMatrixSmpte240, kMatrixBt2020};
  for (const int32_t matrix : matrices) {
    for (const int32_t range : {kRangeLimited, kRangeFull}) {
      Context ctx{};
      init_context(ctx);
      ASSERT_EQ(set_color_space(ctx, matrix, range), 0);
      EXPECT_EQ(ctx.tables.yuv_rgb_deep.fixed.usable, 1)
          << "matrix " << matrix << " range " << range;
      EXPECT_EQ(ctx.tables.yuv_rgb_deep.fixed.wide_runs, 1)
          << "matrix " << matrix << " range " << range;
    }
  }
  Rng rng(base_seed() ^ 0xD10);
  for (int32_t i = 0; i < 20; ++i) {
    const TestContext tc(rng, i % 5, 1);
    EXPECT_EQ(tc.ctx.tables.yuv_rgb_deep.fixed.usable, 1) << "context " << i;
    EXPECT_EQ(tc.ctx.tables.yuv_rgb_deep.fixed.wide_runs, 1) << "context " << i;
  }
  Context hued{};
  init_context(hued);
  set_color_adjustments(hued, 0.2f, 0.6f, -0.3f, 0.25f);  // contrast: flat luma ends
  ASSERT_EQ(hued.tables.yuv_rgb_deep.fixed.usable, 1);
  DeepColorTable DeepYuvRgbTables::*const tables[] = {
      &DeepYuvRgbTables::luma_to_rgb, &DeepYuvRgbTables::b_from_u,
      &DeepYuvRgbTables::g_from_u,    &DeepYuvRgbTables::g_from_v,
      &DeepYuvRgbTables::r_from_v,    &DeepYuvRgbTables::r_from_u_hue,
      &DeepYuvRgbTables::b_from_v_hue};
  const int32_t w = 133, h = 4, lp = 2 * w + 6, cp = 2 * w + 2;
  for (const YuvSourceKind kind : {SRC_P010, SRC_I010}) {
    const std::vector<uint8_t> luma = sample_bytes(rng, kind, static_cast<size_t>(lp) * h);
    const std::vector<uint8_t> cu = sample_bytes(rng, kind, static_cast<size_t>(cp) * h / 2);
    const std::vector<uint8_t> cv = sample_bytes(rng, kind, static_cast<size_t>(cp) * h / 2);
    const PlanarSource src{luma.data(), cu.data(), kind == SRC_P010 ? nullptr : cv.data(),
                           w,           h,         lp,
                           cp,          cp,        0,
                           0,           w,         h};
    // Each table bent in turn, then the context in runs of 64.
    for (size_t k = 0; k <= std::size(tables); ++k) {
      Context bent = hued;
      if (k < std::size(tables)) {
        DeepColorTable DeepYuvRgbTables::*const table = tables[k];
        // An entry in luma's flat low end, or anywhere.
        const bool flat = table == &DeepYuvRgbTables::luma_to_rgb && rng.coin();
        const int32_t at = flat ? rng.uniform(0, 20) : rng.uniform(0, 1023);
        (bent.tables.yuv_rgb_deep.*table)[static_cast<size_t>(at)] += rng.coin() ? 2 : -2;
        derive_deep_yuv_rgb_fixed_point(bent.tables.yuv_rgb_deep, true);
        ASSERT_EQ(bent.tables.yuv_rgb_deep.fixed.usable, 0) << "entry " << at;
      } else {
        ASSERT_EQ(set_color_space(bent, kMatrixFcc, kRangeLimited), 0);
        set_color_adjustments(bent, -1.0f, 1.0f, 1.0f, 1.0f);
        ASSERT_EQ(bent.tables.yuv_rgb_deep.fixed.usable, 1);
        ASSERT_EQ(bent.tables.yuv_rgb_deep.fixed.wide_runs, 0);
      }
      for (const PixelFormat f : outputs_of(kind)) {
        const int32_t pitch = (w * output_bytes(f) + 3) / 4 * 4;
        std::vector<uint8_t> want(static_cast<size_t>(pitch) * h), got(want.size());
        auto window = [&](std::vector<uint8_t>& mem) {
          return SurfaceWindow{mem.data(), w, h, pitch, 0, 0, w, h};
        };
        {
          ckmodel::ScopedLevel plain(CPU_PLAIN);
          ASSERT_EQ(convert_yuv_to_rgb(bent.tables, kind, f, window(want), src), 0);
        }
        for (const uint32_t level : ckmodel::vector_levels()) {
          ckmodel::ScopedLevel forced(level);
          ASSERT_EQ(convert_yuv_to_rgb(bent.tables, kind, f, window(got), src), 0);
          ASSERT_TRUE(got == want) << source_name(kind) << " " << output_name(f) << " level "
                                   << ckmodel::level_name(level);
        }
      }
    }
  }
}

}  // namespace
}  // namespace yuvtest
