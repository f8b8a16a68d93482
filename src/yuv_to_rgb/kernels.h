// The YUV-to-RGB row-pair converters, the vertical drivers and the constant tables
// the dispatcher reads. Declarations only: walk.h holds the generic bodies, each
// <format>.cc instantiates them for one output layout, tables.cc and drivers.cc
// build the tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/band.h"
#include "core/context.h"
#include "core/format.h"
#include "core/pixel.h"
#include "yuv_to_rgb/sources.h"

namespace ck {

// Converts two luma rows that share one chroma row into two destination rows of D
// pixels (SCALE_DOUBLE: 2 S pixels, D ignored; SCALE_COPY: S = D, S ignored), reading
// the colour tables and palette of `tables` and no other table that settings change.
// u_row and v_row point at the chroma sample of the first luma sample; only bit 0 of
// phase is used (set: the first luma sample is the second of its chroma pair).
// A null dst_row1 is not written: a lone row passes its luma row twice and no
// second destination row, so nothing is computed only to be thrown away.
using YuvRowPairConverter = void (*)(uint8_t* dst_row0, uint8_t* dst_row1, int32_t d,
                                     const uint8_t* y_row0, const uint8_t* y_row1,
                                     const uint8_t* u_row, const uint8_t* v_row, int32_t phase,
                                     int32_t s, const ConvertTables& tables) noexcept;

// As YuvRowPairConverter, and also writes mid_row (between dst_row0 and dst_row1) and
// between_row (between prev_row, the previous pair's dst_row1, and dst_row0).
// between_row is written only when it and prev_row are both non-null; mid_row and
// dst_row1 only when both are non-null.
using YuvRowPairInterpolator = void (*)(const uint8_t* prev_row, uint8_t* between_row,
                                        uint8_t* dst_row0, uint8_t* mid_row, uint8_t* dst_row1,
                                        int32_t d, const uint8_t* y_row0, const uint8_t* y_row1,
                                        const uint8_t* u_row, const uint8_t* v_row, int32_t phase,
                                        int32_t s, const ConvertTables& tables) noexcept;

// Argument lists of the two converter types, for the declarations and definitions.
#define CK_YUV_PAIR_ARGS                                                                         \
  uint8_t *dst_row0, uint8_t *dst_row1, int32_t d, const uint8_t *y_row0, const uint8_t *y_row1, \
      const uint8_t *u_row, const uint8_t *v_row, int32_t phase, int32_t s,                      \
      const ConvertTables &tables
#define CK_YUV_INTERP_ARGS                                                            \
  const uint8_t *prev_row, uint8_t *between_row, uint8_t *dst_row0, uint8_t *mid_row, \
      uint8_t *dst_row1, int32_t d, const uint8_t *y_row0, const uint8_t *y_row1,     \
      const uint8_t *u_row, const uint8_t *v_row, int32_t phase, int32_t s,           \
      const ConvertTables &tables

// The ten converters of one output layout, family and source layout: the pair and
// interpolating members of each horizontal scale class. Each writes exactly the pixels
// of the rows it is given and nothing else. Src reads the samples (sources.h); the
// three 8-bit planes are the default.
template <class Px, bool kHue, class Src = Planar8Source>
struct YuvRowKernels {
  static void pair_shrink(CK_YUV_PAIR_ARGS) noexcept;
  static void pair_copy(CK_YUV_PAIR_ARGS) noexcept;
  static void pair_grow(CK_YUV_PAIR_ARGS) noexcept;
  static void pair_double(CK_YUV_PAIR_ARGS) noexcept;
  static void pair_grow_wide(CK_YUV_PAIR_ARGS) noexcept;
  static void interp_shrink(CK_YUV_INTERP_ARGS) noexcept;
  static void interp_copy(CK_YUV_INTERP_ARGS) noexcept;
  static void interp_grow(CK_YUV_INTERP_ARGS) noexcept;
  static void interp_double(CK_YUV_INTERP_ARGS) noexcept;
  static void interp_grow_wide(CK_YUV_INTERP_ARGS) noexcept;
};

// Every layout is instantiated in its own translation unit (rgb32.cc ... rgb8.cc).
#define CK_YUV_OUTPUTS(X) \
  X(rgb32, Rgb32) X(bgr32, Bgr32) X(rgb24, Rgb24) X(rgb565, Rgb565) X(rgb555, Rgb555) X(rgb8, Rgb8)
#define CK_YUV_EXTERN(name, Px)                    \
  extern template struct YuvRowKernels<Px, false>; \
  extern template struct YuvRowKernels<Px, true>;
CK_YUV_OUTPUTS(CK_YUV_EXTERN)
#undef CK_YUV_EXTERN

// The other source layouts, each instantiated for every layout in its own translation
// unit (nv12.cc, p010.cc, i010.cc); AR30 only from the 10-bit sources.
struct Ar30;
#define CK_YUV_SOURCE_EXTERN(name, Px)                                 \
  extern template struct YuvRowKernels<Px, false, Interleaved8Source>; \
  extern template struct YuvRowKernels<Px, true, Interleaved8Source>;  \
  extern template struct YuvRowKernels<Px, false, P010Source>;         \
  extern template struct YuvRowKernels<Px, true, P010Source>;          \
  extern template struct YuvRowKernels<Px, false, I010Source>;         \
  extern template struct YuvRowKernels<Px, true, I010Source>;
CK_YUV_OUTPUTS(CK_YUV_SOURCE_EXTERN)
#undef CK_YUV_SOURCE_EXTERN
extern template struct YuvRowKernels<Ar30, false, P010Source>;
extern template struct YuvRowKernels<Ar30, true, P010Source>;
extern template struct YuvRowKernels<Ar30, false, I010Source>;
extern template struct YuvRowKernels<Ar30, true, I010Source>;

// The library's names of the converters: format_family_class.
#define CK_YUV_NAME(fmt, family, Px, hue, kind, cls) \
  inline constexpr auto& fmt##_##family##_##cls = YuvRowKernels<Px, hue>::kind##_##cls;
#define CK_YUV_FAMILY_NAMES(fmt, family, Px, hue, kind) \
  CK_YUV_NAME(fmt, family, Px, hue, kind, shrink)       \
  CK_YUV_NAME(fmt, family, Px, hue, kind, copy)         \
  CK_YUV_NAME(fmt, family, Px, hue, kind, grow)         \
  CK_YUV_NAME(fmt, family, Px, hue, kind, double)       \
  CK_YUV_NAME(fmt, family, Px, hue, kind, grow_wide)
#define CK_YUV_FORMAT_NAMES(fmt, Px)                  \
  CK_YUV_FAMILY_NAMES(fmt, pair, Px, false, pair)     \
  CK_YUV_FAMILY_NAMES(fmt, pair_hue, Px, true, pair)  \
  CK_YUV_FAMILY_NAMES(fmt, interp, Px, false, interp) \
  CK_YUV_FAMILY_NAMES(fmt, interp_hue, Px, true, interp)
CK_YUV_FORMAT_NAMES(rgb32, Rgb32)
CK_YUV_FORMAT_NAMES(bgr32, Bgr32)
CK_YUV_FORMAT_NAMES(rgb24, Rgb24)
CK_YUV_FORMAT_NAMES(rgb565, Rgb565)
CK_YUV_FORMAT_NAMES(rgb555, Rgb555)
// The plain interpolating 8-bit family has no named member for SCALE_GROW and
// SCALE_DOUBLE (see tables.cc for what fills those slots).
CK_YUV_FAMILY_NAMES(rgb8, pair, Rgb8, false, pair)
CK_YUV_FAMILY_NAMES(rgb8, pair_hue, Rgb8, true, pair)
CK_YUV_NAME(rgb8, interp, Rgb8, false, interp, shrink)
CK_YUV_NAME(rgb8, interp, Rgb8, false, interp, copy)
CK_YUV_NAME(rgb8, interp, Rgb8, false, interp, grow_wide)
CK_YUV_FAMILY_NAMES(rgb8, interp_hue, Rgb8, true, interp)
#undef CK_YUV_FORMAT_NAMES
#undef CK_YUV_FAMILY_NAMES
#undef CK_YUV_NAME

// Dispatch tables, indexed [family][format index][horizontal scale class]; family 1
// is the hue family. Format 5 is no format and its slots are null.
inline constexpr int32_t kYuvFamilyCount = 2;
using YuvPairByClass = std::array<YuvRowPairConverter, kScaleClassCount>;
using YuvInterpByClass = std::array<YuvRowPairInterpolator, kScaleClassCount>;
using YuvPairTable = std::array<std::array<YuvPairByClass, kRgbFormatCount>, kYuvFamilyCount>;
using YuvInterpTable = std::array<std::array<YuvInterpByClass, kRgbFormatCount>, kYuvFamilyCount>;
extern const YuvPairTable yuv_rgb_pair_converters;
extern const YuvInterpTable yuv_rgb_interp_converters;

// The converters of the other source layouts, [source - 1][family][output][class]:
// outputs are the format indexes 0..6 and kYuvAr30Output for AR30, whose slots are
// filled for the 10-bit sources only. Format 5 is no format and its slots are null.
inline constexpr int32_t kYuvOutputCount = kRgbFormatCount + 1;
inline constexpr int32_t kYuvAr30Output = kRgbFormatCount;
template <class ByClass>
using YuvSourceTable = std::array<std::array<std::array<ByClass, kYuvOutputCount>, kYuvFamilyCount>,
                                  kYuvSourceCount - 1>;
extern const YuvSourceTable<YuvPairByClass> yuv_rgb_source_pair_converters;
extern const YuvSourceTable<YuvInterpByClass> yuv_rgb_source_interp_converters;

// The converters of one vector level: the plain tables above with the slots the level
// has vector converters for overridden (core/kernel_table.h). Every vector converter
// gives exactly the bytes of the plain one it replaces, provided the destination
// rows it writes do not overlap and the context's tables have the form the
// converters read: an exact byte-plane form (YuvRgbForm::kTables: byte planes or
// gathers of the tables), for the 8-bit sources in kFixedPoint also a usable
// fixed-point form of the 8-bit tables, and for the 10-bit sources in
// kDeepFixedPoint one of the 10-bit tables (kAllFixedPoint: both), and in the wide
// forms (kDeepWideRuns, kAllWideRuns) one of the 10-bit tables in runs of 128 codes
// (DeepYuvRgbFixedPoint::wide_runs). yuv_rgb_kernels_for checks all of it.
// pair and interp read three 8-bit planes, source_pair and source_interp the other
// source layouts.
struct YuvRgbKernels {
  YuvPairTable pair;
  YuvInterpTable interp;
  YuvSourceTable<YuvPairByClass> source_pair;
  YuvSourceTable<YuvInterpByClass> source_interp;
};
enum class YuvRgbForm {
  kTables,
  kFixedPoint,
  kDeepFixedPoint,
  kAllFixedPoint,
  kDeepWideRuns,
  kAllWideRuns
};
inline constexpr int32_t kYuvRgbFormCount = 6;
constexpr bool has_fixed_point(YuvRgbForm form) noexcept {
  return form == YuvRgbForm::kFixedPoint || form == YuvRgbForm::kAllFixedPoint ||
         form == YuvRgbForm::kAllWideRuns;
}
constexpr bool has_deep_wide_runs(YuvRgbForm form) noexcept {
  return form == YuvRgbForm::kDeepWideRuns || form == YuvRgbForm::kAllWideRuns;
}
constexpr bool has_deep_fixed_point(YuvRgbForm form) noexcept {
  return form == YuvRgbForm::kDeepFixedPoint || form == YuvRgbForm::kAllFixedPoint ||
         has_deep_wide_runs(form);
}
const YuvRgbKernels& yuv_rgb_kernels(uint32_t level,
                                     YuvRgbForm form = YuvRgbForm::kTables) noexcept;
// The fixed-point forms the tables have.
YuvRgbForm yuv_rgb_form(const ConvertTables& tables) noexcept;

// The converters a conversion uses: those of the current level, in the fixed-point
// forms the tables have, or the plain ones when its destination rows overlap
// (a pitch shorter than the d x bpp bytes of a row, where the plain store order
// defines the result) or the tables have no exact vector form.
const YuvRgbKernels& yuv_rgb_kernels_for(const ConvertTables& tables, int64_t row_bytes,
                                         int32_t rows, ptrdiff_t dst_pitch) noexcept;

// Where vector converters come from: each level's file overrides the slots it has.
// (An ARM file would add its own namespace and override here the same way.)
namespace avx2 {
void override_yuv_rgb_rows(YuvRgbKernels& k, YuvRgbForm form) noexcept;
}
namespace avx512 {
void override_yuv_rgb_rows(YuvRgbKernels& k, YuvRgbForm form) noexcept;
}

// Converts a whole rectangle: walks the destination rows of one vertical scale class,
// converting each shown source row (or pair of rows sharing a chroma row) once and
// copying repeated rows. dst_start is the rectangle's top-left pixel, d and dy its
// size; y_start, u_start and v_start the source rectangle's first samples; src_x and
// src_y its origin (their bit 0 is the phase on each axis); s and sy its size. Both
// chroma planes step by uv_pitch. Writes only the d x dy rectangle, and of it only
// the rows of the groups `band` owns (core/band.h); kAllRows converts everything.
using YuvVerticalDriver = void (*)(uint8_t* dst_start, int32_t d, int32_t dy, ptrdiff_t dst_pitch,
                                   int32_t bpp, const uint8_t* y_start, const uint8_t* u_start,
                                   const uint8_t* v_start, int32_t src_x, int32_t src_y, int32_t s,
                                   int32_t sy, ptrdiff_t y_pitch, ptrdiff_t uv_pitch,
                                   YuvRowPairConverter pair_converter,
                                   YuvRowPairInterpolator interp_converter,
                                   const ConvertTables& tables, BandRows band) noexcept;

#define CK_YUV_DRIVER_ARGS                                                                   \
  uint8_t *dst_start, int32_t d, int32_t dy, ptrdiff_t dst_pitch, int32_t bpp,               \
      const uint8_t *y_start, const uint8_t *u_start, const uint8_t *v_start, int32_t src_x, \
      int32_t src_y, int32_t s, int32_t sy, ptrdiff_t y_pitch, ptrdiff_t uv_pitch,           \
      YuvRowPairConverter pair_converter, YuvRowPairInterpolator interp_converter,           \
      const ConvertTables &tables, BandRows band
void vertical_shrink(CK_YUV_DRIVER_ARGS) noexcept;
void vertical_copy(CK_YUV_DRIVER_ARGS) noexcept;
void vertical_grow(CK_YUV_DRIVER_ARGS) noexcept;
void vertical_double(CK_YUV_DRIVER_ARGS) noexcept;
void vertical_grow_wide(CK_YUV_DRIVER_ARGS) noexcept;

// Indexed by the vertical scale class.
inline constexpr std::array<YuvVerticalDriver, kScaleClassCount> yuv_rgb_vertical_drivers{
    &vertical_shrink, &vertical_copy, &vertical_grow, &vertical_double, &vertical_grow_wide};

// The general conversion: checks the geometry (-1 when rejected, with nothing read or
// written), picks the driver and converters, and converts (0) the rows of `band`.
int32_t convert_yuv420_to_rgb(const ConvertTables& tables, int32_t format, const SurfaceWindow& dst,
                              const PlanarSource& src, RowBand band = kWholePicture) noexcept;

// The same from any source layout. For the interleaved layouts (NV12, NV21, P010)
// src.u and src.u_pitch describe the one chroma plane and src.v and src.v_pitch are
// not read. format is a format index 0..6, or FMT_AR30 for a 10-bit source.
int32_t convert_yuv_to_rgb(const ConvertTables& tables, YuvSourceKind kind, int32_t format,
                           const SurfaceWindow& dst, const PlanarSource& src,
                           RowBand band = kWholePicture) noexcept;
// The planes of a one-buffer picture of an interleaved or 10-bit source layout.
PlanarSource planes_of_window(YuvSourceKind kind, const SurfaceWindow& s) noexcept;

// Whole-picture fast paths at 1:1 and 2:1 (no geometry checks beyond null pointers
// and sizes below 1, which convert nothing). dst_pitch_px is in pixels; negative
// means a bottom-up destination whose lowest address is dst.
#define CK_YUV_FRAME_ARGS                                                                  \
  const uint8_t *y_plane, const uint8_t *u_plane, const uint8_t *v_plane, int32_t y_pitch, \
      void *dst, int32_t width, int32_t height, int32_t dst_pitch_px
void rgb32_frame_1x(CK_YUV_FRAME_ARGS) noexcept;
void rgb24_frame_1x(CK_YUV_FRAME_ARGS) noexcept;
void rgb565_frame_1x(CK_YUV_FRAME_ARGS) noexcept;
void rgb555_frame_1x(CK_YUV_FRAME_ARGS) noexcept;
void rgb32_frame_2x(CK_YUV_FRAME_ARGS) noexcept;
void rgb24_frame_2x(CK_YUV_FRAME_ARGS) noexcept;
void rgb565_frame_2x(CK_YUV_FRAME_ARGS) noexcept;
void rgb555_frame_2x(CK_YUV_FRAME_ARGS) noexcept;

}  // namespace ck
