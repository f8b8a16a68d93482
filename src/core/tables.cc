// Builders of the set-up tables declared in tables.h. Compiled with
// -ffp-contract=off so that no fused multiply-add moves an entry by one.
#include "core/tables.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ck {

std::array<std::array<uint8_t, kClipSize>, 5> clip_tables{};
std::array<int32_t, 256> y_weight_r{};
std::array<int32_t, 256> y_weight_g{};
std::array<int32_t, 256> y_weight_b{};
std::array<int32_t, kYFromLumaSize> y_from_luma{};
std::array<int32_t, 2 * kCrRange + 1> cr_from_r_minus_y_storage{};
std::array<int32_t, 2 * kCbRange + 1> cb_from_b_minus_y_storage{};
int32_t cpu_feature_flag = 0;
int32_t rgb_to_yuv_chroma_mode = 0;

namespace {

// ITU-R BT.601 luma weights and studio-range scales: luma 0..255 maps onto 16..235
// (219 steps) and each colour difference onto 128 +- 112 (224 steps); 1.402 and
// 1.772 are the full-range extents of R - Y and B - Y, 2 (1 - W_R) and 2 (1 - W_B).
constexpr double kWeightR = 0.299;
constexpr double kWeightG = 0.587;
constexpr double kWeightB = 0.114;
constexpr double kYScale = 219.0 / 255.0;
constexpr double kCrScale = (224.0 / 255.0) / 1.402;
constexpr double kCbScale = (224.0 / 255.0) / 1.772;

// Nearest integer, ties to even (the default rounding mode).
int32_t round_even(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

int32_t probe_cpu_features() noexcept {
  int32_t flag = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) flag = (edx >> 23) & 1;  // MMX
#endif
  cpu_feature_flag = flag;
  return flag;
}

void build_clip_tables() noexcept {
  for (int32_t t = 0; t < 5; ++t) {
    const int32_t shift = 4 - t;
    for (int32_t i = kClipMin; i <= kClipMax; ++i) {
      clip_tables[t][i - kClipMin] =
          static_cast<uint8_t>(i < 0 ? 0 : std::min<int32_t>(i, 255) >> shift);
    }
  }
}

void build_rgb_to_yuv_tables() noexcept {
  for (int32_t i = 0; i < 256; ++i) {
    y_weight_r[i] = round_even(i * kWeightR);
    y_weight_g[i] = round_even(i * kWeightG);
    y_weight_b[i] = round_even(i * kWeightB);
  }
  for (int32_t j = 0; j < kYFromLumaSize; ++j) {
    y_from_luma[j] = std::min(round_even(j * kYScale), 219) + 16;
  }
  for (int32_t d = -kCrRange; d <= kCrRange; ++d) {
    cr_from_r_minus_y_storage[d + kCrRange] = std::clamp(round_even(d * kCrScale), -112, 112) + 128;
  }
  for (int32_t d = -kCbRange; d <= kCbRange; ++d) {
    cb_from_b_minus_y_storage[d + kCbRange] = std::clamp(round_even(d * kCbScale), -112, 112) + 128;
  }
}

int32_t set_rgb_to_yuv_chroma_mode(int32_t mode) noexcept {
  const int32_t previous = rgb_to_yuv_chroma_mode;
  rgb_to_yuv_chroma_mode = mode;
  return previous;
}

}  // namespace ck
