// AVX-512 (BW, VBMI) RGB-to-YUV row pairs: 64-byte vectors, 64 pixels of a row, each
// channel gathered by byte permutes across the vector. Builds on the shared row pairs
// of rows.h.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/avx512_diagnostics.h"
#include "rgb_to_yuv/rgb_to_yuv.h"

namespace ck::avx512 {
namespace {

constexpr int kVec = 64;
#include "rgb_to_yuv/x86/vectors.h"

// Where the bytes of the chroma stores come from. rows.h hands store_chroma
// pack_u8(pack_s32(cb blocks of half 0, of half 1), likewise cr); half h holds pixels
// 32 h .. 32 h + 31 in order, so each packing step interleaves 128-bit lanes: lane l of
// the result holds cb blocks 4 l .. 4 l + 3, then 16 + 4 l .. 16 + 4 l + 3, then the same
// cr blocks. Entry p of the order is the byte that becomes output byte p (cb blocks
// 0..31, then cr blocks 0..31).
constexpr std::array<uint8_t, 64> chroma_order() noexcept {
  std::array<uint8_t, 64> order{};
  for (int32_t p = 0; p < 64; ++p) {
    const int32_t block = p % 32, cr = p / 32;
    const int32_t lane = (block % 16) / 4, in_lane = 4 * (block / 16) + block % 4 + 8 * cr;
    order[static_cast<size_t>(p)] = static_cast<uint8_t>(16 * lane + in_lane);
  }
  return order;
}
alignas(64) constexpr std::array<uint8_t, 64> kChromaOrder = chroma_order();

// The operations rows.h needs. Byte permutes reach across the whole vector (VBMI), so
// the channels are gathered from plain loads (see rows.h); the packs work within
// 128-bit lanes as in rows_sse41.cc, and the stores restore pixel order.
struct Isa {
  static constexpr bool kCrossLane = true;
  static constexpr bool kExactForms = true;
  template <class V>
  static __m512i m(V v) noexcept {
    return reinterpret_cast<__m512i>(v);
  }
  static V8 load(const uint8_t* p) noexcept { return reinterpret_cast<V8>(_mm512_loadu_si512(p)); }
  // Byte i of 2 i (i = 0..31) from byte order[2 i] of a then b (128 bytes); odd bytes 0.
  static V8 permute_low_bytes(V8 a, V8 b, V8 order) noexcept {
    return reinterpret_cast<V8>(
        _mm512_maskz_permutex2var_epi8(0x5555555555555555ull, m(a), m(order), m(b)));
  }
  static V16 mulhrs(V16 a, V16 b) noexcept {
    return reinterpret_cast<V16>(_mm512_mulhrs_epi16(m(a), m(b)));
  }
  static V32 pair_sum(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm512_madd_epi16(m(a), _mm512_set1_epi16(1)));
  }
  static V32 widen_lo(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm512_unpacklo_epi16(m(a), _mm512_setzero_si512()));
  }
  static V32 widen_hi(V16 a) noexcept {
    return reinterpret_cast<V32>(_mm512_unpackhi_epi16(m(a), _mm512_setzero_si512()));
  }
  static V16 pack_s32(V32 a, V32 b) noexcept {
    return reinterpret_cast<V16>(_mm512_packs_epi32(m(a), m(b)));
  }
  static V8 pack_u8(V16 a, V16 b) noexcept {
    return reinterpret_cast<V8>(_mm512_packus_epi16(m(a), m(b)));
  }
  // pack_u8(pixels 0..31, pixels 32..63): lane l holds pixels 8 l .. 8 l + 7, then
  // 32 + 8 l .., so 64-bit lanes 0 2 4 6 1 3 5 7 are pixel order.
  static void store_in_order(uint8_t* p, V8 v) noexcept {
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    _mm512_storeu_si512(p, _mm512_permutexvar_epi64(order, m(v)));
  }
  static void store_chroma(V8 v, uint8_t* cb, uint8_t* cr) noexcept {
    const __m512i order = _mm512_load_si512(kChromaOrder.data());
    const __m512i q = _mm512_permutexvar_epi8(order, m(v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb), _mm512_castsi512_si256(q));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr), _mm512_extracti64x4_epi64(q, 1));
  }
};

#include "rgb_to_yuv/x86/rows.h"

}  // namespace

void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept { override_rows(k); }

}  // namespace ck::avx512
