// AVX2 YUV-to-RGB converters of the SCALE_COPY and SCALE_DOUBLE classes (rows.h), pair
// and interpolating, both families, every layout and source layout, and AR30 from the
// 10-bit sources. Builds on the context's colour tables (the 10-bit ones for 16-bit
// samples), read with 8-lane gathers, and on their fixed-point forms: for I420 into
// the 32-bit, 24-bit and 16-bit layouts, and for the 10-bit sources into every layout.
//
// A block is 16 pixels of each of the two rows where the entries are gathered, 32
// where a fixed-point form computes them, starting at the first sample of a chroma
// pair. Sums are the plain path's sums of the same table entries (in 32-bit lanes, in
// pixel order for the gathers, or in the first and second pixels of each pair for the
// 10-bit fixed-point form; 16-bit lanes for the 8-bit one); clamping to 0..255 before
// the shift is what the clip tables hold. Sums of the 10-bit tables carry
// kDeepFraction bits below the 8-bit step and are brought to whole steps first, as
// the plain quantizer does. Dithers follow the pixel's place in its chroma pair and
// row, as in the plain path.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "yuv_to_rgb/ar30.h"
#include "yuv_to_rgb/kernels.h"

namespace ck::avx2 {
namespace {

#include "yuv_to_rgb/x86/palette_average.h"

inline __m256i samples8(const uint8_t* p) noexcept {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
template <class Table>
inline __m256i gather(const Table& table, __m256i idx) noexcept {
  return _mm256_i32gather_epi32(table.data(), idx, 4);
}
inline __m256i clamp255(__m256i x) noexcept {
  return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}
// The dither of a chroma pair, lanes in pixel order: row 0 high then low, row 1 low
// then high. Row 2 stands for samples converted alone (SCALE_SHRINK): the rounding
// bias, the mean of the two.
template <int kRow>
inline __m256i dither(int32_t high, int32_t low) noexcept {
  if constexpr (kRow == 2) return _mm256_set1_epi32((high + low) / 2);
  return kRow == 0 ? _mm256_setr_epi32(high, low, high, low, high, low, high, low)
                   : _mm256_setr_epi32(low, high, low, high, low, high, low, high);
}

// Scalar packed average of two kBytes-byte pixels (kBytes 2 or 4), for row ends.
template <uint32_t kMask>
inline uint32_t average_word(uint32_t a, uint32_t b) noexcept {
  return (a & b) + (((a ^ b) >> 1) & kMask);
}

// 16-bit sums of a 32-pixel block in two halves, the first and the second pixel of
// each chroma pair, whose slots hold the pixels
//   a: 0 2 8 10 16 18 24 26 | 4 6 12 14 20 22 28 30      b: the next pixel of each
// (| between the 128-bit lanes), so that slot i of both halves takes the chroma terms
// of slot i (samples 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15), and interleaving the
// halves' bytes gives pixels 0..3 8..11 16..19 24..27 | 4..7 12..15 20..23 28..31, the
// order in which unpacking with four pixels at a time stores them in sequence.
struct Halves {
  __m256i a, b;
};
inline Halves operator+(Halves x, Halves y) noexcept {
  return {_mm256_add_epi16(x.a, y.a), _mm256_add_epi16(x.b, y.b)};
}
inline __m256i clamp255_16(__m256i x) noexcept {
  return _mm256_min_epu16(_mm256_max_epi16(x, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}
// The dither of the first (kSecond false) or second pixel of a chroma pair in 16-bit
// lanes: row 0 high then low, row 1 low then high, row 2 the rounding bias.
template <int kRow, bool kSecond>
inline __m256i dither16(int32_t high, int32_t low) noexcept {
  if constexpr (kRow == 2) return _mm256_set1_epi16(static_cast<int16_t>((high + low) / 2));
  return _mm256_set1_epi16(static_cast<int16_t>((kRow == 0) != kSecond ? high : low));
}

// ---- Output layouts: eight 32-bit words from the three channel sums, and their
// store.

template <class P, bool kSwap>
struct Out32 {
  using Px = P;
  static constexpr int32_t kBytes = 4;
  static constexpr uint32_t kAverageMask = 0x007F7F7F;
  static constexpr bool kSwapped = kSwap;
  explicit Out32(const ConvertTables& /*tables*/) noexcept {}
  template <int kRow>
  __m256i words(__m256i r, __m256i g, __m256i b) const noexcept {
    const __m256i hi = kSwap ? b : r, lo = kSwap ? r : b;
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(clamp255(hi), 16), _mm256_slli_epi32(clamp255(g), 8)),
        clamp255(lo));
  }
  static void put(uint8_t* dst, __m256i w) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), w);
  }
  // The words of 32 pixels, eight a vector in order, from 16-bit sums in halves
  // (FixedTerms): each channel clamped to bytes by the saturating pack and the halves'
  // bytes interleaved (blue and red packed together, green alone and put in order by
  // one byte shuffle), then blue | green << 8 and red interleave into the words, four
  // pixels of a 128-bit lane at a time. Each vector k is handed to take(k, words) as it
  // is formed: collected in an array and stored from it, the words went through the
  // stack (the compiler made the stores one copy).
  template <class Take>
  [[gnu::always_inline]] static void words16(const Halves& r, const Halves& g, const Halves& b,
                                             Take take) noexcept {
    const Halves& hi = kSwap ? b : r;
    const Halves& lo = kSwap ? r : b;
    const __m256i first = _mm256_packus_epi16(lo.a, hi.a);
    const __m256i second = _mm256_packus_epi16(lo.b, hi.b);
    const __m256i l = _mm256_unpacklo_epi8(first, second);
    const __m256i h = _mm256_unpackhi_epi8(first, second);
    const __m256i gg = _mm256_shuffle_epi8(
        _mm256_packus_epi16(g.a, g.b),
        _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10,
                         3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lg_a = _mm256_unpacklo_epi8(l, gg), lg_b = _mm256_unpackhi_epi8(l, gg);
    const __m256i h_a = _mm256_unpacklo_epi8(h, zero), h_b = _mm256_unpackhi_epi8(h, zero);
    take(0, _mm256_unpacklo_epi16(lg_a, h_a));
    take(1, _mm256_unpackhi_epi16(lg_a, h_a));
    take(2, _mm256_unpacklo_epi16(lg_b, h_b));
    take(3, _mm256_unpackhi_epi16(lg_b, h_b));
  }
  template <int kRow>
  [[gnu::always_inline]] void store16(uint8_t* dst, const Halves& r, const Halves& g,
                                      const Halves& b) const noexcept {
    words16(r, g, b, [dst](int k, __m256i w) { put(dst + 32 * k, w); });
  }
};

struct Out24 : Out32<Rgb24, false> {
  using Px = Rgb24;
  static constexpr int32_t kBytes = 3;
  static constexpr uint32_t kAverageMask = 0x7F7F7F7F;  // byte by byte
  using Out32::Out32;
  // The 24 bytes of eight pixels' words in the low 24 bytes: each 128-bit lane packs its
  // 12 bytes low and the dwords close the gap.
  static __m256i packed(__m256i w) noexcept {
    const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w, order),
                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  }
  // Exactly the 24 bytes of the eight pixels are stored.
  static void put(uint8_t* dst, __m256i w) noexcept {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst),
                           _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0), packed(w));
  }
  // 32 pixels from 16-bit sums in halves: the words of Out32, packed eight pixels at a
  // time and stored whole 24 bytes apart, each store's last 8 bytes written again by the
  // next; the last eight as 16 and 8 bytes, so that nothing past the block is written.
  template <int kRow>
  [[gnu::always_inline]] void store16(uint8_t* dst, const Halves& r, const Halves& g,
                                      const Halves& b) const noexcept {
    words16(r, g, b, [dst](int k, __m256i w) {
      const __m256i p = packed(w);
      if (k < 3) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 24 * k), p);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 72), _mm256_castsi256_si128(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 88), _mm256_extracti128_si256(p, 1));
      }
    });
  }
};

