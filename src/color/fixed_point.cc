// Fits each RGB-to-YUV and YUV-to-RGB table with one 16-bit multiplier, exactly: every
// entry gives a range of multipliers that reproduce it, and a multiplier inside all of
// them is the fit. Builds on color/fixed_point.h.
#include "color/fixed_point.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ck {
namespace {

constexpr int64_t floor_div(int64_t a, int64_t b) noexcept {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr int64_t ceil_div(int64_t a, int64_t b) noexcept { return -floor_div(-a, b); }

// f(x) = clamp(q15(x << in_shift, m) + add, lo, hi) over x = first..last (skipping
// `skip`), where target(x) is the value to reproduce. A target at lo or hi only bounds
// q15 from one side, since the clamp supplies it. Returns whether some int16 m fits,
// and sets mul.
template <class Target>
bool fit_multiplier(Target target, int32_t first, int32_t last, int32_t skip, int32_t in_shift,
                    int32_t add, int32_t lo, int32_t hi, int16_t& mul) noexcept {
  int64_t m_lo = std::numeric_limits<int16_t>::min();
  int64_t m_hi = std::numeric_limits<int16_t>::max();
  for (int32_t i = first; i <= last; ++i) {
    if (i == skip) continue;
    const int32_t want = target(i);
    const int64_t x = int64_t{i} * (1 << in_shift);
    if (want < lo || want > hi) return false;
    const int64_t t = want - add;
    // q15 >= t  <=>  x m >= 2^15 t - 2^14;   q15 <= t  <=>  x m <= 2^15 (t + 1) - 2^14 - 1.
    const bool bound_below = want != lo;  // q15 may not fall below t
    const bool bound_above = want != hi;
    const int64_t below = 32768 * t - 16384;
    const int64_t above = 32768 * (t + 1) - 16385;
    if (x == 0) {
      if ((bound_below && 0 < below) || (bound_above && 0 > above)) return false;
    } else if (x > 0) {
      if (bound_below) m_lo = std::max(m_lo, ceil_div(below, x));
      if (bound_above) m_hi = std::min(m_hi, floor_div(above, x));
    } else {
      if (bound_below) m_hi = std::min(m_hi, floor_div(below, x));
      if (bound_above) m_lo = std::max(m_lo, ceil_div(above, x));
    }
    if (m_lo > m_hi) return false;
  }
  mul = static_cast<int16_t>(m_lo + (m_hi - m_lo) / 2);
  // The bounds are exact; evaluating the formula once more costs little and keeps any
  // slip in the algebra above from reaching a conversion.
  for (int32_t i = first; i <= last; ++i) {
    if (i != skip && std::clamp(q15(i * (1 << in_shift), mul) + add, lo, hi) != target(i)) {
      return false;
    }
  }
  return true;
}

bool fits_int16(int32_t v) noexcept {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// One chroma table over every index it holds, stored as bytes by the kernels.
bool fit_chroma(const int32_t* table, int16_t& mul, int16_t& add, int16_t& lo,
                int16_t& hi) noexcept {
  auto target = [table](int32_t i) { return static_cast<int32_t>(static_cast<uint8_t>(table[i])); };
  int32_t t_lo = 255, t_hi = 0;
  for (int32_t i = -kRgbYuvDifferenceRange; i <= kRgbYuvDifferenceRange; ++i) {
    t_lo = std::min(t_lo, target(i));
    t_hi = std::max(t_hi, target(i));
  }
  add = static_cast<int16_t>(target(0));
  lo = static_cast<int16_t>(t_lo);
  hi = static_cast<int16_t>(t_hi);
  return fit_multiplier(target, -kRgbYuvDifferenceRange, kRgbYuvDifferenceRange, INT32_MIN, 0,
                        add, t_lo, t_hi, mul);
}

// The input shifts a YUV-to-RGB term may use: (sample - 128) << 3 and
// (255 - 0) << 3 stay far inside a 16-bit lane, and a shift of 3 already carries a
// coefficient up to 8 (extreme brightness, contrast and saturation together stay
// below it). The smallest shift that fits keeps the finest multiplier.
constexpr int16_t kYuvRgbMaxShift = 3;
constexpr int32_t kNoClamp = std::numeric_limits<int32_t>::max();

// A chroma table as q15((S - 128) << shift, mul) over every sample.
bool fit_chroma_term(const ColorTable& table, YuvRgbFixedTerm& term) noexcept {
  auto target = [&table](int32_t i) { return table[static_cast<size_t>(i + 128)]; };
  for (int16_t shift = 0; shift <= kYuvRgbMaxShift; ++shift) {
    if (fit_multiplier(target, -128, 127, INT32_MIN, shift, 0, -kNoClamp, kNoClamp, term.mul)) {
      term.shift = shift;
      return true;
    }
  }
  return false;
}

// The luma table: flat up to luma_lo and from luma_hi (where the table's clamp holds
// it), a line between them. The line's rounding depends on where x = 0 falls, so
// every origin between the ends is tried, with add the entry at the origin.
bool fit_luma(const ColorTable& table, YuvRgbFixedPoint& f) noexcept {
  int32_t lo = 0, hi = 255;
  while (lo < 255 && table[static_cast<size_t>(lo + 1)] == table[0]) ++lo;
  while (hi > lo && table[static_cast<size_t>(hi - 1)] == table[255]) --hi;
  f.luma_lo = static_cast<int16_t>(lo);
  f.luma_hi = static_cast<int16_t>(hi);
  for (int32_t origin = lo; origin <= hi; ++origin) {
    const int32_t add = table[static_cast<size_t>(origin)];
    if (!fits_int16(add)) return false;
    auto target = [&table, origin](int32_t i) { return table[static_cast<size_t>(i + origin)]; };
    for (int16_t shift = 0; shift <= kYuvRgbMaxShift; ++shift) {
      if (fit_multiplier(target, lo - origin, hi - origin, INT32_MIN, shift, add, -kNoClamp,
                         kNoClamp, f.luma.mul)) {
        f.luma_origin = static_cast<int16_t>(origin);
        f.luma_add = static_cast<int16_t>(add);
        f.luma.shift = shift;
        return true;
      }
    }
  }
  return false;
}

// x num / den rounded to the nearest, ties up (`up`) or down, for den > 0.
int64_t ratio_up(RgbYuvRatio r, int64_t x) noexcept { return floor_div(2 * x * r.num + r.den, 2 * r.den); }
int64_t ratio_down(RgbYuvRatio r, int64_t x) noexcept {
  return floor_div(2 * x * r.num + r.den - 1, 2 * r.den);
}

// The smallest add with (x mul + add) >> shift == want(x) for every x in first..last,
// or false when none exists or some x mul + add leaves 32 bits.
template <class Want>
bool fit_add(Want want, int32_t first, int32_t last, int64_t mul, int32_t shift,
             int32_t& add) noexcept {
  int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  for (int32_t x = first; x <= last; ++x) {
    const int64_t w = want(x);
    lo = std::max(lo, (w << shift) - x * mul);
    hi = std::min(hi, ((w + 1) << shift) - x * mul - 1);
    if (lo > hi) return false;
  }
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fits(lo) || !fits(first * mul) || !fits(last * mul) || !fits(first * mul + lo) ||
      !fits(last * mul + lo)) {
    return false;
  }
  add = static_cast<int32_t>(lo);
  return true;
}

// The value of an exact term at x, as the vector kernels compute it in 32-bit lanes.
int64_t exact_value(const RgbYuvExactTerm& e, int64_t x) noexcept {
  const int64_t up = (x * e.mul + e.up_add) >> e.shift;
  const int64_t down = (x * e.mul + e.down_add) >> e.shift;
  return std::clamp<int64_t>(((up & 1) != 0 ? down : up) + e.add, e.lo, e.hi);
}

// Fits the exact term of one table over x = first..last: the rounded ratio through one
// multiplier and shift, the entry at x = 0 as the offset, the entries' extent as the
// clamp (or none when `clamped` is false), then every entry checked (`skip` aside).
template <class Entry>
bool fit_exact(Entry entry, RgbYuvRatio ratio, int32_t first, int32_t last, int32_t skip,
               bool clamped, RgbYuvExactTerm& e) noexcept {
  if (ratio.den <= 0 || ratio.num < 0 || ratio.num > (int64_t{1} << 32) ||
      ratio.den > (int64_t{1} << 32)) {
    return false;
  }
  e.add = entry(0);
  e.lo = INT32_MIN;
  e.hi = INT32_MAX;
  if (clamped) {
    e.lo = INT32_MAX;
    e.hi = INT32_MIN;
    for (int32_t x = first; x <= last; ++x) {
      if (x == skip) continue;
      e.lo = std::min(e.lo, entry(x));
      e.hi = std::max(e.hi, entry(x));
    }
  }
  auto up = [ratio](int32_t x) { return ratio_up(ratio, x); };
  auto down = [ratio](int32_t x) { return ratio_down(ratio, x); };
  bool found = false;
  for (int32_t shift = 0; shift <= 30 && !found; ++shift) {
    const int64_t base = (ratio.num << shift) / ratio.den;
    for (int64_t mul = base; mul <= base + 1 && !found; ++mul) {
      found = fit_add(up, first, last, mul, shift, e.up_add) &&
              fit_add(down, first, last, mul, shift, e.down_add);
      if (found) {
        e.mul = static_cast<int32_t>(mul);
        e.shift = shift;
      }
    }
  }
  for (int32_t x = first; x <= last && found; ++x) {
    found = x == skip || exact_value(e, x) == entry(x);
  }
  return found;
}

// The exact forms of every table of t, or usable 0.
RgbYuvExact derive_rgb_yuv_exact(const RgbYuvTables& t) noexcept {
  RgbYuvExact e{};
  const ColorTable* weights[3] = {&t.y_weight_r, &t.y_weight_g, &t.y_weight_b};
  // The kernels scale each channel by 2^luma_shift for its difference from the sum.
  bool ok = t.luma_shift == 0 || t.luma_shift == kFineLumaShift;
  int32_t luma_max = 0;
  for (int32_t c = 0; c < 3 && ok; ++c) {
    const ColorTable& w = *weights[c];
    auto entry = [&w](int32_t x) { return w[static_cast<size_t>(x)]; };
    ok = fit_exact(entry, t.ratios.weight[c], 0, 255, 255, false, e.weight[c]);
    if (!ok) break;
    const int64_t fix = w[255] - exact_value(e.weight[c], 255);
    ok = fix >= std::numeric_limits<int16_t>::min() && fix <= std::numeric_limits<int16_t>::max();
    e.white_fix[c] = static_cast<int32_t>(fix);
    const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
    ok = ok && *lo >= 0;
    luma_max += *hi;
  }
  // The weighted sum indexes the luma table, and the differences the chroma tables,
  // inside their extents.
  ok = ok && luma_max < kYFromLumaSize && luma_max <= (255 << kFineLumaShift);
  auto as_byte = [](int32_t v) { return static_cast<int32_t>(static_cast<uint8_t>(v)); };
  if (ok) {
    auto entry = [&](int32_t x) { return as_byte(t.y_from_luma[static_cast<size_t>(x)]); };
    ok = fit_exact(entry, t.ratios.luma, 0, kYFromLumaSize - 1, INT32_MIN, true, e.luma);
  }
  const int32_t* chroma[2] = {t.cb_from_b_minus_y(), t.cr_from_r_minus_y()};
  const RgbYuvRatio ratios[2] = {t.ratios.cb, t.ratios.cr};
  RgbYuvExactTerm* terms[2] = {&e.cb, &e.cr};
  for (int32_t c = 0; c < 2 && ok; ++c) {
    const int32_t* table = chroma[c];
    auto entry = [&](int32_t x) { return as_byte(table[x]); };
    ok = fit_exact(entry, ratios[c], -kRgbYuvDifferenceRange, kRgbYuvDifferenceRange, INT32_MIN,
                   true, *terms[c]);
  }
  e.usable = ok ? 1 : 0;
  return e;
}

// ---- 10-bit tables: (j mul + bias[run]) >> shift (DeepYuvRgbFixedPoint).

// The shifts tried, smallest first: a smaller shift leaves more room in the lanes, and
// every table of the common settings fits within them.
constexpr int32_t kDeepMaxShift = 14;

// Each code j gives its run's bias a range: P t <= j m + bias <= P t + P - 1 for the
// entry t (P = 2^shift), one side only for an entry at a clamped end (the clamp
// supplies it: below `low` or above `high` reads as the end). Runs are 2^run_bits
// codes long. A multiplier fits when every run's range is non-empty; the bias is then
// its lowest value (the highest where only upper bounds exist, 0 where none do: a run
// at a constant table's value), stored for each run of 64 codes it covers.
bool fit_deep_runs(const DeepColorTable& table, bool clamped, int32_t low, int32_t high,
                   int32_t run_bits, int32_t shift, int64_t m, DeepFixedTerm& term) noexcept {
  const int64_t p = int64_t{1} << shift;
  constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
  constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
  for (int32_t run = 0; run < kDeepSampleCount >> run_bits; ++run) {
    int64_t r_lo = kNone, r_hi = kAll;
    for (int32_t j = run << run_bits; j < (run + 1) << run_bits; ++j) {
      const int64_t t = table[static_cast<size_t>(j)];
      if (!clamped || t != low) r_lo = std::max(r_lo, p * t - j * m);
      if (!clamped || t != high) r_hi = std::min(r_hi, p * t + p - 1 - j * m);
    }
    if (r_lo > r_hi) return false;
    const int64_t bias = r_lo != kNone ? r_lo : r_hi != kAll ? r_hi : 0;
    if (bias < std::numeric_limits<int32_t>::min() || bias > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    for (int32_t r = run << (run_bits - kDeepRunBits); r < (run + 1) << (run_bits - kDeepRunBits);
         ++r) {
      term.bias[static_cast<size_t>(r)] = static_cast<int32_t>(bias);
    }
  }
  term.mul = static_cast<int32_t>(m);
  term.shift = shift;
  return true;
}

// A 10-bit table as a DeepFixedTerm in runs of 2^run_bits codes, exact at every code
// and inside the lanes' room, with the smallest shift found. Multipliers are tried
// outward from the slope between the first and last entries strictly inside the
// clamped ends: those entries are rounded, so the true slope times 2^shift lies within
// 2^shift / their distance.
bool fit_deep_term_in(const DeepColorTable& table, bool clamped, int32_t low, int32_t high,
                      int32_t run_bits, DeepFixedTerm& term) noexcept {
  int32_t first = -1, last = -1;
  for (int32_t j = 0; j < kDeepSampleCount; ++j) {
    const int32_t t = table[static_cast<size_t>(j)];
    if (clamped && (t == low || t == high)) continue;
    if (first < 0) first = j;
    last = j;
  }
  const int64_t span = last > first ? last - first : 1;
  const int64_t rise =
      last > first ? int64_t{table[static_cast<size_t>(last)]} - table[static_cast<size_t>(first)]
                   : 0;
  for (int32_t shift = 0; shift <= kDeepMaxShift; ++shift) {
    const int64_t p = int64_t{1} << shift;
    const int64_t centre = floor_div(rise * p + span / 2, span);
    const int64_t reach = std::min<int64_t>(p / span + 2, 64);
    for (int64_t step = 0; step <= 2 * reach; ++step) {
      const int64_t m = centre + (step % 2 ? (step + 1) / 2 : -(step / 2));
      if (m < std::numeric_limits<int32_t>::min() || m > std::numeric_limits<int32_t>::max()) {
        continue;
      }
      if (!fit_deep_runs(table, clamped, low, high, run_bits, shift, m, term)) continue;
      // The lanes' room: every sum, and every sum with up to 255 << shift added.
      bool room = true;
      for (int32_t j = 0; j < kDeepSampleCount && room; ++j) {
        const int64_t sum =
            int64_t{j} * term.mul + term.bias[static_cast<size_t>(j >> kDeepRunBits)];
        room = sum >= std::numeric_limits<int32_t>::min() &&
               sum + (int64_t{255} << shift) <= std::numeric_limits<int32_t>::max();
      }
      return room;
    }
  }
  return false;
}

// Runs of 128 codes where they fit, else of 64.
bool fit_deep_term(const DeepColorTable& table, bool clamped, int32_t low, int32_t high,
                   DeepFixedTerm& term) noexcept {
  return fit_deep_term_in(table, clamped, low, high, kDeepWideRunBits, term) ||
         fit_deep_term_in(table, clamped, low, high, kDeepRunBits, term);
}

// Whether a term's biases are the same in both runs of 64 of every run of 128.
bool wide(const DeepFixedTerm& t) noexcept {
  for (size_t r = 0; r < kDeepRuns; r += 2) {
    if (t.bias[r] != t.bias[r + 1]) return false;
  }
  return true;
}

}  // namespace

void derive_deep_yuv_rgb_fixed_point(DeepYuvRgbTables& t, bool hue_active) noexcept {
  DeepYuvRgbFixedPoint f{};
  const auto [lo, hi] = std::minmax_element(t.luma_to_rgb.begin(), t.luma_to_rgb.end());
  f.luma_min = *lo;
  f.luma_max = *hi;
  auto chroma = [](const DeepColorTable& table, DeepFixedTerm& term) {
    return fit_deep_term(table, false, 0, 0, term);
  };
  bool ok = fit_deep_term(t.luma_to_rgb, true, f.luma_min, f.luma_max, f.luma) &&
            chroma(t.b_from_u, f.b_from_u) && chroma(t.g_from_u, f.g_from_u) &&
            chroma(t.g_from_v, f.g_from_v) && chroma(t.r_from_v, f.r_from_v);
  if (ok && hue_active) {
    ok = chroma(t.r_from_u_hue, f.r_from_u_hue) && chroma(t.b_from_v_hue, f.b_from_v_hue);
  }
  // Every entry once more through the kernels' own formulas.
  for (int32_t j = 0; j < kDeepSampleCount && ok; ++j) {
    const auto at = static_cast<size_t>(j);
    ok = deep_luma_term(f, j) == t.luma_to_rgb[at] && deep_term(f.b_from_u, j) == t.b_from_u[at] &&
         deep_term(f.g_from_u, j) == t.g_from_u[at] && deep_term(f.g_from_v, j) == t.g_from_v[at] &&
         deep_term(f.r_from_v, j) == t.r_from_v[at] &&
         (!hue_active || (deep_term(f.r_from_u_hue, j) == t.r_from_u_hue[at] &&
                          deep_term(f.b_from_v_hue, j) == t.b_from_v_hue[at]));
  }
  f.usable = ok ? 1 : 0;
  f.wide_runs = ok && wide(f.luma) && wide(f.b_from_u) && wide(f.g_from_u) && wide(f.g_from_v) &&
                        wide(f.r_from_v) &&
                        (!hue_active || (wide(f.r_from_u_hue) && wide(f.b_from_v_hue)))
                    ? 1
                    : 0;
  t.fixed = f;
}

void derive_yuv_rgb_fixed_point(YuvRgbTables& t) noexcept {
  YuvRgbFixedPoint f{};
  // The planes' bound on every entry is what keeps each channel sum of the vector
  // kernels, up to three terms and a bias, inside a 16-bit lane.
  bool ok = t.planes.exact != 0 && fit_luma(t.luma_to_rgb, f);
  ok = ok && fit_chroma_term(t.b_from_u, f.b_from_u) && fit_chroma_term(t.g_from_u, f.g_from_u) &&
       fit_chroma_term(t.g_from_v, f.g_from_v) && fit_chroma_term(t.r_from_v, f.r_from_v);
  if (ok && t.hue_active) {
    ok = fit_chroma_term(t.r_from_u_hue, f.r_from_u_hue) &&
         fit_chroma_term(t.b_from_v_hue, f.b_from_v_hue);
  }
  // Every entry once more through the kernels' own formulas, flat ends included.
  for (int32_t j = 0; j < 256 && ok; ++j) {
    const auto at = static_cast<size_t>(j);
    ok = yuv_rgb_luma_term(f, j) == t.luma_to_rgb[at] &&
         yuv_rgb_chroma_term(f.b_from_u, j) == t.b_from_u[at] &&
         yuv_rgb_chroma_term(f.g_from_u, j) == t.g_from_u[at] &&
         yuv_rgb_chroma_term(f.g_from_v, j) == t.g_from_v[at] &&
         yuv_rgb_chroma_term(f.r_from_v, j) == t.r_from_v[at] &&
         (!t.hue_active || (yuv_rgb_chroma_term(f.r_from_u_hue, j) == t.r_from_u_hue[at] &&
                            yuv_rgb_chroma_term(f.b_from_v_hue, j) == t.b_from_v_hue[at]));
  }
  f.usable = ok ? 1 : 0;
  t.fixed = f;
}

void derive_rgb_yuv_fixed_point(RgbYuvTables& t) noexcept {
  RgbYuvFixedPoint f{};
  const ColorTable* weights[3] = {&t.y_weight_r, &t.y_weight_g, &t.y_weight_b};
  // The kernels scale each channel by 2^luma_shift once and use it for the weight and
  // for the difference; 255 << luma_shift must stay a 16-bit lane.
  const int32_t shift = t.luma_shift;
  bool ok = shift >= 0 && shift <= 6;
  f.channel_shift = static_cast<int16_t>(ok ? shift : 0);
  int32_t luma_max = 0;
  for (int32_t c = 0; c < 3 && ok; ++c) {
    const ColorTable& w = *weights[c];
    auto target = [&w](int32_t x) { return w[static_cast<size_t>(x)]; };
    // Every entry on one line, or all but white (a weight table may move its entry for
    // 255 so that the three weights of white add up to 255).
    int32_t skip = INT32_MIN;
    if (!fit_multiplier(target, 0, 255, skip, shift, 0, -kNoClamp, kNoClamp, f.weight[c])) {
      skip = 255;
      ok = fit_multiplier(target, 0, 255, skip, shift, 0, -kNoClamp, kNoClamp, f.weight[c]);
    }
    if (!ok) break;
    const int32_t fix = w[255] - q15(255 << shift, f.weight[c]);
    ok = fits_int16(fix);
    f.white_fix[c] = static_cast<int16_t>(fix);
    if (fix != 0) f.has_white_fix = 1;
    // The weighted sum indexes the luma table: every weight must keep it inside.
    const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
    ok = ok && *lo >= 0;
    luma_max += *hi;
  }
  ok = ok && luma_max < kYFromLumaSize;
  if (ok) {
    auto target = [&t](int32_t l) {
      return static_cast<int32_t>(static_cast<uint8_t>(t.y_from_luma[static_cast<size_t>(l)]));
    };
    f.luma_add = static_cast<int16_t>(target(0));
    ok = fit_multiplier(target, 0, luma_max, INT32_MIN, 0, f.luma_add, 0, 255, f.luma_mul);
  }
  ok = ok && fit_chroma(t.cb_from_b_minus_y(), f.cb_mul, f.cb_add, f.cb_lo, f.cb_hi);
  ok = ok && fit_chroma(t.cr_from_r_minus_y(), f.cr_mul, f.cr_add, f.cr_lo, f.cr_hi);
  f.usable = ok ? 1 : 0;
  t.fixed = f;
  t.exact = derive_rgb_yuv_exact(t);
}

}  // namespace ck
