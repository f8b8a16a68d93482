// AVX-512 (BW, VBMI) YUV-to-RGB converters of the SCALE_COPY and SCALE_DOUBLE classes
// (rows.h), pair and interpolating, both families, every layout. Builds on the byte
// planes of the context's colour tables or their fixed-point form, and for 10-bit
// samples on the fixed-point form of the 10-bit tables (contexts without one keep
// the AVX2 level's converters, which gather the entries).
//
// A block is 64 pixels of each of the two rows, starting at the first sample of a
// chroma pair. Every table entry is looked up 64 at a time: two byte permutes over the
// 128-entry halves of a byte plane, blended on bit 7 of the sample, for the low and
// the high plane, then widened to 16 bits. The channel sums are the plain path's sums
// of the same entries (the planes are used only when no 16-bit sum can overflow), and
// clamping to 0..255 before the shift is what the clip tables hold: the saturating
// pack for 8-bit channels, min and max for the others. Dithers follow the pixel's
// place in its chroma pair and row, as in the plain path.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

#include "core/avx512_diagnostics.h"
#include "yuv_to_rgb/ar30.h"
#include "yuv_to_rgb/kernels.h"

namespace ck::avx512 {
namespace {

#include "yuv_to_rgb/x86/palette_average.h"

// ---- Lane orders. Unpacking bytes to 16 bits (and 16 to 32) works within 128-bit
// lanes, so each layout loads its samples in the order that makes its final
// interleave store pixels in sequence: byte lane p holds pixel order[p] of the block.
using Order = std::array<uint8_t, 64>;
template <class F>
constexpr Order make_order(F f) {
  Order o{};
  for (int p = 0; p < 64; ++p) o[p] = static_cast<uint8_t>(f(p));
  return o;
}
constexpr Order kNaturalOrder = make_order([](int p) { return p; });
// 32-bit words: byte 4m + e of 128-bit lane l ends in word vector m, place 4l + e.
constexpr Order kWordOrder =
    make_order([](int p) { return 16 * ((p >> 2) & 3) + 4 * (p >> 4) + (p & 3); });
// 16-bit words: bytes 0..7 of lane l widen into vector 0, 8..15 into vector 1.
constexpr Order kHalfOrder =
    make_order([](int p) { return 32 * ((p >> 3) & 1) + 8 * (p >> 4) + (p & 7); });
// The chroma sample of each lane's pixel: pixels 2i and 2i + 1 share sample i.
template <const Order& kOrder>
constexpr Order kChromaOrder = make_order([](int p) { return kOrder[p] >> 1; });

inline __m512i load(const void* p) noexcept { return _mm512_loadu_si512(p); }

// Byte permute of one vector (written masked: the unmasked intrinsic starts from an
// undefined vector, which this compiler warns about).
inline __m512i permute(__m512i idx, __m512i a) noexcept {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, idx, a);
}

// Stores vector v of a block. Ordinary stores: stores that bypass the caches measured
// slower at 1920x1080 and below (the benchmark's destination stays in the last-level
// cache between conversions, as a frame a later stage reads soon does).
inline void put_block(uint8_t* dst, int v, __m512i x) noexcept {
  _mm512_storeu_si512(dst + 64 * v, x);
}

// The first n bytes of a vector (n in 0..64).
inline __mmask64 first_bytes(int64_t n) noexcept {
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << (n > 0 ? n : 0)) - 1;
}

// ---- Lookups

inline __m512i plane_lookup(const uint8_t* plane, __m512i idx, __mmask64 high) noexcept {
  const __m512i low_half = _mm512_permutex2var_epi8(load(plane), idx, load(plane + 64));
  const __m512i high_half = _mm512_permutex2var_epi8(load(plane + 128), idx, load(plane + 192));
  return _mm512_mask_blend_epi8(high, low_half, high_half);
}

// 64 sums as 16-bit lanes: a from bytes 0..7 of each 128-bit lane, b from bytes 8..15.
struct Wide {
  __m512i a, b;
};
inline Wide operator+(Wide x, Wide y) noexcept {
  return {_mm512_add_epi16(x.a, y.a), _mm512_add_epi16(x.b, y.b)};
}

inline Wide lookup(const BytePlanes& table, __m512i idx) noexcept {
  const __mmask64 high = _mm512_movepi8_mask(idx);
  const __m512i lo = plane_lookup(table.data(), idx, high);
  const __m512i hi = plane_lookup(table.data() + 256, idx, high);
  return {_mm512_unpacklo_epi8(lo, hi), _mm512_unpackhi_epi8(lo, hi)};
}

struct Sums {
  Wide r, g, b;
};

// ---- Output layouts: lane order, block store and packed average.

// 0..255, as the 8-bit clip table: the saturating pack keeps byte order in each lane.
inline __m512i pack8(Wide x) noexcept { return _mm512_packus_epi16(x.a, x.b); }

// min(max(x + bias, 0), 255) >> shift, as the 4-, 5- and 6-bit clip tables.
template <int kShift>
inline __m512i field(__m512i x, __m512i bias) noexcept {
  x = _mm512_add_epi16(x, bias);
  x = _mm512_min_epi16(_mm512_max_epi16(x, _mm512_setzero_si512()), _mm512_set1_epi16(255));
  return _mm512_srli_epi16(x, kShift);
}

// A 16-bit bias per pixel: the first of each chroma pair gets `first`, the second
// `second` (16-bit lanes alternate between the two in the half order).
inline __m512i alternate(int32_t first, int32_t second) noexcept {
  return _mm512_set1_epi32(
      static_cast<int32_t>(static_cast<uint32_t>(first) | static_cast<uint32_t>(second) << 16));
}

// The dither of a chroma pair: row 0 high then low, row 1 low then high. Row 2 stands
// for samples converted alone (SCALE_SHRINK): the rounding bias, the mean of the two.
template <int kRow>
inline __m512i dither(int32_t high, int32_t low) noexcept {
  if constexpr (kRow == 2) return alternate((high + low) / 2, (high + low) / 2);
  return kRow == 0 ? alternate(high, low) : alternate(low, high);
}

// 0x00RRGGBB words (0x00BBGGRR with kSwap).
template <class P, bool kSwap>
struct Out32 {
  using Px = P;
  static constexpr int32_t kBytes = 4;
  static constexpr uint32_t kAverageMask = 0x007F7F7F;
  static constexpr const Order& kOrder = kWordOrder;
  static constexpr bool kSwapped = kSwap;
  explicit Out32(const ConvertTables& /*tables*/) noexcept {}
  template <int kRow>
  void store(uint8_t* dst, const Sums& s) const noexcept {
    store_bytes(dst, pack8(s.r), pack8(s.g), pack8(s.b));
  }
  // From the channels' bytes in the lane order: blue | green << 8 and red (with the
  // spare byte 0) interleave into the words, four pixels of a 128-bit lane at a time.
  void store_bytes(uint8_t* dst, __m512i r, __m512i g, __m512i b) const noexcept {
    if constexpr (kSwap) std::swap(r, b);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bg_a = _mm512_unpacklo_epi8(b, g), bg_b = _mm512_unpackhi_epi8(b, g);
    const __m512i r_a = _mm512_unpacklo_epi8(r, zero), r_b = _mm512_unpackhi_epi8(r, zero);
    put_block(dst, 0, _mm512_unpacklo_epi16(bg_a, r_a));
    put_block(dst, 1, _mm512_unpackhi_epi16(bg_a, r_a));
    put_block(dst, 2, _mm512_unpacklo_epi16(bg_b, r_b));
    put_block(dst, 3, _mm512_unpackhi_epi16(bg_b, r_b));
  }
  // The first n pixels of a block (n in 1..64), as store_bytes puts them; always
  // inlined, so that the sums stay in registers.
  [[gnu::always_inline]] void store_first(uint8_t* dst, const Sums& s, int32_t n) const noexcept {
    __m512i r = pack8(s.r), g = pack8(s.g), b = pack8(s.b);
    if constexpr (kSwap) std::swap(r, b);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bg_a = _mm512_unpacklo_epi8(b, g), bg_b = _mm512_unpackhi_epi8(b, g);
    const __m512i r_a = _mm512_unpacklo_epi8(r, zero), r_b = _mm512_unpackhi_epi8(r, zero);
    const __m512i w0 = _mm512_unpacklo_epi16(bg_a, r_a), w1 = _mm512_unpackhi_epi16(bg_a, r_a);
    const __m512i w2 = _mm512_unpacklo_epi16(bg_b, r_b), w3 = _mm512_unpackhi_epi16(bg_b, r_b);
    if (n == 64) [[likely]] {
      put_block(dst, 0, w0);
      put_block(dst, 1, w1);
      put_block(dst, 2, w2);
      put_block(dst, 3, w3);
      return;
    }
    auto part = [&](int v, __m512i w) {
      if (16 * v < n) _mm512_mask_storeu_epi8(dst + 64 * v, first_bytes(4 * (n - 16 * v)), w);
    };
    part(0, w0);
    part(1, w1);
    part(2, w2);
    part(3, w3);
  }
};

