// The general YUV-to-RGB conversion: geometry checks, scale classes, the choice of
// driver and converters, the exported entry functions that fix the output layout and
// find the planes (the 22 planar 8-bit ones, then NV12, NV21, P010 and I010), and
// CkConvertPlanes. Builds on core/format.h and the tables.
#include "core/context_entries.h"
#include "core/context_handle.h"
#include "core/format.h"
#include "core/setup.h"
#include "yuv_to_rgb/kernels.h"

namespace ck {

namespace {

bool is_deep(YuvSourceKind kind) noexcept { return kind == SRC_P010 || kind == SRC_I010; }
// One chroma plane holding U and V alternately; its V pointer and pitch are not read.
bool is_interleaved(YuvSourceKind kind) noexcept {
  return kind == SRC_NV12 || kind == SRC_NV21 || kind == SRC_P010;
}

// Bytes a pixel of an output format index, 0 for none. AR30 is an output of the
// 10-bit sources only.
int32_t output_bytes(YuvSourceKind kind, int32_t format) noexcept {
  if (format == FMT_AR30) return is_deep(kind) ? 4 : 0;
  if (format < 0 || format >= kRgbFormatCount) return 0;
  return bytes_per_pixel[format];
}

// The rejection rules, in order; true when the request is accepted. Null base and
// plane pointers are rejected like any other bad geometry, since nothing sensible can
// be read or written through them; so are 16-bit samples at odd addresses.
bool accept(YuvSourceKind kind, int32_t format, const SurfaceWindow& dst,
            const PlanarSource& src) noexcept {
  if (kind < 0 || kind >= kYuvSourceCount || output_bytes(kind, format) == 0) return false;
  const bool separate_v = !is_interleaved(kind);
  if (dst.base == nullptr || src.luma == nullptr || src.u == nullptr ||
      (separate_v && src.v == nullptr)) {
    return false;
  }
  if (!is_multiple_of_4(dst.base) || !is_multiple_of_4(dst.pitch)) return false;
  if (!is_multiple_of_4(src.luma) || !is_multiple_of_4(src.luma_pitch)) return false;
  if (is_deep(kind)) {
    const auto odd = [](const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; };
    if (odd(src.u) || (src.u_pitch & 1) != 0) return false;
    if (separate_v && (odd(src.v) || (src.v_pitch & 1) != 0)) return false;
  }
  if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return false;
  if (dst.x < 0 || dst.y < 0 || dst.dx <= 0 || dst.dy <= 0) return false;
  if (src.x < 0 || src.y < 0 || src.dx <= 0 || src.dy <= 0) return false;
  if (!rect_inside(dst.x, dst.dx, dst.width) || !rect_inside(dst.y, dst.dy, dst.height)) {
    return false;
  }
  if (!rect_inside(src.x, src.dx, src.width) || !rect_inside(src.y, src.dy, src.height)) {
    return false;
  }
  return src.luma_pitch > 0 && src.u_pitch > 0 && (!separate_v || src.v_pitch > 0);
}

// The rectangle's first luma sample and the U and V of its first chroma sample. An
// interleaved chroma plane gives two pointers one sample apart: U first for NV12 and
// P010, V first for NV21.
PlaneStarts source_starts(YuvSourceKind kind, const PlanarSource& src) noexcept {
  const ptrdiff_t sample = is_deep(kind) ? 2 : 1;
  const ptrdiff_t chroma_sample = is_interleaved(kind) ? 2 * sample : sample;
  const ptrdiff_t chroma_row = src.y / 2;
  const ptrdiff_t chroma_column = static_cast<ptrdiff_t>(src.x / 2) * chroma_sample;
  const uint8_t* y = src.luma + static_cast<ptrdiff_t>(src.y) * src.luma_pitch + src.x * sample;
  const uint8_t* u = src.u + chroma_row * src.u_pitch + chroma_column;
  if (!is_interleaved(kind)) return {y, u, src.v + chroma_row * src.v_pitch + chroma_column};
  if (kind == SRC_NV21) return {y, u + sample, u};
  return {y, u, u + sample};
}

}  // namespace

int32_t convert_yuv_to_rgb(const ConvertTables& tables, YuvSourceKind kind, int32_t format,
                           const SurfaceWindow& dst, const PlanarSource& src,
                           RowBand band) noexcept {
  if (!accept(kind, format, dst, src)) return -1;
  const ScaleClass across = classify_scale(dst.dx, src.dx);
  const ScaleClass down = classify_scale(dst.dy, src.dy);
  // The family follows the context's hue setting at the time of the call.
  const int32_t family = tables.yuv_rgb.hue_active ? 1 : 0;
  const int32_t bpp = output_bytes(kind, format);
  const YuvRgbKernels& kernels =
      yuv_rgb_kernels_for(tables, static_cast<int64_t>(dst.dx) * bpp, dst.dy, dst.pitch);
  YuvRowPairConverter pair;
  YuvRowPairInterpolator interp;
  if (kind == SRC_PLANAR8) {
    pair = kernels.pair[family][format][across];
    interp = kernels.interp[family][format][across];
  } else {
    const int32_t output = format == FMT_AR30 ? kYuvAr30Output : format;
    pair = kernels.source_pair[kind - 1][family][output][across];
    interp = kernels.source_interp[kind - 1][family][output][across];
  }
  const PlaneStarts starts = source_starts(kind, src);
  // The U pitch steps both chroma planes; the V pitch only locates the first V row.
  yuv_rgb_vertical_drivers[down](rect_start(dst, bpp), dst.dx, dst.dy, dst.pitch, bpp, starts.y,
                                 starts.u, starts.v, src.x, src.y, src.dx, src.dy, src.luma_pitch,
                                 src.u_pitch, pair, interp, tables,
                                 band_rows(band, dst.dy));
  return 0;
}

int32_t convert_yuv420_to_rgb(const ConvertTables& tables, int32_t format, const SurfaceWindow& dst,
                              const PlanarSource& src, RowBand band) noexcept {
  return convert_yuv_to_rgb(tables, SRC_PLANAR8, format, dst, src, band);
}

// The planes of a one-buffer picture of the other source layouts (pitch p describes
// luma): NV12, NV21 and P010 have their chroma plane of pitch p right after the H
// luma rows; I010 has U there with pitch p / 2, and V after the (H + 1) / 2 rows of U.
PlanarSource planes_of_window(YuvSourceKind kind, const SurfaceWindow& s) noexcept {
  // Luma and the first chroma plane lie as in LAYOUT_I420; only the chroma pitches and
  // the V plane differ.
  PlanarSource p = planar_from_window(s, LAYOUT_I420);
  if (kind == SRC_I010) {
    p.u_pitch = p.v_pitch = s.pitch / 2;
    const ptrdiff_t chroma_rows = (static_cast<ptrdiff_t>(s.height) + 1) / 2;
    p.v = offset_address(p.u, chroma_rows * p.u_pitch);
  } else {
    p.u_pitch = p.v_pitch = s.pitch;
    p.v = nullptr;
  }
  return p;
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

// The window entries of the other source layouts: name, output format, source kind.
#define CK_YUV_SOURCE_OUTPUTS(X, src, kind) \
  X(src##_to_rgb32, FMT_RGB32, kind)        \
  X(src##_to_bgr32, FMT_BGR32, kind)        \
  X(src##_to_rgb24, FMT_RGB24, kind)        \
  X(src##_to_rgb565, FMT_RGB565, kind)      \
  X(src##_to_rgb555, FMT_RGB555, kind)      \
  X(src##_to_rgb8, FMT_RGB8, kind)
#define CK_YUV_SOURCE_ENTRIES(X)           \
  CK_YUV_SOURCE_OUTPUTS(X, nv12, SRC_NV12) \
  CK_YUV_SOURCE_OUTPUTS(X, nv21, SRC_NV21) \
  CK_YUV_SOURCE_OUTPUTS(X, p010, SRC_P010) \
  X(p010_to_ar30, FMT_AR30, SRC_P010)      \
  CK_YUV_SOURCE_OUTPUTS(X, i010, SRC_I010) \
  X(i010_to_ar30, FMT_AR30, SRC_I010)

namespace ck::with_context {

#define CK_YUV_SOURCE(name, format, kind)                                                 \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src,         \
               RowBand band) noexcept {                                                   \
    return convert_yuv_to_rgb(tables, kind, format, dst, planes_of_window(kind, src), band); \
  }
CK_YUV_SOURCE_ENTRIES(CK_YUV_SOURCE)
#undef CK_YUV_SOURCE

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

#define CK_YUV_SOURCE(name, format, kind)                          \
  int32_t CK_ENTRY name(SurfaceWindow dst, SurfaceWindow src) {    \
    ck::ensure_setup();                                            \
    return ck::with_context::name(ck::default_tables(), dst, src); \
  }
CK_YUV_SOURCE_ENTRIES(CK_YUV_SOURCE)
#undef CK_YUV_SOURCE

int32_t CK_API CkConvertPlanes(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                               SurfaceWindow dst, PlanarSource src) {
  ck::YuvSourceKind kind;
  switch (src_format) {
    case COLOR_FORMAT_I420:
      kind = ck::SRC_PLANAR8;
      break;
    case COLOR_FORMAT_NV12:
      kind = ck::SRC_NV12;
      break;
    case COLOR_FORMAT_NV21:
      kind = ck::SRC_NV21;
      break;
    case COLOR_FORMAT_P010:
      kind = ck::SRC_P010;
      break;
    case COLOR_FORMAT_I010:
      kind = ck::SRC_I010;
      break;
    default:
      return CK_E_NO_CONVERTER;
  }
  int32_t format;
  switch (dst_format) {
    case COLOR_FORMAT_RGB32:
      format = ck::FMT_RGB32;
      break;
    case COLOR_FORMAT_BGR32:
      format = ck::FMT_BGR32;
      break;
    case COLOR_FORMAT_RGB24:
      format = ck::FMT_RGB24;
      break;
    case COLOR_FORMAT_RGB565:
      format = ck::FMT_RGB565;
      break;
    case COLOR_FORMAT_RGB555:
      format = ck::FMT_RGB555;
      break;
    case COLOR_FORMAT_RGB8:
      format = ck::FMT_RGB8;
      break;
    case COLOR_FORMAT_AR30:
      if (kind != ck::SRC_P010 && kind != ck::SRC_I010) return CK_E_NO_CONVERTER;
      format = ck::FMT_AR30;
      break;
    default:
      return CK_E_NO_CONVERTER;
  }
  ck::ensure_setup();
  return ck::convert_yuv_to_rgb(ck::resolve(ctx).tables, kind, format, dst, src);
}

}  // extern "C"