template <class P, int kGreenBits>
struct Out16 {
  using Px = P;
  static constexpr int32_t kBytes = 2;
  static constexpr uint32_t kAverageMask = kGreenBits == 6 ? 0x7BEF7BEF : 0x3DEF3DEF;
  explicit Out16(const ConvertTables& /*tables*/) noexcept {}
  template <int kRow>
  __m256i words(__m256i r, __m256i g, __m256i b) const noexcept {
    const __m256i b5 = dither<kRow>(6, 2);
    const __m256i bg = kGreenBits == 6 ? dither<kRow>(3, 1) : b5;
    const __m256i r5 = _mm256_srli_epi32(clamp255(_mm256_add_epi32(r, b5)), 3);
    const __m256i gg = _mm256_srli_epi32(clamp255(_mm256_add_epi32(g, bg)), 8 - kGreenBits);
    const __m256i b5v = _mm256_srli_epi32(clamp255(_mm256_add_epi32(b, b5)), 3);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(r5, 5 + kGreenBits), _mm256_slli_epi32(gg, 5)), b5v);
  }
  static void put(uint8_t* dst, __m256i w) noexcept {
    const __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi32(w, w), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(p));
  }
  // 32 pixels from 16-bit sums in halves (FixedTerms): the words of each half, with
  // the dither of the first or the second pixel of a pair, interleaved and their
  // 8-byte groups put back in pixel order (0 2 1 3).
  template <int kRow>
  [[gnu::always_inline]] void store16(uint8_t* dst, const Halves& r, const Halves& g,
                                      const Halves& b) const noexcept {
    auto word = [&]<bool kSecond>(__m256i rs, __m256i gs, __m256i bs) {
      const __m256i b5 = dither16<kRow, kSecond>(6, 2);
      const __m256i bg = kGreenBits == 6 ? dither16<kRow, kSecond>(3, 1) : b5;
      const __m256i r5 = _mm256_srli_epi16(clamp255_16(_mm256_add_epi16(rs, b5)), 3);
      const __m256i gf = _mm256_srli_epi16(clamp255_16(_mm256_add_epi16(gs, bg)), 8 - kGreenBits);
      const __m256i b5v = _mm256_srli_epi16(clamp255_16(_mm256_add_epi16(bs, b5)), 3);
      return _mm256_or_si256(
          _mm256_or_si256(_mm256_slli_epi16(r5, 5 + kGreenBits), _mm256_slli_epi16(gf, 5)), b5v);
    };
    const __m256i first = word.template operator()<false>(r.a, g.a, b.a);
    const __m256i second = word.template operator()<true>(r.b, g.b, b.b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_permute4x64_epi64(_mm256_unpacklo_epi16(first, second), 0xD8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32),
                        _mm256_permute4x64_epi64(_mm256_unpackhi_epi16(first, second), 0xD8));
  }
};

// Palette slots: the 4-bit cells index the inverse colour map, read with 32-bit
// gathers that end at the wanted byte (the three bytes before the map are the
// palette's own colours).
struct OutPalette {
  using Px = Rgb8;
  static constexpr int32_t kBytes = 1;
  static_assert(offsetof(Palette, inverse_map) >= 3);
  explicit OutPalette(const ConvertTables& tables) noexcept
      : base(reinterpret_cast<const int*>(reinterpret_cast<const uint8_t*>(&tables.palette) +
                                          offsetof(Palette, inverse_map) - 3)),
        palette(&tables.palette) {}
  template <int kRow>
  __m256i words(__m256i r, __m256i g, __m256i b) const noexcept {
    const __m256i bias = dither<kRow>(12, 4);
    auto cell = [&](__m256i x) {
      return _mm256_srli_epi32(clamp255(_mm256_add_epi32(x, bias)), 4);
    };
    const __m256i idx = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(cell(r), 8), _mm256_slli_epi32(cell(g), 4)), cell(b));
    return _mm256_srli_epi32(_mm256_i32gather_epi32(base, idx, 1), 24);
  }
  static void put(uint8_t* dst, __m256i w) noexcept {
    const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(w, w), _mm256_setzero_si256());
    const uint32_t lo = static_cast<uint32_t>(_mm256_cvtsi256_si32(p));
    const uint32_t hi = static_cast<uint32_t>(_mm256_extract_epi32(p, 4));
    std::memcpy(dst, &lo, 4);
    std::memcpy(dst + 4, &hi, 4);
  }
  uint8_t average(uint8_t a, uint8_t b) const noexcept { return palette_average(*palette, a, b); }
  const int* base;
  const Palette* palette;
};

// AR30 words from 10-bit-table sums: each channel clamped to 0..255 steps (0..65280
// in 1/256 steps) and scaled onto 0..1023 by the exact multiplies of ar30.h, in
// 32-bit lanes.
struct Out30 {
  using Px = Ar30;
  static constexpr int32_t kBytes = 4;
  static constexpr uint32_t kAverageMask = kAr30AverageMask;
  static constexpr bool kTakesFraction = true;
  explicit Out30(const ConvertTables& /*tables*/) noexcept {}
  static __m256i channel(__m256i x) noexcept {
    const __m256i v = _mm256_min_epi32(_mm256_max_epi32(x, _mm256_setzero_si256()),
                                       _mm256_set1_epi32(kAr30White));
    const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(kAr30Scale)),
                                       _mm256_set1_epi32(kAr30Half));
    return _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(n, 8), _mm256_set1_epi32(kAr30Mul)), 22);
  }
  template <int kRow>
  __m256i words(__m256i r, __m256i g, __m256i b) const noexcept {
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int32_t>(3u << 30)),
                                           _mm256_slli_epi32(channel(r), 20)),
                           _mm256_or_si256(_mm256_slli_epi32(channel(g), 10), channel(b)));
  }
  static void put(uint8_t* dst, __m256i w) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), w);
  }
  // 32 pixels from a block row's full sums in the slots of Halves (even and odd pixels
  // of 0..15, then of 16..31), in 16-bit lanes: each channel saturated to 0..65535 by
  // the pack and scaled onto 0..1023 as ar30.h shows (a multiply-high and two
  // saturating adds give s, the code times 64 plus a remainder), then the fields
  // assembled into the low words (blue, the low 6 bits of green) and the high words
  // (the top 4 bits of green, red, alpha 3), which interleave into the words, the first
  // and the second pixels of the pairs in turn.
  [[gnu::always_inline]] static __m256i scaled(__m256i x0, __m256i x1) noexcept {
    const __m256i v = _mm256_packus_epi32(x0, x1);
    const __m256i third = _mm256_srli_epi16(
        _mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<int16_t>(kAr30Mul))), 8);
    return _mm256_adds_epu16(_mm256_adds_epu16(v, third), _mm256_set1_epi16(kAr30Round));
  }
  [[gnu::always_inline]] static void store_full(uint8_t* dst, const __m256i (&r)[4],
                                                const __m256i (&g)[4],
                                                const __m256i (&b)[4]) noexcept {
    __m256i low[2], high[2];
#pragma GCC unroll 2
    for (int e = 0; e < 2; ++e) {
      const __m256i sr = scaled(r[e], r[e + 2]);
      const __m256i sg = scaled(g[e], g[e + 2]);
      const __m256i sb = scaled(b[e], b[e + 2]);
      low[e] = _mm256_or_si256(
          _mm256_srli_epi16(sb, 6),
          _mm256_and_si256(_mm256_slli_epi16(sg, 4), _mm256_set1_epi16(static_cast<int16_t>(0xFC00))));
      high[e] = _mm256_or_si256(
          _mm256_or_si256(_mm256_srli_epi16(sg, 12),
                          _mm256_and_si256(_mm256_srli_epi16(sr, 2), _mm256_set1_epi16(0x3FF0))),
          _mm256_set1_epi16(static_cast<int16_t>(0xC000)));
    }
    const __m256i first_lo = _mm256_unpacklo_epi16(low[0], high[0]);
    const __m256i second_lo = _mm256_unpacklo_epi16(low[1], high[1]);
    const __m256i first_hi = _mm256_unpackhi_epi16(low[0], high[0]);
    const __m256i second_hi = _mm256_unpackhi_epi16(low[1], high[1]);
    put(dst, _mm256_unpacklo_epi32(first_lo, second_lo));
    put(dst + 32, _mm256_unpackhi_epi32(first_lo, second_lo));
    put(dst + 64, _mm256_unpacklo_epi32(first_hi, second_hi));
    put(dst + 96, _mm256_unpackhi_epi32(first_hi, second_hi));
  }
};