// Bytes B, G, R: three output vectors, each one two-source permute of B and G and a
// merge of R.
struct Moves24 {
  std::array<Order, 3> bg, r;
  std::array<uint64_t, 3> r_lanes;
};
constexpr Moves24 kMoves24 = [] {
  Moves24 m{};
  for (int v = 0; v < 3; ++v) {
    for (int t = 0; t < 64; ++t) {
      const int byte = 64 * v + t, pixel = byte / 3, channel = byte % 3;
      if (channel == 2) {
        m.r[v][t] = static_cast<uint8_t>(pixel);
        m.r_lanes[v] |= uint64_t{1} << t;
      } else {
        m.bg[v][t] = static_cast<uint8_t>(channel == 0 ? pixel : 64 + pixel);
      }
    }
  }
  return m;
}();

struct Out24 {
  using Px = Rgb24;
  static constexpr int32_t kBytes = 3;
  static constexpr uint32_t kAverageMask = 0x7F7F7F7F;  // byte by byte
  static constexpr const Order& kOrder = kNaturalOrder;
  explicit Out24(const ConvertTables& /*tables*/) noexcept {}
  template <int kRow>
  void store(uint8_t* dst, const Sums& s) const noexcept {
    store_bytes(dst, pack8(s.r), pack8(s.g), pack8(s.b));
  }
  void store_bytes(uint8_t* dst, __m512i r, __m512i g, __m512i b) const noexcept {
    for (int v = 0; v < 3; ++v) {
      const __m512i bg = _mm512_permutex2var_epi8(b, load(kMoves24.bg[v].data()), g);
      put_block(
          dst, v,
          _mm512_mask_permutexvar_epi8(bg, kMoves24.r_lanes[v], load(kMoves24.r[v].data()), r));
    }
  }
};

// 5-6-5 (kGreenBits 6) and 5-5-5 words. Bias: half a step to round, three quarters
// and one quarter of a step for the dither pair.
template <class P, int kGreenBits>
struct Out16 {
  using Px = P;
  static constexpr int32_t kBytes = 2;
  static constexpr uint32_t kAverageMask = kGreenBits == 6 ? 0x7BEF7BEF : 0x3DEF3DEF;
  static constexpr const Order& kOrder = kHalfOrder;
  explicit Out16(const ConvertTables& /*tables*/) noexcept {}
  template <int kRow>
  void store(uint8_t* dst, const Sums& s) const noexcept {
    const __m512i b5 = dither<kRow>(6, 2);
    const __m512i bg = kGreenBits == 6 ? dither<kRow>(3, 1) : b5;
    auto word = [&](__m512i r, __m512i g, __m512i b) {
      return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(field<3>(r, b5), 5 + kGreenBits),
                                             _mm512_slli_epi16(field<8 - kGreenBits>(g, bg), 5)),
                             field<3>(b, b5));
    };
    put_block(dst, 0, word(s.r.a, s.g.a, s.b.a));
    put_block(dst, 1, word(s.r.b, s.g.b, s.b.b));
  }
};

// Palette slots: the 4-bit cells of the three channels index the inverse colour map,
// read with 32-bit gathers that end at the wanted byte (so they never read past the
// map; the three bytes before it are the palette's own colours).
struct OutPalette {
  using Px = Rgb8;
  static constexpr int32_t kBytes = 1;
  static constexpr const Order& kOrder = kHalfOrder;
  static_assert(offsetof(Palette, inverse_map) >= 3);
  explicit OutPalette(const ConvertTables& tables) noexcept
      : base(reinterpret_cast<const uint8_t*>(&tables.palette) + offsetof(Palette, inverse_map) -
             3),
        palette(&tables.palette) {}
  template <int kRow>
  void store(uint8_t* dst, const Sums& s) const noexcept {
    const __m512i bias = dither<kRow>(12, 4);
    auto slots = [&](uint8_t* out, __m512i r, __m512i g, __m512i b) {
      const __m512i cell = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(field<4>(r, bias), 8),
                                                           _mm512_slli_epi16(field<4>(g, bias), 4)),
                                           field<4>(b, bias));
      for (int h = 0; h < 2; ++h) {
        const __m256i part =
            h == 0 ? _mm512_castsi512_si256(cell) : _mm512_extracti64x4_epi64(cell, 1);
        const __m512i words = _mm512_i32gather_epi32(_mm512_cvtepu16_epi32(part), base, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * h),
                         _mm512_cvtepi32_epi8(_mm512_srli_epi32(words, 24)));
      }
    };
    slots(dst, s.r.a, s.g.a, s.b.a);
    slots(dst + 32, s.r.b, s.g.b, s.b.b);
  }
  uint8_t average(uint8_t a, uint8_t b) const noexcept { return palette_average(*palette, a, b); }
  const uint8_t* base;
  const Palette* palette;
};

// ---- Where a block's channel sums come from: 64 luma samples of a row and the 32
// chroma samples of the row pair, as 16-bit sums in the Wide slot order of the
// layout's lane order (slot e of 128-bit lane l of half a is ordered byte 16 l + e,
// of half b ordered byte 16 l + 8 + e).

// The 32 U and the 32 V samples of a block of an 8-bit source, from byte 0 of two
// vectors (bytes 32..63 are not used). An interleaved row (NV12, NV21) is read whole
// from its lower pointer and split into its even and odd bytes.
struct ChromaSamples {
  __m512i u, v;
};
constexpr Order kEvenBytes = make_order([](int p) { return (2 * p) & 63; });
template <class Src>
inline ChromaSamples chroma_samples(const uint8_t* u, const uint8_t* v) noexcept {
  if constexpr (Src::kChromaBytes == 1) {
    constexpr __mmask64 k32 = 0xFFFFFFFF;
    return {_mm512_maskz_loadu_epi8(k32, u), _mm512_maskz_loadu_epi8(k32, v)};
  } else {
    static_assert(Src::kChromaBytes == 2 && Src::kLumaBytes == 1);
    const __m512i pairs = load(u < v ? u : v);
    const __m512i even = load(kEvenBytes.data());
    const __m512i first = permute(even, pairs);
    const __m512i second = permute(_mm512_add_epi8(even, _mm512_set1_epi8(1)), pairs);
    return u < v ? ChromaSamples{first, second} : ChromaSamples{second, first};
  }
}

// Every entry read from the byte planes of the tables.
template <class Src>
struct PlaneTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 64;
  explicit PlaneTerms(const ConvertTables& tables) noexcept : t(tables.yuv_rgb.planes) {}

  // The chroma part of the sums: 32 samples each, repeated for the two pixels of
  // each pair.
  template <const Order& kOrder, bool kHue>
  Sums chroma(const uint8_t* u, const uint8_t* v) const noexcept {
    const __m512i chroma_order = load(kChromaOrder<kOrder>.data());
    const ChromaSamples c8 = chroma_samples<Src>(u, v);
    return chroma_each<kHue>(permute(chroma_order, c8.u), permute(chroma_order, c8.v));
  }
  template <const Order& kOrder>
  Wide luma(const uint8_t* y) const noexcept {
    return lookup(t.luma_to_rgb, permute(load(kOrder.data()), load(y)));
  }
  // The chroma sums of samples already in the layout's order, one U and V sample per
  // pixel (the gathered scaled rows pick them so).
  template <bool kHue>
  [[gnu::always_inline]] Sums chroma_each(__m512i us, __m512i vs) const noexcept {
    Sums c{lookup(t.r_from_v, vs), lookup(t.g_from_u, us) + lookup(t.g_from_v, vs),
           lookup(t.b_from_u, us)};
    if constexpr (kHue) {
      c.r = c.r + lookup(t.r_from_u_hue, us);
      c.b = c.b + lookup(t.b_from_v_hue, vs);
    }
    return c;
  }
  [[gnu::always_inline]] Wide luma_each(__m512i ys) const noexcept {
    return lookup(t.luma_to_rgb, ys);
  }
  const YuvRgbPlanes& t;
};

