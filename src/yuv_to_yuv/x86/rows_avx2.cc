// AVX2 rows: packed 4:2:2 from 64 pixels and the chroma split of 32 samples per step.
// Rows shorter than one step take the plain rows; longer ones end with one more step
// ending exactly at the row's end, rewriting bytes already written with the same values.
// Same contract as the accelerated rows of yuv_to_yuv.h.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::avx2 {

namespace {

inline __m256i load32(const uint8_t* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store32(uint8_t* p, __m256i v) noexcept {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The byte unpacks interleave within 128-bit lanes; with the 64-bit quarters of both
// inputs first ordered 0 2 1 3, lane 0 interleaves the first halves and lane 1 the
// second, so the low and high unpacks give the interleave of a and b in order.
inline void interleave(__m256i a, __m256i b, __m256i& lo, __m256i& hi) noexcept {
  const __m256i qa = _mm256_permute4x64_epi64(a, 0xD8), qb = _mm256_permute4x64_epi64(b, 0xD8);
  lo = _mm256_unpacklo_epi8(qa, qb);
  hi = _mm256_unpackhi_epi8(qa, qb);
}

// 64 pixels: 64 luma and 32 bytes of each chroma row in, 128 bytes out. YUY2 puts
// luma first in each byte pair, UYVY chroma first.
template <bool kUyvy>
inline void packed64(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d) noexcept {
  __m256i uv[2], out[2];
  interleave(load32(u), load32(v), uv[0], uv[1]);
  for (int32_t h = 0; h < 2; ++h) {
    const __m256i yy = load32(y + 32 * h);
    if constexpr (kUyvy) {
      interleave(uv[h], yy, out[0], out[1]);
    } else {
      interleave(yy, uv[h], out[0], out[1]);
    }
    store32(d + 64 * h, out[0]);
    store32(d + 64 * h + 32, out[1]);
  }
}

template <bool kUyvy>
void packed_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                int32_t width) noexcept {
  const int32_t w = width & ~1;
  if (w < 64) {
    (kUyvy ? uyvy_row : yuy2_row)(y, u, v, dst, w);
    return;
  }
  auto step = [&](ptrdiff_t x) { packed64<kUyvy>(y + x, u + x / 2, v + x / 2, dst + 2 * x); };
  int32_t x = 0;
  for (; x + 64 <= w; x += 64) step(x);
  if (x < w) step(w - 64);
}

// 32 samples: 64 interleaved bytes in, 32 to each of u and v. The byte shuffle gathers
// each 128-bit lane's U bytes into its low 8 and V bytes into its high 8.
inline void split32(const uint8_t* uv, uint8_t* u, uint8_t* v) noexcept {
  const __m256i gather = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                          0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m256i a = _mm256_shuffle_epi8(load32(uv), gather);       // u0-7 v0-7 | u8-15 v8-15
  const __m256i b = _mm256_shuffle_epi8(load32(uv + 32), gather);  // u16-23 v16-23 | u24-31 ..
  store32(u, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8));
  store32(v, _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), 0xD8));
}

void split_row(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept {
  if (n < 32) {
    split_uv_row(uv, u, v, n);
    return;
  }
  auto step = [&](ptrdiff_t c) { split32(uv + 2 * c, u + c, v + c); };
  int32_t c = 0;
  for (; c + 32 <= n; c += 32) step(c);
  if (c < n) step(n - 32);
}

}  // namespace

void override_yuv_rows(YuvRowKernels& k) noexcept {
  k.yuy2 = &packed_row<false>;
  k.uyvy = &packed_row<true>;
  k.split_uv = &split_row;
}

}  // namespace ck::avx2
