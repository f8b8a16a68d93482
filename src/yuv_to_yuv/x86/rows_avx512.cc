// AVX-512 (BW, VBMI) rows: packed 4:2:2 from 64 pixels, the chroma split and byte-table
// lookups of 64 samples per step, each output vector made by two-source byte permutes;
// the rest of a row through masked loads and stores, which touch no byte outside the
// row. Whole-plane copies by the string move.
// Same contract as the accelerated rows of yuv_to_yuv.h.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::avx512 {

namespace {

// Byte i of a permute result from byte order[i] of (a, b), b's bytes numbered 64..127.
using Order = std::array<uint8_t, 64>;

// Packed pairs from luma a and interleaved chroma b: output bytes 2i and 2i + 1 of
// half h (pixels 32 h + i) are luma 32 h + i and chroma byte 32 h + i, in the byte
// order of the format (YUY2 luma first, UYVY chroma first).
constexpr Order packed_order(bool uyvy, int32_t h) noexcept {
  Order o{};
  for (int32_t i = 0; i < 32; ++i) {
    const auto luma = static_cast<uint8_t>(32 * h + i), chroma = static_cast<uint8_t>(64 + luma);
    o[2 * i] = uyvy ? chroma : luma;
    o[2 * i + 1] = uyvy ? luma : chroma;
  }
  return o;
}
// U then V byte by byte from 32 U bytes (a) and 32 V bytes (b).
constexpr Order interleave_order() noexcept {
  Order o{};
  for (int32_t i = 0; i < 32; ++i) {
    o[2 * i] = static_cast<uint8_t>(i);
    o[2 * i + 1] = static_cast<uint8_t>(64 + i);
  }
  return o;
}
// Even (U) or odd (V) bytes of 128 interleaved ones.
constexpr Order split_order(int32_t odd) noexcept {
  Order o{};
  for (int32_t i = 0; i < 64; ++i) o[i] = static_cast<uint8_t>(2 * i + odd);
  return o;
}

template <bool kUyvy>
struct PackedOrders {
  alignas(64) static constexpr Order kHalf[2] = {packed_order(kUyvy, 0), packed_order(kUyvy, 1)};
};
alignas(64) constexpr Order kInterleave = interleave_order();
alignas(64) constexpr Order kSplit[2] = {split_order(0), split_order(1)};

inline __m512i order(const Order& o) noexcept { return _mm512_load_si512(o.data()); }

// The first n bytes selected (none for n <= 0, all for n >= 64).
inline __mmask64 first(int32_t n) noexcept {
  if (n <= 0) return 0;
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}

// 64 pixels (or the first `pairs` pixel pairs of them, pairs <= 32, through masks): 64 luma bytes
// and 32 of each chroma row in, 128 bytes out.
template <bool kUyvy>
inline void packed64(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d,
                     int32_t pairs) noexcept {
  const __mmask64 luma_mask = first(2 * pairs), chroma_mask = first(pairs);
  const __m512i yy = _mm512_maskz_loadu_epi8(luma_mask, y);
  const __m512i uu = _mm512_maskz_loadu_epi8(chroma_mask, u);
  const __m512i vv = _mm512_maskz_loadu_epi8(chroma_mask, v);
  const __m512i uv = _mm512_permutex2var_epi8(uu, order(kInterleave), vv);
  const __m512i lo = _mm512_permutex2var_epi8(yy, order(PackedOrders<kUyvy>::kHalf[0]), uv);
  const __m512i hi = _mm512_permutex2var_epi8(yy, order(PackedOrders<kUyvy>::kHalf[1]), uv);
  if (pairs == 32) {
    _mm512_storeu_si512(d, lo);
    _mm512_storeu_si512(d + 64, hi);
  } else {
    _mm512_mask_storeu_epi8(d, first(4 * pairs), lo);
    _mm512_mask_storeu_epi8(d + 64, first(4 * pairs - 64), hi);
  }
}

// Writes exactly 4 * (width / 2) bytes.
template <bool kUyvy>
void packed_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                int32_t width) noexcept {
  const int32_t pairs = width / 2;
  int32_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    const ptrdiff_t at = i;
    packed64<kUyvy>(y + 2 * at, u + at, v + at, dst + 4 * at, 32);
  }
  if (i < pairs) {
    const ptrdiff_t at = i;
    packed64<kUyvy>(y + 2 * at, u + at, v + at, dst + 4 * at, pairs - i);
  }
}

