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

void run(benchmark::State& state, WindowConverterFn convert, int32_t bytes_per_pixel,
         int32_t extra_planes) {
  SetRgbToYuvChromaMode(static_cast<int32_t>(state.range(0)));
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

void BM_Rgb24ToI420_1080p(benchmark::State& state) { run(state, rgb24_to_yuv420, 3, 0); }
void BM_Rgb32ToI420_1080p(benchmark::State& state) { run(state, rgb32_to_yuv420, 4, 0); }
void BM_Rgba32ToYuva420_1080p(benchmark::State& state) { run(state, rgba32_to_yuva420, 4, 1); }

// The argument is the chroma mode: 0 averages 2 x 2 blocks, 1 takes the upper row.
BENCHMARK(BM_Rgb24ToI420_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgb32ToI420_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgba32ToYuva420_1080p)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
