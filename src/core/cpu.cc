// The processor probe behind cpu.h: CPUID for the instruction sets, XGETBV for the
// register state the operating system saves on a context switch.
#include "core/cpu.h"

#include <algorithm>
#include <atomic>

#if !defined(CK_PLAIN_ONLY) && defined(__x86_64__)
#include <cpuid.h>
#define CK_PROBE_X86 1
#else
#define CK_PROBE_X86 0
#endif

namespace ck {
namespace {

#if CK_PROBE_X86
// XCR0: which register files the operating system saves. Read only when CPUID says
// OSXSAVE is on, since XGETBV faults otherwise.
uint64_t read_xcr0() noexcept {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

uint32_t probe() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return CPU_PLAIN;
  const bool sse2 = d & bit_SSE2;
  const bool sse41 = (c & bit_SSSE3) && (c & bit_SSE4_1);
  const bool osxsave = c & bit_OSXSAVE;
  const bool avx = c & bit_AVX;
  if (!sse2) return CPU_PLAIN;
  if (!sse41) return CPU_SSE2;
  if (!osxsave || !avx) return CPU_SSE41;
  const uint64_t xcr0 = read_xcr0();
  constexpr uint64_t kYmm = 0x6;   // XMM and YMM state
  constexpr uint64_t kZmm = 0xE6;  // plus opmask, upper ZMM and ZMM16..31 state
  if ((xcr0 & kYmm) != kYmm) return CPU_SSE41;
  if (__get_cpuid_max(0, nullptr) < 7) return CPU_SSE41;
  __cpuid_count(7, 0, a, b, c, d);
  if (!(b & bit_AVX2)) return CPU_SSE41;
  const bool avx512 = (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL) &&
                      (c & bit_AVX512VBMI) && (xcr0 & kZmm) == kZmm;
  return avx512 ? CPU_AVX512 : CPU_AVX2;
}
#else
uint32_t probe() noexcept { return CPU_PLAIN; }
#endif

std::atomic<uint32_t> level_cap{kCpuLevelCount - 1};

}  // namespace

uint32_t probed_cpu_level() noexcept {
  static const uint32_t level = probe();
  return level;
}

uint32_t cpu_level() noexcept {
  return std::min(probed_cpu_level(), level_cap.load(std::memory_order_relaxed));
}

void select_kernels(uint32_t level) noexcept {
  level_cap.store(std::min(level, kCpuLevelCount - 1), std::memory_order_relaxed);
}

const char* cpu_level_name(uint32_t level) noexcept {
  static constexpr const char* kNames[kCpuLevelCount] = {"plain", "sse2", "sse4.1", "avx2",
                                                         "avx512"};
  return level < kCpuLevelCount ? kNames[level] : "unknown";
}

}  // namespace ck