// Byte permutes that place ordered bytes straight into the low byte of 16-bit slots
// (the high bytes are zeroed): index vectors of half a and half b, for samples in the
// order kOrder and for the chroma sample of each of them.
struct WidenMoves {
  Order a, b;
};
template <const Order& kOrder, int kChromaShift>
constexpr WidenMoves kWidenMoves = [] {
  WidenMoves m{};
  for (int slot = 0; slot < 32; ++slot) {
    const int ordered = 16 * (slot / 8) + slot % 8;
    m.a[2 * slot] = static_cast<uint8_t>(kOrder[ordered] >> kChromaShift);
    m.b[2 * slot] = static_cast<uint8_t>(kOrder[ordered + 8] >> kChromaShift);
  }
  return m;
}();
template <const Order& kOrder, int kChromaShift>
inline Wide widen(__m512i bytes) noexcept {
  constexpr __mmask64 kLowBytes = 0x5555555555555555;
  const WidenMoves& m = kWidenMoves<kOrder, kChromaShift>;
  return {_mm512_maskz_permutexvar_epi8(kLowBytes, load(m.a.data()), bytes),
          _mm512_maskz_permutexvar_epi8(kLowBytes, load(m.b.data()), bytes)};
}
// The same moves of the chroma samples straight from an interleaved row (NV12, NV21)
// read whole from its lower pointer: sample c of the first of each pair is byte 2 c,
// of the second byte 2 c + 1. [0] takes the first, [1] the second.
template <const Order& kOrder>
constexpr std::array<WidenMoves, 2> kPairWidenMoves = [] {
  std::array<WidenMoves, 2> m{};
  const WidenMoves& one = kWidenMoves<kOrder, 1>;
  for (int second = 0; second < 2; ++second) {
    for (int slot = 0; slot < 32; ++slot) {
      m[second].a[2 * slot] = static_cast<uint8_t>(2 * one.a[2 * slot] + second);
      m[second].b[2 * slot] = static_cast<uint8_t>(2 * one.b[2 * slot] + second);
    }
  }
  return m;
}();
template <const Order& kOrder>
inline Wide widen_pairs(__m512i pairs, int32_t second) noexcept {
  constexpr __mmask64 kLowBytes = 0x5555555555555555;
  const WidenMoves& m = kPairWidenMoves<kOrder>[static_cast<size_t>(second)];
  return {_mm512_maskz_permutexvar_epi8(kLowBytes, load(m.a.data()), pairs),
          _mm512_maskz_permutexvar_epi8(kLowBytes, load(m.b.data()), pairs)};
}

// Every entry computed from the context's fixed-point form (YuvRgbFixedPoint), which
// reproduces every table entry the family reads, so the sums are those of the tables.
template <class Src>
struct FixedTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 64;
  struct Term {
    __m128i shift;
    __m512i mul;
  };
  static Term term(YuvRgbFixedTerm t) noexcept {
    return {_mm_cvtsi32_si128(t.shift), _mm512_set1_epi16(t.mul)};
  }
  explicit FixedTerms(const ConvertTables& tables) noexcept {
    const YuvRgbFixedPoint& f = tables.yuv_rgb.fixed;
    luma_lo = _mm512_set1_epi8(static_cast<char>(f.luma_lo));
    luma_hi = _mm512_set1_epi8(static_cast<char>(f.luma_hi));
    luma_origin = _mm512_set1_epi16(f.luma_origin);
    luma_add = _mm512_set1_epi16(f.luma_add);
    luma_term = term(f.luma);
    set_chroma_terms(*this, f, [](auto t) { return term(t); });
  }
  // q15(x << shift, mul) on both halves.
  static Wide apply(const Term& t, const Wide& x) noexcept {
    return {_mm512_mulhrs_epi16(_mm512_sll_epi16(x.a, t.shift), t.mul),
            _mm512_mulhrs_epi16(_mm512_sll_epi16(x.b, t.shift), t.mul)};
  }
  static Wide minus(const Wide& x, __m512i c) noexcept {
    return {_mm512_sub_epi16(x.a, c), _mm512_sub_epi16(x.b, c)};
  }

  template <const Order& kOrder, bool kHue>
  Sums chroma(const uint8_t* u, const uint8_t* v) const noexcept {
    const __m512i center = _mm512_set1_epi16(128);
    Wide us, vs;
    if constexpr (Src::kChromaBytes == 1) {
      const ChromaSamples c8 = chroma_samples<Src>(u, v);
      us = minus(widen<kOrder, 1>(c8.u), center);
      vs = minus(widen<kOrder, 1>(c8.v), center);
    } else {
      const __m512i pairs = load(u < v ? u : v);
      us = minus(widen_pairs<kOrder>(pairs, u < v ? 0 : 1), center);
      vs = minus(widen_pairs<kOrder>(pairs, u < v ? 1 : 0), center);
    }
    return sums<kHue>(us, vs);
  }
  // The chroma sums of centred U and V values.
  template <bool kHue>
  [[gnu::always_inline]] Sums sums(const Wide& us, const Wide& vs) const noexcept {
    Sums c{apply(r_from_v, vs), apply(g_from_u, us) + apply(g_from_v, vs), apply(b_from_u, us)};
    if constexpr (kHue) {
      c.r = c.r + apply(r_from_u_hue, us);
      c.b = c.b + apply(b_from_v_hue, vs);
    }
    return c;
  }
  template <const Order& kOrder>
  Wide luma(const uint8_t* y) const noexcept {
    const __m512i clamped = _mm512_min_epu8(_mm512_max_epu8(load(y), luma_lo), luma_hi);
    const Wide l = apply(luma_term, minus(widen<kOrder, 0>(clamped), luma_origin));
    return {_mm512_add_epi16(l.a, luma_add), _mm512_add_epi16(l.b, luma_add)};
  }
  // The same from samples already in the layout's order, one U and V sample per pixel
  // (the gathered scaled rows): widened in place.
  static Wide widen_each(__m512i bytes) noexcept {
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(bytes, zero), _mm512_unpackhi_epi8(bytes, zero)};
  }
  template <bool kHue>
  [[gnu::always_inline]] Sums chroma_each(__m512i u, __m512i v) const noexcept {
    const __m512i center = _mm512_set1_epi16(128);
    return sums<kHue>(minus(widen_each(u), center), minus(widen_each(v), center));
  }
  [[gnu::always_inline]] Wide luma_each(__m512i ys) const noexcept {
    const __m512i clamped = _mm512_min_epu8(_mm512_max_epu8(ys, luma_lo), luma_hi);
    const Wide l = apply(luma_term, minus(widen_each(clamped), luma_origin));
    return {_mm512_add_epi16(l.a, luma_add), _mm512_add_epi16(l.b, luma_add)};
  }

  __m512i luma_lo, luma_hi, luma_origin, luma_add;
  Term luma_term, b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
};

// ---- One block: 64 pixels of row 0 (and row 1) from 32 chroma samples; with kRound
// every pixel takes the rounding bias.
template <class Out, class Terms, bool kHue, bool kRow1, bool kRound = false>
inline void convert_block(const Out& out, const Terms& terms, uint8_t* dst0, uint8_t* dst1,
                          const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                          const uint8_t* v) noexcept {
  const Sums c = terms.template chroma<Out::kOrder, kHue>(u, v);
  const Wide l0 = terms.template luma<Out::kOrder>(y0);
  out.template store<kRound ? 2 : 0>(dst0, Sums{l0 + c.r, l0 + c.g, l0 + c.b});
  if constexpr (kRow1) {
    const Wide l1 = terms.template luma<Out::kOrder>(y1);
    out.template store<kRound ? 2 : 1>(dst1, Sums{l1 + c.r, l1 + c.g, l1 + c.b});
  }
}

// ---- 10-bit sources: sums in 32-bit lanes, 16 a vector (in the lanes deep_slot shows
// below). Every entry is below 2^18 in magnitude (at most 255 sqrt 2 steps of luma,
// and 2.2 x 256 sqrt 2 of a chroma term, in 1/2^kDeepFraction steps), so a sum of
// three fits 32 bits and, in whole steps, 16 bits. The entries come from the
// fixed-point form of the 1024-entry tables (DeepFixedTerms).

