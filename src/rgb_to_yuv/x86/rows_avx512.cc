// AVX-512 (BW) RGB-to-YUV row pairs: 64-byte vectors, four lanes of 16 pixels each.
// Builds on the shared row pairs of rows.h.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "rgb_to_yuv/rgb_to_yuv.h"

namespace ck::avx512 {
namespace {

constexpr int kVec = 64;
#include "rgb_to_yuv/x86/vectors.h"

// The operations rows.h needs; see rows_sse41.cc for what each does per lane.
struct Isa {
  template <class V>
  static __m512i m(V v) noexcept {
    return reinterpret_cast<__m512i>(v);
  }
  static __m128i lane(const uint8_t* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // a then b, one vector twice as wide (the insert intrinsics start from an undefined
  // register, which the compiler's uninitialised-value warning flags).
  template <class V, size_t... kI>
  static auto concat(V a, V b, std::index_sequence<kI...>) noexcept {
    return __builtin_shufflevector(a, b, kI...);
  }
  static V8 load_lanes(const uint8_t* p, ptrdiff_t stride) noexcept {
    using B16 = uint8_t __attribute__((vector_size(16)));
    auto at = [&](ptrdiff_t l) { return reinterpret_cast<B16>(lane(p + l * stride)); };
    const auto low = concat(at(0), at(1), std::make_index_sequence<32>());
    const auto high = concat(at(2), at(3), std::make_index_sequence<32>());
    return concat(low, high, std::make_index_sequence<64>());
  }
  static V8 broadcast_lane(const uint8_t* p) noexcept {
    return reinterpret_cast<V8>(_mm512_maskz_broadcast_i32x4(0xFFFF, lane(p)));
  }
  static void store(uint8_t* p, V8 v) noexcept { _mm512_storeu_si512(p, m(v)); }
  static V8 shuffle(V8 v, V8 order) noexcept {
    return reinterpret_cast<V8>(_mm512_shuffle_epi8(m(v), m(order)));
  }
  static V16 mulhrs(V16 a, V16 b) noexcept {
    return reinterpret_cast<V16>(_mm512_mulhrs_epi16(m(a), m(b)));
  }
  static V32 pair_sum(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm512_madd_epi16(m(a), _mm512_set1_epi16(1)));
  }
  static V16 pack_s32(V32 a, V32 b) noexcept {
    return reinterpret_cast<V16>(_mm512_packs_epi32(m(a), m(b)));
  }
  static V8 pack_u8(V16 a, V16 b) noexcept {
    return reinterpret_cast<V8>(_mm512_packus_epi16(m(a), m(b)));
  }
  // 64-bit lanes 0 2 4 6 | 1 3 5 7: the low halves of all lanes, then the high halves.
  static void store_halves(V8 v, uint8_t* low, uint8_t* high) noexcept {
    using Q = uint64_t __attribute__((vector_size(64)));
    using Q4 = uint64_t __attribute__((vector_size(32)));
    const Q q = reinterpret_cast<Q>(v);
    const Q4 even = __builtin_shufflevector(q, q, 0, 2, 4, 6);
    const Q4 odd = __builtin_shufflevector(q, q, 1, 3, 5, 7);
    std::memcpy(low, &even, sizeof even);
    std::memcpy(high, &odd, sizeof odd);
  }
};

#include "rgb_to_yuv/x86/rows.h"

}  // namespace

void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept { override_rows(k); }

}  // namespace ck::avx512
