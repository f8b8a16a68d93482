// YUV to RGB conversion of a 1080p I420 picture into each output layout at 1:1, 2x,
// 1.5x and 0.75x on both axes, each entry family at 1:1 and 2x, and the fast paths,
// in nanoseconds per destination pixel (compare BM_MemcpyFrame1080p32).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kPaddedHeight = 1088;  // LAYOUT_PADDED_UV rounds luma up to 16 rows

// One buffer big enough for every layout: luma, then (at the I420 / YV12 offsets) two
// quarter planes, and padded chroma rows from row 1088 on. Smooth gradients with some
// texture, so that chroma varies and luma crosses the clip range.
const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> buf = [] {
    std::vector<uint8_t> b(static_cast<size_t>(kWidth) * (kPaddedHeight + kHeight));
    for (size_t i = 0; i < b.size(); ++i) {
      const size_t x = i % kWidth, y = i / kWidth;
      b[i] = static_cast<uint8_t>((x + 2 * y + ((x ^ y) & 31)) >> 2);
    }
    return b;
  }();
  return buf;
}

SurfaceWindow source_window() {
  return {const_cast<uint8_t*>(picture().data()), kWidth, kHeight, kWidth, 0, 0, kWidth, kHeight};
}

PlanarSource source_planes() {
  const uint8_t* base = picture().data();
  const uint8_t* u = base + kWidth * kHeight;
  return {base,       u,          u + kWidth * kHeight / 4,
          kWidth,     kHeight,    kWidth,
          kWidth / 2, kWidth / 2, 0,
          0,          kWidth,     kHeight};
}

