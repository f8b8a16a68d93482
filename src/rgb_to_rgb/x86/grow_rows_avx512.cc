// AVX-512 (F, BW) SCALE_GROW rows of RGB from a 32-bit source into a 32-bit layout:
// 16 positions per step. Builds on the shared rows of grow_rows.h.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/avx512_diagnostics.h"
#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck::avx512 {
namespace {

struct GrowIsa {
  static constexpr int32_t kLanes = 16;
  using V = int32_t __attribute__((vector_size(64)));
  // The first n lanes selected (none for n <= 0).
  static __mmask16 first(int32_t n) noexcept {
    if (n <= 0) return 0;
    return n >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1);
  }
  static V load(const uint8_t* p) noexcept {
    return reinterpret_cast<V>(_mm512_loadu_si512(p));
  }
  static void store(uint8_t* p, V v) noexcept {
    _mm512_storeu_si512(p, reinterpret_cast<__m512i>(v));
  }
  static V load_first(const uint8_t* p, int32_t n) noexcept {
    return reinterpret_cast<V>(_mm512_maskz_loadu_epi32(first(n), p));
  }
  static void store_first(uint8_t* p, int32_t n, V v) noexcept {
    _mm512_mask_storeu_epi32(p, first(n), reinterpret_cast<__m512i>(v));
  }
  // Lane k from lane index[k] of v.
  static V permute(V index, V v) noexcept {
    return reinterpret_cast<V>(
        _mm512_permutexvar_epi32(reinterpret_cast<__m512i>(index), reinterpret_cast<__m512i>(v)));
  }
};

#include "rgb_to_rgb/x86/grow_rows.h"

}  // namespace

void override_grow_rows(RgbConverterTable& t) noexcept { override_grow_rows_of_level(t); }

}  // namespace ck::avx512
