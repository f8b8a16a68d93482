// RGB to RGB conversion with scaling: routine shapes, dispatch tables, vertical drivers
// and the dispatcher. Builds on the pixel formats and geometry of core/format.h.
#pragma once

#include <array>
#include <cstdint>

#include "chromakit.h"
#include "core/band.h"
#include "core/context.h"
#include "core/format.h"

namespace ck {

// Converts one source row of src_width pixels into one destination row of exactly
// dst_width pixels. The horizontal scale class is a property of the routine.
// Reads the palette of `tables` for 8-bit pixels.
using RgbRowConverter = void (*)(uint8_t* dst, int32_t dst_width, const uint8_t* src,
                                 int32_t src_width, const ConvertTables& tables) noexcept;

// Writes into `next` what the converter of the same slot writes, and into `mid` the
// vertical average of `prev` and `next`. `prev` is only read; it holds an earlier row
// written by the same slot with the same widths.
using RgbRowInterpolator = void (*)(const uint8_t* prev, uint8_t* mid, uint8_t* next,
                                    int32_t dst_width, const uint8_t* src, int32_t src_width,
                                    const ConvertTables& tables) noexcept;

// Walks the destination rows of one vertical scale class. Start pointers address the
// rectangles' top-left pixels; every row routine call passes the two rectangle widths.
// Writes only the rows of the groups `band` owns (core/band.h); kAllRows writes all.
using RgbVerticalDriver = void (*)(uint8_t* dst, int32_t dst_width, int32_t dst_height,
                                   int32_t dst_pitch, int32_t dst_bpp, const uint8_t* src,
                                   int32_t src_width, int32_t src_height, int32_t src_pitch,
                                   int32_t src_bpp, RgbRowConverter converter,
                                   RgbRowInterpolator interpolator, const ConvertTables& tables,
                                   BandRows band) noexcept;

// [destination format][source format][horizontal class]; a slot is filled exactly for
// the thirty supported pairs (destination any RGB layout, source any but FMT_BGR32).
using RgbConverterTable =
    std::array<std::array<std::array<RgbRowConverter, kScaleClassCount>, kRgbFormatCount>,
               kRgbFormatCount>;
using RgbInterpolatorTable =
    std::array<std::array<std::array<RgbRowInterpolator, kScaleClassCount>, kRgbFormatCount>,
               kRgbFormatCount>;

extern const RgbConverterTable rgb_row_converters;

// The row converters of a vector level (core/cpu.h): rgb_row_converters with the
// slots that level, or one below it, overrides. Every slot writes exactly the bytes
// of the plain slot.
const RgbConverterTable& rgb_row_kernels(uint32_t level) noexcept;

// Vector levels that override row converters, lowest first.
namespace sse41 {
void override_rgb_rows(RgbConverterTable& t) noexcept;
}
namespace avx2 {
void override_rgb_rows(RgbConverterTable& t) noexcept;
void override_grow_rows(RgbConverterTable& t) noexcept;
}
namespace avx512 {
void override_rgb_rows(RgbConverterTable& t) noexcept;
void override_grow_rows(RgbConverterTable& t) noexcept;
}
extern const RgbInterpolatorTable rgb_row_interpolators;
extern const std::array<RgbVerticalDriver, kScaleClassCount> rgb_vertical_drivers;

// Bytes per pixel by format index (0 for the missing format 5).
inline constexpr const auto& rgb_bytes_per_pixel = bytes_per_pixel;

// True for the thirty (destination, source) pairs this subsystem converts.
constexpr bool is_rgb_pair(int32_t dst_format, int32_t src_format) noexcept {
  const auto is_layout = [](int32_t f) { return f >= FMT_RGB32 && f <= FMT_RGB8 && f != 5; };
  return is_layout(dst_format) && is_layout(src_format) && src_format != FMT_BGR32;
}

void rgb_vertical_shrink(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                         int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                         int32_t src_pitch, int32_t src_bpp, RgbRowConverter converter,
                         RgbRowInterpolator interpolator, const ConvertTables& tables,
                         BandRows band) noexcept;
void rgb_vertical_copy(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                       int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                       int32_t src_pitch, int32_t src_bpp, RgbRowConverter converter,
                       RgbRowInterpolator interpolator, const ConvertTables& tables,
                         BandRows band) noexcept;
void rgb_vertical_grow(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                       int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                       int32_t src_pitch, int32_t src_bpp, RgbRowConverter converter,
                       RgbRowInterpolator interpolator, const ConvertTables& tables,
                         BandRows band) noexcept;
void rgb_vertical_double(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                         int32_t dst_bpp, const uint8_t* src, int32_t src_width, int32_t src_height,
                         int32_t src_pitch, int32_t src_bpp, RgbRowConverter converter,
                         RgbRowInterpolator interpolator, const ConvertTables& tables,
                         BandRows band) noexcept;
void rgb_vertical_grow_wide(uint8_t* dst, int32_t dst_width, int32_t dst_height, int32_t dst_pitch,
                            int32_t dst_bpp, const uint8_t* src, int32_t src_width,
                            int32_t src_height, int32_t src_pitch, int32_t src_bpp,
                            RgbRowConverter converter, RgbRowInterpolator interpolator,
                            const ConvertTables& tables, BandRows band) noexcept;

// Validates both surfaces, picks the driver and the two row routines, and converts.
// Returns 0 when done, -1 when the geometry is rejected (nothing read or written), and
// 1 when no routine exists for the request (reported on standard error, nothing
// written).
int32_t convert_rgb_to_rgb(const ConvertTables& tables, int32_t dst_format,
                           const SurfaceWindow& dst, int32_t src_format,
                           const SurfaceWindow& src, RowBand band = kWholePicture) noexcept;

}  // namespace ck

// The thirty pairs as (destination name, destination policy, source name, source
// policy); the entry function of a pair is named source_to_destination.
#define CK_RGB_SOURCES(X, dst_name, Dst) \
  X(dst_name, Dst, rgb32, Rgb32)         \
  X(dst_name, Dst, rgb24, Rgb24)         \
  X(dst_name, Dst, rgb565, Rgb565)       \
  X(dst_name, Dst, rgb555, Rgb555)       \
  X(dst_name, Dst, rgb8, Rgb8)
#define CK_RGB_TO_RGB_PAIRS(X)      \
  CK_RGB_SOURCES(X, rgb32, Rgb32)   \
  CK_RGB_SOURCES(X, bgr32, Bgr32)   \
  CK_RGB_SOURCES(X, rgb24, Rgb24)   \
  CK_RGB_SOURCES(X, rgb565, Rgb565) \
  CK_RGB_SOURCES(X, rgb555, Rgb555) \
  CK_RGB_SOURCES(X, rgb8, Rgb8)
