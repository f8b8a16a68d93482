// Conversion contexts: every table a conversion or filter reads that a setting can
// change, grouped by the kernels that read it, plus the settings they were built from.
// Kernels receive a `const ConvertTables&` and read nothing else that can change; the
// process-wide settings entries edit the default context. Builds on nothing but the
// standard library.
#pragma once

#include <array>
#include <cstdint>

namespace ck {

using ColorTable = std::array<int32_t, 256>;

// Colour matrices by their ITU-T H.273 MatrixCoefficients code, so that a decoder's
// value passes straight through, and the H.273 full-range flag.
enum ColorMatrix : int32_t {
  kMatrixBt709 = 1,
  kMatrixFcc = 4,
  kMatrixBt470bg = 5,  // BT.601 (625 lines)
  kMatrixBt601 = 6,    // BT.601 (525 lines), SMPTE 170M: the same coefficients as 5
  kMatrixSmpte240 = 7,
  kMatrixBt2020 = 9,  // non-constant luminance
};
enum ColorRange : int32_t { kRangeLimited = 0, kRangeFull = 1 };

struct ColorSpace {
  int32_t matrix;
  int32_t range;
};
inline constexpr ColorSpace kDefaultColorSpace{kMatrixBt601, kRangeLimited};

// The seven YUV-to-RGB colour tables again as 16-bit entries, each split into a plane
// of low bytes ([0..255]) and one of high bytes ([256..511]), for vector kernels that
// look up 64 entries at once with byte permutes. Built with the colour tables. exact
// is 1 when every entry lies within +-kYuvRgbPlaneLimit, so that each channel sum of
// up to three entries and a bias is formed in 16 bits without overflow; when it is 0
// only the plain kernels convert with these tables.
inline constexpr int32_t kYuvRgbPlaneLimit = 8192;
using BytePlanes = std::array<uint8_t, 512>;
struct YuvRgbPlanes {
  BytePlanes luma_to_rgb;
  BytePlanes b_from_u;
  BytePlanes g_from_u;
  BytePlanes g_from_v;
  BytePlanes r_from_v;
  BytePlanes r_from_u_hue;
  BytePlanes b_from_v_hue;
  int32_t exact;
};

// The seven YUV-to-RGB colour tables as 16-bit fixed-point formulas for the vector
// kernels, with q15(x, m) = (x m + 2^14) >> 15 (the rounding multiply-high):
// luma_to_rgb[Y] = q15((clamp(Y, luma_lo, luma_hi) - luma_origin) << luma.shift,
// luma.mul) + luma_add, and each chroma table t[S] = q15((S - 128) << t.shift, t.mul).
// Derived whenever the tables are built and checked then against every entry: usable
// is 1 only when every table the context's family reads matches (the hue terms only
// when hue_active) and the byte planes are exact (so every 16-bit sum is the plain
// path's sum); otherwise the vector kernels read the tables themselves.
struct YuvRgbFixedTerm {
  int16_t shift;  // 0..3
  int16_t mul;
};
struct YuvRgbFixedPoint {
  int16_t luma_lo, luma_hi, luma_origin, luma_add;
  YuvRgbFixedTerm luma;
  YuvRgbFixedTerm b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
  int32_t usable;
};

// Sets the six chroma terms of a vector kernel's term source from those of a
// fixed-point form (this one or the 10-bit one), each made by make(term): the kernels'
// term types differ by level and form, their names do not.
template <class Terms, class Form, class Make>
inline void set_chroma_terms(Terms& terms, const Form& form, Make&& make) noexcept {
  terms.b_from_u = make(form.b_from_u);
  terms.g_from_u = make(form.g_from_u);
  terms.g_from_v = make(form.g_from_v);
  terms.r_from_v = make(form.r_from_v);
  terms.r_from_u_hue = make(form.r_from_u_hue);
  terms.b_from_v_hue = make(form.b_from_v_hue);
}

// YUV to RGB, indexed by an 8-bit sample: red = clip(luma_to_rgb[Y] + r_from_v[V]
// (+ r_from_u_hue[U])), green = clip(luma_to_rgb[Y] + g_from_u[U] + g_from_v[V]),
// blue = clip(luma_to_rgb[Y] + b_from_u[U] (+ b_from_v_hue[V])). hue_active picks the
// family whose kernels add the cross terms.
struct YuvRgbTables {
  ColorTable luma_to_rgb;
  ColorTable b_from_u;
  ColorTable g_from_u;
  ColorTable g_from_v;
  ColorTable r_from_v;
  ColorTable r_from_u_hue;
  ColorTable b_from_v_hue;
  int32_t hue_active;
  YuvRgbPlanes planes;
  YuvRgbFixedPoint fixed;
};

// YUV to RGB from 10-bit samples (0..1023): the same sums, with every entry in
// 1/2^kDeepFraction of an 8-bit step, so that a 10-bit value keeps its precision
// until the sum is rounded once into the output. Full range scales code 1023 to
// 255, limited range code 4 n to n (64..940 onto 16..235).
inline constexpr int32_t kDeepFraction = 8;
inline constexpr int32_t kDeepSampleCount = 1024;
using DeepColorTable = std::array<int32_t, kDeepSampleCount>;

// The seven 10-bit tables as 32-bit fixed-point formulas for the vector kernels, one
// multiplier per table and one bias per run of 64 codes:
//   entry[j] = (j mul + bias[j >> kDeepRunBits]) >> shift
// in 32-bit two's-complement lanes (the product may wrap; the sum is the exact value),
// and the luma entry then clamped to [luma_min, luma_max], the table's flat ends. A
// single line over all 1024 codes would need a 40-bit product to round every entry as
// the table does; a bias per run needs a finer step only within 64 codes. Derived
// whenever the tables are built and checked then against every entry of every table
// the family reads (the hue terms only when hue_active): usable is 1 only when all of
// them match and every sum j mul + bias stays inside 32 bits with room for up to
// 255 << shift more (the kernels fold their rounding into the luma bias); otherwise
// the vector kernels read the tables with gathers.
//
// Each table is first fitted with one bias per run of 128 codes (the same bias in both
// runs of 64 of a pair), which every table of the common settings allows: wide_runs
// is 1 when every table the family reads has that form, so that eight biases, one
// dword permute, hold a table (AVX2).
inline constexpr int32_t kDeepRunBits = 6;
inline constexpr int32_t kDeepRuns = kDeepSampleCount >> kDeepRunBits;  // 16
inline constexpr int32_t kDeepWideRunBits = kDeepRunBits + 1;
struct DeepFixedTerm {
  int32_t mul;
  int32_t shift;
  std::array<int32_t, kDeepRuns> bias;
};
struct DeepYuvRgbFixedPoint {
  DeepFixedTerm luma, b_from_u, g_from_u, g_from_v, r_from_v, r_from_u_hue, b_from_v_hue;
  int32_t luma_min, luma_max;
  int32_t usable;
  int32_t wide_runs;
};

struct DeepYuvRgbTables {
  DeepColorTable luma_to_rgb;
  DeepColorTable b_from_u;
  DeepColorTable g_from_u;
  DeepColorTable g_from_v;
  DeepColorTable r_from_v;
  DeepColorTable r_from_u_hue;
  DeepColorTable b_from_v_hue;
  DeepYuvRgbFixedPoint fixed;
};

// The two terms of one chroma component adjusted with hue, 16-bit values kept as byte
// planes (value i = low[i] | high[i] << 8, signed), for kernels that look up 64
// entries at once with byte permutes.
struct HueTerms {
  std::array<uint8_t, 256> direct_low, direct_high, cross_low, cross_high;
};

// YUV to YUV: Y' = y_adjusted[Y], U' = clip(u_adjusted[U] + u_from_v_hue[V]),
// V' = clip(v_adjusted[V] + v_from_u_hue[U]). sample_map: 0 copies samples unchanged
// (no adjustment active), 1 adjusts, 2 adjusts with the hue cross terms. Built with
// them, for the byte-table kernels: the same tables as bytes (y_bytes[Y] = Y'; without
// hue u_bytes[U] = U' and v_bytes[V] = V'), and with hue each component's terms as
// byte planes, hue_planes 1 when every term fits 16 bits (the sum of two such terms
// then lies within the clip tables' range, so clamping it equals the clip).
struct YuvAdjustTables {
  ColorTable y_adjusted;
  ColorTable u_adjusted;
  ColorTable v_adjusted;
  ColorTable u_from_v_hue;
  ColorTable v_from_u_hue;
  int32_t sample_map;
  std::array<uint8_t, 256> y_bytes, u_bytes, v_bytes;
  HueTerms u_hue, v_hue;
  int32_t hue_planes;
};

// The 8-bit palette: slot to colour (0x00BBGGRR, an empty slot reads as white), and the
// 4096-cell inverse colour map, cell (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4) to slot.
struct Palette {
  std::array<uint32_t, 256> rgb;
  std::array<uint8_t, 4096> inverse_map;
};

// RGB to YUV. Per pixel L = y_weight_r[R] + y_weight_g[G] + y_weight_b[B], the weighted
// sum in steps of 2^-luma_shift of an 8-bit value, and luma = y_from_luma[L]. Per block
// the chroma tables are indexed by the signed mean of (R << luma_shift) - L and
// (B << luma_shift) - L, in the same steps. BT.601 limited range keeps whole steps
// (luma_shift 0, L in 0..255); every other colour space sums in quarter steps
// (luma_shift 2, L in 0..1020), so that the three rounded weight products cost at most
// 3/8 of a step instead of 3/2. Both index ranges hold for every colour space with
// room to spare (the RGB-to-YUV table test checks them).
inline constexpr int32_t kFineLumaShift = 2;
inline constexpr int32_t kYFromLumaSize = (255 << kFineLumaShift) + 4;
inline constexpr int32_t kRgbYuvDifferenceRange = 258 << kFineLumaShift;
using DifferenceTable = std::array<int32_t, 2 * kRgbYuvDifferenceRange + 1>;

// The tables below as 16-bit fixed-point formulas for the vector kernels, with
// q(x, m) = (x m + 2^14) >> 15 (rounding multiply-high): weight_c(x) =
// q(x << channel_shift, weight[c]) (channel_shift = luma_shift), plus white_fix[c] at
// x = 255; luma(L) = clamp(q(L, luma_mul) + luma_add, 0, 255);
// Cb(i) = clamp(q(i, cb_mul) + cb_add, cb_lo, cb_hi), Cr likewise. Derived whenever the
// tables are built and checked then against every entry they replace: usable is 1 only
// when all of them match (as bytes, the way the plain kernels store them), and the
// vector kernels leave any other context to the plain ones.
struct RgbYuvFixedPoint {
  int16_t weight[3];  // red, green, blue
  int16_t white_fix[3];
  int16_t luma_mul, luma_add;
  int16_t cb_mul, cb_add, cb_lo, cb_hi;
  int16_t cr_mul, cr_add, cr_lo, cr_hi;
  int16_t channel_shift;
  int32_t has_white_fix;  // some white_fix is not 0
  int32_t usable;
};

// The same tables in 32-bit exact forms, for the colour spaces whose tables round exact
// ties to even (the quarter-step ones), which no one 16-bit multiplier reproduces. Each
// table is the rounding to nearest, ties to even, of x a / b: with
// up(x) = (x mul + up_add) >> shift (ties rounded up) and down(x) likewise with down_add
// (ties rounded down), entry(x) = clamp((up(x) odd ? down(x) : up(x)) + add, lo, hi).
// The weights add white_fix[c] at x = 255. Derived from the ratios the builder used
// whenever the tables are built, and checked then against every entry: usable is 1
// only when all of them match (chroma and luma as the bytes the kernels store) and no
// product leaves 32 bits.
struct RgbYuvExactTerm {
  int32_t mul, up_add, down_add, shift, add, lo, hi;
};
struct RgbYuvExact {
  RgbYuvExactTerm weight[3];  // red, green, blue
  int32_t white_fix[3];
  RgbYuvExactTerm luma, cb, cr;
  int32_t usable;
};
// x num / den, the ratio behind each table, as the builder rounds it.
struct RgbYuvRatio {
  int64_t num, den;
};
struct RgbYuvRatios {
  RgbYuvRatio weight[3], luma, cb, cr;
};

struct RgbYuvTables {
  ColorTable y_weight_r;
  ColorTable y_weight_g;
  ColorTable y_weight_b;
  std::array<int32_t, kYFromLumaSize> y_from_luma;
  DifferenceTable cr_storage;
  DifferenceTable cb_storage;
  int32_t luma_shift;   // 0 or kFineLumaShift
  int32_t chroma_mode;  // any value is stored; 0..2 are meaningful
  RgbYuvFixedPoint fixed;
  RgbYuvRatios ratios;
  RgbYuvExact exact;

