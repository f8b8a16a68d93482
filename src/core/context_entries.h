// The context-taking forms of the converter entry functions: each converts with the
// tables of the given context, and the exported entry function of the same name calls
// it with the default context's tables. The registry pairs each entry function with
// its form here, so CkConvert reaches exactly the code the registry hands out. The
// band (core/band.h) names the strip of destination rows a call converts; the whole
// picture unless given.
#pragma once

#include <cstdint>

#include "chromakit.h"
#include "core/band.h"
#include "core/context.h"

namespace ck::with_context {

using WindowFn = int32_t (*)(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src,
                             RowBand band) noexcept;
using PlanarFn = int32_t (*)(const ConvertTables& tables, SurfaceWindow dst, PlanarSource src,
                             RowBand band) noexcept;

// Declares one converter whose type matches WindowFn, so its address can be stored as a WindowFn.
// The band parameter defaults to kWholePicture, so a caller that passes only tables, destination
// and source converts every destination row. Both surfaces arrive as SurfaceWindow records by
// value, whose layout format.h pins with static_asserts.
#define CK_CONTEXT_WINDOW(name)                                                    \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src, \
               RowBand band = kWholePicture) noexcept;
// The same shape as the window form, but the source is a PlanarSource. That record carries
// separate luma, U and V pointers with their own pitches, so the three planes need not sit in one
// buffer or follow one of the fixed PlanarLayout offsets. It matches PlanarFn and has the same
// default band.
#define CK_CONTEXT_PLANAR(name)                                                   \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, PlanarSource src, \
               RowBand band = kWholePicture) noexcept;
