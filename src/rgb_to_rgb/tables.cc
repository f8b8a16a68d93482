// The constant dispatch tables of RGB to RGB conversion: row converters and row
// interpolators by [destination][source][horizontal class], drivers by vertical class.
#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/address_check.h"
#include "core/kernel_table.h"
#include "rgb_to_rgb/rgb_to_rgb.h"
#include "rgb_to_rgb/rows.h"

namespace ck {
namespace {

using ConverterByClass = std::array<RgbRowConverter, kScaleClassCount>;
using InterpolatorByClass = std::array<RgbRowInterpolator, kScaleClassCount>;

// The five classes of one pair, in class order SCALE_SHRINK .. SCALE_GROW_WIDE.
template <class Dst, class Src>
constexpr ConverterByClass converters_of{
    &RgbRows<Dst, Src>::convert_shrink, &RgbRows<Dst, Src>::convert_copy,
    &RgbRows<Dst, Src>::convert_grow, &RgbRows<Dst, Src>::convert_double,
    &RgbRows<Dst, Src>::convert_grow_wide};
template <class Dst, class Src>
constexpr InterpolatorByClass interpolators_of{
    &RgbRows<Dst, Src>::interp_shrink, &RgbRows<Dst, Src>::interp_copy,
    &RgbRows<Dst, Src>::interp_grow, &RgbRows<Dst, Src>::interp_double,
    &RgbRows<Dst, Src>::interp_grow_wide};

// The policy of each format index; NoFormat stands for the missing format 5.
struct NoFormat {};
using PolicyByIndex = std::tuple<Rgb32, Bgr32, Rgb24, Rgb565, Rgb555, NoFormat, Rgb8>;
template <size_t kFormat>
using PolicyOf = std::tuple_element_t<kFormat, PolicyByIndex>;

template <size_t... kFormat>
constexpr bool policies_match_indices(std::index_sequence<kFormat...>) {
  const auto matches = []<size_t k>(std::integral_constant<size_t, k>) {
    using P = PolicyOf<k>;
    if constexpr (std::is_same_v<P, NoFormat>) {
      return bytes_per_pixel[k] == 0;
    } else {
      return P::kFormat == static_cast<int32_t>(k) && P::kBytes == bytes_per_pixel[k];
    }
  };
  return (matches(std::integral_constant<size_t, kFormat>{}) && ...);
}
static_assert(std::tuple_size_v<PolicyByIndex> == kRgbFormatCount &&
              policies_match_indices(std::make_index_sequence<kRgbFormatCount>{}));

// Slot [d][s]: the pair's five routines when (d, s) is one of the thirty pairs, empty
// otherwise. Building every slot from is_rgb_pair makes the tables complete by
// construction; the assertions below check the same at compile time where the
// compiler can compare function addresses (a build that may place functions at
// address 0, such as -fsanitize=null, cannot).
template <size_t kDst, size_t kSrc>
constexpr ConverterByClass converter_slot() {
  if constexpr (is_rgb_pair(kDst, kSrc)) {
    return converters_of<PolicyOf<kDst>, PolicyOf<kSrc>>;
  } else {
    return {};
  }
}
template <size_t kDst, size_t kSrc>
constexpr InterpolatorByClass interpolator_slot() {
  if constexpr (is_rgb_pair(kDst, kSrc)) {
    return interpolators_of<PolicyOf<kDst>, PolicyOf<kSrc>>;
  } else {
    return {};
  }
}

template <size_t kDst, size_t... kSrc>
constexpr std::array<ConverterByClass, kRgbFormatCount> converter_row(
    std::index_sequence<kSrc...>) {
  return {converter_slot<kDst, kSrc>()...};
}
template <size_t... kDst>
constexpr RgbConverterTable make_converter_table(std::index_sequence<kDst...>) {
  return {converter_row<kDst>(std::make_index_sequence<kRgbFormatCount>{})...};
}
template <size_t kDst, size_t... kSrc>
constexpr std::array<InterpolatorByClass, kRgbFormatCount> interpolator_row(
    std::index_sequence<kSrc...>) {
  return {interpolator_slot<kDst, kSrc>()...};
}
template <size_t... kDst>
constexpr RgbInterpolatorTable make_interpolator_table(std::index_sequence<kDst...>) {
  return {interpolator_row<kDst>(std::make_index_sequence<kRgbFormatCount>{})...};
}

// Every slot of a supported pair is filled and every other slot is empty.
template <class Table>
constexpr bool filled_exactly_for_pairs(const Table& table) {
  for (int32_t d = 0; d < kRgbFormatCount; ++d)
    for (int32_t s = 0; s < kRgbFormatCount; ++s)
      for (int32_t c = 0; c < kScaleClassCount; ++c)
        if ((table[d][s][c] != nullptr) != is_rgb_pair(d, s)) return false;
  return true;
}

}  // namespace

constexpr RgbConverterTable rgb_row_converters =
    make_converter_table(std::make_index_sequence<kRgbFormatCount>{});

constexpr RgbInterpolatorTable rgb_row_interpolators =
    make_interpolator_table(std::make_index_sequence<kRgbFormatCount>{});

constexpr std::array<RgbVerticalDriver, kScaleClassCount> rgb_vertical_drivers{
    &rgb_vertical_shrink, &rgb_vertical_copy, &rgb_vertical_grow, &rgb_vertical_double,
    &rgb_vertical_grow_wide};

constexpr bool kCheckSlots = addresses_comparable<&rgb_vertical_shrink>;

static_assert(!kCheckSlots || filled_exactly_for_pairs(rgb_row_converters),
              "a converter slot of a supported pair is empty, or another slot is filled");
static_assert(!kCheckSlots || filled_exactly_for_pairs(rgb_row_interpolators),
              "an interpolator slot of a supported pair is empty, or another slot is filled");
static_assert(!kCheckSlots || std::ranges::none_of(rgb_vertical_drivers,
                                                   [](RgbVerticalDriver f) { return !f; }),
              "a vertical class has no driver");

namespace {
RgbConverterTable build_rgb_row_kernels(uint32_t level) noexcept {
  RgbConverterTable t = rgb_row_converters;
#if !defined(CK_PLAIN_ONLY)
  if (level >= CPU_SSE41) sse41::override_rgb_rows(t);
  if (level >= CPU_AVX2) {
    avx2::override_rgb_rows(t);
    avx2::override_grow_rows(t);
  }
  if (level >= CPU_AVX512) {
    avx512::override_rgb_rows(t);
    avx512::override_grow_rows(t);
  }
#else
  (void)level;
#endif
  return t;
}
}  // namespace

const RgbConverterTable& rgb_row_kernels(uint32_t level) noexcept {
  return kernels_at<RgbConverterTable, &build_rgb_row_kernels>(level);
}

}  // namespace ck
