// AVX-512 (F, BW) SCALE_GROW rows of RGB to RGB from a 32-bit source into a 32-bit
// layout: 16 destination pixels per step, each step's source pixels taken by one
// masked load and one 32-bit permute. Builds on the row contract of rgb_to_rgb.h.
//
// The plain walk (walk_grow) starts err at D >> 1 and, per further position, takes S
// from err and moves to the next source pixel when err turns negative (adding D back).
// Its error stays in 0 .. D - 1, so after position j it equals (D >> 1) - jS + iD for
// the one source index i that puts it there: i(j) = (jS + c) / D with
// c = D - 1 - (D >> 1). Each lane keeps that quotient and remainder of its own
// position and steps 16 positions at a time, so it shows the walk's pixel without a
// division. D 5 from S 4 (c 2): positions 0..4 show 2/5, 6/5, 10/5, 14/5, 18/5 =
// P0 P1 P2 P2 P3, as the walk does. The 16 positions of a step span fewer than 16
// source pixels (S < D), loaded from the first one's index; the last step is masked
// to the row's end. Nothing outside the row's D pixels, or the source's S, is touched.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "rgb_to_rgb/rgb_to_rgb.h"

// GCC 12 warns that the undefined vector some unmasked AVX-512 intrinsics start from
// is used uninitialized; no lane of it is ever read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ck::avx512 {
namespace {

// The first n lanes of 16 (none for n <= 0).
inline __mmask16 first(int64_t n) noexcept {
  if (n <= 0) return 0;
  return n >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1);
}

// kSwap: into Bgr32 (red and blue exchanged, spare byte 0), else the raw word.
template <bool kSwap>
void convert_grow(uint8_t* dst, int32_t d, const uint8_t* src, int32_t s,
                  const ConvertTables& /*tables*/) noexcept {
  const uint32_t dd = static_cast<uint32_t>(d), ss = static_cast<uint32_t>(s);
  const uint32_t c = dd - 1 - (dd >> 1);
  // Lane k starts at position k: quotient and remainder of kS + c by D. S < D, so
  // each further lane adds at most one to the quotient.
  alignas(64) uint32_t q0[16], r0[16];
  q0[0] = 0;  // c < D
  r0[0] = c;
  for (int32_t k = 1; k < 16; ++k) {
    const uint64_t next = uint64_t{r0[k - 1]} + ss;
    const bool carry = next >= dd;
    q0[k] = q0[k - 1] + (carry ? 1 : 0);
    r0[k] = static_cast<uint32_t>(carry ? next - dd : next);
  }
  __m512i q = _mm512_load_si512(q0), r = _mm512_load_si512(r0);
  // 16 positions on: 16 S = step_q D + step_r.
  const uint64_t step = 16 * static_cast<uint64_t>(ss);
  const __m512i step_q = _mm512_set1_epi32(static_cast<int32_t>(step / dd));
  const __m512i step_r = _mm512_set1_epi32(static_cast<int32_t>(step % dd));
  const __m512i denominator = _mm512_set1_epi32(static_cast<int32_t>(dd));
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i swap = _mm512_broadcast_i32x4(
      _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
  for (ptrdiff_t j = 0; j < d; j += 16) {
    const auto base = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(q)));
    const __m512i pixels = _mm512_maskz_loadu_epi32(first(int64_t{s} - base), src + 4 * ptrdiff_t{base});
    __m512i out = _mm512_permutexvar_epi32(_mm512_sub_epi32(q, _mm512_set1_epi32(static_cast<int32_t>(base))), pixels);
    if constexpr (kSwap) out = _mm512_shuffle_epi8(out, swap);
    _mm512_mask_storeu_epi32(dst + 4 * j, first(d - j), out);
    q = _mm512_add_epi32(q, step_q);
    r = _mm512_add_epi32(r, step_r);
    const __mmask16 carry = _mm512_cmpge_epu32_mask(r, denominator);
    r = _mm512_mask_sub_epi32(r, carry, r, denominator);
    q = _mm512_mask_add_epi32(q, carry, q, one);
  }
}

}  // namespace

void override_grow_rows(RgbConverterTable& t) noexcept {
  t[FMT_RGB32][FMT_RGB32][SCALE_GROW] = &convert_grow<false>;
  t[FMT_BGR32][FMT_RGB32][SCALE_GROW] = &convert_grow<true>;
}

}  // namespace ck::avx512
