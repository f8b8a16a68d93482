// Tables that never change after set-up: the five clip tables, the RGB-to-YUV
// weight tables, the processor feature flag and the RGB-to-YUV chroma mode.
#pragma once

#include <array>
#include <cstdint>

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

// RGB-to-YUV tables (BT.601 studio range). Weighted sums of 8-bit RGB lie in
// 0..255 (the table allows 0..258); red minus that sum in -179..179, blue minus it
// in -226..226.
inline constexpr int32_t kYFromLumaSize = 259;
inline constexpr int32_t kCrRange = 179;
inline constexpr int32_t kCbRange = 226;

extern std::array<int32_t, 256> y_weight_r;
extern std::array<int32_t, 256> y_weight_g;
extern std::array<int32_t, 256> y_weight_b;
extern std::array<int32_t, kYFromLumaSize> y_from_luma;
extern std::array<int32_t, 2 * kCrRange + 1> cr_from_r_minus_y_storage;
extern std::array<int32_t, 2 * kCbRange + 1> cb_from_b_minus_y_storage;
// Indexed by the signed difference.
inline constexpr const int32_t* cr_from_r_minus_y = &cr_from_r_minus_y_storage[kCrRange];
inline constexpr const int32_t* cb_from_b_minus_y = &cb_from_b_minus_y_storage[kCbRange];

// Bit 0 of the processor feature word (multimedia instructions, MMX on x86): the
// accelerated packed 4:2:2 rows are used only when it is set.
extern int32_t cpu_feature_flag;

// How RGB-to-YUV conversions form chroma; any value is stored, 0..2 are meaningful.
extern int32_t rgb_to_yuv_chroma_mode;

int32_t probe_cpu_features() noexcept;
void build_clip_tables() noexcept;
void build_rgb_to_yuv_tables() noexcept;
int32_t set_rgb_to_yuv_chroma_mode(int32_t mode) noexcept;

}  // namespace ck
