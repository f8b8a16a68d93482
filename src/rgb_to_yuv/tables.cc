// The tables of the 21 RGB-to-YUV row-pair converters (seven source layouts times three
// chroma modes) and the three with alpha, all instances of the one generic kernel of
// pair.h, and the kernel tables of each vector level built from them.
#include <cstdlib>

#include "core/kernel_table.h"
#include "rgb_to_yuv/pair.h"
#include "rgb_to_yuv/rgb_to_yuv.h"
#include "rgb_to_yuv/sources.h"

namespace ck {
namespace {

template <class Src>
constexpr std::array<RgbToYuvRowPair, kChromaModeCount> pairs_by_mode{
    &rgb_to_yuv_row_pair<Src, CHROMA_AVERAGE_2X2>, &rgb_to_yuv_row_pair<Src, CHROMA_TOP_ROW>,
    &rgb_to_yuv_row_pair<Src, CHROMA_BOTTOM_ROW>};

constexpr RgbToYuvRowPairTable make_row_pairs() noexcept {
  RgbToYuvRowPairTable table{};
#define CK_ROW(name, Px) table[Px::kFormat] = pairs_by_mode<Px>;
  CK_RGB_TO_YUV_SOURCES(CK_ROW)
#undef CK_ROW
  return table;
}

}  // namespace

constexpr RgbToYuvRowPairTable rgb_to_yuv_row_pairs = make_row_pairs();
constexpr RgbaToYuvaRowPairTable rgba_to_yuva_row_pairs{
    &rgba_to_yuva_row_pair<CHROMA_AVERAGE_2X2>, &rgba_to_yuva_row_pair<CHROMA_TOP_ROW>,
    &rgba_to_yuva_row_pair<CHROMA_BOTTOM_ROW>};

namespace {

RgbToYuvKernels build_rgb_to_yuv_kernels(uint32_t level) noexcept {
  RgbToYuvKernels k{rgb_to_yuv_row_pairs, rgba_to_yuva_row_pairs};
#if !defined(CK_PLAIN_ONLY)
  if (level >= CPU_SSE41) sse41::override_rgb_to_yuv_rows(k);
  if (level >= CPU_AVX2) avx2::override_rgb_to_yuv_rows(k);
  if (level >= CPU_AVX512) avx512::override_rgb_to_yuv_rows(k);
#else
  (void)level;
#endif
  return k;
}

}  // namespace

const RgbToYuvKernels& rgb_to_yuv_kernels(uint32_t level) noexcept {
  return kernels_at<RgbToYuvKernels, &build_rgb_to_yuv_kernels>(level);
}

const RgbToYuvKernels& rgb_to_yuv_kernels_for(ptrdiff_t pitch, int32_t width) noexcept {
  return rgb_to_yuv_kernels(pitch < width ? CPU_PLAIN : cpu_level());
}

// Exactly the formats with a source pixel size have a row (every slot of a row is the
// address of an instance, so a listed row is complete).
consteval bool every_source_has_a_row() {
  std::array<bool, kRgbSourceFormatCount> listed{};
#define CK_LISTED(name, Px) listed[Px::kFormat] = true;
  CK_RGB_TO_YUV_SOURCES(CK_LISTED)
#undef CK_LISTED
  for (int32_t f = 0; f < kRgbSourceFormatCount; ++f) {
    if (listed[f] != (rgb_source_bytes_per_pixel[f] != 0)) return false;
  }
  return true;
}
static_assert(every_source_has_a_row());

#define CK_BYTES(name, Px) static_assert(rgb_source_bytes_per_pixel[Px::kFormat] == Px::kBytes);
CK_RGB_TO_YUV_SOURCES(CK_BYTES)
#undef CK_BYTES

}  // namespace ck