// Each line declares one converter named by its source and destination formats. Window forms come
// first, then the planar ones. Both macros are undefined right after the list, so files that
// include this header cannot use or collide with them.
CK_CONTEXT_WINDOW(i420_to_rgb32)
CK_CONTEXT_WINDOW(i420_to_bgr32)
CK_CONTEXT_WINDOW(i420_to_rgb24)
CK_CONTEXT_WINDOW(i420_to_rgb565)
CK_CONTEXT_WINDOW(i420_to_rgb555)
CK_CONTEXT_WINDOW(i420_to_rgb8)
CK_CONTEXT_WINDOW(yv12_to_rgb32)
CK_CONTEXT_WINDOW(yv12_to_bgr32)
CK_CONTEXT_WINDOW(yv12_to_rgb24)
CK_CONTEXT_WINDOW(yv12_to_rgb565)
CK_CONTEXT_WINDOW(yv12_to_rgb555)
CK_CONTEXT_WINDOW(yv12_to_rgb8)
CK_CONTEXT_WINDOW(padded_uv_to_rgb32)
CK_CONTEXT_WINDOW(padded_uv_to_rgb24)
CK_CONTEXT_WINDOW(padded_uv_to_rgb565)
CK_CONTEXT_WINDOW(padded_uv_to_rgb8)
CK_CONTEXT_WINDOW(nv12_to_rgb32)
CK_CONTEXT_WINDOW(nv12_to_bgr32)
CK_CONTEXT_WINDOW(nv12_to_rgb24)
CK_CONTEXT_WINDOW(nv12_to_rgb565)
CK_CONTEXT_WINDOW(nv12_to_rgb555)
CK_CONTEXT_WINDOW(nv12_to_rgb8)
CK_CONTEXT_WINDOW(nv21_to_rgb32)
CK_CONTEXT_WINDOW(nv21_to_bgr32)
CK_CONTEXT_WINDOW(nv21_to_rgb24)
CK_CONTEXT_WINDOW(nv21_to_rgb565)
CK_CONTEXT_WINDOW(nv21_to_rgb555)
CK_CONTEXT_WINDOW(nv21_to_rgb8)
CK_CONTEXT_WINDOW(p010_to_rgb32)
CK_CONTEXT_WINDOW(p010_to_bgr32)
CK_CONTEXT_WINDOW(p010_to_rgb24)
CK_CONTEXT_WINDOW(p010_to_rgb565)
CK_CONTEXT_WINDOW(p010_to_rgb555)
CK_CONTEXT_WINDOW(p010_to_rgb8)
CK_CONTEXT_WINDOW(p010_to_ar30)
CK_CONTEXT_WINDOW(i010_to_rgb32)
CK_CONTEXT_WINDOW(i010_to_bgr32)
CK_CONTEXT_WINDOW(i010_to_rgb24)
CK_CONTEXT_WINDOW(i010_to_rgb565)
CK_CONTEXT_WINDOW(i010_to_rgb555)
CK_CONTEXT_WINDOW(i010_to_rgb8)
CK_CONTEXT_WINDOW(i010_to_ar30)
CK_CONTEXT_WINDOW(rgb32_to_rgb32)
CK_CONTEXT_WINDOW(rgb24_to_rgb32)
CK_CONTEXT_WINDOW(rgb565_to_rgb32)
CK_CONTEXT_WINDOW(rgb555_to_rgb32)
CK_CONTEXT_WINDOW(rgb8_to_rgb32)
CK_CONTEXT_WINDOW(rgb32_to_bgr32)
CK_CONTEXT_WINDOW(rgb24_to_bgr32)
CK_CONTEXT_WINDOW(rgb565_to_bgr32)
CK_CONTEXT_WINDOW(rgb555_to_bgr32)
CK_CONTEXT_WINDOW(rgb8_to_bgr32)
CK_CONTEXT_WINDOW(rgb32_to_rgb24)
CK_CONTEXT_WINDOW(rgb24_to_rgb24)
CK_CONTEXT_WINDOW(rgb565_to_rgb24)
CK_CONTEXT_WINDOW(rgb555_to_rgb24)
CK_CONTEXT_WINDOW(rgb8_to_rgb24)
CK_CONTEXT_WINDOW(rgb32_to_rgb565)
CK_CONTEXT_WINDOW(rgb24_to_rgb565)
CK_CONTEXT_WINDOW(rgb565_to_rgb565)
CK_CONTEXT_WINDOW(rgb555_to_rgb565)
CK_CONTEXT_WINDOW(rgb8_to_rgb565)
CK_CONTEXT_WINDOW(rgb32_to_rgb555)
CK_CONTEXT_WINDOW(rgb24_to_rgb555)
CK_CONTEXT_WINDOW(rgb565_to_rgb555)
CK_CONTEXT_WINDOW(rgb555_to_rgb555)
CK_CONTEXT_WINDOW(rgb8_to_rgb555)
CK_CONTEXT_WINDOW(rgb32_to_rgb8)
CK_CONTEXT_WINDOW(rgb24_to_rgb8)
CK_CONTEXT_WINDOW(rgb565_to_rgb8)
CK_CONTEXT_WINDOW(rgb555_to_rgb8)
CK_CONTEXT_WINDOW(rgb8_to_rgb8)
CK_CONTEXT_WINDOW(rgb32_to_yuv420)
CK_CONTEXT_WINDOW(rgb24_to_yuv420)
CK_CONTEXT_WINDOW(rgb565_to_yuv420)
CK_CONTEXT_WINDOW(rgb555_to_yuv420)
CK_CONTEXT_WINDOW(rgb8_to_yuv420)
CK_CONTEXT_WINDOW(rgb32_be_to_yuv420)
CK_CONTEXT_WINDOW(rgb24_be_to_yuv420)
CK_CONTEXT_WINDOW(rgba32_to_yuva420)
CK_CONTEXT_WINDOW(i420_to_i420)
CK_CONTEXT_WINDOW(yv12_to_i420)
CK_CONTEXT_WINDOW(i420_to_yv12)
CK_CONTEXT_WINDOW(yv12_to_yv12)
CK_CONTEXT_WINDOW(nv12_to_i420)
CK_CONTEXT_WINDOW(i420_to_yuy2)
CK_CONTEXT_WINDOW(yv12_to_yuy2)
CK_CONTEXT_WINDOW(i420_to_uyvy)
CK_CONTEXT_PLANAR(planes_to_rgb32)
CK_CONTEXT_PLANAR(planes_to_bgr32)
CK_CONTEXT_PLANAR(planes_to_rgb24)
CK_CONTEXT_PLANAR(planes_to_rgb565)
CK_CONTEXT_PLANAR(planes_to_rgb555)
CK_CONTEXT_PLANAR(planes_to_rgb8)
CK_CONTEXT_PLANAR(planes_to_yv12)
CK_CONTEXT_PLANAR(planes_to_yuy2)
CK_CONTEXT_PLANAR(planes_to_uyvy)
#undef CK_CONTEXT_WINDOW
#undef CK_CONTEXT_PLANAR

}  // namespace ck::with_context