// A 16-bit sample shifted down to its value; one still above 1023 reads as 1023, as
// the plain source policies read it.
template <class Src>
inline __m512i deep_values(__m512i x) noexcept {
  if constexpr (Src::kValueShift > 0) {
    return _mm512_srli_epi32(x, Src::kValueShift);
  } else {
    return _mm512_min_epu32(x, _mm512_set1_epi32(kDeepSampleCount - 1));
  }
}
// 16 consecutive 16-bit samples as 32-bit table indexes.
template <class Src>
inline __m512i deep_lanes(const uint8_t* p) noexcept {
  return deep_values<Src>(
      _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}

// The U and V values of a block's 32 chroma samples: samples 0..15 in [0], 16..31 in
// [1]. An interleaved row (P010) is read from its lower pointer: 16 pairs are 16
// dwords, the first of each pair in the low half.
struct DeepChroma {
  __m512i u[2], v[2];
};
template <class Src>
[[gnu::always_inline]] inline DeepChroma deep_chroma(const uint8_t* u, const uint8_t* v) noexcept {
  DeepChroma c;
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    if constexpr (Src::kChromaBytes == Src::kLumaBytes) {
      c.u[h] = deep_lanes<Src>(u + 32 * h);
      c.v[h] = deep_lanes<Src>(v + 32 * h);
    } else {
      static_assert(Src::kValueShift > 0, "interleaved 16-bit samples are P010's");
      const __m512i pairs = load((u < v ? u : v) + 64 * h);
      const __m512i first = _mm512_srli_epi32(_mm512_slli_epi32(pairs, 16), 16 + Src::kValueShift);
      const __m512i second = _mm512_srli_epi32(pairs, 16 + Src::kValueShift);
      c.u[h] = u < v ? first : second;
      c.v[h] = u < v ? second : first;
    }
  }
  return c;
}

// The chroma sums of a block's 32 chroma samples, samples 0..15 in [0], 16..31 in [1].
struct DeepSums {
  __m512i r[2], g[2], b[2];
};

// Entries computed from the context's fixed-point form (DeepYuvRgbFixedPoint), which
// reproduces every entry of the tables the family reads: a multiply, the bias of the
// value's run of 64 codes picked with one dword permute, an arithmetic shift. The
// rounding of the 8-bit layouts is folded into the luma biases.
template <class Src>
struct DeepFixedTerms {
  using Source = Src;
  static constexpr int32_t kBlock = 64;
  static_assert(kDeepRuns == 16, "one dword permute picks a run's bias");
  struct Term {
    __m512i mul, bias;
    __m128i shift;
  };
  // `add` whole entries are added to every entry (room for up to 255 is checked when
  // the form is derived).
  static Term term(const DeepFixedTerm& t, int32_t add = 0) noexcept {
    return {_mm512_set1_epi32(t.mul),
            _mm512_add_epi32(_mm512_loadu_si512(t.bias.data()), _mm512_set1_epi32(add << t.shift)),
            _mm_cvtsi32_si128(t.shift)};
  }
  [[gnu::always_inline]] static __m512i apply(const Term& t, __m512i code, __m512i run) noexcept {
    return _mm512_sra_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(code, t.mul), _mm512_permutexvar_epi32(run, t.bias)),
        t.shift);
  }
  static __m512i run_of(__m512i code) noexcept { return _mm512_srli_epi32(code, kDeepRunBits); }

  // The luma term with the rounding of the 8-bit layouts added, and its clamp.
  static constexpr int32_t kRounding = 1 << (kDeepFraction - 1);
  struct Luma {
    Term term;
    __m512i lo, hi;
  };
  static Luma luma_of(const DeepYuvRgbFixedPoint& f, int32_t add) noexcept {
    return {term(f.luma, add), _mm512_set1_epi32(f.luma_min + add),
            _mm512_set1_epi32(f.luma_max + add)};
  }

  explicit DeepFixedTerms(const ConvertTables& tables) noexcept {
    const DeepYuvRgbFixedPoint& f = tables.yuv_rgb_deep.fixed;
    luma_plain = luma_of(f, 0);
    luma_rounded = luma_of(f, kRounding);
    set_chroma_terms(*this, f, [](auto t) { return term(t); });
  }

  template <bool kHue>
  [[gnu::always_inline]] DeepSums chroma(const uint8_t* u, const uint8_t* v) const noexcept {
    const DeepChroma s = deep_chroma<Src>(u, v);
    DeepSums c;
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const __m512i ur = run_of(s.u[h]), vr = run_of(s.v[h]);
      c.r[h] = apply(r_from_v, s.v[h], vr);
      c.g[h] = _mm512_add_epi32(apply(g_from_u, s.u[h], ur), apply(g_from_v, s.v[h], vr));
      c.b[h] = apply(b_from_u, s.u[h], ur);
      if constexpr (kHue) {
        c.r[h] = _mm512_add_epi32(c.r[h], apply(r_from_u_hue, s.u[h], ur));
        c.b[h] = _mm512_add_epi32(c.b[h], apply(b_from_v_hue, s.v[h], vr));
      }
    }
    return c;
  }
  template <int32_t kAdd>
  [[gnu::always_inline]] __m512i luma(__m512i y) const noexcept {
    static_assert(kAdd == 0 || kAdd == kRounding);
    const Luma& l = kAdd != 0 ? luma_rounded : luma_plain;
    return _mm512_min_epi32(_mm512_max_epi32(apply(l.term, y, run_of(y)), l.lo), l.hi);
  }

  Luma luma_plain, luma_rounded;
  Term b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
};

// ---- The lanes of a 10-bit block row. A 64-byte load of 32 luma samples splits into
// its even and its odd samples: vector 2 k + e of a row holds pixels 32 k + 2 i + e in
// lanes i = 0..15, so lane i of both vectors of half k takes chroma sample 16 k + i,
// lane i of the chroma sums of half k, where it already is. The stores put the pixels
// back in order with the permutes their packing needs anyway. A pixel's slot is
// 16 (its vector) + its lane.
constexpr int deep_slot(int p) { return 16 * (2 * (p >> 5) + (p & 1)) + ((p & 31) >> 1); }
// The word a slot lands in after the unsigned saturating packs packus(x0, x1) and
// packus(x2, x3) (words 32 and up: the second), which take the four dwords of each
// 128-bit lane of their first vector and then of their second.
constexpr int packed_word(int slot) {
  const int vec = slot >> 4, lane = slot & 15;
  return 32 * (vec >> 1) + 8 * (lane >> 2) + 4 * (vec & 1) + (lane & 3);
}

// The codes of a block row's 64 luma samples in those lanes (an I010 sample above 1023
// reads as 1023).
template <class Src>
[[gnu::always_inline]] inline void deep_luma_codes(const uint8_t* y, __m512i (&code)[4]) noexcept {
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    const __m512i x = load(y + 64 * k);
    if constexpr (Src::kValueShift > 0) {
      code[2 * k] = _mm512_srli_epi32(_mm512_slli_epi32(x, 16), 16 + Src::kValueShift);
      code[2 * k + 1] = _mm512_srli_epi32(x, 16 + Src::kValueShift);
    } else {
      const __m512i held = _mm512_min_epu16(x, _mm512_set1_epi16(kDeepSampleCount - 1));
      code[2 * k] = _mm512_and_si512(held, _mm512_set1_epi32(0xFFFF));
      code[2 * k + 1] = _mm512_srli_epi32(held, 16);
    }
  }
}

// The 16-bit lanes of Wide in a layout's order, as slots: lane i of half a holds
// ordered byte 16 (i / 8) + i % 8, of half b the one 8 further.
template <const Order& kOrder, int kHalf>
constexpr std::array<uint16_t, 32> kWideLanes = [] {
  std::array<uint16_t, 32> w{};
  for (int i = 0; i < 32; ++i) {
    w[i] = static_cast<uint16_t>(deep_slot(kOrder[16 * (i / 8) + 8 * kHalf + i % 8]));
  }
  return w;
}();

