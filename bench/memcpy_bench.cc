// Floor for every conversion benchmark: a memory copy of a 1080p 32-bit frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void BM_MemcpyFrame1080p32(benchmark::State& state) {
  const size_t bytes = 1920u * 1080u * 4u;
  std::vector<uint8_t> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_px"] = benchmark::Counter(
      static_cast<double>(1920 * 1080), benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyFrame1080p32)->Unit(benchmark::kMicrosecond);

}  // namespace
