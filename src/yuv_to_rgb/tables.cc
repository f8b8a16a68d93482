// The constant dispatch tables of the YUV-to-RGB converters, [family][format][class].
// Builds on the instantiations of kernels.h; completeness is checked at compile time.
#include <cstdlib>

#include "core/address_check.h"
#include "core/cpu.h"
#include "core/kernel_table.h"
#include "yuv_to_rgb/kernels.h"
#include "yuv_to_rgb/yuv_pixel.h"

namespace ck {

namespace {

// Lists one layout and family's five pair converters in the order shrink, copy, grow, double,
// grow_wide; interp_by_class and the source tables below use the same slot order.
template <class Px, bool kHue>
constexpr YuvPairByClass pair_by_class{
    &YuvRowKernels<Px, kHue>::pair_shrink, &YuvRowKernels<Px, kHue>::pair_copy,
    &YuvRowKernels<Px, kHue>::pair_grow, &YuvRowKernels<Px, kHue>::pair_double,
    &YuvRowKernels<Px, kHue>::pair_grow_wide};

template <class Px, bool kHue>
constexpr YuvInterpByClass interp_by_class{
    &YuvRowKernels<Px, kHue>::interp_shrink, &YuvRowKernels<Px, kHue>::interp_copy,
    &YuvRowKernels<Px, kHue>::interp_grow, &YuvRowKernels<Px, kHue>::interp_double,
    &YuvRowKernels<Px, kHue>::interp_grow_wide};

// All-null slots for format 5, which is no format; complete() below requires exactly these slots
// to be null.
constexpr YuvPairByClass kNoPair{};
constexpr YuvInterpByClass kNoInterp{};

}  // namespace

// Format 5 is no format. Family 0 is plain, family 1 the hue family.
constexpr YuvPairTable yuv_rgb_pair_converters{{
    {pair_by_class<Rgb32, false>, pair_by_class<Bgr32, false>, pair_by_class<Rgb24, false>,
     pair_by_class<Rgb565, false>, pair_by_class<Rgb555, false>, kNoPair,
     pair_by_class<Rgb8, false>},
    {pair_by_class<Rgb32, true>, pair_by_class<Bgr32, true>, pair_by_class<Rgb24, true>,
     pair_by_class<Rgb565, true>, pair_by_class<Rgb555, true>, kNoPair, pair_by_class<Rgb8, true>},
}};

// The plain 8-bit interpolating family has no named member for SCALE_GROW and
// SCALE_DOUBLE. Its slots hold the plain-family instances of the generic walkers,
// which give exactly what the hue members give with the cross terms at zero, as the
// plain members of every other class do. (The hue members themselves would not do:
// a hue setting below the activation threshold still leaves small cross terms.)
constexpr YuvInterpTable yuv_rgb_interp_converters{{
    {interp_by_class<Rgb32, false>, interp_by_class<Bgr32, false>, interp_by_class<Rgb24, false>,
     interp_by_class<Rgb565, false>, interp_by_class<Rgb555, false>, kNoInterp,
     interp_by_class<Rgb8, false>},
    {interp_by_class<Rgb32, true>, interp_by_class<Bgr32, true>, interp_by_class<Rgb24, true>,
     interp_by_class<Rgb565, true>, interp_by_class<Rgb555, true>, kNoInterp,
     interp_by_class<Rgb8, true>},
}};

namespace {

// Starts from the plain tables, then lets the AVX2 overrides and after them the AVX-512 overrides
// replace entries for kForm, so an AVX-512 entry wins where both set one. A level below CPU_AVX2
// keeps every plain entry, and with CK_PLAIN_ONLY the level is ignored.
template <YuvRgbForm kForm>
YuvRgbKernels build_yuv_rgb_kernels(uint32_t level) noexcept {
  YuvRgbKernels k{yuv_rgb_pair_converters, yuv_rgb_interp_converters,
                  yuv_rgb_source_pair_converters, yuv_rgb_source_interp_converters};
#if !defined(CK_PLAIN_ONLY)
  if (level >= CPU_AVX2) avx2::override_yuv_rgb_rows(k, kForm);
  if (level >= CPU_AVX512) avx512::override_yuv_rgb_rows(k, kForm);
#else
  (void)level;
#endif
  return k;
}

// One source layout's converters by family and output; AR30 only where kDeep.
template <class Src, bool kDeep, template <class, bool> class ByClass, class Row>
constexpr std::array<Row, kYuvFamilyCount> source_rows() {
  // Value-initialized, so every slot written as {} below stays a null function pointer.
  std::array<Row, kYuvFamilyCount> t{};
  t[0] = {ByClass<Rgb32, false>::value,  ByClass<Bgr32, false>::value,
          ByClass<Rgb24, false>::value,  ByClass<Rgb565, false>::value,
          ByClass<Rgb555, false>::value, {},
          ByClass<Rgb8, false>::value,   {}};
  t[1] = {ByClass<Rgb32, true>::value,  ByClass<Bgr32, true>::value,
          ByClass<Rgb24, true>::value,  ByClass<Rgb565, true>::value,
          ByClass<Rgb555, true>::value, {},
          ByClass<Rgb8, true>::value,   {}};
  // Only the 16-bit sources (P010, I010) get AR30 converters; for the interleaved 8-bit source the
  // AR30 slot keeps the value-initialized null entries.
  if constexpr (kDeep) {
    t[0][kYuvAr30Output] = ByClass<Ar30, false>::value;
    t[1][kYuvAr30Output] = ByClass<Ar30, true>::value;
  }
  return t;
}

// Binds the source layout so source_rows can take the inner Of as a template <class, bool>
// parameter; SourceInterps does the same for the interpolating members.
template <class Src>
struct SourcePairs {
  template <class Px, bool kHue>
  struct Of {
    static constexpr YuvPairByClass value{
        &YuvRowKernels<Px, kHue, Src>::pair_shrink, &YuvRowKernels<Px, kHue, Src>::pair_copy,
        &YuvRowKernels<Px, kHue, Src>::pair_grow, &YuvRowKernels<Px, kHue, Src>::pair_double,
        &YuvRowKernels<Px, kHue, Src>::pair_grow_wide};
  };
};
template <class Src>
struct SourceInterps {
  template <class Px, bool kHue>
  struct Of {
    static constexpr YuvInterpByClass value{
        &YuvRowKernels<Px, kHue, Src>::interp_shrink, &YuvRowKernels<Px, kHue, Src>::interp_copy,
        &YuvRowKernels<Px, kHue, Src>::interp_grow, &YuvRowKernels<Px, kHue, Src>::interp_double,
        &YuvRowKernels<Px, kHue, Src>::interp_grow_wide};
  };
};

template <template <class> class Kind, class ByClass>
constexpr YuvSourceTable<ByClass> source_table() {
  using Row = std::array<ByClass, kYuvOutputCount>;
  // Rows follow YuvSourceKind from SRC_NV12 on: NV12, NV21, P010, I010. NV12 and NV21 get
  // identical Interleaved8Source rows because only the U and V pointers differ between them.
  return {{
      source_rows<Interleaved8Source, false, Kind<Interleaved8Source>::template Of, Row>(),
      source_rows<Interleaved8Source, false, Kind<Interleaved8Source>::template Of, Row>(),
      source_rows<P010Source, true, Kind<P010Source>::template Of, Row>(),
      source_rows<I010Source, true, Kind<I010Source>::template Of, Row>(),
  }};
}

}  // namespace

// Each form gets its own instantiation of the builder; any value not named here, kTables included,
// takes the kTables build.
const YuvRgbKernels& yuv_rgb_kernels(uint32_t level, YuvRgbForm form) noexcept {
  switch (form) {
    case YuvRgbForm::kFixedPoint:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kFixedPoint>>(level);
    case YuvRgbForm::kDeepFixedPoint:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kDeepFixedPoint>>(level);
    case YuvRgbForm::kAllFixedPoint:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kAllFixedPoint>>(level);
    case YuvRgbForm::kDeepWideRuns:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kDeepWideRuns>>(level);
    case YuvRgbForm::kAllWideRuns:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kAllWideRuns>>(level);
    default:
      return kernels_at<YuvRgbKernels, &build_yuv_rgb_kernels<YuvRgbForm::kTables>>(level);
  }
}

// Wide runs count only when the deep tables are usable. Example: 8-bit fixed point usable, deep
// usable without wide runs gives kAllFixedPoint; 8-bit unusable, deep usable with wide runs gives
// kDeepWideRuns; neither usable gives kTables.
YuvRgbForm yuv_rgb_form(const ConvertTables& tables) noexcept {
  const bool fixed = tables.yuv_rgb.fixed.usable != 0;
  const bool deep = tables.yuv_rgb_deep.fixed.usable != 0;
  const bool wide = deep && tables.yuv_rgb_deep.fixed.wide_runs != 0;
  return fixed && wide ? YuvRgbForm::kAllWideRuns
         : fixed && deep ? YuvRgbForm::kAllFixedPoint
         : fixed         ? YuvRgbForm::kFixedPoint
         : wide          ? YuvRgbForm::kDeepWideRuns
         : deep          ? YuvRgbForm::kDeepFixedPoint
                         : YuvRgbForm::kTables;
}

// Falls back to the plain level whenever destination rows overlap or the planes are not exact;
// otherwise the detected CPU level and the form the tables allow decide.
const YuvRgbKernels& yuv_rgb_kernels_for(const ConvertTables& tables, int64_t row_bytes,
                                         int32_t rows, ptrdiff_t dst_pitch) noexcept {
  // A row wider in bytes than the pitch runs into the next one. Example: rows 2, row_bytes 400,
  // dst_pitch -320 gives 400 > 320, so the rows overlap; a single row never counts as overlapping.
  const bool rows_overlap = rows > 1 && row_bytes > std::abs(static_cast<int64_t>(dst_pitch));
  if (rows_overlap || !tables.yuv_rgb.planes.exact) return yuv_rgb_kernels(CPU_PLAIN);
  return yuv_rgb_kernels(cpu_level(), yuv_rgb_form(tables));
}

// NV12 and NV21 share their converters: the dispatcher swaps the chroma pointers.
static_assert(SRC_NV12 == 1 && SRC_NV21 == 2 && SRC_P010 == 3 && SRC_I010 == 4);
// Built at compile time; their row order rests on the enum values checked just above.
constexpr YuvSourceTable<YuvPairByClass> yuv_rgb_source_pair_converters =
    source_table<SourcePairs, YuvPairByClass>();
constexpr YuvSourceTable<YuvInterpByClass> yuv_rgb_source_interp_converters =
    source_table<SourceInterps, YuvInterpByClass>();

namespace {

// Every slot of a real format is filled, and format 5's slots are empty.
template <class Table>
constexpr bool complete(const Table& table) {
  // For each family and each real format index, a slot must be null exactly when bytes_per_pixel
  // of that format is 0; one mismatch makes the table incomplete.
  for (const auto& family : table) {
    for (int32_t format = 0; format < kRgbFormatCount; ++format) {
      for (const auto& slot : family[format]) {
        if ((slot == nullptr) != (bytes_per_pixel[format] == 0)) return false;
      }
    }
  }
  return true;
}
// The completeness asserts hold trivially when function addresses cannot be compared in a constant
// expression, as reported by addresses_comparable.
constexpr bool kCheckSlots = addresses_comparable<&YuvRowKernels<Rgb32, false>::pair_copy>;
static_assert(!kCheckSlots || complete(yuv_rgb_pair_converters), "a pair converter slot is empty");
static_assert(!kCheckSlots || complete(yuv_rgb_interp_converters),
              "an interpolating converter slot is empty");
// The vertical drivers need one entry per scale class, matching the five slots of each by-class
// row.
static_assert(yuv_rgb_vertical_drivers.size() == kScaleClassCount);

}  // namespace

}  // namespace ck
