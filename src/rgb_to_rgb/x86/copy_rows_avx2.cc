// AVX2 SCALE_COPY rows of RGB to RGB: 32-byte vectors; 24-bit pixels move through two
// 128-bit lanes of 12 bytes each. Builds on the shared rows of copy_rows.h.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck::avx2 {
namespace {

struct Isa {
  static constexpr int kVec = 32;
  static constexpr ptrdiff_t kExpandReads = 28;     // 8 pixels from 24 bytes (+4 read)
  static constexpr ptrdiff_t kCompressWrites = 32;  // 24 bytes of 8 pixels (+8 written)

  // Lanes below 2^16 narrow exactly through the unsigned saturating pack, which works
  // per 128-bit lane; the 64-bit permute puts the halves in order.
  template <class V>
  static V pack16(V a, V b) noexcept {
    const __m256i p =
        _mm256_packus_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b));
    return reinterpret_cast<V>(_mm256_permute4x64_epi64(p, 0xD8));
  }

  template <bool kBgr>
  static void expand24(uint8_t* dst, const uint8_t* src) noexcept {
    const __m256i order =
        kBgr ? _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1,
                                5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
             : _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(src + 12),
                                          reinterpret_cast<const __m128i*>(src));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_shuffle_epi8(v, order));
  }
  static void compress24(uint8_t* dst, const uint8_t* src) noexcept {
    // Each lane packs its 12 bytes low, then the dwords close the gap between lanes.
    const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i dwords = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, order), dwords);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), packed);
  }
};

#include "rgb_to_rgb/x86/copy_rows.h"

}  // namespace

void override_rgb_rows(RgbConverterTable& t) noexcept { override_copy_rows(t); }

}  // namespace ck::avx2
