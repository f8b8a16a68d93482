// SSE2 rows: packed 4:2:2 (interleave U with V, then luma with the U,V pairs, 16 or
// 32 pixels per step) and the chroma split (even and odd bytes, 16 samples per step).
// Same contract as the accelerated rows of yuv_to_yuv.h, whose SSE2 slots they fill;
// no shared state.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::sse2 {

namespace {

// Pixel-pair bytes from 16 luma bytes and 16 interleaved chroma bytes U0 V0 U1 V1 ...:
// YUY2 takes luma first in each byte pair (Y0 U0 Y1 V0), UYVY chroma first
// (U0 Y0 V0 Y1). The low half of the inputs makes the first 8 pixels.
template <bool kUyvy>
inline __m128i pack_lo(__m128i y, __m128i uv) noexcept {
  return kUyvy ? _mm_unpacklo_epi8(uv, y) : _mm_unpacklo_epi8(y, uv);
}
template <bool kUyvy>
inline __m128i pack_hi(__m128i y, __m128i uv) noexcept {
  return kUyvy ? _mm_unpackhi_epi8(uv, y) : _mm_unpackhi_epi8(y, uv);
}

inline __m128i load16(const uint8_t* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i load8(const uint8_t* p) noexcept {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline __m128i load4(const uint8_t* p) noexcept {
  int32_t w;
  std::memcpy(&w, p, 4);
  return _mm_cvtsi32_si128(w);
}
inline void store16(uint8_t* p, __m128i v) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 32 pixels: 32 luma, 16 U and 16 V bytes in, 64 bytes out.
template <bool kUyvy>
inline void block32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d) noexcept {
  const __m128i uu = load16(u), vv = load16(v);
  const __m128i uv_lo = _mm_unpacklo_epi8(uu, vv), uv_hi = _mm_unpackhi_epi8(uu, vv);
  const __m128i y0 = load16(y), y1 = load16(y + 16);
  store16(d, pack_lo<kUyvy>(y0, uv_lo));
  store16(d + 16, pack_hi<kUyvy>(y0, uv_lo));
  store16(d + 32, pack_lo<kUyvy>(y1, uv_hi));
  store16(d + 48, pack_hi<kUyvy>(y1, uv_hi));
}

// 16 pixels: 16 luma, 8 U and 8 V bytes in, 32 bytes out.
template <bool kUyvy>
inline void block16(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d) noexcept {
  const __m128i uv = _mm_unpacklo_epi8(load8(u), load8(v));
  const __m128i yy = load16(y);
  store16(d, pack_lo<kUyvy>(yy, uv));
  store16(d + 16, pack_hi<kUyvy>(yy, uv));
}

// 8 pixels: 8 luma, 4 U and 4 V bytes in, 16 bytes out.
template <bool kUyvy>
inline void block8(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d) noexcept {
  const __m128i uv = _mm_unpacklo_epi8(load4(u), load4(v));
  store16(d, pack_lo<kUyvy>(load8(y), uv));
}

// Whole blocks first; a remainder is covered by one more block ending exactly at the
// last pixel, overlapping pixels already written with the same bytes (its start is
// even, so its chroma lines up). Rows under 8 pixels go one pair at a time.
// Example, width 42: blocks at 0 (32 pixels), then a 16-pixel block at 26.
template <bool kUyvy>
void packed_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                int32_t width) noexcept {
  const int32_t w = width & ~1;
  if (w >= 16) {
    int32_t x = 0;
    for (; x + 32 <= w; x += 32) block32<kUyvy>(y + x, u + x / 2, v + x / 2, dst + 2 * x);
    if (x + 16 <= w) {
      block16<kUyvy>(y + x, u + x / 2, v + x / 2, dst + 2 * x);
      x += 16;
    }
    if (x < w) {
      x = w - 16;
      block16<kUyvy>(y + x, u + x / 2, v + x / 2, dst + 2 * x);
    }
  } else if (w >= 8) {
    block8<kUyvy>(y, u, v, dst);
    const int32_t x = w - 8;
    if (x > 0) block8<kUyvy>(y + x, u + x / 2, v + x / 2, dst + 2 * x);
  } else {
    for (int32_t i = 0; i < w / 2; ++i) {
      uint8_t* d = dst + 4 * i;
      if constexpr (kUyvy) {
        d[0] = u[i], d[1] = y[2 * i], d[2] = v[i], d[3] = y[2 * i + 1];
      } else {
        d[0] = y[2 * i], d[1] = u[i], d[2] = y[2 * i + 1], d[3] = v[i];
      }
    }
  }
}

// 16 samples: 32 interleaved bytes in, 16 to each of u and v.
inline void split16(const uint8_t* uv, uint8_t* u, uint8_t* v) noexcept {
  const __m128i a = load16(uv), b = load16(uv + 16);
  const __m128i low = _mm_set1_epi16(0x00FF);
  store16(u, _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
  store16(v, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
}

// Whole steps, then one more ending exactly at the last sample (rewriting samples
// already written with the same bytes); rows under 16 samples go one at a time.
void split_row(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept {
  if (n < 16) {
    split_uv_row(uv, u, v, n);
    return;
  }
  int32_t c = 0;
  for (; c + 16 <= n; c += 16) split16(uv + 2 * c, u + c, v + c);
  if (c < n) split16(uv + 2 * (n - 16), u + n - 16, v + n - 16);
}

}  // namespace

void override_yuv_rows(YuvRowKernels& k) noexcept {
  k.yuy2 = &packed_row<false>;
  k.uyvy = &packed_row<true>;
  k.split_uv = &split_row;
}

}  // namespace ck::sse2