// ---- Sample loads: 8 samples as 32-bit table indexes. A 16-bit sample is shifted
// down to its value, and one still above 1023 reads as 1023, as the plain source
// policies read it.
template <class Src>
inline __m256i values(__m256i x) noexcept {
  if constexpr (Src::kValueShift > 0) {
    return _mm256_srli_epi32(x, Src::kValueShift);
  } else {
    return _mm256_min_epu32(x, _mm256_set1_epi32(kDeepSampleCount - 1));
  }
}
template <class Src>
inline __m256i luma_lanes(const uint8_t* p) noexcept {
  if constexpr (Src::kLumaBytes == 1) {
    return samples8(p);
  } else {
    return values<Src>(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
}

// The 8 U and 8 V samples of a block. An interleaved row is read from its lower
// pointer (U for NV12 and P010, V for NV21): the first of each pair is the even byte
// (8-bit samples) or the low half of each dword (16-bit samples).
struct ChromaLanes {
  __m256i u, v;
};
template <class Src>
inline ChromaLanes chroma_lanes(const uint8_t* u, const uint8_t* v) noexcept {
  if constexpr (Src::kChromaBytes == Src::kLumaBytes) {
    return {luma_lanes<Src>(u), luma_lanes<Src>(v)};  // two planes
  } else {
    __m256i first, second;
    if constexpr (Src::kLumaBytes == 1) {
      const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u < v ? u : v));
      const __m128i split = _mm_shuffle_epi8(
          pairs, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
      first = _mm256_cvtepu8_epi32(split);
      second = _mm256_cvtepu8_epi32(_mm_srli_si128(split, 8));
    } else {
      const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u < v ? u : v));
      first = values<Src>(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF)));
      second = values<Src>(_mm256_srli_epi32(pairs, 16));
    }
    return u < v ? ChromaLanes{first, second} : ChromaLanes{second, first};
  }
}

// The layout's word of eight pixels from sums with Src::kFraction bits below the
// 8-bit step: 8-bit channels round to the nearest step, the dithered layouts add
// their bias to the whole step below (floor((x + bias 2^f) / 2^f) is floor(x / 2^f)
// + bias), and AR30 takes the sums whole.
template <class Src, int kRow, class Out>
inline __m256i quantize(const Out& out, __m256i r, __m256i g, __m256i b) noexcept {
  constexpr int32_t f = Src::kFraction;
  if constexpr (f > 0 && !requires { Out::kTakesFraction; }) {
    const __m256i round = _mm256_set1_epi32(Out::kBytes >= 3 ? 1 << (f - 1) : 0);
    r = _mm256_srai_epi32(_mm256_add_epi32(r, round), f);
    g = _mm256_srai_epi32(_mm256_add_epi32(g, round), f);
    b = _mm256_srai_epi32(_mm256_add_epi32(b, round), f);
  }
  return out.template words<kRow>(r, g, b);
}

// ---- The channel sums of 8 samples (chroma) and 8 luma samples, 16 pixels a block.

// Read from the colour tables of source layout Src (sources.h) with gathers.
template <class Src>
struct GatherTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 16;
  explicit GatherTerms(const ConvertTables& tables) noexcept : t(Src::colors(tables)) {}
  template <bool kHue>
  void chroma(__m256i us, __m256i vs, __m256i& r, __m256i& g, __m256i& b) const noexcept {
    r = gather(t.r_from_v, vs);
    g = _mm256_add_epi32(gather(t.g_from_u, us), gather(t.g_from_v, vs));
    b = gather(t.b_from_u, us);
    if constexpr (kHue) {
      r = _mm256_add_epi32(r, gather(t.r_from_u_hue, us));
      b = _mm256_add_epi32(b, gather(t.b_from_v_hue, vs));
    }
  }
  __m256i luma(__m256i y) const noexcept { return gather(t.luma_to_rgb, y); }
  const typename Src::Tables& t;
};

// ---- One block: 16 pixels of row 0 (and row 1) from 8 chroma samples; with kRound
// every pixel takes the rounding bias.
template <class Out, class Terms, bool kHue, bool kRow1, bool kRound = false>
inline void convert_block(const Out& out, const Terms& terms, uint8_t* dst0, uint8_t* dst1,
                          const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                          const uint8_t* v) noexcept {
  using Src = typename Terms::Source;
  const auto [us, vs] = chroma_lanes<Src>(u, v);
  __m256i r, g, b;
  terms.template chroma<kHue>(us, vs, r, g, b);
  // Chroma of pixels 0..7 and 8..15: each sample twice.
  const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i r0 = _mm256_permutevar8x32_epi32(r, first),
                r1 = _mm256_permutevar8x32_epi32(r, second);
  const __m256i g0 = _mm256_permutevar8x32_epi32(g, first),
                g1 = _mm256_permutevar8x32_epi32(g, second);
  const __m256i b0 = _mm256_permutevar8x32_epi32(b, first),
                b1 = _mm256_permutevar8x32_epi32(b, second);
  auto row = [&]<int kRow>(uint8_t* dst, const uint8_t* y) {
    const __m256i l0 = terms.luma(luma_lanes<Src>(y));
    const __m256i l1 = terms.luma(luma_lanes<Src>(y + 8 * Src::kLumaBytes));
    Out::put(dst, quantize<Src, kRow>(out, _mm256_add_epi32(l0, r0), _mm256_add_epi32(l0, g0),
                                      _mm256_add_epi32(l0, b0)));
    Out::put(dst + 8 * Out::kBytes,
             quantize<Src, kRow>(out, _mm256_add_epi32(l1, r1), _mm256_add_epi32(l1, g1),
                                 _mm256_add_epi32(l1, b1)));
  };
  row.template operator()<kRound ? 2 : 0>(dst0, y0);
  if constexpr (kRow1) row.template operator()<kRound ? 2 : 1>(dst1, y1);
}

