// Tables that never change after set-up: the five clip tables and the processor
// feature flag; and the default context's RGB-to-YUV tables and chroma mode.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

namespace ck {

// Clip tables saturate a signed sum of table values into a channel. Each has the
// index range -1152..1407: the widest sum any converter forms is a luma term (at most
// about 360) plus one or two chroma terms (at most about 730 together) plus a bias
// below 16, and the most negative is about -1150 (see the index-range test).
inline constexpr int32_t kClipMin = -1152;
inline constexpr int32_t kClipMax = 1407;
inline constexpr int32_t kClipSize = kClipMax - kClipMin + 1;  // 2560

// Stored back to back: 4, 5, 6, 7 then 8 bits (shift 4 down to 0).
extern std::array<std::array<uint8_t, kClipSize>, 5> clip_tables;

// Pointers to entry 0 of each table, indexed with a signed sum.
inline constexpr const uint8_t* clip_to_4bit = &clip_tables[0][-kClipMin];
inline constexpr const uint8_t* clip_to_5bit = &clip_tables[1][-kClipMin];
inline constexpr const uint8_t* clip_to_6bit = &clip_tables[2][-kClipMin];
inline constexpr const uint8_t* clip_to_7bit = &clip_tables[3][-kClipMin];
inline constexpr const uint8_t* clip_to_8bit = &clip_tables[4][-kClipMin];

// The default context's RGB-to-YUV tables under their own names (what the
// process-wide entries convert with).
inline constexpr ColorTable& y_weight_r = default_context_storage.tables.rgb_yuv.y_weight_r;
inline constexpr ColorTable& y_weight_g = default_context_storage.tables.rgb_yuv.y_weight_g;
inline constexpr ColorTable& y_weight_b = default_context_storage.tables.rgb_yuv.y_weight_b;
inline constexpr std::array<int32_t, kYFromLumaSize>& y_from_luma =
    default_context_storage.tables.rgb_yuv.y_from_luma;
inline constexpr const int32_t* cr_from_r_minus_y =
    &default_context_storage.tables.rgb_yuv.cr_storage[kRgbYuvDifferenceRange];
inline constexpr const int32_t* cb_from_b_minus_y =
    &default_context_storage.tables.rgb_yuv.cb_storage[kRgbYuvDifferenceRange];

// Bit 0 of the processor feature word (multimedia instructions, MMX on x86), as probed
// at set-up. Kernels, the packed 4:2:2 rows included, are chosen by the vector level
// of core/cpu.h, whose portable level runs on any processor.
extern int32_t cpu_feature_flag;

// How the default context's RGB-to-YUV conversions form chroma.
inline constexpr int32_t& rgb_to_yuv_chroma_mode =
    default_context_storage.tables.rgb_yuv.chroma_mode;

int32_t probe_cpu_features() noexcept;
void build_clip_tables() noexcept;
// Stores mode in the context's RGB-to-YUV tables and returns the previous mode.
int32_t set_rgb_to_yuv_chroma_mode(Context& ctx, int32_t mode) noexcept;
int32_t set_rgb_to_yuv_chroma_mode(int32_t mode) noexcept;

}  // namespace ck