// A block row's 64 sums (in slots, with kDeepFraction bits below the step) as whole
// steps in the Wide lanes of the layout's order, for the dithered layouts, which add
// their bias to the whole step below (floor((x + bias 2^f) / 2^f) is
// floor(x / 2^f) + bias).
template <class Out>
inline Wide whole_steps(const __m512i (&x)[4]) noexcept {
  __m256i n[4];
  for (int q = 0; q < 4; ++q) n[q] = _mm512_cvtsepi32_epi16(_mm512_srai_epi32(x[q], kDeepFraction));
  const __m512i lo = _mm512_inserti64x4(_mm512_castsi256_si512(n[0]), n[1], 1);
  const __m512i hi = _mm512_inserti64x4(_mm512_castsi256_si512(n[2]), n[3], 1);
  return {_mm512_permutex2var_epi16(lo, load(kWideLanes<Out::kOrder, 0>.data()), hi),
          _mm512_permutex2var_epi16(lo, load(kWideLanes<Out::kOrder, 1>.data()), hi)};
}

// Byte t of a layout's order after the two packs of a row's sums: the high byte of the
// pixel's word.
template <const Order& kOrder>
constexpr Order kHighBytes = make_order([](int t) {
  return 2 * packed_word(deep_slot(kOrder[t])) + 1;
});
// A row's 64 sums, rounded already, as the bytes of an 8-bit channel in the layout's
// order: the unsigned pack clamps to 0..65535, so the high byte is the 8-bit clip of
// the sum's whole steps.
template <const Order& kOrder>
inline __m512i channel_bytes(const __m512i (&x)[4]) noexcept {
  return _mm512_permutex2var_epi8(_mm512_packus_epi32(x[0], x[1]), load(kHighBytes<kOrder>.data()),
                                  _mm512_packus_epi32(x[2], x[3]));
}

// The 32-bit layouts from a half row's sums (pixels 32 k ..), rounded already: each
// channel packed to words as above, the high bytes of blue and green (red and green
// swapped) merged into byte pairs in pixel order, then each 16 pixels taken from them
// and red's words with the spare byte zeroed.
struct Moves32 {
  Order pairs;
  std::array<Order, 2> pixels;
};
constexpr Moves32 kMoves32 = [] {
  Moves32 m{};
  for (int p = 0; p < 32; ++p) {
    const int high = 2 * packed_word(deep_slot(p)) + 1;
    m.pairs[2 * p] = static_cast<uint8_t>(high);
    m.pairs[2 * p + 1] = static_cast<uint8_t>(64 + high);
    const int v = p >> 4, n = p & 15;
    m.pixels[v][4 * n] = static_cast<uint8_t>(2 * p);
    m.pixels[v][4 * n + 1] = static_cast<uint8_t>(2 * p + 1);
    m.pixels[v][4 * n + 2] = static_cast<uint8_t>(64 + high);
  }
  return m;
}();
template <bool kSwap>
[[gnu::always_inline]] inline void store_words32(uint8_t* dst, const __m512i (&r)[4],
                                                 const __m512i (&g)[4],
                                                 const __m512i (&b)[4]) noexcept {
  const __m512i(&low)[4] = kSwap ? r : b;
  const __m512i(&high)[4] = kSwap ? b : r;
  constexpr __mmask64 kColourBytes = 0x7777777777777777;
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    const __m512i pairs = _mm512_permutex2var_epi8(_mm512_packus_epi32(low[2 * k], low[2 * k + 1]),
                                                   load(kMoves32.pairs.data()),
                                                   _mm512_packus_epi32(g[2 * k], g[2 * k + 1]));
    const __m512i top = _mm512_packus_epi32(high[2 * k], high[2 * k + 1]);
    for (int v = 0; v < 2; ++v) {
      put_block(dst, 2 * k + v,
                _mm512_maskz_permutex2var_epi8(kColourBytes, pairs, load(kMoves32.pixels[v].data()),
                                               top));
    }
  }
}

// AR30 words from the full sums, in 16-bit lanes: each channel saturated to 0..65535 by
// the pack and scaled onto 0..1023 as ar30.h shows (a multiply-high and two saturating
// adds give s, the code times 64 plus a remainder), then the fields assembled into the
// low words (blue, the low 6 bits of green) and the high words (the top 4 bits of
// green, red, alpha 3), which one word permute per 16 pixels interleaves in order.
constexpr std::array<std::array<uint16_t, 32>, 2> kAr30Words = [] {
  std::array<std::array<uint16_t, 32>, 2> w{};
  for (int p = 0; p < 32; ++p) {
    const int word = packed_word(deep_slot(p));
    w[p >> 4][2 * (p & 15)] = static_cast<uint16_t>(word);
    w[p >> 4][2 * (p & 15) + 1] = static_cast<uint16_t>(32 + word);
  }
  return w;
}();
struct Out30 {
  using Px = Ar30;
  static constexpr int32_t kBytes = 4;
  static constexpr uint32_t kAverageMask = kAr30AverageMask;
  static constexpr bool kTakesFraction = true;
  explicit Out30(const ConvertTables& /*tables*/) noexcept {}
  // s = code 64 + remainder, of the sums of two vectors (packed order).
  [[gnu::always_inline]] static __m512i scaled(__m512i x0, __m512i x1) noexcept {
    const __m512i v = _mm512_packus_epi32(x0, x1);
    const __m512i third = _mm512_srli_epi16(
        _mm512_mulhi_epu16(v, _mm512_set1_epi16(static_cast<int16_t>(kAr30Mul))), 8);
    return _mm512_adds_epu16(_mm512_adds_epu16(v, third), _mm512_set1_epi16(kAr30Round));
  }
  [[gnu::always_inline]] static void store(uint8_t* dst, const __m512i (&r)[4],
                                           const __m512i (&g)[4], const __m512i (&b)[4]) noexcept {
    // Bitwise selects: a | (b & c), and a | b | c.
    constexpr int kOrAnd = 0xF8, kOr3 = 0xFE;
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      const __m512i sr = scaled(r[2 * k], r[2 * k + 1]);
      const __m512i sg = scaled(g[2 * k], g[2 * k + 1]);
      const __m512i sb = scaled(b[2 * k], b[2 * k + 1]);
      const __m512i low = _mm512_ternarylogic_epi32(
          _mm512_srli_epi16(sb, 6), _mm512_slli_epi16(sg, 4), _mm512_set1_epi16(-1024), kOrAnd);
      const __m512i high = _mm512_ternarylogic_epi32(
          _mm512_srli_epi16(sg, 12), _mm512_slli_epi16(_mm512_srli_epi16(sr, 6), 4),
          _mm512_set1_epi16(static_cast<int16_t>(0xC000)), kOr3);
      for (int v = 0; v < 2; ++v) {
        put_block(dst, 2 * k + v, _mm512_permutex2var_epi16(low, load(kAr30Words[v].data()), high));
      }
    }
  }
};

// ---- One block of a 10-bit source: 64 pixels of row 0 (and row 1) from 32 chroma
// samples; with kRound every pixel takes the rounding bias. AR30 takes the full sums;
// the 8-bit layouts their rounded high bytes; the dithered layouts their whole steps.
// (Inlined and unrolled so that the sums stay in registers.)
template <class Out, class Terms, int kRow>
[[gnu::always_inline]] inline void deep_row(const Out& out, const Terms& terms, const DeepSums& c,
                                            uint8_t* dst, const uint8_t* y) noexcept {
  using Src = typename Terms::Source;
  constexpr bool kFull = requires { Out::kTakesFraction; };
  constexpr bool kBytes8 = !kFull && Out::kBytes >= 3;
  constexpr int32_t kNearest = kBytes8 ? 1 << (kDeepFraction - 1) : 0;
  __m512i code[4];
  deep_luma_codes<Src>(y, code);
  __m512i r[4], g[4], b[4];
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    const __m512i l = terms.template luma<kNearest>(code[q]);
    r[q] = _mm512_add_epi32(l, c.r[q >> 1]);
    g[q] = _mm512_add_epi32(l, c.g[q >> 1]);
    b[q] = _mm512_add_epi32(l, c.b[q >> 1]);
  }
  if constexpr (kFull) {
    Out::store(dst, r, g, b);
  } else if constexpr (requires { Out::kSwapped; }) {
    store_words32<Out::kSwapped>(dst, r, g, b);
  } else if constexpr (kBytes8) {
    out.store_bytes(dst, channel_bytes<Out::kOrder>(r), channel_bytes<Out::kOrder>(g),
                    channel_bytes<Out::kOrder>(b));
  } else {
    out.template store<kRow>(dst,
                             Sums{whole_steps<Out>(r), whole_steps<Out>(g), whole_steps<Out>(b)});
  }
}