// ---- The channel sums computed from the context's fixed-point form
// (YuvRgbFixedPoint), which reproduces every table entry the family reads, 32 pixels a
// block in 16-bit lanes (Halves), from three planes or an interleaved chroma row.
template <class Src>
struct FixedTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 32;
  struct Term {
    __m128i shift;
    __m256i mul;
  };
  static Term term(YuvRgbFixedTerm t) noexcept {
    return {_mm_cvtsi32_si128(t.shift), _mm256_set1_epi16(t.mul)};
  }
  explicit FixedTerms(const ConvertTables& tables) noexcept {
    const YuvRgbFixedPoint& f = tables.yuv_rgb.fixed;
    luma_lo = _mm256_set1_epi8(static_cast<char>(f.luma_lo));
    luma_hi = _mm256_set1_epi8(static_cast<char>(f.luma_hi));
    // Clamped bytes times 2^shift, the even or the odd ones of each word, by the byte
    // multiply-add; the origin is subtracted after it, shifted alike.
    luma_first = _mm256_set1_epi16(static_cast<int16_t>(1 << f.luma.shift));
    luma_second = _mm256_set1_epi16(static_cast<int16_t>(1 << (f.luma.shift + 8)));
    luma_origin = _mm256_set1_epi16(static_cast<int16_t>(f.luma_origin * (1 << f.luma.shift)));
    luma_add = _mm256_set1_epi16(f.luma_add);
    luma_mul = _mm256_set1_epi16(f.luma.mul);
    set_chroma_terms(*this, f, [](auto t) { return term(t); });
  }
  // q15(x << shift, mul).
  [[gnu::always_inline]] static __m256i apply(const Term& t, __m256i x) noexcept {
    return _mm256_mulhrs_epi16(_mm256_sll_epi16(x, t.shift), t.mul);
  }

  // The 16 chroma samples less 128, in the order 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14
  // 15, the chroma slots of Halves.
  static __m256i chroma_samples(const uint8_t* p) noexcept {
    const __m128i order = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m128i s = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(s), _mm256_set1_epi16(128));
  }
  // The same from an interleaved row (NV12, NV21), read whole from its lower pointer:
  // each 128-bit lane's first and second samples of a pair widened to words in the
  // order 0 1 4 5 2 3 6 7 of the lane, and the 64-bit groups then put in place.
  static void chroma_pair(const uint8_t* u, const uint8_t* v, __m256i& us, __m256i& vs) noexcept {
    if constexpr (Src::kChromaBytes == 1) {
      us = chroma_samples(u);
      vs = chroma_samples(v);
    } else {
      static_assert(Src::kChromaBytes == 2 && Src::kLumaBytes == 1);
      const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u < v ? u : v));
      const __m256i order = _mm256_setr_epi8(0, -1, 2, -1, 8, -1, 10, -1, 4, -1, 6, -1, 12, -1,
                                             14, -1, 0, -1, 2, -1, 8, -1, 10, -1, 4, -1, 6, -1,
                                             12, -1, 14, -1);
      auto place = [](__m256i words) {
        return _mm256_sub_epi16(_mm256_permute4x64_epi64(words, 0xD8), _mm256_set1_epi16(128));
      };
      const __m256i first = place(_mm256_shuffle_epi8(pairs, order));
      const __m256i second = place(_mm256_shuffle_epi8(
          pairs, _mm256_add_epi16(order, _mm256_set1_epi16(1))));  // the odd bytes
      us = u < v ? first : second;
      vs = u < v ? second : first;
    }
  }
  template <bool kHue>
  [[gnu::always_inline]] void chroma(const uint8_t* u, const uint8_t* v, __m256i& r, __m256i& g,
                                     __m256i& b) const noexcept {
    __m256i us, vs;
    chroma_pair(u, v, us, vs);
    __m256i rs = apply(r_from_v, vs);
    const __m256i gs = _mm256_add_epi16(apply(g_from_u, us), apply(g_from_v, vs));
    __m256i bs = apply(b_from_u, us);
    if constexpr (kHue) {
      rs = _mm256_add_epi16(rs, apply(r_from_u_hue, us));
      bs = _mm256_add_epi16(bs, apply(b_from_v_hue, vs));
    }
    r = rs;
    g = gs;
    b = bs;
  }
  // 32 luma samples: clamped as bytes, their 4-byte groups put in the order 0 2 4 6 |
  // 1 3 5 7, and the even and the odd bytes widened into the two halves.
  [[gnu::always_inline]] Halves luma(const uint8_t* y) const noexcept {
    return luma_each(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)));
  }
  // The same from 32 samples in pixel order in a vector (the gathered scaled rows).
  [[gnu::always_inline]] Halves luma_each(__m256i s) const noexcept {
    s = _mm256_min_epu8(_mm256_max_epu8(s, luma_lo), luma_hi);
    s = _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    auto line = [&](__m256i scaled) {
      return _mm256_add_epi16(
          _mm256_mulhrs_epi16(_mm256_sub_epi16(scaled, luma_origin), luma_mul), luma_add);
    };
    return {line(_mm256_maddubs_epi16(s, luma_first)), line(_mm256_maddubs_epi16(s, luma_second))};
  }

  __m256i luma_lo, luma_hi, luma_first, luma_second, luma_origin, luma_add, luma_mul;
  Term b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
};

template <class Out, class Terms, bool kHue, bool kRow1, bool kRound = false>
  requires std::is_same_v<Terms, FixedTerms<typename Terms::Source>>
[[gnu::always_inline]] inline void convert_block(const Out& out, const Terms& terms,
                                                 uint8_t* dst0, uint8_t* dst1, const uint8_t* y0,
                                                 const uint8_t* y1, const uint8_t* u,
                                                 const uint8_t* v) noexcept {
  __m256i cr, cg, cb;
  terms.template chroma<kHue>(u, v, cr, cg, cb);
  const Halves r{cr, cr}, g{cg, cg}, b{cb, cb};
  const Halves l0 = terms.luma(y0);
  out.template store16<kRound ? 2 : 0>(dst0, l0 + r, l0 + g, l0 + b);
  if constexpr (kRow1) {
    const Halves l1 = terms.luma(y1);
    out.template store16<kRound ? 2 : 1>(dst1, l1 + r, l1 + g, l1 + b);
  }
}

// ---- 10-bit sources, 32 pixels a block: sums in 32-bit lanes, eight a vector, in the
// slots of Halves. Each 16 luma samples are read with their 64-bit groups in the order
// 0 2 1 3, so that their even and their odd samples (vectors 0 and 1 of a half row)
// hold the pixels 0 2 8 10 | 4 6 12 14 and the next pixel of each, and their chroma
// samples 0 1 4 5 | 2 3 6 7, read alike, are in the same lanes; the signed pack of the
// two half rows' vectors then gives the Halves of 16-bit layouts. Every entry is below
// 2^18 in magnitude, so a sum of three fits 32 bits and, in whole steps, 16 bits. The
// entries come from the fixed-point form of the 10-bit tables (DeepYuvRgbFixedPoint),
// which reproduces every entry the family reads: a multiply, the bias of the value's
// run of 128 codes (one dword permute over the eight biases of a form in wide runs),
// an arithmetic shift.

// The chroma sums of a block's 16 chroma samples: samples 0..7 in [0], 8..15 in [1].
struct DeepSums {
  __m256i r[2], g[2], b[2];
};

template <class Src>
struct DeepFixedTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 32;
  static_assert(kDeepRuns == 16 && kDeepWideRunBits == kDeepRunBits + 1,
                "one dword permute picks the bias of a run of 128 codes");
  static_assert(Src::kLumaBytes == 2 && Src::kFraction == kDeepFraction);
  struct Term {
    __m256i mul, bias;
    __m128i shift;
  };
  // The bias of each run of 128 codes (the first of its two runs of 64: the form is
  // in wide runs, so both are the same). `add` whole entries are added to every entry
  // (room for up to 255 is checked when the form is derived).
  static Term term(const DeepFixedTerm& t, int32_t add = 0) noexcept {
    std::array<int32_t, 8> wide{};
    for (size_t r = 0; r < wide.size(); ++r) wide[r] = t.bias[2 * r] + (add << t.shift);
    return {_mm256_set1_epi32(t.mul),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide.data())),
            _mm_cvtsi32_si128(t.shift)};
  }
  // The run of 128 codes of each value.
  [[gnu::always_inline]] static __m256i runs_of(__m256i code) noexcept {
    return _mm256_srli_epi32(code, kDeepWideRunBits);
  }
  [[gnu::always_inline]] static __m256i apply(const Term& t, __m256i code, __m256i run) noexcept {
    return _mm256_sra_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(code, t.mul), _mm256_permutevar8x32_epi32(t.bias, run)),
        t.shift);
  }

  // The luma term with the rounding of the 8-bit layouts added, and its clamp.
  static constexpr int32_t kRounding = 1 << (kDeepFraction - 1);
  struct Luma {
    Term term;
    __m256i lo, hi;
  };
  static Luma luma_of(const DeepYuvRgbFixedPoint& f, int32_t add) noexcept {
    return {term(f.luma, add), _mm256_set1_epi32(f.luma_min + add),
            _mm256_set1_epi32(f.luma_max + add)};
  }

  explicit DeepFixedTerms(const ConvertTables& tables) noexcept {
    const DeepYuvRgbFixedPoint& f = tables.yuv_rgb_deep.fixed;
    luma_plain = luma_of(f, 0);
    luma_rounded = luma_of(f, kRounding);
    set_chroma_terms(*this, f, [](auto t) { return term(t); });
  }

  // 16 samples of a 16-bit row, 64-bit groups in the order 0 2 1 3.
  static __m256i load_placed(const uint8_t* p) noexcept {
    return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                    0xD8);
  }
  // The even and the odd values of 16 placed samples (one above 1023 reads as 1023).
  [[gnu::always_inline]] static void split(__m256i x, __m256i& even, __m256i& odd) noexcept {
    if constexpr (Src::kValueShift > 0) {
      even = _mm256_srli_epi32(_mm256_slli_epi32(x, 16), 16 + Src::kValueShift);
      odd = _mm256_srli_epi32(x, 16 + Src::kValueShift);
    } else {
      const __m256i held = _mm256_min_epu16(x, _mm256_set1_epi16(kDeepSampleCount - 1));
      even = _mm256_and_si256(held, _mm256_set1_epi32(0xFFFF));
      odd = _mm256_srli_epi32(held, 16);
    }
  }
  // The luma codes of a block row: the even and odd samples of pixels 0..15, then of
  // 16..31.
  [[gnu::always_inline]] static void luma_codes(const uint8_t* y, __m256i (&code)[4]) noexcept {
    split(load_placed(y), code[0], code[1]);
    split(load_placed(y + 32), code[2], code[3]);
  }
  // The U and V values of 8 chroma samples in the lanes 0 1 4 5 | 2 3 6 7. An
  // interleaved row (P010) is read from its lower pointer: 8 pairs are 8 dwords, the
  // first of each pair in the low half.
  [[gnu::always_inline]] static void chroma_values(const uint8_t* u, const uint8_t* v,
                                                   __m256i& us, __m256i& vs) noexcept {
    if constexpr (Src::kChromaBytes == Src::kLumaBytes) {
      auto plane = [](const uint8_t* p) {
        return _mm256_permute4x64_epi64(
            values<Src>(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))),
            0xD8);
      };
      us = plane(u);
      vs = plane(v);
    } else {
      const __m256i pairs = load_placed(u < v ? u : v);
      const __m256i first = _mm256_srli_epi32(_mm256_slli_epi32(pairs, 16), 16 + Src::kValueShift);
      const __m256i second = _mm256_srli_epi32(pairs, 16 + Src::kValueShift);
      us = u < v ? first : second;
      vs = u < v ? second : first;
    }
  }

  template <bool kHue>
  [[gnu::always_inline]] DeepSums chroma(const uint8_t* u, const uint8_t* v) const noexcept {
    DeepSums c;
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      __m256i us, vs;
      chroma_values(u + 8 * h * Src::kChromaBytes, v + 8 * h * Src::kChromaBytes, us, vs);
      const __m256i ur = runs_of(us), vr = runs_of(vs);
      c.r[h] = apply(r_from_v, vs, vr);
      c.g[h] = _mm256_add_epi32(apply(g_from_u, us, ur), apply(g_from_v, vs, vr));
      c.b[h] = apply(b_from_u, us, ur);
      if constexpr (kHue) {
        c.r[h] = _mm256_add_epi32(c.r[h], apply(r_from_u_hue, us, ur));
        c.b[h] = _mm256_add_epi32(c.b[h], apply(b_from_v_hue, vs, vr));
      }
    }
    return c;
  }
  template <int32_t kAdd>
  [[gnu::always_inline]] __m256i luma(__m256i y) const noexcept {
    static_assert(kAdd == 0 || kAdd == kRounding);
    const Luma& l = kAdd != 0 ? luma_rounded : luma_plain;
    return _mm256_min_epi32(_mm256_max_epi32(apply(l.term, y, runs_of(y)), l.lo), l.hi);
  }

  Luma luma_plain, luma_rounded;
  Term b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
};

