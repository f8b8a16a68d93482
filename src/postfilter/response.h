// Response tables of the diagonal plane filter, its clamp table and the sharpness
// setting that shapes `response_uniform`. Builds on nothing but the standard library.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

namespace ck {

// A response table turns the difference d = -255..255 between two diagonal
// neighbours into the amount moved between them. Every build leaves it odd:
// T[-d] = -T[d], and T[0] = T[-255] = T[255] = 0.
// (kResponseRange and ResponseStorage are in core/context.h.) `response_uniform`
// belongs to a context; the default context's is named here.
inline constexpr ResponseStorage& response_uniform_storage =
    default_context_storage.tables.sharpness.uniform;
extern ResponseStorage response_block_edge_storage;
// Pointers to entry 0, indexed by the signed difference.
inline constexpr int32_t* response_uniform = &response_uniform_storage[kResponseRange];
inline constexpr int32_t* response_block_edge = &response_block_edge_storage[kResponseRange];

// `filter_clip` clamps a sample plus four responses to 0..255: 0 for index <= 0, the
// index for 1..255, 255 for 256..510. The range -319..510 holds every sum whose
// responses stay within kNarrowPeak (255 + 4 x 63 = 507, 0 - 4 x 63 = -252); the
// filters clamp wider sums into the range before the read.
inline constexpr int32_t kFilterClipMin = -319;
inline constexpr int32_t kFilterClipMax = 510;
inline constexpr int32_t kFilterClipSize = kFilterClipMax - kFilterClipMin + 1;  // 830
inline constexpr int32_t kNarrowPeak = 63;
static_assert(255 + 4 * kNarrowPeak <= kFilterClipMax && -4 * kNarrowPeak >= kFilterClipMin);

extern std::array<int32_t, kFilterClipSize> filter_clip_storage;
inline constexpr const int32_t* filter_clip = &filter_clip_storage[-kFilterClipMin];

// Table entries saturate at +-kResponseLimit, so that a sample plus four responses
// always fits in 32 bits (255 + 4 x 2^28 < 2^31) whatever sharpness a caller sets.
inline constexpr int32_t kResponseLimit = 1 << 28;

// Constants that shape the filter.
//
// Strength and sharpness are measured from zero: `STRENGTH_OFFSET` is 0, so a
// sharpness of 0 gives an all-zero `response_uniform` (no sharpening) and a filter
// strength of 0 switches the filter off. The off gate is one slider step (1/1024,
// the step the colour settings ignore) either side of zero.
inline constexpr double STRENGTH_OFFSET = 0.0;
inline constexpr double STRENGTH_GATE_LOW = -1.0 / 1024.0;
inline constexpr double STRENGTH_GATE_HIGH = 1.0 / 1024.0;

// Sharpness 1.0 with flag 0 gives amplitude 25, the built-in amplitude of the
// uniform filter, so 0..1 runs from "off" to the default; the flag selects a
// percent scale instead (100 with flag 1 is the same default). A moderate setting
// (0.5, amplitude 12.5) moves a sample by at most 12 per diagonal neighbour, and
// by 4 for a difference of 50: on a photograph it visibly crisps detail with no
// halo, while 2.0 already draws halos along hard edges. The response comes from
// the four diagonal neighbours alone, so only samples next to an edge move (one
// overshoot sample each side, no ringing further out). Negative values give a
// negative lobe, which softens.
inline constexpr double SHARPNESS_SCALE_0 = 25.0;
inline constexpr double SHARPNESS_SCALE_1 = 0.25;

// The response curve (see `response_curve`): with `CURVE_HALF` one half, the two
// straight pieces of each lobe meet at its peak. `CURVE_START` 1 puts every
// difference 1..a - 1 in the smoothing lobe (zero when b is 0), so small
// differences (noise, film grain below a) are never amplified; the "x itself" case
// is then unreachable for x <= `CURVE_END`. `CURVE_END` 255 ends the sharpening
// lobe at the largest difference, so the response falls back to 0 for hard edges
// that are already sharp instead of pushing them into overshoot. With
// `CURVE_KNOT_SCALE` -0.5 the knots of the block-edge table (a = 50) fall on 25 and
// 256 + trunc(-102.5) = 154, as its fixed knots require.
inline constexpr double CURVE_START = 1.0;
inline constexpr double CURVE_HALF = 0.5;
inline constexpr double CURVE_END = 255.0;
inline constexpr double CURVE_KNOT_SCALE = -0.5;

// Built-in parameter sets (a, b, c).
inline constexpr float kUniformA = 10.0f, kUniformB = 0.0f, kUniformC = 25.0f;
inline constexpr float kBlockEdgeA = 50.0f, kBlockEdgeB = 0.0f, kBlockEdgeC = 50.0f;
inline constexpr int32_t kBlockEdgeKnot1 = 25, kBlockEdgeKnot1Value = 0;
inline constexpr int32_t kBlockEdgeKnot2 = 154, kBlockEdgeKnot2Value = 40;

// The last value and flag passed to the default context's SetSharpness (initially 0
// and 0).
inline constexpr float& sharpness_value = default_context_storage.tables.sharpness.value;
inline constexpr int16_t& sharpness_flag = default_context_storage.tables.sharpness.flag;

// Response for a difference x = 1..255: a negative lobe of depth b over 0..a and a
// positive lobe of height c over a..`CURVE_END`, truncated toward zero (NaN gives
// 0, and the result saturates at +-kResponseLimit).
int32_t response_curve(float x, float a, float b, float c) noexcept;
// Fills a uniform response table from the curve with knots at a / 2 (value -b) and
// near the peak of the positive lobe (value c), then mirrors it.
void build_response_uniform(ResponseStorage& table, float a, float b, float c) noexcept;
// The same into the default context's `response_uniform`.
void build_response_uniform(float a, float b, float c) noexcept;
void build_response_block_edge() noexcept;
void init_filter_clip() noexcept;

// Stores value and the low 16 bits of flag, rebuilds the uniform response with
// amplitude (value + `STRENGTH_OFFSET`) x scale; returns 1.
int32_t set_sharpness(SharpnessTables& sharpness, float value, int32_t flag) noexcept;
int32_t set_sharpness(float value, int32_t flag) noexcept;
// Writes the stored value and flag through whichever pointer is non-null; returns
// value_out.
float* get_sharpness(const SharpnessTables& sharpness, float* value_out,
                     int16_t* flag_out) noexcept;
float* get_sharpness(float* value_out, int16_t* flag_out) noexcept;

// Largest |entry| of a response table: the filters clamp sums into `filter_clip`'s
// range only when it exceeds kNarrowPeak.
int32_t response_peak(const int32_t* table) noexcept;

}  // namespace ck
