// RGB to RGB conversion of a 1080p source at 1:1, 1.5x and 2x on both axes, in
// nanoseconds per destination pixel. The raw copies sit beside the memory-copy floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

int32_t padded_pitch(int32_t width, int32_t bytes_per_pixel) {
  return (width * bytes_per_pixel + 3) & ~3;
}

// A smooth picture with some texture, so that every byte of a pixel varies.
std::vector<uint8_t> make_source(int32_t bytes_per_pixel) {
  const int32_t pitch = padded_pitch(kWidth, bytes_per_pixel);
  std::vector<uint8_t> src(static_cast<size_t>(pitch) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &src[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes_per_pixel];
      for (int32_t c = 0; c < bytes_per_pixel; ++c) {
        p[c] = static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + ((x ^ y) & 15)) >> 2);
      }
    }
  }
  return src;
}

// num / den is the scale on both axes: 1/1, 3/2 or 2/1.
void run(benchmark::State& state, WindowConverterFn convert, int32_t dst_bpp, int32_t src_bpp,
         int32_t num, int32_t den) {
  const int32_t dw = kWidth * num / den, dh = kHeight * num / den;
  const std::vector<uint8_t> src = make_source(src_bpp);
  std::vector<uint8_t> dst(static_cast<size_t>(padded_pitch(dw, dst_bpp)) * dh);
  const SurfaceWindow d{dst.data(), dw, dh, padded_pitch(dw, dst_bpp), 0, 0, dw, dh};
  const SurfaceWindow s{const_cast<uint8_t*>(src.data()),
                        kWidth,
                        kHeight,
                        padded_pitch(kWidth, src_bpp),
                        0,
                        0,
                        kWidth,
                        kHeight};
  for (auto _ : state) {
    if (convert(d, s) != 0) state.SkipWithError("conversion rejected");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(dw) * dh,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define CK_RGB_BENCH(name, fn, dst_bpp, src_bpp)                        \
  BENCHMARK_CAPTURE(run, name##_1080p_1x, fn, dst_bpp, src_bpp, 1, 1)   \
      ->Unit(benchmark::kMicrosecond);                                  \
  BENCHMARK_CAPTURE(run, name##_1080p_1_5x, fn, dst_bpp, src_bpp, 3, 2) \
      ->Unit(benchmark::kMicrosecond);                                  \
  BENCHMARK_CAPTURE(run, name##_1080p_2x, fn, dst_bpp, src_bpp, 2, 1)   \
      ->Unit(benchmark::kMicrosecond);

CK_RGB_BENCH(Rgb32ToRgb565, rgb32_to_rgb565, 2, 4)
CK_RGB_BENCH(Rgb24ToRgb32, rgb24_to_rgb32, 4, 3)
CK_RGB_BENCH(Rgb565ToRgb32, rgb565_to_rgb32, 4, 2)

// Raw pairs at 1:1 are row-by-row memory copies (compare BM_MemcpyFrame1080p32).
BENCHMARK_CAPTURE(run, Rgb32ToRgb32_1080p_1x, rgb32_to_rgb32, 4, 4, 1, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, Rgb565ToRgb565_1080p_1x, rgb565_to_rgb565, 2, 2, 1, 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