template <class Out, class Terms, bool kHue, bool kRow1, bool kRound = false>
requires(Terms::Source::kFraction > 0)
    [[gnu::always_inline]] inline void convert_block(const Out& out, const Terms& terms,
                                                     uint8_t* dst0, uint8_t* dst1,
                                                     const uint8_t* y0, const uint8_t* y1,
                                                     const uint8_t* u, const uint8_t* v) noexcept {
  using Src = typename Terms::Source;
  static_assert(Src::kFraction == kDeepFraction && Src::kLumaBytes == 2);
  const DeepSums c = terms.template chroma<kHue>(u, v);
  deep_row<Out, Terms, kRound ? 2 : 0>(out, terms, c, dst0, y0);
  if constexpr (kRow1) deep_row<Out, Terms, kRound ? 2 : 1>(out, terms, c, dst1, y1);
}

// ---- Whole-row steps on stored pixels (packed averages), for SCALE_DOUBLE and the
// interpolated rows.

template <uint32_t kMask>
inline __m512i packed_average(__m512i a, __m512i b) noexcept {
  return _mm512_add_epi32(
      _mm512_and_si512(a, b),
      _mm512_and_si512(_mm512_srli_epi32(_mm512_xor_si512(a, b), 1), _mm512_set1_epi32(kMask)));
}

// Byte moves of the double rows: output byte 64 v + t of 32 pixels a0 m0 a1 m1 ...
// from a (index below 64) or m (64 and up), 16 pixels each; and the even pixels of 32.
template <int32_t kBytes>
constexpr std::array<Order, 2> kExpandMoves = [] {
  std::array<Order, 2> m{};
  for (int v = 0; v < 2; ++v) {
    for (int t = 0; t < 64; ++t) {
      const int byte = 64 * v + t, pixel = byte / kBytes;
      m[v][t] = static_cast<uint8_t>(pixel / 2 * kBytes + byte % kBytes + (pixel % 2 ? 64 : 0));
    }
  }
  return m;
}();
template <int32_t kBytes>
constexpr Order kEvenMoves = make_order([](int t) { return t / kBytes * 2 * kBytes + t % kBytes; });

template <class Out>
struct RowSteps {
  static constexpr int32_t kB = Out::kBytes;

  // dst pixels 2k and 2k + 1 = a[k] and average(a[k], b[k]), for k < n.
  static void expand(const Out& out, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                     int64_t n) noexcept {
    if constexpr (kB == 1) {
      for (int64_t k = 0; k < n; ++k) {
        dst[2 * k] = a[k];
        dst[2 * k + 1] = out.average(a[k], b[k]);
      }
    } else {
      for (int64_t k0 = 0; k0 < n; k0 += 16) {
        const int64_t count = n - k0 < 16 ? n - k0 : 16;
        const __mmask64 in = first_bytes(count * kB);
        const __m512i va = _mm512_maskz_loadu_epi8(in, a + k0 * kB);
        const __m512i vm =
            packed_average<Out::kAverageMask>(va, _mm512_maskz_loadu_epi8(in, b + k0 * kB));
        const int64_t out_bytes = 2 * count * kB;
        for (int v = 0; v < 2 && 64 * v < out_bytes; ++v) {
          _mm512_mask_storeu_epi8(
              dst + 2 * k0 * kB + 64 * v, first_bytes(out_bytes - 64 * v),
              _mm512_permutex2var_epi8(va, load(kExpandMoves<kB>[v].data()), vm));
        }
      }
    }
  }

  // dst[r][j] = table[r][idx[j] - base], for r < rows and j < n (idx never
  // decreases), kPlace pixels a vector: where their units lie within a window of 128
  // bytes of the tables (a shrinking walk skips units), one two-vector permute of
  // each table's window (32-bit lanes, or bytes: unit offsets narrowed to bytes,
  // spread to each pixel's kB bytes), the permute formed once for all rows; one pixel
  // at a time elsewhere. The tables have room for a whole window past their last
  // unit.
  static constexpr int64_t kPlace = 64 / kB;
  static constexpr uint32_t kWindow = 128 / kB;  // units a window holds
  static void place(const Out& /*out*/, int32_t rows, uint8_t* const* dst,
                    const uint8_t* const* table, const uint32_t* idx, int64_t n,
                    uint32_t base) noexcept {
    int64_t j = 0;
    for (; j + kPlace <= n; j += kPlace) {
      if (idx[j + kPlace - 1] - idx[j] >= kWindow) {
        for (int32_t r = 0; r < rows; ++r) {
          for (int64_t i = j; i < j + kPlace; ++i) put_pixel(dst[r], table[r], idx, i, base);
        }
        continue;
      }
      const __m512i first = _mm512_set1_epi32(static_cast<int>(idx[j]));
      const ptrdiff_t at = static_cast<ptrdiff_t>(idx[j] - base) * kB;
      if constexpr (kB == 4) {
        const __m512i rel = _mm512_sub_epi32(load(idx + j), first);
        for (int32_t r = 0; r < rows; ++r) {
          const uint8_t* w = table[r] + at;
          _mm512_storeu_si512(dst[r] + j * kB, _mm512_permutex2var_epi32(load(w), rel, load(w + 64)));
        }
      } else {
        // Offsets of up to 64 units as bytes, in order.
        auto part = [&](int64_t q) {
          return _mm512_cvtepi32_epi8(_mm512_sub_epi32(load(idx + j + 16 * q), first));
        };
        __m512i rel = _mm512_inserti32x4(_mm512_castsi128_si512(part(0)), part(1), 1);
        if constexpr (kPlace > 32) {
          rel = _mm512_inserti32x4(_mm512_inserti32x4(rel, part(2), 2), part(3), 3);
        }
        __m512i bytes = permute(load(kPlaceSpread.data()), rel);
        const __m512i one = bytes;
        for (int i = 1; i < kB; ++i) bytes = _mm512_add_epi8(bytes, one);
        bytes = _mm512_add_epi8(bytes, load(kPlaceByte.data()));
        for (int32_t r = 0; r < rows; ++r) {
          const uint8_t* w = table[r] + at;
          _mm512_mask_storeu_epi8(dst[r] + j * kB, first_bytes(kPlace * kB),
                                  _mm512_permutex2var_epi8(load(w), bytes, load(w + 64)));
        }
      }
    }
    for (int32_t r = 0; r < rows; ++r) {
      for (int64_t i = j; i < n; ++i) put_pixel(dst[r], table[r], idx, i, base);
    }
  }
  // Byte t of a placed vector: pixel t / kB, byte t % kB of it.
  static constexpr Order kPlaceSpread = make_order([](int t) { return t / kB; });
  static constexpr Order kPlaceByte = make_order([](int t) { return t % kB; });
  static void put_pixel(uint8_t* dst, const uint8_t* table, const uint32_t* idx, int64_t j,
                        uint32_t base) noexcept {
    std::memcpy(dst + j * kB, table + static_cast<ptrdiff_t>(idx[j] - base) * kB, kB);
  }

  // dst[k] = src[2k], for k < n.
  static void evens(uint8_t* dst, const uint8_t* src, int64_t n) noexcept {
    for (int64_t k0 = 0; k0 < n; k0 += 16) {
      const int64_t count = n - k0 < 16 ? n - k0 : 16;
      const int64_t need = (2 * count - 1) * kB;
      const uint8_t* p = src + 2 * k0 * kB;
      const __m512i lo = _mm512_maskz_loadu_epi8(first_bytes(need), p);
      const __m512i hi = _mm512_maskz_loadu_epi8(first_bytes(need - 64), p + 64);
      _mm512_mask_storeu_epi8(dst + k0 * kB, first_bytes(count * kB),
                              _mm512_permutex2var_epi8(lo, load(kEvenMoves<kB>.data()), hi));
    }
  }

  // dst = average(a, b), pixel by pixel, over n pixels.
  static void average_rows(const Out& out, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                           int64_t n) noexcept {
    if constexpr (kB == 1) {
      for (int64_t j = 0; j < n; ++j) dst[j] = out.average(a[j], b[j]);
    } else {
      const int64_t bytes = n * kB;
      for (int64_t i = 0; i < bytes; i += 64) {
        const __mmask64 m = first_bytes(bytes - i);
        _mm512_mask_storeu_epi8(
            dst + i, m,
            packed_average<Out::kAverageMask>(_mm512_maskz_loadu_epi8(m, a + i),
                                              _mm512_maskz_loadu_epi8(m, b + i)));
      }
    }
  }
};