  const int32_t* cr_from_r_minus_y() const noexcept { return &cr_storage[kRgbYuvDifferenceRange]; }
  const int32_t* cb_from_b_minus_y() const noexcept { return &cb_storage[kRgbYuvDifferenceRange]; }
};

// The uniform filter's response to a diagonal difference -255..255 (entry 255 is a
// difference of 0), and the sharpness value and flag it was last built from.
inline constexpr int32_t kResponseRange = 255;
inline constexpr int32_t kResponseSize = 2 * kResponseRange + 1;  // 511
using ResponseStorage = std::array<int32_t, kResponseSize>;
struct SharpnessTables {
  ResponseStorage uniform;
  float value;
  int16_t flag;
};

// Everything a kernel may read that settings change.
struct ConvertTables {
  YuvRgbTables yuv_rgb;
  DeepYuvRgbTables yuv_rgb_deep;
  YuvAdjustTables yuv_adjust;
  Palette palette;
  RgbYuvTables rgb_yuv;
  SharpnessTables sharpness;
};

// The four colour adjustments as last passed in (each in [-1, 1], 0 neutral).
struct ColorSettings {
  float brightness;
  float contrast;
  float saturation;
  float hue;
};

// 1 when the setting differs from neutral by more than kAdjustEpsilon.
struct AdjustFlags {
  int32_t brightness_active;
  int32_t contrast_active;
  int32_t saturation_active;
  int32_t hue_active;
};

struct Context {
  ColorSettings settings;
  AdjustFlags flags;
  ColorSpace space;
  int32_t color_tables_built;  // 0 until the colour tables were first built
  ConvertTables tables;
};

// The context of the process-wide settings entries and of every converter entry
// function. Statically zero; set-up builds it before any entry point runs.
extern Context default_context_storage;
inline Context& default_context() noexcept { return default_context_storage; }
inline const ConvertTables& default_tables() noexcept { return default_context_storage.tables; }

// Builds every table of ctx for neutral adjustments, BT.601 limited range, the
// built-in palette and chroma mode 0, with an all-zero uniform response and sharpness
// value and flag 0. Needs the clip and squares tables of set-up.
void init_context(Context& ctx) noexcept;

}  // namespace ck
