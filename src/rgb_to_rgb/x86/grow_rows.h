// The vector SCALE_GROW rows of RGB to RGB from a 32-bit source into a 32-bit layout,
// written once over the compiler's generic vectors and included by each level's file
// inside its own namespace (ck::avx2, ck::avx512), after its `struct GrowIsa`: kLanes
// 32-bit lanes per vector, plain loads and stores of a whole vector, masked ones of
// the first n lanes (nothing beyond them is touched) and a permute of 32-bit lanes.
// Standard headers and rgb_to_rgb.h must already be included: this file includes
// nothing.
//
// The plain walk (walk_grow) starts err at D >> 1 and, per further position, takes S
// from err and moves to the next source pixel when err turns negative (adding D back).
// Its error stays in 0 .. D - 1, so after position j it equals (D >> 1) - jS + iD for
// the one source index i that puts it there: i(j) = (jS + c) / D with
// c = D - 1 - (D >> 1). Each lane keeps that quotient and remainder of its own
// position and steps kLanes positions at a time, so it shows the walk's pixel without
// a division. D 5 from S 4 (c 2): positions 0..4 show 2/5, 6/5, 10/5, 14/5, 18/5 =
// P0 P1 P2 P2 P3, as the walk does. The kLanes positions of a step span at most kLanes
// source pixels (S < D), loaded from the first one's index; the last step is masked
// to the row's end, and so is any step whose kLanes pixels from the first would pass
// the source row's end. Nothing outside the row's D pixels, or the source's S, is
// touched.
// Rows are at most 2^29 pixels (a 32-bit pitch), so every value below fits a
// signed 32-bit lane.

using GrowLanes = int32_t __attribute__((vector_size(4 * GrowIsa::kLanes)));

// Red and blue exchanged, the spare byte 0 (into Bgr32), as the pixel policies do.
inline GrowLanes swap_red_blue(GrowLanes w) noexcept {
  return ((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFF);
}

template <bool kSwap>
void convert_grow(uint8_t* dst, int32_t d, const uint8_t* src, int32_t s,
                  const ConvertTables& /*tables*/) noexcept {
  constexpr int32_t kLanes = GrowIsa::kLanes;
  const int32_t c = d - 1 - (d >> 1);
  // Lane k starts at position k: quotient and remainder of kS + c by D (c < D, and S
  // < D adds at most one to the quotient from lane to lane).
  GrowLanes q{}, r{};
  int32_t qk = 0, rk = c;
  for (int32_t k = 0; k < kLanes; ++k) {
    q[k] = qk;
    r[k] = rk;
    rk += s;
    if (rk >= d) {
      rk -= d;
      ++qk;
    }
  }
  // kLanes positions on: kLanes S = step_q D + step_r.
  const int64_t step = int64_t{kLanes} * s;
  const auto step_q = static_cast<int32_t>(step / d), step_r = static_cast<int32_t>(step % d);
  // Lane 0's quotient (the step's first source pixel) and remainder, also kept as
  // scalars: the step's addresses then come from them, not from a vector lane.
  int32_t base = 0, base_r = c;
  auto advance = [&] {
    q += step_q;
    r += step_r;
    const GrowLanes carry = r >= d;  // -1 where the remainder passed D
    r -= d & carry;
    q -= carry;
    base += step_q;
    base_r += step_r;
    if (base_r >= d) {
      base_r -= d;
      ++base;
    }
  };
  auto place = [&](GrowLanes v) {
    GrowLanes out = GrowIsa::permute(q - base, v);
    if constexpr (kSwap) out = swap_red_blue(out);
    return out;
  };
  // Whole steps whose kLanes source pixels from base lie in the row: plain loads and
  // stores. The rest of the row by the masked ones.
  ptrdiff_t j = 0;
  for (; j + kLanes <= d && base + kLanes <= s; j += kLanes) {
    GrowIsa::store(dst + 4 * j, place(GrowIsa::load(src + 4 * ptrdiff_t{base})));
    advance();
  }
  for (; j < d; j += kLanes) {
    const GrowLanes out = place(GrowIsa::load_first(src + 4 * ptrdiff_t{base}, s - base));
    GrowIsa::store_first(dst + 4 * j, static_cast<int32_t>(d - j), out);
    advance();
  }
}

inline void override_grow_rows_of_level(RgbConverterTable& t) noexcept {
  t[FMT_RGB32][FMT_RGB32][SCALE_GROW] = &convert_grow<false>;
  t[FMT_BGR32][FMT_RGB32][SCALE_GROW] = &convert_grow<true>;
}
