// The vector SCALE_COPY row converters of RGB to RGB, written once over the compiler's
// generic vectors and included by each level's file inside its own namespace
// (ck::sse41, ck::avx2, ...), so every level gets its own copy of every function here.
// The including file first defines `struct Isa` with kVec (bytes per vector), the
// narrowing of 32-bit to 16-bit lanes and the byte moves between 24- and 32-bit pixels (see
// copy_rows_sse41.cc). Standard headers and rgb_to_rgb.h must already be included: this file
// includes nothing.
//
// Each converter handles whole vectors from position 0 and finishes the row one pixel
// at a time with the same word formula, so every byte equals the plain walk's: the
// formulas are those of the pixel policies (channels widen by a plain shift and
// narrow by truncation; a 32-bit destination's spare byte is 0). No converter reads or
// writes a byte outside the row's d pixels.

using U32 = uint32_t __attribute__((vector_size(Isa::kVec)));
using U16Half = uint16_t __attribute__((vector_size(Isa::kVec / 2)));
inline constexpr ptrdiff_t kLanes = Isa::kVec / 4;  // pixels per vector

template <class V>
inline V load_vec(const uint8_t* p) noexcept {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void store_vec(uint8_t* p, V v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

// Word formulas on 0x00RRGGBB words (0x00BBGGRR out with kBgr), scalar or vector.
// 5-6-5: red bits 7..3 to 15..11, green 7..2 to 10..5, blue 7..3 to 4..0.
template <class W>
inline W word_to_565(W w) noexcept {
  return ((w >> 8) & 0xF800) | ((w >> 5) & 0x07E0) | ((w >> 3) & 0x001F);
}
// 5-5-5: red 7..3 to 14..10, green 7..3 to 9..5, blue 7..3 to 4..0; bit 15 stays 0.
template <class W>
inline W word_to_555(W w) noexcept {
  return ((w >> 9) & 0x7C00) | ((w >> 6) & 0x03E0) | ((w >> 3) & 0x001F);
}
// 5-6-5 to channels widened by a plain shift: r5 << 3, g6 << 2, b5 << 3.
template <bool kBgr, class W>
inline W word_from_565(W x) noexcept {
  if constexpr (kBgr) return ((x & 0xF800) >> 8) | ((x & 0x07E0) << 5) | ((x & 0x001F) << 19);
  return ((x & 0xF800) << 8) | ((x & 0x07E0) << 5) | ((x & 0x001F) << 3);
}
// 5-5-5 likewise; bit 15 of the source is ignored.
template <bool kBgr, class W>
inline W word_from_555(W x) noexcept {
  if constexpr (kBgr) return ((x & 0x7C00) >> 7) | ((x & 0x03E0) << 6) | ((x & 0x001F) << 19);
  return ((x & 0x7C00) << 9) | ((x & 0x03E0) << 6) | ((x & 0x001F) << 3);
}
// Red and blue exchanged; the spare byte becomes 0.
template <class W>
inline W word_swap_rb(W w) noexcept {
  return ((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFF);
}

inline uint32_t load32(const uint8_t* p) noexcept { return load_vec<uint32_t>(p); }
inline uint32_t load16(const uint8_t* p) noexcept { return load_vec<uint16_t>(p); }
inline uint32_t load24(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16;
}

// 32-bit source to a 16-bit layout. Isa::pack16 narrows two vectors of words below
// 2^16 into one.
template <uint32_t (*kWord)(uint32_t), U32 (*kVector)(U32)>
void rgb32_to_16(uint8_t* dst, int32_t d, const uint8_t* src, int32_t,
                 const ConvertTables& /*tables*/) noexcept {
  ptrdiff_t j = 0;
  for (; j + 2 * kLanes <= d; j += 2 * kLanes) {
    const U32 a = kVector(load_vec<U32>(src + 4 * j));
    const U32 b = kVector(load_vec<U32>(src + 4 * j + Isa::kVec));
    store_vec(dst + 2 * j, Isa::pack16(a, b));
  }
  for (; j + kLanes <= d; j += kLanes) {
    const U32 w = kVector(load_vec<U32>(src + 4 * j));
    store_vec(dst + 2 * j, __builtin_convertvector(w, U16Half));
  }
  for (; j < d; ++j) store_vec(dst + 2 * j, static_cast<uint16_t>(kWord(load32(src + 4 * j))));
}

// 16-bit source to a 32-bit layout.
template <uint32_t (*kWord)(uint32_t), U32 (*kVector)(U32)>
void rgb16_to_32(uint8_t* dst, int32_t d, const uint8_t* src, int32_t,
                 const ConvertTables& /*tables*/) noexcept {
  ptrdiff_t j = 0;
  for (; j + kLanes <= d; j += kLanes) {
    const U32 x = __builtin_convertvector(load_vec<U16Half>(src + 2 * j), U32);
    store_vec(dst + 4 * j, kVector(x));
  }
  for (; j < d; ++j) store_vec(dst + 4 * j, kWord(load16(src + 2 * j)));
}

// 32-bit source to Bgr32.
inline void rgb32_to_bgr32(uint8_t* dst, int32_t d, const uint8_t* src, int32_t,
                 const ConvertTables& /*tables*/) noexcept {
  ptrdiff_t j = 0;
  for (; j + kLanes <= d; j += kLanes) {
    store_vec(dst + 4 * j, word_swap_rb(load_vec<U32>(src + 4 * j)));
  }
  for (; j < d; ++j) store_vec(dst + 4 * j, word_swap_rb(load32(src + 4 * j)));
}

// 24-bit source to a 32-bit layout: Isa::expand24 reads Isa::kExpandReads bytes and
// writes kLanes pixels.
template <bool kBgr>
void rgb24_to_32(uint8_t* dst, int32_t d, const uint8_t* src, int32_t,
                 const ConvertTables& /*tables*/) noexcept {
  const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(d);
  ptrdiff_t j = 0;
  for (; 3 * j + Isa::kExpandReads <= bytes; j += kLanes) {
    Isa::template expand24<kBgr>(dst + 4 * j, src + 3 * j);
  }
  for (; j < d; ++j) {
    const uint32_t w = load24(src + 3 * j);
    store_vec(dst + 4 * j, kBgr ? word_swap_rb(w) : w);
  }
}

// 32-bit source to 24-bit: Isa::compress24 reads kLanes pixels and writes
// Isa::kCompressWrites bytes from their first (any excess is rewritten by the next step).
inline void rgb32_to_24(uint8_t* dst, int32_t d, const uint8_t* src, int32_t,
                 const ConvertTables& /*tables*/) noexcept {
  const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(d);
  ptrdiff_t j = 0;
  for (; 3 * j + Isa::kCompressWrites <= bytes; j += kLanes) {
    Isa::compress24(dst + 3 * j, src + 4 * j);
  }
  for (; j < d; ++j) {
    const uint32_t w = load32(src + 4 * j);
    dst[3 * j] = static_cast<uint8_t>(w);
    dst[3 * j + 1] = static_cast<uint8_t>(w >> 8);
    dst[3 * j + 2] = static_cast<uint8_t>(w >> 16);
  }
}

// Fills the SCALE_COPY slots these converters serve.
inline void override_copy_rows(RgbConverterTable& t) noexcept {
  t[FMT_RGB565][FMT_RGB32][SCALE_COPY] = &rgb32_to_16<word_to_565<uint32_t>, word_to_565<U32>>;
  t[FMT_RGB555][FMT_RGB32][SCALE_COPY] = &rgb32_to_16<word_to_555<uint32_t>, word_to_555<U32>>;
  t[FMT_RGB24][FMT_RGB32][SCALE_COPY] = &rgb32_to_24;
  t[FMT_BGR32][FMT_RGB32][SCALE_COPY] = &rgb32_to_bgr32;
  t[FMT_RGB32][FMT_RGB24][SCALE_COPY] = &rgb24_to_32<false>;
  t[FMT_BGR32][FMT_RGB24][SCALE_COPY] = &rgb24_to_32<true>;
  t[FMT_RGB32][FMT_RGB565][SCALE_COPY] =
      &rgb16_to_32<word_from_565<false, uint32_t>, word_from_565<false, U32>>;
  t[FMT_BGR32][FMT_RGB565][SCALE_COPY] =
      &rgb16_to_32<word_from_565<true, uint32_t>, word_from_565<true, U32>>;
  t[FMT_RGB32][FMT_RGB555][SCALE_COPY] =
      &rgb16_to_32<word_from_555<false, uint32_t>, word_from_555<false, U32>>;
  t[FMT_BGR32][FMT_RGB555][SCALE_COPY] =
      &rgb16_to_32<word_from_555<true, uint32_t>, word_from_555<true, U32>>;
}
