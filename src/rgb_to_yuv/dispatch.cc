// The seven RGB-to-YUV 4:2:0 entry functions, their driver, and the whole-picture entry
// Rgb24ToI420Frame. Builds on the geometry helpers and the row-pair table.
#include <cstdint>

#include "chromakit.h"
#include "core/context_entries.h"
#include "core/setup.h"
#include "rgb_to_yuv/rgb_to_yuv.h"
#include "rgb_to_yuv/sources.h"

namespace ck {

// Checks, trims the rectangles to whole 2 x 2 blocks of the destination (the
// destination's parity decides for both), then converts one pair of rows per call.
// Example: a 3 x 3 rectangle at destination (1, 1) becomes 2 x 2 at (2, 2), the source
// rectangle moving by one pixel on each axis too; a 1-wide rectangle at an odd x
// becomes empty and converts nothing, while at an even x it is rejected.
int32_t convert_rgb_to_yuv420(const ConvertTables& tables, SurfaceWindow dst, int32_t format,
                              SurfaceWindow src, RowBand band) noexcept {
  if (!rgb_to_yuv_geometry_ok(dst, src)) return -1;

  int32_t width = dst.dx;
  int32_t height = dst.dy;
  align_origin(dst.x, src.x, width);
  if (width & 1) {
    if (--width <= 0) return -1;
  }
  align_origin(dst.y, src.y, height);
  if (height & 1) {
    if (--height <= 0) return -1;
  }

  // The mode is read once; a stored value outside 0..2 names no converter.
  const int32_t mode = tables.rgb_yuv.chroma_mode;
  if (format < 0 || format >= kRgbSourceFormatCount || mode < 0 || mode >= kChromaModeCount) {
    return -1;
  }
  if (rgb_to_yuv_row_pairs[format][mode] == nullptr) return -1;
  if (dst.pitch <= 0) return -1;
  if (width == 0 || height == 0) return 0;
  const RgbToYuvRowPair convert = rgb_to_yuv_kernels_for(dst.pitch, width).planar[format][mode];

  const ptrdiff_t src_pitch = src.pitch;
  const uint8_t* src_row = rect_start(src, rgb_source_bytes_per_pixel[format]);
  const Yuv420Starts out = yuv420_starts(dst, false);
  uint8_t* luma = out.luma;
  uint8_t* cb = out.cb;
  uint8_t* cr = out.cr;
  const ptrdiff_t luma_pitch = dst.pitch;
  const PairSpan span = band_pairs(band, height);
  luma += 2 * span.first * luma_pitch;
  src_row += 2 * span.first * src_pitch;
  cb += span.first * out.chroma_pitch;
  cr += span.first * out.chroma_pitch;
  for (int64_t pair = span.first; pair < span.end; ++pair) {
    convert(luma, luma + luma_pitch, cb, cr, src_row, src_row + src_pitch, width, tables);
    luma += 2 * luma_pitch;
    src_row += 2 * src_pitch;
    cb += out.chroma_pitch;
    cr += out.chroma_pitch;
  }
  return 0;
}

}  // namespace ck

namespace ck::with_context {

#define CK_CONTEXT_FN(name, Px)                                                 \
  int32_t name##_to_yuv420(const ConvertTables& tables, SurfaceWindow dst,      \
                           SurfaceWindow src, RowBand band) noexcept {          \
    return convert_rgb_to_yuv420(tables, dst, Px::kFormat, src, band);          \
  }
CK_RGB_TO_YUV_SOURCES(CK_CONTEXT_FN)
#undef CK_CONTEXT_FN

}  // namespace ck::with_context

extern "C" {

#define CK_ENTRY_FN(name, Px)                                                  \
  int32_t CK_ENTRY name##_to_yuv420(SurfaceWindow dst, SurfaceWindow src) {    \
    ck::ensure_setup();                                                        \
    return ck::with_context::name##_to_yuv420(ck::default_tables(), dst, src); \
  }
CK_RGB_TO_YUV_SOURCES(CK_ENTRY_FN)
#undef CK_ENTRY_FN

// A whole top-down RGB24 picture of width x height into LAYOUT_I420 with luma pitch
// width; source rows are padded to a multiple of 4 bytes.
int32_t CK_API Rgb24ToI420Frame(void* dst, const void* src, int32_t width, int32_t height,
                                int32_t /*reserved*/) {
  ck::ensure_setup();
  // (3w + 3) AND NOT 3 in 64 bits: a width whose row cannot be described is rejected.
  const int64_t src_pitch = (3 * static_cast<int64_t>(width) + 3) & ~int64_t{3};
  if (src_pitch > INT32_MAX || src_pitch < INT32_MIN) return -1;
  const SurfaceWindow d{dst, width, height, width, 0, 0, width, height};
  const SurfaceWindow s{const_cast<void*>(src), width, height, static_cast<int32_t>(src_pitch),
                        0, 0, width, height};
  return ck::convert_rgb_to_yuv420(ck::default_tables(), d, ck::FMT_RGB24, s);
}

}  // extern "C"
