// rgba32_to_yuva420: 32-bit pixels with alpha into planar YUV 4:2:0 followed by a
// full-resolution alpha plane, with truncating chroma division and the alpha byte of
// every pixel copied through. Builds on the row-pair kernels of rgb_to_yuv.h.
#include <cstdint>

#include "chromakit.h"
#include "core/context_entries.h"
#include "core/setup.h"
#include "rgb_to_yuv/rgb_to_yuv.h"
#include "rgb_to_yuv/sources.h"

namespace ck {
namespace {

// Walks the row pairs of the band's span with one row-pair kernel.
void rgba_rows(RgbaToYuvaRowPair convert, const Yuv420Starts& out, ptrdiff_t luma_pitch,
               const uint8_t* src_row, ptrdiff_t src_pitch, int32_t width, PairSpan span,
               const ConvertTables& tables) noexcept {
  uint8_t* luma = out.luma + 2 * span.first * luma_pitch;
  uint8_t* alpha = out.alpha + 2 * span.first * luma_pitch;
  uint8_t* cb = out.cb + span.first * out.chroma_pitch;
  uint8_t* cr = out.cr + span.first * out.chroma_pitch;
  src_row += 2 * span.first * src_pitch;
  for (int64_t pair = span.first; pair < span.end; ++pair) {
    convert(luma, luma + luma_pitch, cb, cr, alpha, alpha + luma_pitch, src_row,
            src_row + src_pitch, width, tables);
    luma += 2 * luma_pitch;
    alpha += 2 * luma_pitch;
    src_row += 2 * src_pitch;
    cb += out.chroma_pitch;
    cr += out.chroma_pitch;
  }
}

}  // namespace

// Same checks as the planar driver, but a rectangle that alignment empties (1 wide or
// high, or 2 at an odd origin) is not an error: the call returns 0 and writes nothing.
// Example: 5 x 5 at destination (3, 3) becomes 4 x 4 at (4, 4) in all four planes.
int32_t convert_rgba32_to_yuva420(const ConvertTables& tables, SurfaceWindow dst,
                                  SurfaceWindow src, RowBand band) noexcept {
  if (!rgb_to_yuv_geometry_ok(dst, src)) return -1;

  int32_t width = dst.dx;
  int32_t height = dst.dy;
  align_origin(dst.x, src.x, width);
  width &= ~1;
  align_origin(dst.y, src.y, height);
  height &= ~1;
  if (width <= 0 || height <= 0) return 0;
  if (dst.pitch <= 0) return -1;

  const int32_t mode = tables.rgb_yuv.chroma_mode;
  const uint8_t* src_row = rect_start(src, Rgba32::kBytes);
  const Yuv420Starts out = yuv420_starts(dst, true);
  const ptrdiff_t luma_pitch = dst.pitch;
  const ptrdiff_t src_pitch = src.pitch;
  const PairSpan span = band_pairs(band, height);
  // Any mode other than 1 and 2 averages all four pixels.
  const int32_t slot = mode == CHROMA_TOP_ROW || mode == CHROMA_BOTTOM_ROW ? mode : CHROMA_AVERAGE_2X2;
  const RgbaToYuvaRowPair convert = rgb_to_yuv_kernels_for(luma_pitch, width).alpha[slot];
  rgba_rows(convert, out, luma_pitch, src_row, src_pitch, width, span, tables);
  return 0;
}

}  // namespace ck

int32_t ck::with_context::rgba32_to_yuva420(const ConvertTables& tables, SurfaceWindow dst,
                                            SurfaceWindow src, RowBand band) noexcept {
  return convert_rgba32_to_yuva420(tables, dst, src, band);
}

extern "C" int32_t CK_ENTRY rgba32_to_yuva420(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::with_context::rgba32_to_yuva420(ck::default_tables(), dst, src);
}