// A block row's 32 sums (vectors: even and odd pixels of 0..15, then of 16..31), in
// whole steps clamped to 0..255, as Halves: the unsigned pack clamps to 0..65535, so
// the high byte is the clip of the whole steps. (The dithered layouts add a bias below
// one step of their fields before they clamp and shift, so a whole step below 0 or above
// 255 gives the field that 0 or 255 gives.)
inline Halves whole_steps(const __m256i (&x)[4]) noexcept {
  return {_mm256_srli_epi16(_mm256_packus_epi32(x[0], x[2]), kDeepFraction),
          _mm256_srli_epi16(_mm256_packus_epi32(x[1], x[3]), kDeepFraction)};
}

// 32 pixels of a layout without a Halves store (RGB24, the palette) from whole steps in
// Halves: the words put back in pixel order, widened, and stored eight at a time.
template <int kRow, class Out>
[[gnu::always_inline]] inline void store_in_order(const Out& out, uint8_t* dst, const Halves& r,
                                                  const Halves& g, const Halves& b) noexcept {
  auto in_order = [](const Halves& h, __m256i (&w)[4]) {
    const __m256i lo = _mm256_permute4x64_epi64(_mm256_unpacklo_epi16(h.a, h.b), 0xD8);
    const __m256i hi = _mm256_permute4x64_epi64(_mm256_unpackhi_epi16(h.a, h.b), 0xD8);
    w[0] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(lo));
    w[1] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(lo, 1));
    w[2] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(hi));
    w[3] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(hi, 1));
  };
  __m256i rw[4], gw[4], bw[4];
  in_order(r, rw);
  in_order(g, gw);
  in_order(b, bw);
  for (int k = 0; k < 4; ++k) {
    Out::put(dst + 8 * k * Out::kBytes, out.template words<kRow>(rw[k], gw[k], bw[k]));
  }
}

// One block of a 10-bit source: 32 pixels of row 0 (and row 1) from 16 chroma samples;
// with kRound every pixel takes the rounding bias. AR30 takes the full sums; the 8-bit
// layouts their whole steps rounded to the nearest (the rounding folded into the luma
// term); the dithered layouts their whole steps below. (Inlined so that the sums stay
// in registers.)
template <class Out, class Terms, int kRow>
[[gnu::always_inline]] inline void deep_row(const Out& out, const Terms& terms, const DeepSums& c,
                                            uint8_t* dst, const uint8_t* y) noexcept {
  constexpr bool kFull = requires { Out::kTakesFraction; };
  constexpr int32_t kNearest = !kFull && Out::kBytes >= 3 ? Terms::kRounding : 0;
  __m256i code[4];
  Terms::luma_codes(y, code);
  __m256i r[4], g[4], b[4];
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    const __m256i l = terms.template luma<kNearest>(code[q]);
    r[q] = _mm256_add_epi32(l, c.r[q >> 1]);
    g[q] = _mm256_add_epi32(l, c.g[q >> 1]);
    b[q] = _mm256_add_epi32(l, c.b[q >> 1]);
  }
  if constexpr (kFull) {
    Out::store_full(dst, r, g, b);
  } else if constexpr (requires { out.template store16<kRow>(dst, Halves{}, Halves{}, Halves{}); }) {
    out.template store16<kRow>(dst, whole_steps(r), whole_steps(g), whole_steps(b));
  } else {
    store_in_order<kRow>(out, dst, whole_steps(r), whole_steps(g), whole_steps(b));
  }
}

template <class Out, class Terms, bool kHue, bool kRow1, bool kRound = false>
  requires std::is_same_v<Terms, DeepFixedTerms<typename Terms::Source>>
[[gnu::always_inline]] inline void convert_block(const Out& out, const Terms& terms,
                                                 uint8_t* dst0, uint8_t* dst1, const uint8_t* y0,
                                                 const uint8_t* y1, const uint8_t* u,
                                                 const uint8_t* v) noexcept {
  const DeepSums c = terms.template chroma<kHue>(u, v);
  deep_row<Out, Terms, kRound ? 2 : 0>(out, terms, c, dst0, y0);
  if constexpr (kRow1) deep_row<Out, Terms, kRound ? 2 : 1>(out, terms, c, dst1, y1);
}

// ---- Whole-row steps on stored pixels.
template <class Out>
struct RowSteps {
  static constexpr int32_t kB = Out::kBytes;

