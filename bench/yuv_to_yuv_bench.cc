// YUV to YUV on a 1080p frame, in nanoseconds per destination pixel: the planar
// copies (plain and adjusted) beside a memory copy of the same frame, NV12 to I420, and packed 4:2:2
// output, plain and adjusted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr size_t kLuma = size_t(kWidth) * kHeight;
constexpr size_t kFrame420 = kLuma + kLuma / 2;  // luma, then two quarter planes

// A 4:2:0 frame (or NV12: the same size) with some texture.
std::vector<uint8_t> make_frame() {
  std::vector<uint8_t> f(kFrame420);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>((i * 7 + (i >> 11)) & 0xFF);
  return f;
}

void set_counter(benchmark::State& state) {
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(kLuma),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// dst_bytes_per_px: 1 for a planar 4:2:0 destination (its chroma follows), 2 packed.
void run(benchmark::State& state, WindowConverterFn convert, int32_t dst_bytes_per_px) {
  const std::vector<uint8_t> src = make_frame();
  const bool packed = dst_bytes_per_px == 2;
  std::vector<uint8_t> dst(packed ? kLuma * 2 : kFrame420);
  const SurfaceWindow d{dst.data(), kWidth, kHeight, kWidth * dst_bytes_per_px, 0, 0, kWidth,
                        kHeight};
  const SurfaceWindow s{const_cast<uint8_t*>(src.data()), kWidth, kHeight, kWidth, 0, 0, kWidth,
                        kHeight};
  for (auto _ : state) {
    if (convert(d, s) != 0) state.SkipWithError("conversion rejected");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  set_counter(state);
}

// The floor for the planar copies: one memory copy of a 4:2:0 frame.
void BM_MemcpyI420Frame1080p(benchmark::State& state) {
  const std::vector<uint8_t> src = make_frame();
  std::vector<uint8_t> dst(kFrame420);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrame420);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  set_counter(state);
}

void BM_I420ToI420_1080p(benchmark::State& state) { run(state, i420_to_i420, 1); }
// With brightness, contrast and saturation (argument 0) or also hue (1): each sample
// through the adjustment tables.
void BM_I420ToI420Adjusted_1080p(benchmark::State& state) {
  SetColorAdjustments(0.2f, 0.1f, 0.3f, state.range(0) != 0 ? 0.4f : 0.0f);
  run(state, i420_to_i420, 1);
  SetColorAdjustments(0, 0, 0, 0);
}
void BM_I420ToYv12_1080p(benchmark::State& state) { run(state, i420_to_yv12, 1); }
void BM_Nv12ToI420_1080p(benchmark::State& state) { run(state, nv12_to_i420, 1); }

// Packed rows of the level in use (--ck_level=plain for the portable rows); with
// brightness, contrast and saturation (argument 1) through the adjustment tables.
void packed(benchmark::State& state, WindowConverterFn convert) {
  const bool adjusted = state.range(0) != 0;
  if (adjusted) SetColorAdjustments(0.2f, 0.1f, 0.3f, 0.0f);
  run(state, convert, 2);
  SetColorAdjustments(0, 0, 0, 0);
}
void BM_I420ToYuy2_1080p(benchmark::State& state) { packed(state, i420_to_yuy2); }
void BM_I420ToUyvy_1080p(benchmark::State& state) { packed(state, i420_to_uyvy); }

BENCHMARK(BM_MemcpyI420Frame1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToI420_1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToI420Adjusted_1080p)->ArgName("hue")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToYv12_1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nv12ToI420_1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToYuy2_1080p)->ArgName("adjusted")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToUyvy_1080p)->ArgName("adjusted")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
