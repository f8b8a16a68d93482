// Builders of the set-up tables declared in tables.h. Compiled with
// -ffp-contract=off so that no fused multiply-add moves an entry by one.
#include "core/tables.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ck {

std::array<std::array<uint8_t, kClipSize>, 5> clip_tables{};
int32_t cpu_feature_flag = 0;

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

int32_t set_rgb_to_yuv_chroma_mode(Context& ctx, int32_t mode) noexcept {
  const int32_t previous = ctx.tables.rgb_yuv.chroma_mode;
  ctx.tables.rgb_yuv.chroma_mode = mode;
  return previous;
}

int32_t set_rgb_to_yuv_chroma_mode(int32_t mode) noexcept {
  return set_rgb_to_yuv_chroma_mode(default_context(), mode);
}

}  // namespace ck