// 64 samples (or the first n of them): 128 interleaved bytes in, 64 to each of u and v.
inline void split64(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept {
  const __m512i a = _mm512_maskz_loadu_epi8(first(2 * n), uv);
  const __m512i b = _mm512_maskz_loadu_epi8(first(2 * n - 64), uv + 64);
  const __m512i uu = _mm512_permutex2var_epi8(a, order(kSplit[0]), b);
  const __m512i vv = _mm512_permutex2var_epi8(a, order(kSplit[1]), b);
  if (n == 64) {
    _mm512_storeu_si512(u, uu);
    _mm512_storeu_si512(v, vv);
  } else {
    _mm512_mask_storeu_epi8(u, first(n), uu);
    _mm512_mask_storeu_epi8(v, first(n), vv);
  }
}

void split_row(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept {
  int32_t c = 0;
  for (; c + 64 <= n; c += 64) {
    const ptrdiff_t at = c;
    split64(uv + 2 * at, u + at, v + at, 64);
  }
  if (c < n) {
    const ptrdiff_t at = c;
    split64(uv + 2 * at, u + at, v + at, n - c);
  }
}

// A 256-entry byte table in four registers: entries 0..127 and 128..255 each by one
// two-source byte permute, picked by the index's top bit.
struct ByteTable {
  __m512i t0, t1, t2, t3;
  explicit ByteTable(const uint8_t* table) noexcept
      : t0(_mm512_loadu_si512(table)),
        t1(_mm512_loadu_si512(table + 64)),
        t2(_mm512_loadu_si512(table + 128)),
        t3(_mm512_loadu_si512(table + 192)) {}
  __m512i operator()(__m512i x) const noexcept {
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
  }
};

// out[c] = table[in[c]], 64 samples per step, the row's end through masks.
void lookup_row(const uint8_t* table, const uint8_t* in, uint8_t* out, int32_t n) noexcept {
  const ByteTable lookup(table);
  for (ptrdiff_t c = 0; c < n; c += 64) {
    const __mmask64 m = first(static_cast<int32_t>(n - c));
    _mm512_mask_storeu_epi8(out + c, m, lookup(_mm512_maskz_loadu_epi8(m, in + c)));
  }
}

// out[c] = clip(direct[a[c]] + cross[b[c]]): the byte planes of each term looked up,
// joined into 16-bit lanes (the unpacks and the final pack both work within 128-bit
// lanes, so the pack restores sample order), added with saturation and packed to
// 0..255.
void hue_lookup_row(const HueTerms& t, const uint8_t* a, const uint8_t* b, uint8_t* out,
                    int32_t n) noexcept {
  const ByteTable direct_low(t.direct_low.data()), direct_high(t.direct_high.data());
  const ByteTable cross_low(t.cross_low.data()), cross_high(t.cross_high.data());
  for (ptrdiff_t c = 0; c < n; c += 64) {
    const __mmask64 m = first(static_cast<int32_t>(n - c));
    const __m512i x = _mm512_maskz_loadu_epi8(m, a + c), y = _mm512_maskz_loadu_epi8(m, b + c);
    const __m512i dl = direct_low(x), dh = direct_high(x), cl = cross_low(y), ch = cross_high(y);
    const __m512i sum0 = _mm512_adds_epi16(_mm512_unpacklo_epi8(dl, dh), _mm512_unpacklo_epi8(cl, ch));
    const __m512i sum1 = _mm512_adds_epi16(_mm512_unpackhi_epi8(dl, dh), _mm512_unpackhi_epi8(cl, ch));
    _mm512_mask_storeu_epi8(out + c, m, _mm512_packus_epi16(sum0, sum1));
  }
}

// The string move: every processor with AVX-512 has the fast form (ERMS), which moves
// large blocks without first reading the destination into the caches, so copies of
// whole planes run below a vector loop's memory traffic.
void string_move(const uint8_t* in, uint8_t* out, int32_t n) noexcept {
  auto bytes = static_cast<size_t>(n);
  asm volatile("rep movsb" : "+D"(out), "+S"(in), "+c"(bytes) : : "memory");
}

}  // namespace

void override_yuv_rows(YuvRowKernels& k) noexcept {
  k.copy = &string_move;
  k.map = &lookup_row;
  k.hue = &hue_lookup_row;
  k.yuy2 = &packed_row<false>;
  k.uyvy = &packed_row<true>;
  k.split_uv = &split_row;
}

}  // namespace ck::avx512
