// The rectangle checks and the chroma-grid alignment shared by every YUV-to-YUV
// converter. Builds on the geometry helpers of core/format.h.
#include "core/format.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck {

namespace {

// Surface and rectangle sizes of one side: sizes at least 1, origin not negative,
// rectangle inside the surface (compared in 64 bits).
bool window_sizes_ok(const SurfaceWindow& w) noexcept {
  return w.width >= 1 && w.height >= 1 && w.x >= 0 && w.y >= 0 && w.dx >= 1 && w.dy >= 1 &&
         rect_inside(w.x, w.dx, w.width) && rect_inside(w.y, w.dy, w.height);
}

// 1 when d equals s, 2 when d is twice s, 0 otherwise.
int32_t length_factor(int32_t d, int32_t s) noexcept {
  if (d == s) return 1;
  if (static_cast<int64_t>(d) == 2 * static_cast<int64_t>(s)) return 2;
  return 0;
}

}  // namespace

bool validate_yuv_rects(const SurfaceWindow& dst, const SurfaceWindow& src_luma,
                        YuvFactors& factors) noexcept {
  if (!is_multiple_of_4(dst.base) || !is_multiple_of_4(dst.pitch) ||
      !is_multiple_of_4(src_luma.base) || !is_multiple_of_4(src_luma.pitch)) {
    return false;
  }
  if (!window_sizes_ok(dst) || !window_sizes_ok(src_luma)) return false;
  const int32_t fx = length_factor(dst.dx, src_luma.dx);
  const int32_t fy = length_factor(dst.dy, src_luma.dy);
  if (fx == 0 || fy == 0) return false;
  factors = {fx, fy};
  return true;
}

// Example, factor 1: destination x 3, length 6 and source x 4, length 6 become
// x 4, length 4 and x 5, length 4 (one step forward, then the odd length 5 drops one).
bool align_rect_pair(int32_t& dst_pos, int32_t& dst_size, int32_t& src_pos, int32_t& src_size,
                     int32_t factor) noexcept {
  // 64-bit working values: the source position may sit next to INT32_MAX, and a
  // rejected pair is left as it was.
  int64_t dp = dst_pos, ds = dst_size, sp = src_pos, ss = src_size;
  if (dp & 1) {
    dp += 1;
    ds -= 1;
    sp += factor;
    ss -= factor;
  }
  if (ds & 1) {
    ds -= 1;
    ss -= factor;
  }
  if (ds <= 0 || ss <= 0) return false;
  // Both lengths are positive and the rectangles only moved inward, so every value
  // still fits in 32 bits.
  dst_pos = static_cast<int32_t>(dp);
  dst_size = static_cast<int32_t>(ds);
  src_pos = static_cast<int32_t>(sp);
  src_size = static_cast<int32_t>(ss);
  return true;
}

}  // namespace ck
