// SSE4.1 (and SSSE3) RGB-to-YUV row pairs: 16-byte vectors, one lane of 16 pixels.
// Builds on the shared row pairs of rows.h.
#include <smmintrin.h>
#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "rgb_to_yuv/rgb_to_yuv.h"

namespace ck::sse41 {
namespace {

constexpr int kVec = 16;
#include "rgb_to_yuv/x86/vectors.h"

// The operations rows.h needs, each within 128-bit lanes.
struct Isa {
  static constexpr bool kCrossLane = false;  // shuffles within 128-bit lanes only
  // The 32-bit exact forms measured slower than the plain row pairs at this width.
  static constexpr bool kExactForms = false;
  template <class V>
  static __m128i m(V v) noexcept {
    return reinterpret_cast<__m128i>(v);
  }
  static constexpr bool kQuadLoads = false;  // one lane: loads are in pixel order
  // Lane l from the 16 bytes at p + l stride.
  static V8 load_lanes(const uint8_t* p, ptrdiff_t /*stride*/) noexcept {
    return reinterpret_cast<V8>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // The 16 bytes at p in every lane.
  static V8 broadcast_lane(const uint8_t* p) noexcept { return load_lanes(p, 0); }
  static void store(uint8_t* p, V8 v) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), m(v));
  }
  // Byte i of each lane from byte order[i] of v's lane, or 0 where order[i] has bit 7.
  static V8 shuffle(V8 v, V8 order) noexcept {
    return reinterpret_cast<V8>(_mm_shuffle_epi8(m(v), m(order)));
  }
  // The low 64 bits of a, the high 64 of b.
  static V8 blend_high64(V8 a, V8 b) noexcept {
    return reinterpret_cast<V8>(_mm_blend_epi16(m(a), m(b), 0xF0));
  }
  // The high 64 bits of a, then the low 64 of b.
  static V8 align64(V8 b, V8 a) noexcept {
    return reinterpret_cast<V8>(_mm_alignr_epi8(m(b), m(a), 8));
  }
  // (a b + 2^14) >> 15 per 16-bit lane.
  static V16 mulhrs(V16 a, V16 b) noexcept {
    return reinterpret_cast<V16>(_mm_mulhrs_epi16(m(a), m(b)));
  }
  // Sums of adjacent 16-bit lanes, as 32-bit lanes.
  static V32 pair_sum(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm_madd_epi16(m(a), _mm_set1_epi16(1)));
  }
  // Per lane: a's 32-bit lanes, then b's, narrowed to 16 bits with signed saturation.
  // Per lane: the low (high) four 16-bit lanes zero-extended, the inverse of pack_s32
  // for values in 0..32767.
  static V32 widen_lo(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm_unpacklo_epi16(m(a), _mm_setzero_si128()));
  }
  static V32 widen_hi(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm_unpackhi_epi16(m(a), _mm_setzero_si128()));
  }
  static V16 pack_s32(V32 a, V32 b) noexcept {
    return reinterpret_cast<V16>(_mm_packs_epi32(m(a), m(b)));
  }
  // Per lane: a's 16-bit lanes, then b's, narrowed to bytes with unsigned saturation.
  static V8 pack_u8(V16 a, V16 b) noexcept {
    return reinterpret_cast<V8>(_mm_packus_epi16(m(a), m(b)));
  }
  // The low 8 bytes of every lane to `low`, the high 8 to `high`, lane after lane.
  static void store_halves(V8 v, uint8_t* low, uint8_t* high) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(low), m(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(high), _mm_unpackhi_epi64(m(v), m(v)));
  }
};

#include "rgb_to_yuv/x86/rows.h"

}  // namespace

void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept { override_rows(k); }

}  // namespace ck::sse41
