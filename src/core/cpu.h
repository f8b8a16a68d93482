// Vector levels: which instruction sets the processor and the operating system offer,
// probed once, and the level whose kernels conversions use. Holds no kernels itself.
#pragma once

#include <cstdint>

namespace ck {

// Ordered: each level includes the ones below it. A kernel table for level L holds
// the plain kernels overridden by every level up to L that has its own.
enum CpuLevel : uint32_t {
  CPU_PLAIN = 0,   // plain C++ only
  CPU_SSE2 = 1,    // every x86-64 processor
  CPU_SSE41 = 2,   // SSSE3 and SSE4.1
  CPU_AVX2 = 3,    // AVX2 with the operating system saving the 256-bit registers
  CPU_AVX512 = 4,  // AVX-512 F, BW, VL and VBMI with the operating system saving them
};
inline constexpr uint32_t kCpuLevelCount = 5;

// The highest level this processor, operating system and build support (CPUID and
// XGETBV on x86; always CPU_PLAIN in a plain-only build or elsewhere). Probed once.
uint32_t probed_cpu_level() noexcept;

// The level whose kernels conversions use: the probed level, unless select_kernels
// lowered it.
uint32_t cpu_level() noexcept;

// Test and benchmark hook: use the kernels of min(level, probed level) from now on.
// Not for use while other threads convert.
void select_kernels(uint32_t level) noexcept;

// "plain", "sse2", "sse4.1", "avx2" or "avx512".
const char* cpu_level_name(uint32_t level) noexcept;

}  // namespace ck
