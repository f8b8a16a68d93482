// The one generic RGB-to-YUV row-pair kernel, templated on the source read policy, the
// chroma mode, the rounding of the chroma average and whether an alpha plane is written.
// Reads the RGB-to-YUV tables (and, for 8-bit sources, the palette) of a context.
//
// Per pixel: L = y_weight_r[R] + y_weight_g[G] + y_weight_b[B] (the weighted sum, in
// steps of 2^-luma_shift) and luma = y_from_luma[L]. Per 2 x 2 block, over the pixels
// the mode selects: Cb = cb_from_b_minus_y[((sum B << luma_shift) - sum L) / n] and Cr
// likewise from R, n = 4 or 2. The chroma uses the weighted sums L, not the stored luma
// samples, so no luma-range rounding enters it. The division is a shift (rounding
// toward minus infinity) for the planar converters and a truncating division for the
// alpha converter: a difference sum of -3 over four pixels gives index -1 with the
// shift and 0 with the division. The mean of n differences stays inside the tables'
// index range (see core/context.h).
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/pixel.h"
#include "rgb_to_yuv/rgb_to_yuv.h"
#include "rgb_to_yuv/sources.h"

namespace ck {

namespace detail {

// Red, blue and weighted sum of one pixel, the three values its block's chroma needs.
struct PixelSums {
  int32_t r, b, l;
};

template <class Src>
inline PixelSums luma_sample(const Src& px, const RgbYuvTables& t, typename Src::Word w,
                             uint8_t* luma) noexcept {
  const Rgb c = px.to_rgb(w);
  const int32_t l = t.y_weight_r[c.r] + t.y_weight_g[c.g] + t.y_weight_b[c.b];
  *luma = static_cast<uint8_t>(t.y_from_luma[l]);
  return {static_cast<int32_t>(c.r), static_cast<int32_t>(c.b), l};
}

template <int32_t kShift, ChromaRounding kRound>
constexpr int32_t chroma_index(int32_t difference_sum) noexcept {
  if constexpr (kRound == ChromaRounding::kFloor) {
    return difference_sum >> kShift;  // arithmetic: rounds toward minus infinity
  } else {
    return difference_sum / (1 << kShift);  // rounds toward zero
  }
}

}  // namespace detail

// Writes width luma samples to each of luma0 and luma1 (and alpha0, alpha1 when kAlpha)
// and width / 2 samples to each of cb and cr, from width pixels of src0 and src1.
// width is even; nothing else is written. Example, mode CHROMA_TOP_ROW, width 4:
// source columns 0 1 | 2 3 of row 0 give Cb and Cr columns 0 | 1; row 1 gives luma only.
template <class Src, ChromaMode kMode, ChromaRounding kRound, bool kAlpha>
inline void rgb_to_yuv_rows(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr,
                            uint8_t* alpha0, uint8_t* alpha1, const uint8_t* src0,
                            const uint8_t* src1, int32_t width,
                            const ConvertTables& tables) noexcept {
  constexpr int32_t kShift = kMode == CHROMA_AVERAGE_2X2 ? 2 : 1;
  const Src px(tables.palette);
  const RgbYuvTables& t = tables.rgb_yuv;
  const int32_t* const cb_from_b_minus_y = t.cb_from_b_minus_y();
  const int32_t* const cr_from_r_minus_y = t.cr_from_r_minus_y();
  const int32_t luma_shift = t.luma_shift;
  const int32_t blocks = width / 2;
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t c = 2 * i;
    const uint8_t* p0 = src0 + static_cast<ptrdiff_t>(c) * Src::kBytes;
    const uint8_t* p1 = src1 + static_cast<ptrdiff_t>(c) * Src::kBytes;
    const typename Src::Word w00 = Src::load(p0);
    const typename Src::Word w01 = Src::load(p0 + Src::kBytes);
    const typename Src::Word w10 = Src::load(p1);
    const typename Src::Word w11 = Src::load(p1 + Src::kBytes);
    const detail::PixelSums s00 = detail::luma_sample(px, t, w00, luma0 + c);
    const detail::PixelSums s01 = detail::luma_sample(px, t, w01, luma0 + c + 1);
    const detail::PixelSums s10 = detail::luma_sample(px, t, w10, luma1 + c);
    const detail::PixelSums s11 = detail::luma_sample(px, t, w11, luma1 + c + 1);
    if constexpr (kAlpha) {
      alpha0[c] = Src::alpha(w00);
      alpha0[c + 1] = Src::alpha(w01);
      alpha1[c] = Src::alpha(w10);
      alpha1[c + 1] = Src::alpha(w11);
    }
    int32_t sr, sb, sl;
    if constexpr (kMode == CHROMA_TOP_ROW) {
      sr = s00.r + s01.r;
      sb = s00.b + s01.b;
      sl = s00.l + s01.l;
    } else if constexpr (kMode == CHROMA_BOTTOM_ROW) {
      sr = s10.r + s11.r;
      sb = s10.b + s11.b;
      sl = s10.l + s11.l;
    } else {
      sr = s00.r + s01.r + s10.r + s11.r;
      sb = s00.b + s01.b + s10.b + s11.b;
      sl = s00.l + s01.l + s10.l + s11.l;
    }
    sr <<= luma_shift;
    sb <<= luma_shift;
    cb[i] = static_cast<uint8_t>(cb_from_b_minus_y[detail::chroma_index<kShift, kRound>(sb - sl)]);
    cr[i] = static_cast<uint8_t>(cr_from_r_minus_y[detail::chroma_index<kShift, kRound>(sr - sl)]);
  }
}

// The RgbToYuvRowPair instance for one source layout and chroma mode.
template <class Src, ChromaMode kMode>
int32_t rgb_to_yuv_row_pair(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr,
                            const uint8_t* src0, const uint8_t* src1, int32_t width,
                            const ConvertTables& tables) noexcept {
  rgb_to_yuv_rows<Src, kMode, ChromaRounding::kFloor, false>(luma0, luma1, cb, cr, nullptr, nullptr,
                                                             src0, src1, width, tables);
  return 0;
}

// The RgbaToYuvaRowPair instance for one chroma mode.
template <ChromaMode kMode>
int32_t rgba_to_yuva_row_pair(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr,
                              uint8_t* alpha0, uint8_t* alpha1, const uint8_t* src0,
                              const uint8_t* src1, int32_t width,
                              const ConvertTables& tables) noexcept {
  rgb_to_yuv_rows<Rgba32, kMode, ChromaRounding::kTruncate, true>(luma0, luma1, cb, cr, alpha0,
                                                                  alpha1, src0, src1, width, tables);
  return 0;
}

}  // namespace ck
