// The constant dispatch tables of RGB to RGB conversion: row converters and row
// interpolators by [destination][source][horizontal class], drivers by vertical class.
#include <algorithm>
#include <array>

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

// One destination's row of the table, by source index. FMT_BGR32 is never a source
// and index 5 is no format: those slots stay empty.
template <class Dst>
constexpr std::array<ConverterByClass, kRgbFormatCount> converters_into{
    converters_of<Dst, Rgb32>,  ConverterByClass{},        converters_of<Dst, Rgb24>,
    converters_of<Dst, Rgb565>, converters_of<Dst, Rgb555>, ConverterByClass{},
    converters_of<Dst, Rgb8>};
template <class Dst>
constexpr std::array<InterpolatorByClass, kRgbFormatCount> interpolators_into{
    interpolators_of<Dst, Rgb32>,  InterpolatorByClass{},        interpolators_of<Dst, Rgb24>,
    interpolators_of<Dst, Rgb565>, interpolators_of<Dst, Rgb555>, InterpolatorByClass{},
    interpolators_of<Dst, Rgb8>};

// Every slot of a supported pair is filled and every other slot is empty.
template <class Table>
consteval bool filled_exactly_for_pairs(const Table& table) {
  for (int32_t d = 0; d < kRgbFormatCount; ++d)
    for (int32_t s = 0; s < kRgbFormatCount; ++s)
      for (int32_t c = 0; c < kScaleClassCount; ++c)
        if ((table[d][s][c] != nullptr) != is_rgb_pair(d, s)) return false;
  return true;
}

}  // namespace

constexpr RgbConverterTable rgb_row_converters{
    converters_into<Rgb32>,  converters_into<Bgr32>,  converters_into<Rgb24>,
    converters_into<Rgb565>, converters_into<Rgb555>, {},
    converters_into<Rgb8>};

constexpr RgbInterpolatorTable rgb_row_interpolators{
    interpolators_into<Rgb32>,  interpolators_into<Bgr32>,  interpolators_into<Rgb24>,
    interpolators_into<Rgb565>, interpolators_into<Rgb555>, {},
    interpolators_into<Rgb8>};

constexpr std::array<RgbVerticalDriver, kScaleClassCount> rgb_vertical_drivers{
    &rgb_vertical_shrink, &rgb_vertical_copy, &rgb_vertical_grow, &rgb_vertical_double,
    &rgb_vertical_grow_wide};

static_assert(filled_exactly_for_pairs(rgb_row_converters),
              "a converter slot of a supported pair is empty, or another slot is filled");
static_assert(filled_exactly_for_pairs(rgb_row_interpolators),
              "an interpolator slot of a supported pair is empty, or another slot is filled");
static_assert(std::ranges::none_of(rgb_vertical_drivers,
                                   [](RgbVerticalDriver f) { return f == nullptr; }),
              "a vertical class has no driver");

}  // namespace ck
