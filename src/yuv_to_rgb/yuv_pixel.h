// How one YUV sample becomes a stored pixel of each RGB layout: chroma terms of the
// plain and hue families, and quantization with a rounding or dithering bias.
// Builds on the storage policies of core/pixel.h and the colour and clip tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/pixel.h"
#include "core/tables.h"
#include "yuv_to_rgb/ar30.h"

namespace ck {

// The bias a pixel is quantized with. SCALE_SHRINK pixels and lone pixels (a sample
// whose chroma partner lies outside the row) are rounded; the two samples of a
// chroma pair take a 2 x 2 ordered dither anchored to the source sample:
//
//            first of pair   second of pair
//   row 0    kHigh           kLow
//   row 1    kLow            kHigh
//
// The 32-bit and 24-bit layouts keep 8 bits a channel and ignore the bias.
enum class Bias { kRound, kHigh, kLow };

// The chroma part of the three channel sums, read once per chroma sample and shared
// by the (up to four) pixels of its pair in both rows. Sums are formed at the width of
// an address, so they index the clip tables without a sign extension per channel.
struct ChromaTerms {
  ptrdiff_t r, g, b;
};

// Plain family: red from V, blue from U, green from both. The hue family adds the
// cross terms red from U and blue from V; green never has one.
template <bool kHue, class Tables>
inline ChromaTerms chroma_terms(const Tables& c, uint32_t u, uint32_t v) noexcept {
  ChromaTerms t{c.r_from_v[v], c.g_from_u[u] + c.g_from_v[v], c.b_from_u[u]};
  if constexpr (kHue) {
    t.r += c.r_from_u_hue[u];
    t.b += c.b_from_v_hue[v];
  }
  return t;
}

// make<bias, fraction>(policy, luma term, chroma terms) quantizes the three sums
// L' + term into the layout's stored word. The sums carry `fraction` bits below the
// 8-bit step (0 for 8-bit sources, whose table entries are already whole steps); they
// are rounded once, together with the bias, into the clip table's index. The bias is a
// compile-time constant folded into the address arithmetic, so it costs nothing per
// pixel.
template <class Px>
struct YuvQuantizer;

// The whole 8-bit step of sum + bias: floor((sum + bias 2^f) / 2^f), and for f = 0
// simply sum + bias.
template <int32_t kFrac>
inline ptrdiff_t whole_step(ptrdiff_t sum, int32_t bias) noexcept {
  return (sum + (static_cast<ptrdiff_t>(bias) << kFrac)) >> kFrac;
}
// Rounded to the nearest 8-bit step (half a step up): the 8-bit layouts' bias.
template <int32_t kFrac>
inline ptrdiff_t nearest_step(ptrdiff_t sum) noexcept {
  if constexpr (kFrac == 0) {
    return sum;
  } else {
    return (sum + (ptrdiff_t{1} << (kFrac - 1))) >> kFrac;
  }
}

// 8 bits a channel: the clip table yields the final value; no bias.
template <class Px>
struct Quantize8 {
  using Word = typename Px::Word;
  template <Bias, int32_t kFrac>
  static Word make(const Px& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    return Px::from_rgb(clip_to_8bit[nearest_step<kFrac>(y + t.r)],
                        clip_to_8bit[nearest_step<kFrac>(y + t.g)],
                        clip_to_8bit[nearest_step<kFrac>(y + t.b)]);
  }
};
template <>
struct YuvQuantizer<Rgb32> : Quantize8<Rgb32> {};
template <>
struct YuvQuantizer<Bgr32> : Quantize8<Bgr32> {};
template <>
struct YuvQuantizer<Rgb24> : Quantize8<Rgb24> {};

// Bias added before a 5-bit and a 6-bit field is cut from an 8-bit sum. Rounding adds
// half a step (8 / 2 = 4 for 5 bits, 4 / 2 = 2 for 6 bits); the dither pair adds
// three quarters and one quarter of a step, so a flat area between two levels
// alternates between them in a 2 x 2 pattern.
struct Bias16 {
  int32_t b5, b6;
};
template <Bias kB>
inline constexpr Bias16 kBias16 = kB == Bias::kRound  ? Bias16{4, 2}
                                  : kB == Bias::kHigh ? Bias16{6, 3}
                                                      : Bias16{2, 1};

template <>
struct YuvQuantizer<Rgb565> {
  using Word = Rgb565::Word;
  template <Bias kB, int32_t kFrac>
  static Word make(const Rgb565& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr Bias16 d = kBias16<kB>;
    return Rgb565::pack(clip_to_5bit[whole_step<kFrac>(y + t.r, d.b5)],
                        clip_to_6bit[whole_step<kFrac>(y + t.g, d.b6)],
                        clip_to_5bit[whole_step<kFrac>(y + t.b, d.b5)]);
  }
};

template <>
struct YuvQuantizer<Rgb555> {
  using Word = Rgb555::Word;
  template <Bias kB, int32_t kFrac>
  static Word make(const Rgb555& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr int32_t b5 = kBias16<kB>.b5;
    return Rgb555::pack(clip_to_5bit[whole_step<kFrac>(y + t.r, b5)],
                        clip_to_5bit[whole_step<kFrac>(y + t.g, b5)],
                        clip_to_5bit[whole_step<kFrac>(y + t.b, b5)]);
  }
};

// 8-bit palette output: each channel is cut to its 4-bit cell of the inverse colour
// map. Rounding adds half a cell (16 / 2 = 8); the dither pair adds 12 and 4.
template <Bias kB>
inline constexpr int32_t kBias4 = kB == Bias::kRound  ? 8
                                  : kB == Bias::kHigh ? 12
                                                      : 4;

template <>
struct YuvQuantizer<Rgb8> {
  using Word = Rgb8::Word;
  template <Bias kB, int32_t kFrac>
  static Word make(const Rgb8& px, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr int32_t d = kBias4<kB>;
    const uint32_t cell = static_cast<uint32_t>(clip_to_4bit[whole_step<kFrac>(y + t.r, d)]) << 8 |
                          static_cast<uint32_t>(clip_to_4bit[whole_step<kFrac>(y + t.g, d)]) << 4 |
                          clip_to_4bit[whole_step<kFrac>(y + t.b, d)];
    return px.from_cell(cell);
  }
};

// 10 bits a channel, 2-10-10-10 little-endian: alpha 3 in bits 30..31, red 20..29,
// green 10..19, blue 0..9. Converted only from 10-bit sources; the packed average
// works field by field like the other packed layouts.
struct Ar30 : PackedPixel<uint32_t, 4, kAr30AverageMask> {
  using PackedPixel::PackedPixel;
  static constexpr Word pack(uint32_t r, uint32_t g, uint32_t b) noexcept {
    return 3u << 30 | r << 20 | g << 10 | b;
  }
};

// A channel sum clamped to 0..255 8-bit steps and scaled onto 0..1023, rounded once
// to nearest: white (255 steps) is 1023, half a step is two codes. The scaling is an
// exact multiply, no divide (ar30.h).
template <int32_t kFrac>
inline uint32_t ten_bit_channel(ptrdiff_t sum) noexcept {
  static_assert(kFrac == kDeepFraction, "AR30 is converted from the 10-bit tables only");
  return ten_bit_of_clamped(static_cast<uint32_t>(std::clamp<ptrdiff_t>(sum, 0, kAr30White)));
}

template <>
struct YuvQuantizer<Ar30> {
  using Word = Ar30::Word;
  template <Bias, int32_t kFrac>
  static Word make(const Ar30& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    return Ar30::pack(ten_bit_channel<kFrac>(y + t.r), ten_bit_channel<kFrac>(y + t.g),
                      ten_bit_channel<kFrac>(y + t.b));
  }
};

}  // namespace ck
