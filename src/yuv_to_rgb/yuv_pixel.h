// How one YUV sample becomes a stored pixel of each RGB layout: chroma terms of the
// plain and hue families, and quantization with a rounding or dithering bias.
// Builds on the storage policies of core/pixel.h and the colour and clip tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/pixel.h"
#include "core/tables.h"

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
template <bool kHue>
inline ChromaTerms chroma_terms(const YuvRgbTables& c, uint32_t u, uint32_t v) noexcept {
  ChromaTerms t{c.r_from_v[v], c.g_from_u[u] + c.g_from_v[v], c.b_from_u[u]};
  if constexpr (kHue) {
    t.r += c.r_from_u_hue[u];
    t.b += c.b_from_v_hue[v];
  }
  return t;
}

// make<bias>(policy, luma term, chroma terms) quantizes the three sums L' + term into
// the layout's stored word. The bias is a compile-time constant folded into the clip
// table address, so it costs nothing per pixel.
template <class Px>
struct YuvQuantizer;

// 8 bits a channel: the clip table yields the final value; no bias.
template <class Px>
struct Quantize8 {
  using Word = typename Px::Word;
  template <Bias>
  static Word make(const Px& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    return Px::from_rgb(clip_to_8bit[y + t.r], clip_to_8bit[y + t.g], clip_to_8bit[y + t.b]);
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
  template <Bias kB>
  static Word make(const Rgb565& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr Bias16 d = kBias16<kB>;
    return Rgb565::pack(clip_to_5bit[y + t.r + d.b5], clip_to_6bit[y + t.g + d.b6],
                        clip_to_5bit[y + t.b + d.b5]);
  }
};

template <>
struct YuvQuantizer<Rgb555> {
  using Word = Rgb555::Word;
  template <Bias kB>
  static Word make(const Rgb555& /*px*/, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr int32_t b5 = kBias16<kB>.b5;
    return Rgb555::pack(clip_to_5bit[y + t.r + b5], clip_to_5bit[y + t.g + b5],
                        clip_to_5bit[y + t.b + b5]);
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
  template <Bias kB>
  static Word make(const Rgb8& px, ptrdiff_t y, ChromaTerms t) noexcept {
    constexpr int32_t d = kBias4<kB>;
    const uint32_t cell = static_cast<uint32_t>(clip_to_4bit[y + t.r + d]) << 8 |
                          static_cast<uint32_t>(clip_to_4bit[y + t.g + d]) << 4 |
                          clip_to_4bit[y + t.b + d];
    return px.from_cell(cell);
  }
};

}  // namespace ck