  static __m256i average(__m256i a, __m256i b) noexcept {
    return _mm256_add_epi32(
        _mm256_and_si256(a, b),
        _mm256_and_si256(_mm256_srli_epi32(_mm256_xor_si256(a, b), 1),
                         _mm256_set1_epi32(static_cast<int>(Out::kAverageMask))));
  }
  static __m256i load(const uint8_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  // The average of pixel a and pixel b, one pixel, stored at dst.
  static void average_pixel(const Out& out, uint8_t* dst, const uint8_t* a,
                            const uint8_t* b) noexcept {
    if constexpr (kB == 1) {
      *dst = out.average(*a, *b);
    } else if constexpr (kB == 3) {
      for (int i = 0; i < 3; ++i) dst[i] = static_cast<uint8_t>(average_word<0x7F>(a[i], b[i]));
    } else {
      uint32_t x = 0, y = 0;
      std::memcpy(&x, a, kB);
      std::memcpy(&y, b, kB);
      const uint32_t w = average_word<Out::kAverageMask>(x, y);
      std::memcpy(dst, &w, kB);
    }
  }

  // dst pixels 2k and 2k + 1 = a[k] and average(a[k], b[k]), for k < n: whole
  // vectors interleave 32-bit or 16-bit pixels; other sizes and the row end go one
  // pixel at a time.
  static void expand(const Out& out, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                     int64_t n) noexcept {
    int64_t k = 0;
    if constexpr (kB == 4 || kB == 2) {
      for (; k + 32 / kB <= n; k += 32 / kB) {
        const __m256i va = load(a + k * kB);
        const __m256i vm = average(va, load(b + k * kB));
        const __m256i lo = kB == 4 ? _mm256_unpacklo_epi32(va, vm) : _mm256_unpacklo_epi16(va, vm);
        const __m256i hi = kB == 4 ? _mm256_unpackhi_epi32(va, vm) : _mm256_unpackhi_epi16(va, vm);
        uint8_t* o = dst + 2 * k * kB;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
      }
    }
    for (; k < n; ++k) {
      std::memcpy(dst + 2 * k * kB, a + k * kB, kB);
      average_pixel(out, dst + (2 * k + 1) * kB, a + k * kB, b + k * kB);
    }
  }

  // dst[r][j] = table[r][idx[j] - base], for r < rows and j < n (idx never
  // decreases): a whole vector where its eight units lie within sixteen pixels of the
  // tables (a shrinking walk skips units; two permutes and a blend), the permute formed
  // once for all rows; one pixel at a time elsewhere. The tables have room for a window
  // past their last unit. One row and two rows, the common cases (a shrinking
  // driver converts many rows alone), have loops of their own, so that the row
  // pointers stay in registers.
  static void place(const Out& /*out*/, int32_t rows, uint8_t* const* dst,
                    const uint8_t* const* table, const uint32_t* idx, int64_t n,
                    uint32_t base) noexcept {
    if constexpr (kB == 4) {
      if (rows == 1) return place_rows<1>(rows, dst, table, idx, n, base);
      if (rows == 2) return place_rows<2>(rows, dst, table, idx, n, base);
    }
    place_rows<0>(rows, dst, table, idx, n, base);
  }
  // kRows rows, or `rows` (at most 3) where kRows is 0.
  template <int32_t kRows>
  static void place_rows(int32_t rows, uint8_t* const* dst_of, const uint8_t* const* table_of,
                         const uint32_t* idx, int64_t n, uint32_t base) noexcept {
    constexpr int32_t kMost = kRows > 0 ? kRows : 3;
    const int32_t count = kRows > 0 ? kRows : rows;
    uint8_t* dst[kMost];
    const uint8_t* table[kMost];
    for (int32_t r = 0; r < count; ++r) {
      dst[r] = dst_of[r];
      table[r] = table_of[r];
    }
    int64_t j = 0;
    if constexpr (kB == 4) {
      for (; j + 8 <= n; j += 8) {
        if (idx[j + 7] - idx[j] >= 16) {
          for (int32_t r = 0; r < count; ++r) {
            for (int64_t i = j; i < j + 8; ++i) put_pixel(dst[r], table[r], idx, i, base);
          }
          continue;
        }
        const __m256i rel =
            _mm256_sub_epi32(load_units(idx + j), _mm256_set1_epi32(static_cast<int>(idx[j])));
        const ptrdiff_t at = static_cast<ptrdiff_t>(idx[j] - base) * kB;
        const __m256i upper = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7));
        for (int32_t r = 0; r < count; ++r) {
          const uint8_t* w = table[r] + at;
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst[r] + j * kB),
                              _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(load(w), rel),
                                                 _mm256_permutevar8x32_epi32(load(w + 32), rel),
                                                 upper));
        }
      }
    }
    for (int32_t r = 0; r < count; ++r) {
      for (int64_t i = j; i < n; ++i) put_pixel(dst[r], table[r], idx, i, base);
    }
  }
  static void put_pixel(uint8_t* dst, const uint8_t* table, const uint32_t* idx, int64_t j,
                        uint32_t base) noexcept {
    std::memcpy(dst + j * kB, table + static_cast<ptrdiff_t>(idx[j] - base) * kB, kB);
  }
  static __m256i load_units(const uint32_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  // dst[k] = src[2k], for k < n.
  static void evens(uint8_t* dst, const uint8_t* src, int64_t n) noexcept {
    for (int64_t k = 0; k < n; ++k) std::memcpy(dst + k * kB, src + 2 * k * kB, kB);
  }

  // dst = average(a, b), pixel by pixel, over n pixels.
  static void average_rows(const Out& out, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                           int64_t n) noexcept {
    int64_t j = 0;
    if constexpr (kB != 1) {
      // Rgb24 steps by 10 pixels and stores 32 bytes: the 2 extra are byte averages too.
      for (; j * kB + 32 <= n * kB; j += 32 / kB) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j * kB),
                            average(load(a + j * kB), load(b + j * kB)));
      }
    }
    for (; j < n; ++j) average_pixel(out, dst + j * kB, a + j * kB, b + j * kB);
  }
};

constexpr int32_t kVectorBytes = 32;
// Converting every sample of a shrinking row in blocks beats the plain converter,
// which converts only the shown samples, except into the palette: its slots are one
// more gather a pixel.
template <class Out>
constexpr bool kShrinkPays = !std::is_same_v<Out, OutPalette>;

#include "yuv_to_rgb/x86/gathered_blocks.h"
#include "yuv_to_rgb/x86/rows.h"

