// AVX2 RGB-to-YUV row pairs: 32-byte vectors, two lanes of 16 pixels each. Builds on
// the shared row pairs of rows.h.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "rgb_to_yuv/rgb_to_yuv.h"

namespace ck::avx2 {
namespace {

constexpr int kVec = 32;
#include "rgb_to_yuv/x86/vectors.h"

// The operations rows.h needs; see rows_sse41.cc for what each does per lane.
struct Isa {
  static constexpr bool kCrossLane = false;  // shuffles within 128-bit lanes only
  static constexpr bool kExactForms = true;
  template <class V>
  static __m256i m(V v) noexcept {
    return reinterpret_cast<__m256i>(v);
  }
  static V8 load_lanes(const uint8_t* p, ptrdiff_t stride) noexcept {
    return reinterpret_cast<V8>(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + stride),
                                                    reinterpret_cast<const __m128i*>(p)));
  }
  static constexpr bool kQuadLoads = true;
  static V8 load(const uint8_t* p) noexcept {
    return reinterpret_cast<V8>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  // Runs of 4 bytes (32-bit lanes) 0 2 4 6 | 1 3 5 7 as they come from packing the
  // quad-ordered halves (rows.h), stored in order.
  static void store_quads(uint8_t* p, V8 v) noexcept {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    store(p, reinterpret_cast<V8>(_mm256_permutevar8x32_epi32(m(v), order)));
  }
  // Chroma of quad-ordered blocks, packed (cb samples, cr samples): lane 0 holds the
  // samples of blocks 0 1 4 5 8 9 12 13 of each, lane 1 those of 2 3 6 7 10 11 14 15.
  // The cb halves of both lanes together, then the cr ones, each reordered by pairs.
  static void store_chroma_quads(V8 v, uint8_t* cb, uint8_t* cr) noexcept {
    const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i q = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(m(v), 0xD8), pairs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm256_castsi256_si128(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm256_extracti128_si256(q, 1));
  }
  static V8 broadcast_lane(const uint8_t* p) noexcept {
    return reinterpret_cast<V8>(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  static void store(uint8_t* p, V8 v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), m(v));
  }
  static V8 shuffle(V8 v, V8 order) noexcept {
    return reinterpret_cast<V8>(_mm256_shuffle_epi8(m(v), m(order)));
  }
  // Per lane: the low 64 bits of a, the high 64 of b.
  static V8 blend_high64(V8 a, V8 b) noexcept {
    return reinterpret_cast<V8>(_mm256_blend_epi32(m(a), m(b), 0xCC));
  }
  // Per lane: the high 64 bits of a, then the low 64 of b.
  static V8 align64(V8 b, V8 a) noexcept {
    return reinterpret_cast<V8>(_mm256_alignr_epi8(m(b), m(a), 8));
  }
  static V16 mulhrs(V16 a, V16 b) noexcept {
    return reinterpret_cast<V16>(_mm256_mulhrs_epi16(m(a), m(b)));
  }
  static V32 pair_sum(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm256_madd_epi16(m(a), _mm256_set1_epi16(1)));
  }
  static V32 widen_lo(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm256_unpacklo_epi16(m(a), _mm256_setzero_si256()));
  }
  static V32 widen_hi(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm256_unpackhi_epi16(m(a), _mm256_setzero_si256()));
  }
  static V16 pack_s32(V32 a, V32 b) noexcept {
    return reinterpret_cast<V16>(_mm256_packs_epi32(m(a), m(b)));
  }
  static V8 pack_u8(V16 a, V16 b) noexcept {
    return reinterpret_cast<V8>(_mm256_packus_epi16(m(a), m(b)));
  }
  // 64-bit lanes 0 2 | 1 3: the low halves of both lanes, then the high halves.
  static void store_halves(V8 v, uint8_t* low, uint8_t* high) noexcept {
    const __m256i q = _mm256_permute4x64_epi64(m(v), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(q, 1));
  }
};

#include "rgb_to_yuv/x86/rows.h"

}  // namespace

void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept { override_rows(k); }

}  // namespace ck::avx2