constexpr int32_t kVectorBytes = 64;
// Converting every sample of a shrinking row in blocks beats the plain converter,
// which converts only the shown samples, into every layout.
template <class Out>
constexpr bool kShrinkPays = true;

#include "yuv_to_rgb/x86/gathered_blocks.h"
#include "yuv_to_rgb/x86/rows.h"

// ---- SCALE_SHRINK and SCALE_GROW pair rows of the 32-bit layouts from 8-bit planar
// samples, gathered. These layouts keep 8 bits a channel and take no bias, so a pixel
// depends only on its luma and chroma samples, dithered pair or not. So 64 positions
// at a time: their samples (UnitWalk) are picked straight from each luma row with one
// two-vector byte permute over the 128 samples from the first one, their chroma
// samples c(k) = (k + phase) / 2 likewise, and the 64 pixels are converted with a
// chroma sample each and stored in place: no stack rows, nothing placed. Reads stay
// within the row's samples (masked loads), and a last partial block stores only its
// own pixels. A shrink takes this way while 64 positions span at most 128 samples
// (S <= 2D); shrinking further keeps the stack rows (or the plain converter).
// The units of 64 positions at a time in four vectors of 16 lanes, kept in registers:
// position j shows floor((j S + c) / D) (UnitWalk's closed form; c = S / 2 - S + D
// shrinking, which is 0..D - 1 for S <= 2D, so position 0 follows it too), never past
// S - 1, and S - 1 from position `tail` on (a grow's tail). Each lane holds the
// quotient and remainder of its position, stepped on by those of 16 and 64 steps.
class BlockWalk {
 public:
  BlockWalk(int32_t d, int32_t s, int64_t c, int64_t tail) noexcept
      : range_(_mm512_set1_epi32(d)),
        last_(_mm512_set1_epi32(s - 1)),
        tail_(tail) {
    struct Division {
      uint32_t q, r;
    };
    const int64_t d64 = d;
    auto divide = [&](int64_t x) { return Division{uint32_t(x / d64), uint32_t(x % d64)}; };
    auto add = [&](Division a, Division b) {
      a.q += b.q;
      a.r += b.r;
      if (a.r >= uint32_t(d)) {
        a.r -= uint32_t(d);
        ++a.q;
      }
      return a;
    };
    const Division one = divide(s), first = divide(c);
    if (d < (1 << 27)) [[likely]] {
      // Lane i: c + i S = (q(c) + i q(S)) D + r(c) + i r(S), the last part below 16 D
      // (which fits 32 bits), brought below D by subtracting 8 D, 4 D, 2 D and D where
      // they fit. In registers: lanes stored one by one and read as a vector wait for
      // the stores to retire, which cost about a twelfth of a 640-pixel row's time.
      const __m512i lane = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
      auto lanes = [&](uint32_t at0, uint32_t step) {
        const __m512i steps =
            _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int32_t>(step)));
        return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(at0)), steps);
      };
      __m512i q = lanes(first.q, one.q), r = lanes(first.r, one.r);
      for (int32_t k = 8; k >= 1; k >>= 1) {
        const __m512i kd = _mm512_set1_epi32(k * d);
        const __mmask16 over = _mm512_cmpge_epu32_mask(r, kd);
        r = _mm512_mask_sub_epi32(r, over, r, kd);
        q = _mm512_mask_add_epi32(q, over, q, _mm512_set1_epi32(k));
      }
      q_ = q;
      r_ = r;
    } else {
      alignas(64) uint32_t q[16], r[16];
      Division lane = first;
      for (int i = 0; i < 16; ++i) {
        q[i] = lane.q;
        r[i] = lane.r;
        lane = add(lane, one);
      }
      q_ = _mm512_load_si512(q);
      r_ = _mm512_load_si512(r);
    }
    const Division sixteen = divide(16 * int64_t{s});
    Division step{0, 0};
    for (int v = 0; v < 4; ++v) {
      step = add(step, sixteen);
      dq_[v] = _mm512_set1_epi32(static_cast<int32_t>(step.q));
      dr_[v] = _mm512_set1_epi32(static_cast<int32_t>(step.r));
    }
  }

  // Moves on by `periods` runs of `blocks` blocks over which the positions advance by
  // exactly `units` samples each (the remainders come back to where they were).
  void skip(int64_t periods, int64_t blocks, int64_t units) noexcept {
    q_ = _mm512_add_epi32(q_, _mm512_set1_epi32(static_cast<int32_t>(periods * units)));
    j0_ += 64 * periods * blocks;
  }

  // The units of the next 64 positions (j0 on) into u[0..3]; then steps on.
  [[gnu::always_inline]] void next(__m512i (&u)[4]) noexcept {
    const __m512i one = _mm512_set1_epi32(1);
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
      const __m512i q = v == 0 ? q_ : _mm512_add_epi32(q_, dq_[v - 1]);
      const __m512i r = v == 0 ? r_ : _mm512_add_epi32(r_, dr_[v - 1]);
      const __mmask16 wrap = _mm512_cmpge_epu32_mask(r, range_);
      u[v] = _mm512_min_epu32(_mm512_mask_add_epi32(q, wrap, q, one), last_);
    }
    if (j0_ + 64 > tail_) [[unlikely]] {
#pragma GCC unroll 4
      for (int v = 0; v < 4; ++v) {
        const __m512i pos = _mm512_add_epi32(
            _mm512_set1_epi32(static_cast<int32_t>(j0_ + 16 * v)),
            _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
        u[v] = _mm512_mask_mov_epi32(
            u[v], _mm512_cmpge_epu32_mask(pos, _mm512_set1_epi32(static_cast<int32_t>(tail_))),
            last_);
      }
    }
    const __m512i r = _mm512_add_epi32(r_, dr_[3]);
    const __mmask16 wrap = _mm512_cmpge_epu32_mask(r, range_);
    r_ = _mm512_mask_sub_epi32(r, wrap, r, range_);
    q_ = _mm512_mask_add_epi32(_mm512_add_epi32(q_, dq_[3]), wrap, _mm512_add_epi32(q_, dq_[3]),
                               one);
    j0_ += 64;
  }

 private:
  __m512i q_, r_, range_, last_;
  __m512i dq_[4], dr_[4];  // of 16, 32, 48 and 64 steps
  int64_t tail_, j0_ = 0;
};

// One body per term source serves both families and both byte orders (a branch per
// block, always taken the same way), to keep the compiled code small.
template <class Terms>
struct GatheredRows {
  using Out = Out32<Rgb32, false>;
  static constexpr int32_t kBlock = 64;

  // The low bytes of a block's 64 units (four vectors of 16) in the layout's order:
  // two permutes over the first and the last 32 units, and the lanes that take the
  // second.
  struct Narrowing {
    Order first, second;
    uint64_t from_second;
  };
  static constexpr Narrowing kNarrowing = [] {
    Narrowing n{};
    for (int p = 0; p < 64; ++p) {
      const int position = Out::kOrder[static_cast<size_t>(p)];
      if (position < 32) {
        n.first[static_cast<size_t>(p)] = static_cast<uint8_t>(4 * position);
      } else {
        n.second[static_cast<size_t>(p)] = static_cast<uint8_t>(4 * (position - 32));
        n.from_second |= uint64_t{1} << p;
      }
    }
    return n;
  }();

  // Bytes at[p] (below 128) of a row whose first 128 bytes the masks hold.
  struct Window {
    __mmask64 lo = ~__mmask64{0}, hi = ~__mmask64{0};
  };
  static Window window(int64_t count) noexcept { return {first_bytes(count), first_bytes(count - 64)}; }
  static __m512i pick(const uint8_t* row, Window w, __m512i at) noexcept {
    return _mm512_permutex2var_epi8(_mm512_maskz_loadu_epi8(w.lo, row), at,
                                    _mm512_maskz_loadu_epi8(w.hi, row + 64));
  }

  // BGR32 is RGB32 with red and blue swapped.
  [[gnu::always_inline]] static void put(const Out& out, uint8_t* dst, const Wide& l,
                                         const Sums& c, int32_t n, bool swap) noexcept {
    const Wide r = l + c.r, b = l + c.b;
    out.store_first(dst, Sums{swap ? b : r, l + c.g, swap ? r : b}, n);
  }

