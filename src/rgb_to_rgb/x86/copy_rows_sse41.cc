// SSE4.1 (and SSSE3) SCALE_COPY rows of RGB to RGB: 16-byte vectors, byte shuffles
// between 24- and 32-bit pixels. Builds on the shared rows of copy_rows.h.
#include <smmintrin.h>
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck::sse41 {
namespace {

struct Isa {
  static constexpr int kVec = 16;
  static constexpr ptrdiff_t kExpandReads = 16;     // 4 pixels from 12 bytes (+4 read)
  static constexpr ptrdiff_t kCompressWrites = 16;  // 12 bytes of 4 pixels (+4 written)

  // Lanes below 2^16 narrow exactly through the unsigned saturating pack.
  template <class V>
  static V pack16(V a, V b) noexcept {
    return reinterpret_cast<V>(
        _mm_packus_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
  }

  template <bool kBgr>
  static void expand24(uint8_t* dst, const uint8_t* src) noexcept {
    const __m128i order = kBgr
                              ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                              : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
  }
  static void compress24(uint8_t* dst, const uint8_t* src) noexcept {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
  }
};

#include "rgb_to_rgb/x86/copy_rows.h"

}  // namespace

void override_rgb_rows(RgbConverterTable& t) noexcept { override_copy_rows(t); }

}  // namespace ck::sse41
