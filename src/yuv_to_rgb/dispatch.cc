// The general YUV-to-RGB conversion: geometry checks, scale classes, the choice of
// driver and converters, and the 22 exported entry functions that fix the output
// layout and find the three planes. Builds on core/format.h and the tables.
#include "core/context_entries.h"
#include "core/format.h"
#include "core/setup.h"
#include "yuv_to_rgb/kernels.h"

namespace ck {

namespace {

// The rejection rules, in order; true when the request is accepted. Null base and
// plane pointers are rejected like any other bad geometry, since nothing sensible can
// be read or written through them.
bool accept(int32_t format, const SurfaceWindow& dst, const PlanarSource& src) noexcept {
  if (format < 0 || format >= kRgbFormatCount || bytes_per_pixel[format] == 0) return false;
  if (dst.base == nullptr || src.luma == nullptr || src.u == nullptr || src.v == nullptr) {
    return false;
  }
  if (!is_multiple_of_4(dst.base) || !is_multiple_of_4(dst.pitch)) return false;
  if (!is_multiple_of_4(src.luma) || !is_multiple_of_4(src.luma_pitch)) return false;
  if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return false;
  if (dst.x < 0 || dst.y < 0 || dst.dx <= 0 || dst.dy <= 0) return false;
  if (src.x < 0 || src.y < 0 || src.dx <= 0 || src.dy <= 0) return false;
  if (!rect_inside(dst.x, dst.dx, dst.width) || !rect_inside(dst.y, dst.dy, dst.height)) {
    return false;
  }
  if (!rect_inside(src.x, src.dx, src.width) || !rect_inside(src.y, src.dy, src.height)) {
    return false;
  }
  return src.luma_pitch > 0 && src.u_pitch > 0 && src.v_pitch > 0;
}

}  // namespace

int32_t convert_yuv420_to_rgb(const ConvertTables& tables, int32_t format, const SurfaceWindow& dst,
                              const PlanarSource& src, RowBand band) noexcept {
  if (!accept(format, dst, src)) return -1;
  const ScaleClass across = classify_scale(dst.dx, src.dx);
  const ScaleClass down = classify_scale(dst.dy, src.dy);
  // The family follows the context's hue setting at the time of the call.
  const int32_t family = tables.yuv_rgb.hue_active ? 1 : 0;
  const int32_t bpp = bytes_per_pixel[format];
  const YuvRgbKernels& kernels =
      yuv_rgb_kernels_for(tables, static_cast<int64_t>(dst.dx) * bpp, dst.dy, dst.pitch);
  const YuvRowPairConverter pair = kernels.pair[family][format][across];
  const YuvRowPairInterpolator interp = kernels.interp[family][format][across];
  const PlaneStarts starts = plane_starts(src);
  // The U pitch steps both chroma planes; the V pitch only locates the first V row.
  yuv_rgb_vertical_drivers[down](rect_start(dst, bpp), dst.dx, dst.dy, dst.pitch, bpp, starts.y,
                                 starts.u, starts.v, src.x, src.y, src.dx, src.dy, src.luma_pitch,
                                 src.u_pitch, pair, interp, tables,
                                 band_rows(band, dst.dy));
  order_vector_stores();
  return 0;
}

}  // namespace ck

// The 22 entry functions: name, output format and, for one-buffer sources, layout.
#define CK_YUV_ENTRIES(PLANES, WINDOW)                      \
  PLANES(planes_to_rgb32, FMT_RGB32)                        \
  PLANES(planes_to_bgr32, FMT_BGR32)                        \
  PLANES(planes_to_rgb24, FMT_RGB24)                        \
  PLANES(planes_to_rgb565, FMT_RGB565)                      \
  PLANES(planes_to_rgb555, FMT_RGB555)                      \
  PLANES(planes_to_rgb8, FMT_RGB8)                          \
  WINDOW(i420_to_rgb32, FMT_RGB32, LAYOUT_I420)             \
  WINDOW(i420_to_bgr32, FMT_BGR32, LAYOUT_I420)             \
  WINDOW(i420_to_rgb24, FMT_RGB24, LAYOUT_I420)             \
  WINDOW(i420_to_rgb565, FMT_RGB565, LAYOUT_I420)           \
  WINDOW(i420_to_rgb555, FMT_RGB555, LAYOUT_I420)           \
  WINDOW(i420_to_rgb8, FMT_RGB8, LAYOUT_I420)               \
  WINDOW(yv12_to_rgb32, FMT_RGB32, LAYOUT_YV12)             \
  WINDOW(yv12_to_bgr32, FMT_BGR32, LAYOUT_YV12)             \
  WINDOW(yv12_to_rgb24, FMT_RGB24, LAYOUT_YV12)             \
  WINDOW(yv12_to_rgb565, FMT_RGB565, LAYOUT_YV12)           \
  WINDOW(yv12_to_rgb555, FMT_RGB555, LAYOUT_YV12)           \
  WINDOW(yv12_to_rgb8, FMT_RGB8, LAYOUT_YV12)               \
  WINDOW(padded_uv_to_rgb32, FMT_RGB32, LAYOUT_PADDED_UV)   \
  WINDOW(padded_uv_to_rgb24, FMT_RGB24, LAYOUT_PADDED_UV)   \
  WINDOW(padded_uv_to_rgb565, FMT_RGB565, LAYOUT_PADDED_UV) \
  WINDOW(padded_uv_to_rgb8, FMT_RGB8, LAYOUT_PADDED_UV)

namespace ck::with_context {

#define CK_YUV_PLANES(name, format)                                                         \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, PlanarSource src,             \
               RowBand band) noexcept {                                                     \
    return convert_yuv420_to_rgb(tables, format, dst, src, band);                           \
  }
#define CK_YUV_WINDOW(name, format, layout)                                                  \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src,            \
               RowBand band) noexcept {                                                      \
    return convert_yuv420_to_rgb(tables, format, dst, planar_from_window(src, layout), band); \
  }
CK_YUV_ENTRIES(CK_YUV_PLANES, CK_YUV_WINDOW)
#undef CK_YUV_WINDOW
#undef CK_YUV_PLANES

}  // namespace ck::with_context

extern "C" {

#define CK_YUV_PLANES(name, format)                                \
  int32_t CK_ENTRY name(SurfaceWindow dst, PlanarSource src) {     \
    ck::ensure_setup();                                            \
    return ck::with_context::name(ck::default_tables(), dst, src); \
  }
#define CK_YUV_WINDOW(name, format, layout)                        \
  int32_t CK_ENTRY name(SurfaceWindow dst, SurfaceWindow src) {    \
    ck::ensure_setup();                                            \
    return ck::with_context::name(ck::default_tables(), dst, src); \
  }
CK_YUV_ENTRIES(CK_YUV_PLANES, CK_YUV_WINDOW)
#undef CK_YUV_WINDOW
#undef CK_YUV_PLANES

}  // extern "C"
