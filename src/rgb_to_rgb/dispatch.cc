// The RGB-to-RGB dispatcher, its thirty entry functions and the whole-picture
// Rgb24ToRgb32Frame. Builds on the tables and drivers of this folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "chromakit.h"
#include "core/context_entries.h"
#include "core/cpu.h"
#include "core/format.h"
#include "core/pixel.h"
#include "core/setup.h"
#include "rgb_to_rgb/rgb_to_rgb.h"

namespace ck {
namespace {

// Base and pitch: a null base is rejected too, since there is no picture behind it.
bool aligned(const SurfaceWindow& w) noexcept {
  return w.base != nullptr && is_multiple_of_4(w.base) && is_multiple_of_4(w.pitch);
}
bool sized(const SurfaceWindow& w) noexcept { return w.width >= 1 && w.height >= 1; }
bool rect_sane(const SurfaceWindow& w) noexcept {
  return w.x >= 0 && w.y >= 0 && w.dx >= 1 && w.dy >= 1;
}
bool rect_fits(const SurfaceWindow& w) noexcept {
  return rect_inside(w.x, w.dx, w.width) && rect_inside(w.y, w.dy, w.height);
}

bool format_in_range(int32_t f) noexcept { return f >= 0 && f < kRgbFormatCount; }

}  // namespace

int32_t convert_rgb_to_rgb(const ConvertTables& tables, int32_t dst_format,
                           const SurfaceWindow& dst, int32_t src_format,
                           const SurfaceWindow& src, RowBand band) noexcept {
  // Geometry, checked in this order before anything is read or written.
  if (!aligned(dst) || !aligned(src)) return -1;
  if (!sized(dst) || !sized(src)) return -1;
  if (!rect_sane(dst) || !rect_sane(src)) return -1;
  if (!rect_fits(dst) || !rect_fits(src)) return -1;

  const ScaleClass horizontal = classify_scale(dst.dx, src.dx);
  const ScaleClass vertical = classify_scale(dst.dy, src.dy);

  // Every supported pair has all three routines; anything else is a caller of this
  // function asking for a pair that does not exist. Report it and convert nothing.
  RgbVerticalDriver driver = rgb_vertical_drivers[vertical];
  RgbRowConverter converter = nullptr;
  RgbRowInterpolator interpolator = nullptr;
  if (format_in_range(dst_format) && format_in_range(src_format)) {
    // Destination rows that overlap (a pitch shorter than a row) take the plain
    // kernels, whose store order defines the result there.
    const bool rows_overlap = dst.dy > 1 && static_cast<int64_t>(dst.dx) *
                                                    rgb_bytes_per_pixel[dst_format] >
                                                std::abs(static_cast<int64_t>(dst.pitch));
    const RgbConverterTable& converters =
        rows_overlap ? rgb_row_converters : rgb_row_kernels(cpu_level());
    converter = converters[dst_format][src_format][horizontal];
    interpolator = rgb_row_interpolators[dst_format][src_format][horizontal];
  }
  if (driver == nullptr || converter == nullptr || interpolator == nullptr) {
    std::fprintf(stderr,
                 "chromakit: internal consistency check failed: "
                 "driver != nullptr && converter != nullptr && interpolator != nullptr "
                 "(RGB to RGB, destination format %d, source format %d, horizontal class %d, "
                 "vertical class %d)\n",
                 static_cast<int>(dst_format), static_cast<int>(src_format),
                 static_cast<int>(horizontal), static_cast<int>(vertical));
    return 1;
  }

  const int32_t dst_bpp = rgb_bytes_per_pixel[dst_format];
  const int32_t src_bpp = rgb_bytes_per_pixel[src_format];
  driver(rect_start(dst, dst_bpp), dst.dx, dst.dy, dst.pitch, dst_bpp, rect_start(src, src_bpp),
         src.dx, src.dy, src.pitch, src_bpp, converter, interpolator, tables, band_rows(band, dst.dy));
  return 0;
}

}  // namespace ck

namespace ck::with_context {

#define CK_RGB_CONTEXT_ENTRY(dst_name, Dst, src_name, Src)                             \
  int32_t src_name##_to_##dst_name(const ConvertTables& tables, SurfaceWindow dst,     \
                                   SurfaceWindow src, RowBand band) noexcept {         \
    return convert_rgb_to_rgb(tables, Dst::kFormat, dst, Src::kFormat, src, band);     \
  }
CK_RGB_TO_RGB_PAIRS(CK_RGB_CONTEXT_ENTRY)
#undef CK_RGB_CONTEXT_ENTRY

}  // namespace ck::with_context

extern "C" {

#define CK_RGB_ENTRY(dst_name, Dst, src_name, Src)                                     \
  int32_t CK_ENTRY src_name##_to_##dst_name(SurfaceWindow dst, SurfaceWindow src) {    \
    ck::ensure_setup();                                                                \
    return ck::with_context::src_name##_to_##dst_name(ck::default_tables(), dst, src); \
  }
CK_RGB_TO_RGB_PAIRS(CK_RGB_ENTRY)
#undef CK_RGB_ENTRY

// Whole top-down pictures of width x height: 32-bit rows are 4 x width bytes apart,
// 24-bit rows 3 x width rounded up to a multiple of 4. A width whose row size does not
// fit a 32-bit pitch is rejected like any other bad geometry.
int32_t CK_API Rgb24ToRgb32Frame(void* dst, const void* src, int32_t, int32_t, int32_t width,
                                 int32_t height) {
  ck::ensure_setup();
  const int64_t dst_pitch = 4 * static_cast<int64_t>(width);
  const int64_t src_pitch = (3 * static_cast<int64_t>(width) + 3) & ~int64_t{3};
  if (width < 1 || dst_pitch > INT32_MAX) return -1;
  const SurfaceWindow d{dst, width, height, static_cast<int32_t>(dst_pitch), 0, 0, width, height};
  const SurfaceWindow s{
      const_cast<void*>(src), width, height, static_cast<int32_t>(src_pitch), 0, 0, width, height};
  return rgb24_to_rgb32(d, s);
}

}  // extern "C"
