// Builds the response tables and the clamp table of the diagonal plane filter, and
// holds the sharpness setting. Compiled with -ffp-contract=off: entries are
// truncated quotients, and a fused multiply-add could move one across an integer.
#include "postfilter/response.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace ck {

ResponseStorage response_block_edge_storage{};
std::array<int32_t, kFilterClipSize> filter_clip_storage{};

namespace {

// Truncation toward zero that cannot overflow: NaN gives 0, magnitudes beyond
// kResponseLimit saturate.
int32_t truncate_response(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v >= kResponseLimit) return kResponseLimit;
  if (v <= -kResponseLimit) return -kResponseLimit;
  return static_cast<int32_t>(v);
}

// Step 1 of both builds: entries 1..255 from the curve.
void fill_from_curve(int32_t* table, float a, float b, float c) noexcept {
  for (int32_t d = 1; d <= kResponseRange; ++d)
    table[d] = response_curve(static_cast<float>(d), a, b, c);
}

// A knot whose index lies outside 1..255 would either fall outside the table or be
// overwritten by the mirror; it is skipped. The index is checked in double, so an
// absurd parameter cannot wrap it into range.
void set_knot(int32_t* table, double index, int32_t value) noexcept {
  if (index >= 1.0 && index <= kResponseRange) table[static_cast<int32_t>(index)] = value;
}

// Steps 3 and 4: T[-d] = -T[d], then the ends and the centre are 0.
void mirror(int32_t* table) noexcept {
  for (int32_t d = 1; d <= kResponseRange; ++d) table[-d] = -table[d];
  table[0] = 0;
  table[-kResponseRange] = 0;
  table[kResponseRange] = 0;
}

}  // namespace

// Worked values, default uniform set (a, b, c) = (10, 0, 25): m = 5, p = 132.5;
// x = 3 gives -(3 x 0 / 5) = 0; x = 59 gives 49 x 25 / 122.5 = 10; x = 200 gives
// 55 x 25 / 122.5 = 11.2, truncated to 11.
int32_t response_curve(float x, float a, float b, float c) noexcept {
  const double xd = x, ad = a, bd = b, cd = c;
  const double m = ad * CURVE_HALF;
  const double e = CURVE_END;
  const double p = (ad + e) * CURVE_HALF;
  const double s = CURVE_START;
  double r;
  if (s <= xd && xd < m) {
    r = -(xd * bd / m);
  } else if (m <= xd && xd < ad) {
    r = -((ad - xd) * bd / m);
  } else if (ad <= xd && xd < p) {
    r = (xd - ad) * cd / ((e - ad) * CURVE_HALF);
  } else if (p <= xd && xd <= e) {
    r = (e - xd) * cd / ((e - ad) * CURVE_HALF);
  } else {
    r = xd;
  }
  return truncate_response(r);
}

void build_response_uniform(ResponseStorage& table, float a, float b, float c) noexcept {
  int32_t* const t = &table[kResponseRange];
  fill_from_curve(t, a, b, c);
  // Knot indices: trunc(10 x -0.5) = -5, so the first knot is entry 5; the second is
  // 256 + trunc((255 - 10) x -0.5) = 256 - 122 = 134, next to the peak at 132.5.
  set_knot(t, -std::trunc(a * CURVE_KNOT_SCALE), truncate_response(-static_cast<double>(b)));
  set_knot(t, 256.0 + std::trunc((CURVE_END - a) * CURVE_KNOT_SCALE), truncate_response(c));
  mirror(t);
}

void build_response_uniform(float a, float b, float c) noexcept {
  build_response_uniform(response_uniform_storage, a, b, c);
}

void build_response_block_edge() noexcept {
  int32_t* const t = response_block_edge;
  fill_from_curve(t, kBlockEdgeA, kBlockEdgeB, kBlockEdgeC);
  set_knot(t, kBlockEdgeKnot1, kBlockEdgeKnot1Value);
  set_knot(t, kBlockEdgeKnot2, kBlockEdgeKnot2Value);
  mirror(t);
}

void init_filter_clip() noexcept {
  for (int32_t i = kFilterClipMin; i <= kFilterClipMax; ++i) {
    filter_clip_storage[i - kFilterClipMin] = std::clamp(i, 0, 255);
  }
}

int32_t set_sharpness(SharpnessTables& sharpness, float value, int32_t flag) noexcept {
  sharpness.value = value;
  sharpness.flag = static_cast<int16_t>(static_cast<uint16_t>(flag & 0xFFFF));
  const double scale = sharpness.flag != 0 ? SHARPNESS_SCALE_1 : SHARPNESS_SCALE_0;
  // Rounded to float as the curve takes it; a finite product beyond float range
  // becomes the largest float (the table saturates long before that).
  const double amplitude = (static_cast<double>(value) + STRENGTH_OFFSET) * scale;
  const float c = static_cast<float>(
      std::isnan(amplitude)
          ? amplitude
          : std::clamp(amplitude, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
  build_response_uniform(sharpness.uniform, kUniformA, 0.0f, c);
  return 1;
}

int32_t set_sharpness(float value, int32_t flag) noexcept {
  return set_sharpness(default_context().tables.sharpness, value, flag);
}

float* get_sharpness(const SharpnessTables& sharpness, float* value_out,
                     int16_t* flag_out) noexcept {
  if (value_out != nullptr) *value_out = sharpness.value;
  if (flag_out != nullptr) *flag_out = sharpness.flag;
  return value_out;
}

float* get_sharpness(float* value_out, int16_t* flag_out) noexcept {
  return get_sharpness(default_context().tables.sharpness, value_out, flag_out);
}

int32_t response_peak(const int32_t* table) noexcept {
  int32_t peak = 0;
  for (int32_t d = -kResponseRange; d <= kResponseRange; ++d)
    peak = std::max(peak, std::abs(table[d]));
  return peak;
}

}  // namespace ck