void report(benchmark::State& state, int32_t dw, int32_t dh) {
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(dw) * dh,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// num / den is the scale on both axes.
template <class Src, class Entry>
void run(benchmark::State& state, Entry convert, Src src, int32_t bpp, int32_t num, int32_t den) {
  const int32_t dw = kWidth * num / den, dh = kHeight * num / den;
  const int32_t pitch = (dw * bpp + 3) & ~3;
  std::vector<uint8_t> dst(static_cast<size_t>(pitch) * dh);
  const SurfaceWindow d{dst.data(), dw, dh, pitch, 0, 0, dw, dh};
  for (auto _ : state) {
    if (convert(d, src) != 0) state.SkipWithError("conversion rejected");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, dw, dh);
}

void window(benchmark::State& state, WindowConverterFn convert, int32_t bpp, int32_t num,
            int32_t den) {
  run(state, convert, source_window(), bpp, num, den);
}
void planes(benchmark::State& state, PlanarConverterFn convert, int32_t bpp, int32_t num,
            int32_t den) {
  run(state, convert, source_planes(), bpp, num, den);
}

// The fast paths: code 7, 8, 9 through ConvertFrameFast, 0 for ConvertFrameRgb32Fast.
void fast(benchmark::State& state, int32_t code, int32_t bpp, int32_t doubled) {
  const int32_t f = doubled ? 2 : 1, dw = kWidth * f, dh = kHeight * f;
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh * bpp);
  const PlanarSource p = source_planes();
  for (auto _ : state) {
    if (code == 0) {
      ConvertFrameRgb32Fast(p.luma, p.u, p.v, kWidth, dst.data(), kWidth, kHeight, dw, 0, doubled);
    } else {
      ConvertFrameFast(p.luma, p.u, p.v, kWidth, dst.data(), kWidth, kHeight, dw, code, doubled);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, dw, dh);
}

#define CK_YUV_LAYOUT_BENCH(name, fn, bpp)                                                    \
  BENCHMARK_CAPTURE(window, name##_1080p_1x, fn, bpp, 1, 1)->Unit(benchmark::kMicrosecond);   \
  BENCHMARK_CAPTURE(window, name##_1080p_2x, fn, bpp, 2, 1)->Unit(benchmark::kMicrosecond);   \
  BENCHMARK_CAPTURE(window, name##_1080p_1_5x, fn, bpp, 3, 2)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(window, name##_1080p_0_75x, fn, bpp, 3, 4)->Unit(benchmark::kMicrosecond);

CK_YUV_LAYOUT_BENCH(I420ToRgb32, i420_to_rgb32, 4)
CK_YUV_LAYOUT_BENCH(I420ToBgr32, i420_to_bgr32, 4)
CK_YUV_LAYOUT_BENCH(I420ToRgb24, i420_to_rgb24, 3)
CK_YUV_LAYOUT_BENCH(I420ToRgb565, i420_to_rgb565, 2)
CK_YUV_LAYOUT_BENCH(I420ToRgb555, i420_to_rgb555, 2)
CK_YUV_LAYOUT_BENCH(I420ToRgb8, i420_to_rgb8, 1)

// The other entry families into 32-bit at 1:1 and 2x (i420 is above).
BENCHMARK_CAPTURE(planes, PlanesToRgb32_1080p_1x, planes_to_rgb32, 4, 1, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(planes, PlanesToRgb32_1080p_2x, planes_to_rgb32, 4, 2, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(window, Yv12ToRgb32_1080p_1x, yv12_to_rgb32, 4, 1, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(window, Yv12ToRgb32_1080p_2x, yv12_to_rgb32, 4, 2, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(window, PaddedUvToRgb32_1080p_1x, padded_uv_to_rgb32, 4, 1, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(window, PaddedUvToRgb32_1080p_2x, padded_uv_to_rgb32, 4, 2, 1)
    ->Unit(benchmark::kMicrosecond);

// The same conversion through CkConvert: with the default context (NULL), a new
// context (BT.601 limited, like the entry functions) and a BT.709 full-range one. The
// context path should cost nothing next to I420ToRgb32 and I420ToRgb565 above.
void context(benchmark::State& state, int32_t matrix, int32_t range, bool own, int32_t target,
             int32_t bpp, int32_t num) {
  CkContext* ctx = own ? CkContextCreate() : nullptr;
  if (own && (ctx == nullptr || CkSetColorSpace(ctx, matrix, range) != 0)) {
    state.SkipWithError("no context");
  }
  run(
      state,
      [ctx, target](const SurfaceWindow& d, const SurfaceWindow& s) {
        return CkConvert(ctx, target, COLOR_FORMAT_I420, d, s);
      },
      source_window(), bpp, num, 1);
  CkContextDestroy(ctx);
}
#define CK_CONTEXT_BENCH(name, target, bpp)                                                \
  BENCHMARK_CAPTURE(context, name##_DefaultContext_1080p_1x, 6, 0, false, target, bpp, 1)  \
      ->Unit(benchmark::kMicrosecond);                                                     \
  BENCHMARK_CAPTURE(context, name##_Bt601Context_1080p_1x, 6, 0, true, target, bpp, 1)     \
      ->Unit(benchmark::kMicrosecond);                                                     \
  BENCHMARK_CAPTURE(context, name##_Bt709FullContext_1080p_1x, 1, 1, true, target, bpp, 1) \
      ->Unit(benchmark::kMicrosecond);                                                     \
  BENCHMARK_CAPTURE(context, name##_Bt709FullContext_1080p_2x, 1, 1, true, target, bpp, 2) \
      ->Unit(benchmark::kMicrosecond);
CK_CONTEXT_BENCH(I420ToRgb32, COLOR_FORMAT_RGB32, 4)
CK_CONTEXT_BENCH(I420ToRgb565, COLOR_FORMAT_RGB565, 2)
#undef CK_CONTEXT_BENCH

BENCHMARK_CAPTURE(fast, FrameRgb32Fast_1080p_1x, 0, 4, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameRgb32Fast_1080p_2x, 0, 4, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb24_1080p_1x, 7, 3, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb24_1080p_2x, 7, 3, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb565_1080p_1x, 8, 2, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb565_1080p_2x, 8, 2, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb555_1080p_1x, 9, 2, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, FrameFastRgb555_1080p_2x, 9, 2, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
