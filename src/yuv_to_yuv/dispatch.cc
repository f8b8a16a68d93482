// The eleven YUV-to-YUV converter entry functions: each derives the source planes by
// its layout and calls its core. Builds on planar.cc and packed.cc.
#include "chromakit.h"
#include "core/context_entries.h"
#include "core/format.h"
#include "core/setup.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

// Name, core and, for one-buffer sources, the layout the planes are found by (NV12
// takes its window as it is).
#define CK_YUV_TO_YUV_ENTRIES(WINDOW, PLANES, RAW)          \
  WINDOW(i420_to_i420, convert_yuv420_planar, LAYOUT_I420)  \
  WINDOW(yv12_to_i420, copy_yuv420_planar, LAYOUT_YV12)     \
  WINDOW(i420_to_yv12, convert_yuv420_to_yv12, LAYOUT_I420) \
  WINDOW(yv12_to_yv12, convert_yuv420_to_yv12, LAYOUT_YV12) \
  PLANES(planes_to_yv12, convert_yuv420_to_yv12)            \
  RAW(nv12_to_i420, convert_nv12_to_i420)                   \
  WINDOW(i420_to_yuy2, convert_yuv420_to_yuy2, LAYOUT_I420) \
  WINDOW(yv12_to_yuy2, convert_yuv420_to_yuy2, LAYOUT_YV12) \
  PLANES(planes_to_yuy2, convert_yuv420_to_yuy2)            \
  WINDOW(i420_to_uyvy, convert_yuv420_to_uyvy, LAYOUT_I420) \
  PLANES(planes_to_uyvy, convert_yuv420_to_uyvy)

namespace ck::with_context {

// For a one-buffer source: planar_from_window finds the luma and chroma planes inside the window
// by the entry's layout (I420 keeps U before V, YV12 keeps V first), and the core gets those
// planes with the caller's band of rows.
#define CK_WINDOW(name, core, layout)                                                    \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src,        \
               RowBand band) noexcept {                                                  \
    return core(tables, dst, planar_from_window(src, layout), band);                     \
  }
// The caller already supplies three separate planes, so the source goes to the core unchanged.
#define CK_PLANES(name, core)                                                           \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, PlanarSource src,        \
               RowBand band) noexcept {                                                 \
    return core(tables, dst, src, band);                                                \
  }
// The NV12 core takes the source window itself, because it locates the interleaved chroma plane
// after the luma plane on its own.
#define CK_RAW(name, core)                                                               \
  int32_t name(const ConvertTables& tables, SurfaceWindow dst, SurfaceWindow src,        \
               RowBand band) noexcept {                                                  \
    return core(tables, dst, src, band);                                                 \
  }
// Expands each of the eleven entries into its context-taking function, choosing the wrapper by its
// macro slot.
CK_YUV_TO_YUV_ENTRIES(CK_WINDOW, CK_PLANES, CK_RAW)
#undef CK_RAW
#undef CK_PLANES
#undef CK_WINDOW

}  // namespace ck::with_context

extern "C" {

// Each C entry runs ensure_setup before it reads default_tables, then calls the context version
// with no band argument.
#define CK_WINDOW(name, ...)                                       \
  int32_t CK_ENTRY name(SurfaceWindow dst, SurfaceWindow src) {    \
    ck::ensure_setup();                                            \
    return ck::with_context::name(ck::default_tables(), dst, src); \
  }
// Same as the window form, but the source arrives as separate planes.
#define CK_PLANES(name, ...)                                       \
  int32_t CK_ENTRY name(SurfaceWindow dst, PlanarSource src) {     \
    ck::ensure_setup();                                            \
    return ck::with_context::name(ck::default_tables(), dst, src); \
  }
// NV12 reuses the window wrapper: its C signature also takes two windows, and the variadic
// parameter swallows the missing layout.
CK_YUV_TO_YUV_ENTRIES(CK_WINDOW, CK_PLANES, CK_WINDOW)
#undef CK_PLANES
#undef CK_WINDOW

}  // extern "C"
