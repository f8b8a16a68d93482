// AVX-512 (BW, VBMI) SCALE_COPY rows of RGB to RGB: 64-byte vectors; 24-bit pixels move
// with one byte permute and masked loads and stores of exactly 48 bytes. Builds on the
// shared rows of copy_rows.h.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck::avx512 {
namespace {

// Byte permutes: pixel k's bytes 3k .. 3k + 2 to 4k .. 4k + 2 (with kBgr reversed),
// and back.
template <bool kBgr>
constexpr std::array<uint8_t, 64> kExpandOrder = [] {
  std::array<uint8_t, 64> o{};
  for (int m = 0; m < 64; ++m) {
    const int k = m / 4, c = m % 4;
    o[m] = static_cast<uint8_t>(c == 3 ? 0 : 3 * k + (kBgr ? 2 - c : c));
  }
  return o;
}();
constexpr std::array<uint8_t, 64> kCompressOrder = [] {
  std::array<uint8_t, 64> o{};
  for (int m = 0; m < 48; ++m) o[m] = static_cast<uint8_t>(4 * (m / 3) + m % 3);
  return o;
}();
constexpr __mmask64 k48Bytes = (__mmask64{1} << 48) - 1;
constexpr __mmask64 kNoSpareByte = 0x7777777777777777;

struct Isa {
  static constexpr int kVec = 64;
  static constexpr ptrdiff_t kExpandReads = 48;     // 16 pixels from exactly 48 bytes
  static constexpr ptrdiff_t kCompressWrites = 48;  // exactly the 48 bytes of 16 pixels

  // Lanes below 2^16 narrow exactly through the unsigned saturating pack, which works
  // per 128-bit lane; the 64-bit permute puts the quarters in order.
  template <class V>
  static V pack16(V a, V b) noexcept {
    const __m512i p =
        _mm512_packus_epi32(reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b));
    return reinterpret_cast<V>(
        _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), p));
  }

  template <bool kBgr>
  static void expand24(uint8_t* dst, const uint8_t* src) noexcept {
    const __m512i order = _mm512_loadu_si512(kExpandOrder<kBgr>.data());
    const __m512i v = _mm512_maskz_loadu_epi8(k48Bytes, src);
    _mm512_storeu_si512(
        dst, _mm512_mask_permutexvar_epi8(_mm512_setzero_si512(), kNoSpareByte, order, v));
  }
  static void compress24(uint8_t* dst, const uint8_t* src) noexcept {
    const __m512i order = _mm512_loadu_si512(kCompressOrder.data());
    const __m512i v = _mm512_loadu_si512(src);
    _mm512_mask_storeu_epi8(dst, k48Bytes, _mm512_maskz_permutexvar_epi8(k48Bytes, order, v));
  }
};

#include "rgb_to_rgb/x86/copy_rows.h"

}  // namespace

void override_rgb_rows(RgbConverterTable& t) noexcept { override_copy_rows(t); }

}  // namespace ck::avx512