// ---- SCALE_SHRINK pair rows of RGB32 and BGR32 from three 8-bit planes with a
// fixed-point form, gathered. These layouts keep 8 bits a channel and take no bias, so
// a pixel depends only on its luma and chroma samples, dithered pair or not. So 32
// positions at a time, in two halves of 16, one per 128-bit lane: each half's luma
// samples are picked from the 32 from its first one (two in-lane byte shuffles, of
// the window's low and of its high 16 bytes, bit 7 of each control zeroing the bytes
// the other one takes), its chroma samples c(k) = (k + phase) / 2 from the 16 from its
// first one (one shuffle), and the 32 pixels are converted with a chroma sample each
// and stored in place: no stack rows, nothing placed. 16 positions span at most 31
// samples while S <= 2D; shrinking further keeps the stack rows (or the plain
// converter). Near the row's end a half's windows start 32 luma (16 chroma) samples
// before it, its controls moved on alike, so reads stay within the row; rows of
// fewer than 32 samples, and of 2^14 pixels or more, keep the stack rows, and a last
// partial block stores only its own pixels.
//
// The units of 32 positions at a time in two vectors of 16 16-bit lanes, kept in
// registers: position j shows floor((j S + c) / D) (UnitWalk's closed form; c = S / 2 -
// S + D shrinking, which is 0..D - 1 for S <= 2D, so position 0 follows it too), never
// past S - 1. Vector 0 holds positions 0..7 in its low 128-bit lane and 16..23 in its
// high one, vector 1 the next eight of each, so that packing the two vectors' bytes
// gives each half's positions in order in its lane. Each lane holds the quotient and
// remainder of its position, stepped on by those of 8 and 32 steps. D below 2^14 keeps
// a remainder and a step's (below 2 D) within signed 16-bit lanes, and units (below S
// <= 2D, or a little above it past the row's end) within unsigned ones.
class BlockWalk {
 public:
  static constexpr int32_t kMostRange = 1 << 14;
  BlockWalk(int32_t d, int32_t s, int64_t c) noexcept
      : range_(_mm256_set1_epi16(static_cast<int16_t>(d))),
        below_(_mm256_set1_epi16(static_cast<int16_t>(d - 1))),
        last_(_mm256_set1_epi16(static_cast<int16_t>(s - 1))) {
    const int64_t d64 = d;
    struct Division {
      int32_t q, r;
    };
    auto divide = [&](int64_t x) {
      return Division{static_cast<int32_t>(x / d64), static_cast<int32_t>(x % d64)};
    };
    const Division one = divide(s), first = divide(c);
    // Lane offset o (below 24) in 32-bit lanes: c + o S = (q(c) + o q(S)) D + r(c) +
    // o r(S), the last part below 24 D, brought below D by subtracting 16 D, 8 D, 4 D,
    // 2 D and D where they fit; then packed into the 16-bit lanes.
    auto lanes = [&](__m256i offset, __m256i& q, __m256i& r) {
      q = _mm256_add_epi32(_mm256_set1_epi32(first.q),
                           _mm256_mullo_epi32(offset, _mm256_set1_epi32(one.q)));
      r = _mm256_add_epi32(_mm256_set1_epi32(first.r),
                           _mm256_mullo_epi32(offset, _mm256_set1_epi32(one.r)));
      for (int32_t k = 16; k >= 1; k >>= 1) {
        const __m256i over = _mm256_cmpgt_epi32(r, _mm256_set1_epi32(k * d - 1));
        r = _mm256_sub_epi32(r, _mm256_and_si256(over, _mm256_set1_epi32(k * d)));
        q = _mm256_sub_epi32(q, _mm256_and_si256(over, _mm256_set1_epi32(-k)));
      }
    };
    __m256i q0, r0, q1, r1;
    lanes(_mm256_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19), q0, r0);
    lanes(_mm256_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23), q1, r1);
    q_ = _mm256_packus_epi32(q0, q1);
    r_ = _mm256_packus_epi32(r0, r1);
    const Division eight = divide(8 * int64_t{s}), all = divide(32 * int64_t{s});
    dq8_ = _mm256_set1_epi16(static_cast<int16_t>(eight.q));
    dr8_ = _mm256_set1_epi16(static_cast<int16_t>(eight.r));
    dq32_ = _mm256_set1_epi16(static_cast<int16_t>(all.q));
    dr32_ = _mm256_set1_epi16(static_cast<int16_t>(all.r));
  }

  // Moves on by `periods` periods of `units` samples (`blocks` blocks each): the
  // positions of a whole number of periods, over which the remainders come back to
  // where they were.
  void skip(int64_t periods, int64_t /*blocks*/, int64_t units) noexcept {
    q_ = _mm256_add_epi16(q_, _mm256_set1_epi16(static_cast<int16_t>(periods * units)));
  }

  // The units of the next 32 positions into u[0..1]; then steps on.
  [[gnu::always_inline]] void next(__m256i (&u)[2]) noexcept {
    // q + 1 where the remainder reached D (the compare gives -1 there).
    u[0] = _mm256_min_epu16(_mm256_sub_epi16(q_, _mm256_cmpgt_epi16(r_, below_)), last_);
    const __m256i r = _mm256_add_epi16(r_, dr8_);
    u[1] = _mm256_min_epu16(
        _mm256_sub_epi16(_mm256_add_epi16(q_, dq8_), _mm256_cmpgt_epi16(r, below_)), last_);
    const __m256i r32 = _mm256_add_epi16(r_, dr32_);
    const __m256i wrap = _mm256_cmpgt_epi16(r32, below_);
    r_ = _mm256_sub_epi16(r32, _mm256_and_si256(wrap, range_));
    q_ = _mm256_sub_epi16(_mm256_add_epi16(q_, dq32_), wrap);
  }

 private:
  __m256i q_, r_, range_, below_, last_;
  __m256i dq8_, dr8_, dq32_, dr32_;  // of 8 and 32 steps
};

// One body serves both families and both hue settings (a branch per block, always
// taken the same way), to keep the compiled code small.
struct GatheredRows {
  using Terms = FixedTerms<Planar8Source>;
  using Out = Out32<Rgb32, false>;
  static constexpr int32_t kBlock = 32;

