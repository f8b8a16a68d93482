// AVX2 SCALE_GROW rows of RGB from a 32-bit source into a 32-bit layout: 8 positions
// per step. Builds on the shared rows of grow_rows.h.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck::avx2 {
namespace {

struct GrowIsa {
  static constexpr int32_t kLanes = 8;
  using V = int32_t __attribute__((vector_size(32)));
  // All ones in the first n lanes (none for n <= 0): the masked moves touch only those.
  static __m256i first(int32_t n) noexcept {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  static V load(const uint8_t* p) noexcept {
    return reinterpret_cast<V>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static void store(uint8_t* p, V v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), reinterpret_cast<__m256i>(v));
  }
  static V load_first(const uint8_t* p, int32_t n) noexcept {
    return reinterpret_cast<V>(_mm256_maskload_epi32(reinterpret_cast<const int*>(p), first(n)));
  }
  static void store_first(uint8_t* p, int32_t n, V v) noexcept {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), first(n), reinterpret_cast<__m256i>(v));
  }
  // Lane k from lane index[k] of v.
  static V permute(V index, V v) noexcept {
    return reinterpret_cast<V>(_mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(v),
                                                           reinterpret_cast<__m256i>(index)));
  }
};

#include "rgb_to_rgb/x86/grow_rows.h"

}  // namespace

void override_grow_rows(RgbConverterTable& t) noexcept { override_grow_rows_of_level(t); }

}  // namespace ck::avx2
