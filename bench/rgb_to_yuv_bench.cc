// RGB to planar YUV 4:2:0 on a 1080p frame, in nanoseconds per destination pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A smooth picture with some texture, so the bench reads plausible pixels.
std::vector<uint8_t> make_source(int32_t bytes_per_pixel) {
  std::vector<uint8_t> src(size_t(kWidth) * kHeight * bytes_per_pixel);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &src[(size_t(y) * kWidth + x) * bytes_per_pixel];
      for (int32_t c = 0; c < bytes_per_pixel; ++c) {
        p[c] = static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + ((x ^ y) & 15)) >> 2);
      }
    }
  }
  return src;
}

// mode is the default context's chroma mode while the case runs.
template <class Convert>
void run(benchmark::State& state, Convert convert, int32_t bytes_per_pixel, int32_t extra_planes,
         int32_t mode) {
  SetRgbToYuvChromaMode(mode);
  std::vector<uint8_t> src = make_source(bytes_per_pixel);
  const size_t plane = size_t(kWidth) * kHeight;
  std::vector<uint8_t> dst(plane + plane / 2 + plane * extra_planes);
  const SurfaceWindow d{dst.data(), kWidth, kHeight, kWidth, 0, 0, kWidth, kHeight};
  const SurfaceWindow s{src.data(), kWidth, kHeight, kWidth * bytes_per_pixel, 0, 0, kWidth, kHeight};
  for (auto _ : state) {
    if (convert(d, s) != 0) state.SkipWithError("conversion rejected");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetRgbToYuvChromaMode(0);
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(kWidth * kHeight),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void entry(benchmark::State& state, WindowConverterFn convert, int32_t bytes_per_pixel,
           int32_t extra_planes) {
  run(state, convert, bytes_per_pixel, extra_planes, static_cast<int32_t>(state.range(0)));
}
void BM_Rgb24ToI420_1080p(benchmark::State& state) { entry(state, rgb24_to_yuv420, 3, 0); }
void BM_Rgb32ToI420_1080p(benchmark::State& state) { entry(state, rgb32_to_yuv420, 4, 0); }
void BM_Rgba32ToYuva420_1080p(benchmark::State& state) { entry(state, rgba32_to_yuva420, 4, 1); }
void BM_Rgb565ToI420_1080p(benchmark::State& state) { entry(state, rgb565_to_yuv420, 2, 0); }

// The argument is the chroma mode: 0 averages 2 x 2 blocks, 1 takes the upper row.
BENCHMARK(BM_Rgb24ToI420_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgb32ToI420_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgba32ToYuva420_1080p)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgb565ToI420_1080p)->Arg(0)->Unit(benchmark::kMicrosecond);

// RGB32 (and RGB24) to I420 through CkConvert, chroma mode 0: with the default context
// (NULL), a new context (BT.601 limited, like the entry functions) and BT.709 limited
// and full range ones (luma summed in quarter steps). The context path should cost
// nothing next to BM_Rgb32ToI420_1080p/0.
void context(benchmark::State& state, int32_t matrix, int32_t range, bool own,
             int32_t format = COLOR_FORMAT_RGB32, int32_t bytes_per_pixel = 4) {
  CkContext* ctx = own ? CkContextCreate() : nullptr;
  if (own && (ctx == nullptr || CkSetColorSpace(ctx, matrix, range) != 0)) {
    state.SkipWithError("no context");
  }
  run(
      state,
      [ctx, format](const SurfaceWindow& d, const SurfaceWindow& s) {
        return CkConvert(ctx, COLOR_FORMAT_I420, format, d, s);
      },
      bytes_per_pixel, 0, 0);
  CkContextDestroy(ctx);
}
BENCHMARK_CAPTURE(context, Rgb32ToI420_DefaultContext_1080p, 6, 0, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(context, Rgb32ToI420_Bt601Context_1080p, 6, 0, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(context, Rgb32ToI420_Bt709Context_1080p, 1, 0, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(context, Rgb32ToI420_Bt709FullContext_1080p, 1, 1, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(context, Rgb24ToI420_Bt709Context_1080p, 1, 0, true, COLOR_FORMAT_RGB24, 3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