  // Where a block's samples are: the shuffle controls that pick each position's luma
  // sample from the low and from the high 16 bytes of its half's luma window, and its
  // chroma sample from its half's chroma window; the windows' first samples.
  struct Gather {
    __m256i low, high, chroma;
    uint32_t base[2], chroma_base[2];
  };
  // From the units of its positions (never decreasing, 16 of a half within 31 samples).
  [[gnu::always_inline]] static Gather gather(const __m256i (&units)[2], int32_t phase) noexcept {
    // Each half's first unit in its lane's eight words.
    const __m256i first = _mm256_shuffle_epi8(
        units[0], _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                                   1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1));
    const __m256i rel = _mm256_packus_epi16(_mm256_sub_epi16(units[0], first),
                                            _mm256_sub_epi16(units[1], first));
    const uint32_t base0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(units[0])) & 0xFFFF;
    const uint32_t base1 = static_cast<uint32_t>(_mm256_extract_epi16(units[0], 8));
    const uint32_t p = static_cast<uint32_t>(phase);
    // c(base + r) = (base + phase) / 2 + (r + odd) / 2, odd the parity of base + phase
    // (each half's in every byte of its lane); r + odd is at most 31.
    const __m256i odd = _mm256_shuffle_epi8(
        _mm256_and_si256(_mm256_add_epi16(first, _mm256_set1_epi16(static_cast<int16_t>(phase))),
                         _mm256_set1_epi16(1)),
        _mm256_setzero_si256());
    const __m256i crel = _mm256_and_si256(_mm256_srli_epi16(_mm256_add_epi8(rel, odd), 1),
                                          _mm256_set1_epi8(0x7F));
    // Bytes 0..15 of the window's low half, 16..31 of its high half; 0x70 and -16 set
    // bit 7 in the others.
    return {_mm256_add_epi8(rel, _mm256_set1_epi8(0x70)),
            _mm256_sub_epi8(rel, _mm256_set1_epi8(16)),
            crel,
            {base0, base1},
            {(base0 + p) >> 1, (base1 + p) >> 1}};
  }

  // The chroma sums of 32 pixels from one U and one V sample each, in pixel order in
  // a vector, in the slots of Halves as FixedTerms::luma places luma: a sample less
  // 128 is its byte with the top bit flipped, read signed, and the byte multiply-add
  // with 2^shift in the first (second) byte of each word widens the first (second)
  // samples of the words and shifts them in one step (shifts are at most 3), ahead of
  // the term's rounding multiply-high.
  struct ChromaTerms {
    struct Term {
      __m256i first, second, mul;
    };
    static Term term(YuvRgbFixedTerm t) noexcept {
      return {_mm256_set1_epi16(static_cast<int16_t>(1 << t.shift)),
              _mm256_set1_epi16(static_cast<int16_t>(1 << (t.shift + 8))),
              _mm256_set1_epi16(t.mul)};
    }
    explicit ChromaTerms(const ConvertTables& tables) noexcept {
      const YuvRgbFixedPoint& f = tables.yuv_rgb.fixed;
      set_chroma_terms(*this, f, [](auto t) { return term(t); });
    }
    [[gnu::always_inline]] static Halves apply(const Term& t, __m256i x) noexcept {
      return {_mm256_mulhrs_epi16(_mm256_maddubs_epi16(t.first, x), t.mul),
              _mm256_mulhrs_epi16(_mm256_maddubs_epi16(t.second, x), t.mul)};
    }
    template <bool kHue>
    [[gnu::always_inline]] void sums(__m256i u, __m256i v, Halves& r, Halves& g,
                                     Halves& b) const noexcept {
      auto centred = [](__m256i bytes) {
        return _mm256_xor_si256(
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)),
            _mm256_set1_epi8(static_cast<char>(0x80)));
      };
      const __m256i us = centred(u), vs = centred(v);
      r = apply(r_from_v, vs);
      g = apply(g_from_u, us) + apply(g_from_v, vs);
      b = apply(b_from_u, us);
      if constexpr (kHue) {
        r = r + apply(r_from_u_hue, us);
        b = b + apply(b_from_v_hue, vs);
      }
    }
    Term b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
  };

  // The 16 bytes from p + at0 in the low lane, from p + at1 in the high one.
  static __m256i window(const uint8_t* p, uint32_t at0, uint32_t at1) noexcept {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + at1),
                               reinterpret_cast<const __m128i*>(p + at0));
  }

  // The first n pixels (1..32) of a block from its sums; BGR32 is RGB32 with red and
  // blue swapped.
  [[gnu::always_inline]] static void put(uint8_t* dst, const Halves& l, const Halves& r,
                                         const Halves& g, const Halves& b, int32_t n,
                                         bool swap) noexcept {
    const Halves rs = l + r, bs = l + b;
    if (n == kBlock) [[likely]] {
      Out::words16(swap ? bs : rs, l + g, swap ? rs : bs,
                   [dst](int k, __m256i w) { Out::put(dst + 32 * k, w); });
      return;
    }
    Out::words16(swap ? bs : rs, l + g, swap ? rs : bs, [dst, n](int k, __m256i w) {
      uint8_t* at = dst + 32 * k;
      if (n >= 8 * k + 8) {
        Out::put(at, w);
      } else if (n > 8 * k) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - 8 * k),
                                                 _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(at), lanes, w);
      }
    });
  }

  // The positions of g, the first n of them stored. s luma and cs chroma samples.
  [[gnu::always_inline]] static void block(const Terms& terms, const ChromaTerms& chroma_terms,
                                           uint8_t* dst0, uint8_t* dst1,
                                           const Gather& g, int32_t n, const uint8_t* y0,
                                           const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                           uint32_t s, uint32_t cs, bool hue, bool swap) noexcept {
    uint32_t b0 = g.base[0], b1 = g.base[1], c0 = g.chroma_base[0], c1 = g.chroma_base[1];
    __m256i low = g.low, high = g.high, chroma = g.chroma;
    if (b1 + 32 > s) [[unlikely]] {
      // Windows that would pass the row's end start 32 samples (16 chroma samples)
      // before it; the controls move on by as much. (Half 1 starts at or after half 0,
      // and its chroma window ends by the row's end while its luma window does.)
      const uint32_t l0 = std::min(b0, s - 32), l1 = std::min(b1, s - 32);
      const uint32_t k0 = std::min(c0, cs - 16), k1 = std::min(c1, cs - 16);
      auto bytes = [](uint32_t lo, uint32_t hi) {
        return _mm256_setr_m128i(_mm_set1_epi8(static_cast<char>(lo)),
                                 _mm_set1_epi8(static_cast<char>(hi)));
      };
      const __m256i moved = bytes(b0 - l0, b1 - l1);
      low = _mm256_add_epi8(low, moved);
      high = _mm256_add_epi8(high, moved);
      chroma = _mm256_add_epi8(chroma, bytes(c0 - k0, c1 - k1));
      b0 = l0;
      b1 = l1;
      c0 = k0;
      c1 = k1;
    }
    // The lines a few blocks on: a row of a large source comes from memory, and a
    // prefetch past the row's end never faults.
    _mm_prefetch(reinterpret_cast<const char*>(y0 + b1 + 512), _MM_HINT_T0);
    if (dst1) _mm_prefetch(reinterpret_cast<const char*>(y1 + b1 + 512), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(u + c1 + 256), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(v + c1 + 256), _MM_HINT_T0);
    auto luma = [&](const uint8_t* y) {
      return terms.luma_each(_mm256_or_si256(_mm256_shuffle_epi8(window(y, b0, b1), low),
                                             _mm256_shuffle_epi8(window(y + 16, b0, b1), high)));
    };
    const __m256i us = _mm256_shuffle_epi8(window(u, c0, c1), chroma);
    const __m256i vs = _mm256_shuffle_epi8(window(v, c0, c1), chroma);
    Halves r, gs, b;
    if (hue) {
      chroma_terms.sums<true>(us, vs, r, gs, b);
    } else {
      chroma_terms.sums<false>(us, vs, r, gs, b);
    }
    put(dst0, luma(y0), r, gs, b, n, swap);
    if (dst1) put(dst1, luma(y1), r, gs, b, n, swap);
  }

  // Positions j of the row show units floor((j S + c) / D) (BlockWalk).
  [[gnu::noinline]] static void rows(uint8_t* dst0, uint8_t* dst1, int32_t d, const uint8_t* y0,
                                     const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                     int32_t phase, int32_t s, bool hue, bool swap,
                                     const ConvertTables& tables) noexcept {
    const Terms terms(tables);
    const ChromaTerms chroma_terms(tables);
    const uint32_t cs = static_cast<uint32_t>(((s - 1 + phase) >> 1) + 1);  // chroma samples read
    const int64_t c = (s >> 1) - int64_t{s} + d;
    BlockWalk walk(d, s, c);
    // Positions below `closed` show floor((j S + c) / D) unchanged: their units are
    // below S.
    const int64_t closed = (int64_t{s} * d - c - 1) / s + 1;
    using Units = __m256i[2];
    gathered_blocks<kBlock, Units, Gather>(
        d, s, closed, walk, [phase](const Units& units) { return gather(units, phase); },
        [](Gather g, uint32_t shift) {
          g.base[0] += shift;
          g.base[1] += shift;
          g.chroma_base[0] += shift >> 1;
          g.chroma_base[1] += shift >> 1;
          return g;
        },
        [&](int32_t j, const Gather& g, int32_t n) {
          const ptrdiff_t o = static_cast<ptrdiff_t>(j) * Out::kBytes;
          block(terms, chroma_terms, dst0 + o, dst1 ? dst1 + o : nullptr, g, n, y0, y1, u, v,
                static_cast<uint32_t>(s), cs, hue, swap);
        });
  }

  template <class Layout, bool kHue>
  static void pair_shrink(CK_YUV_PAIR_ARGS) noexcept {
    if (d <= 0 || s <= 0) return;
    if (int64_t{s} > 2 * int64_t{d} || s < 32 || d >= BlockWalk::kMostRange) {
      Converters<Layout, kHue, Terms>::pair_shrink(dst_row0, dst_row1, d, y_row0, y_row1, u_row,
                                                   v_row, phase, s, tables);
      return;
    }
    rows(dst_row0, dst_row1, d, y_row0, y_row1, u_row, v_row, phase & 1, s, kHue,
         Layout::kSwapped, tables);
  }

  template <class Layout, bool kHue>
  static void install(YuvRgbKernels& k) noexcept {
    k.pair[kHue][Layout::Px::kFormat][SCALE_SHRINK] = &pair_shrink<Layout, kHue>;
  }
  static void install_all(YuvRgbKernels& k) noexcept {
    install<Out32<Rgb32, false>, false>(k);
    install<Out32<Rgb32, false>, true>(k);
    install<Out32<Bgr32, true>, false>(k);
    install<Out32<Bgr32, true>, true>(k);
  }
};

// The 32-bit, 24-bit and 16-bit layouts of source layout `kind`.
template <class Terms>
void install_fixed_layouts(YuvRgbKernels& k, YuvSourceKind kind) noexcept {
  install_layout<Terms, Out32<Rgb32, false>>(k, kind);
  install_layout<Terms, Out32<Bgr32, true>>(k, kind);
  install_layout<Terms, Out24>(k, kind);
  install_layout<Terms, Out16<Rgb565, 6>>(k, kind);
  install_layout<Terms, Out16<Rgb555, 5>>(k, kind);
}

}  // namespace

// NV12 and NV21 share their converters: the dispatcher hands over the chroma pointers
// so that u points at U either way.
void override_yuv_rgb_rows(YuvRgbKernels& k, YuvRgbForm form) noexcept {
  install_layouts<GatherTerms<Planar8Source>>(k, SRC_PLANAR8);
  install_layouts<GatherTerms<Interleaved8Source>>(k, SRC_NV12);
  install_layouts<GatherTerms<Interleaved8Source>>(k, SRC_NV21);
  if (has_deep_wide_runs(form)) {
    install_layouts<DeepFixedTerms<P010Source>>(k, SRC_P010);
    install_layouts<DeepFixedTerms<I010Source>>(k, SRC_I010);
  } else {
    install_layouts<GatherTerms<P010Source>>(k, SRC_P010);
    install_layouts<GatherTerms<I010Source>>(k, SRC_I010);
  }
  if (has_fixed_point(form)) {
    // The 8-bit sources into the 32-bit, 24-bit and 16-bit layouts; the palette keeps
    // the gathers.
    install_fixed_layouts<FixedTerms<Planar8Source>>(k, SRC_PLANAR8);
    GatheredRows::install_all(k);
    install_fixed_layouts<FixedTerms<Interleaved8Source>>(k, SRC_NV12);
    install_fixed_layouts<FixedTerms<Interleaved8Source>>(k, SRC_NV21);
  }
}

}  // namespace ck::avx2