  // Where a block's samples are: luma sample base + rel[p] and chroma sample
  // chroma_base + crel[p] for the position in lane p of the layout's order.
  struct Gather {
    __m512i rel, crel;
    uint32_t base, chroma_base;
  };
  // From the units of its positions units[0 .. 3] (never decreasing, within 128
  // samples of the first).
  [[gnu::always_inline]] static Gather gather(const __m512i (&units)[4], int32_t phase) noexcept {
    const uint32_t base = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(units[0])));
    const __m512i lo =
        _mm512_permutex2var_epi8(units[0], load(kNarrowing.first.data()), units[1]);
    const __m512i hi =
        _mm512_permutex2var_epi8(units[2], load(kNarrowing.second.data()), units[3]);
    const __m512i rel = _mm512_sub_epi8(_mm512_mask_blend_epi8(kNarrowing.from_second, lo, hi),
                                        _mm512_set1_epi8(static_cast<char>(base)));
    // c(base + r) = (base + phase) / 2 + (r + odd) / 2, odd the parity of base + phase;
    // r + odd is at most 128, a byte.
    const uint32_t chroma_base = (base + static_cast<uint32_t>(phase)) >> 1;
    const __m512i odd = _mm512_set1_epi8(static_cast<char>((base + static_cast<uint32_t>(phase)) & 1));
    const __m512i crel = _mm512_and_si512(_mm512_srli_epi16(_mm512_add_epi8(rel, odd), 1),
                                          _mm512_set1_epi8(0x7F));
    return {rel, crel, base, chroma_base};
  }

  // The positions of g, the first n of them stored.
  [[gnu::always_inline]] static void block(const Out& out, const Terms& terms, uint8_t* dst0,
                                           uint8_t* dst1, const Gather& g, int32_t n,
                                           const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                           const uint8_t* v, int32_t s, int32_t cs, bool hue,
                                           bool swap) noexcept {
    const uint32_t base = g.base, chroma_base = g.chroma_base;
    // Whole windows but near the row's end.
    const int64_t left = int64_t{s} - base, chroma_left = int64_t{cs} - chroma_base;
    Window luma, chroma;
    if (std::min(left, chroma_left) < 128) [[unlikely]] {
      luma = window(left);
      chroma = window(chroma_left);
    }
    // The lines a few blocks on: a row of a large source comes from memory (6-7% less
    // time at 1080p), and a prefetch past the row's end never faults.
    _mm_prefetch(reinterpret_cast<const char*>(y0 + base + 512), _MM_HINT_T0);
    if (dst1) _mm_prefetch(reinterpret_cast<const char*>(y1 + base + 512), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(u + chroma_base + 256), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(v + chroma_base + 256), _MM_HINT_T0);
    const __m512i us = pick(u + chroma_base, chroma, g.crel);
    const __m512i vs = pick(v + chroma_base, chroma, g.crel);
    const Sums c = hue ? terms.template chroma_each<true>(us, vs)
                       : terms.template chroma_each<false>(us, vs);
    put(out, dst0, terms.luma_each(pick(y0 + base, luma, g.rel)), c, n, swap);
    if (dst1) put(out, dst1, terms.luma_each(pick(y1 + base, luma, g.rel)), c, n, swap);
  }

  // Positions j of the row show units floor((j S + c) / D) (BlockWalk) up to `tail`.
  [[gnu::noinline]] static void rows(uint8_t* dst0, uint8_t* dst1, int32_t d, const uint8_t* y0,
                                     const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                     int32_t phase, int32_t s, int64_t c, int64_t tail, bool hue,
                                     bool swap, const ConvertTables& tables) noexcept {
    const Out out(tables);
    const Terms terms(tables);
    const int32_t cs = ((s - 1 + phase) >> 1) + 1;  // chroma samples the row reads
    BlockWalk walk(d, s, c, tail);
    // Positions below `closed` show floor((j S + c) / D) unchanged: they are before
    // the tail, and their units are below S.
    const int64_t closed = std::min(tail, (int64_t{s} * d - c - 1) / s + 1);
    using Units = __m512i[4];
    gathered_blocks<kBlock, Units, Gather>(
        d, s, closed, walk, [phase](const Units& units) { return gather(units, phase); },
        [](Gather g, uint32_t shift) {
          g.base += shift;
          g.chroma_base += shift >> 1;
          return g;
        },
        [&](int32_t j, const Gather& g, int32_t n) {
          const ptrdiff_t o = static_cast<ptrdiff_t>(j) * Out::kBytes;
          block(out, terms, dst0 + o, dst1 ? dst1 + o : nullptr, g, n, y0, y1, u, v, s, cs, hue,
                swap);
        });
  }

  template <class Layout, bool kHue>
  static void pair_shrink(CK_YUV_PAIR_ARGS) noexcept {
    if (d <= 0 || s <= 0) return;
    if (int64_t{s} > 2 * int64_t{d}) {
      Converters<Layout, kHue, Terms>::pair_shrink(dst_row0, dst_row1, d, y_row0, y_row1, u_row,
                                                   v_row, phase, s, tables);
      return;
    }
    rows(dst_row0, dst_row1, d, y_row0, y_row1, u_row, v_row, phase & 1, s,
         (s >> 1) - int64_t{s} + d, INT64_MAX, kHue, Layout::kSwapped, tables);
  }
  // SCALE_GROW: GrowWalk's main walk, then its tail of q positions showing S - 1.
  template <class Layout, bool kHue>
  static void pair_grow(CK_YUV_PAIR_ARGS) noexcept {
    if (d <= 0 || s <= 0) return;
    phase &= 1;
    const int64_t d64 = d;
    const bool odd_end = ((phase + s) & 1) != 0;
    const int64_t q = std::min<int64_t>((d64 - (d64 >> 1) + (odd_end ? d64 : 0)) / s, d64);
    rows(dst_row0, dst_row1, d, y_row0, y_row1, u_row, v_row, phase, s, d64 - 1 - (d64 >> 1),
         d64 - q, kHue, Layout::kSwapped, tables);
  }

  template <class Layout, bool kHue>
  static void install(YuvRgbKernels& k) noexcept {
    YuvPairByClass& pair = k.pair[kHue][Layout::Px::kFormat];
    pair[SCALE_SHRINK] = &pair_shrink<Layout, kHue>;
    pair[SCALE_GROW] = &pair_grow<Layout, kHue>;
  }
};

template <class Terms>
void install_gathered(YuvRgbKernels& k) noexcept {
  static_assert(std::is_same_v<typename Terms::Source, Planar8Source>);
  using Rows = GatheredRows<Terms>;
  Rows::template install<Out32<Rgb32, false>, false>(k);
  Rows::template install<Out32<Rgb32, false>, true>(k);
  Rows::template install<Out32<Bgr32, true>, false>(k);
  Rows::template install<Out32<Bgr32, true>, true>(k);
}

}  // namespace

// NV12 and NV21 share their converters: the dispatcher hands over the chroma pointers
// so that u points at U either way. The 10-bit sources compute their entries from
// the fixed-point form of the 10-bit tables where the context has one. Contexts
// without one (a few adjusted settings of FCC) keep the AVX2 level's converters,
// which gather the entries: AVX-512 gathers measured 1.0-2.2 times as fast there, not
// worth compiling every layout of both sources once more for so few settings.
void override_yuv_rgb_rows(YuvRgbKernels& k, YuvRgbForm form) noexcept {
  if (has_fixed_point(form)) {
    install_layouts<FixedTerms<Planar8Source>>(k, SRC_PLANAR8);
    install_gathered<FixedTerms<Planar8Source>>(k);
    install_layouts<FixedTerms<Interleaved8Source>>(k, SRC_NV12);
    install_layouts<FixedTerms<Interleaved8Source>>(k, SRC_NV21);
  } else {
    install_layouts<PlaneTerms<Planar8Source>>(k, SRC_PLANAR8);
    install_gathered<PlaneTerms<Planar8Source>>(k);
    install_layouts<PlaneTerms<Interleaved8Source>>(k, SRC_NV12);
    install_layouts<PlaneTerms<Interleaved8Source>>(k, SRC_NV21);
  }
  if (has_deep_fixed_point(form)) {
    install_layouts<DeepFixedTerms<P010Source>>(k, SRC_P010);
    install_layouts<DeepFixedTerms<I010Source>>(k, SRC_I010);
  }
}

}  // namespace ck::avx512
