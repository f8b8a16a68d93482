// The diagonal plane filters on a 1080p luma plane, in nanoseconds per sample: the
// uniform and block-aware filters with their built-in tables, and the uniform filter
// with a sharpness whose table is wide enough that every sum is clamped before the
// clamp-table read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "chromakit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr size_t kSamples = size_t(kWidth) * kHeight;

// A luma plane with smooth gradients and fine texture, so differences of every size
// occur. The filter runs in place, so later iterations see an already filtered
// plane; its cost does not depend on the sample values.
std::vector<uint8_t> make_plane() {
  std::vector<uint8_t> p(kSamples);
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t texture = (static_cast<uint32_t>(x * 7 + r * 13) * 2654435761u) >> 27;
      p[size_t(r) * kWidth + x] = static_cast<uint8_t>((x / 8 + r / 5 + texture) & 0xFF);
    }
  }
  return p;
}

void set_counter(benchmark::State& state) {
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(kSamples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using FilterFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, float);

// sharpness < 0 keeps the tables the first filter call builds.
void run(benchmark::State& state, FilterFn filter, float sharpness) {
  std::vector<uint8_t> plane = make_plane();
  filter(plane.data(), kHeight, kWidth, kWidth, 1.0f);  // first call: table builds
  if (sharpness >= 0) SetSharpness(sharpness, 0);
  for (auto _ : state) {
    filter(plane.data(), kHeight, kWidth, kWidth, 1.0f);
    benchmark::DoNotOptimize(plane.data());
    benchmark::ClobberMemory();
  }
  SetSharpness(1.0f, 0);  // the built-in strength again
  set_counter(state);
}

void BM_FilterPlaneUniform1080p(benchmark::State& state) { run(state, &FilterPlaneUniform, -1.0f); }
void BM_FilterPlaneBlockAware1080p(benchmark::State& state) {
  run(state, &FilterPlaneBlockAware, -1.0f);
}
// Sharpness 4 (amplitude 100): entries beyond 63, so sums are clamped first.
void BM_FilterPlaneUniformWideTable1080p(benchmark::State& state) {
  run(state, &FilterPlaneUniform, 4.0f);
}

BENCHMARK(BM_FilterPlaneUniform1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterPlaneBlockAware1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterPlaneUniformWideTable1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
