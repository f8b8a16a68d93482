// RGB to planar YUV 4:2:0: the row-pair converter type and table, the driver, and the
// chroma modes. Builds on the pixel formats of core/format.h and the RGB-to-YUV tables.
#pragma once

#include <array>
#include <cstdint>

#include "chromakit.h"
#include "core/band.h"
#include "core/context.h"
#include "core/format.h"

namespace ck {

// Values of rgb_to_yuv_chroma_mode: which pixels of a 2 x 2 block form its chroma.
enum ChromaMode : int32_t {
  CHROMA_AVERAGE_2X2 = 0,  // all four, difference sum shifted right by 2
  CHROMA_TOP_ROW = 1,      // the upper two, shifted right by 1
  CHROMA_BOTTOM_ROW = 2,   // the lower two, shifted right by 1
};
inline constexpr int32_t kChromaModeCount = 3;

// How a block's difference sum is divided by its pixel count: shifted (rounding toward
// minus infinity) by the planar converters, divided (toward zero) by the alpha one.
enum class ChromaRounding { kFloor, kTruncate };

// Source format indices 0..8 (1 and 5 are not sources of this conversion).
inline constexpr int32_t kRgbSourceFormatCount = 9;

// Bytes per source pixel by format index; 0 marks an index that is not a source.
inline constexpr std::array<int32_t, kRgbSourceFormatCount> rgb_source_bytes_per_pixel{
    4, 0, 3, 2, 2, 0, 1, 4, 3};

// Turns two source rows of width pixels (width even, at least 2) into two luma rows of
// width samples and one Cb and one Cr row of width / 2 samples. Writes nothing else;
// returns 0.
using RgbToYuvRowPair = int32_t (*)(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr,
                                    const uint8_t* src0, const uint8_t* src1, int32_t width,
                                    const ConvertTables& tables) noexcept;

// [source format index][chroma mode]; rows 1 and 5 are empty.
using RgbToYuvRowPairTable =
    std::array<std::array<RgbToYuvRowPair, kChromaModeCount>, kRgbSourceFormatCount>;
extern const RgbToYuvRowPairTable rgb_to_yuv_row_pairs;

// The same for 32-bit pixels with alpha, also writing width alpha samples to each of
// alpha0 and alpha1; the chroma division truncates. [chroma mode].
using RgbaToYuvaRowPair = int32_t (*)(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr,
                                      uint8_t* alpha0, uint8_t* alpha1, const uint8_t* src0,
                                      const uint8_t* src1, int32_t width,
                                      const ConvertTables& tables) noexcept;
using RgbaToYuvaRowPairTable = std::array<RgbaToYuvaRowPair, kChromaModeCount>;
extern const RgbaToYuvaRowPairTable rgba_to_yuva_row_pairs;

// The row pairs conversions use at one vector level: the plain ones above, with the
// slots each level up to it has overridden. Built once, never written afterwards.
struct RgbToYuvKernels {
  RgbToYuvRowPairTable planar;
  RgbaToYuvaRowPairTable alpha;
};
const RgbToYuvKernels& rgb_to_yuv_kernels(uint32_t level) noexcept;
namespace sse41 {
void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept;
}
namespace avx2 {
void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept;
}
namespace avx512 {
void override_rgb_to_yuv_rows(RgbToYuvKernels& k) noexcept;
}

// The kernels for a destination of luma pitch `pitch` (positive) and rows of `width`
// samples: those of the current level, or the plain ones when the rows overlap (a pitch
// shorter than a row), where only the plain kernels' store order defines the result.
const RgbToYuvKernels& rgb_to_yuv_kernels_for(ptrdiff_t pitch, int32_t width) noexcept;

// Checks shared by both conversions, in their order: bases non-null and bases and
// pitches multiples of 4; surface sizes positive; rectangle origins not negative and
// sizes positive; each rectangle inside its surface; equal rectangle sizes.
inline bool rgb_to_yuv_geometry_ok(const SurfaceWindow& dst, const SurfaceWindow& src) noexcept {
  if (dst.base == nullptr || src.base == nullptr) return false;
  if (!is_multiple_of_4(dst.base) || !is_multiple_of_4(dst.pitch) ||
      !is_multiple_of_4(src.base) || !is_multiple_of_4(src.pitch)) {
    return false;
  }
  if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return false;
  for (const SurfaceWindow* w : {&dst, &src}) {
    if (w->x < 0 || w->y < 0 || w->dx <= 0 || w->dy <= 0) return false;
  }
  if (!rect_inside(dst.x, dst.dx, dst.width) || !rect_inside(dst.y, dst.dy, dst.height) ||
      !rect_inside(src.x, src.dx, src.width) || !rect_inside(src.y, src.dy, src.height)) {
    return false;
  }
  return dst.dx == src.dx && dst.dy == src.dy;
}

// Moves an odd destination origin to the next block: both origins move by one and the
// shared length shrinks by one. Lengths are equal on entry and stay equal.
inline void align_origin(int32_t& dst_pos, int32_t& src_pos, int32_t& length) noexcept {
  if (dst_pos & 1) {
    ++dst_pos;
    ++src_pos;
    --length;
  }
}

// The rectangle's first sample in each plane of an LAYOUT_I420 destination (base P,
// height H, pitch Q > 0, origin even): luma at P + y Q + x; Cb plane at P + H Q and Cr
// plane (H Q) / 4 bytes later, both with rows Q / 2 apart, from row y / 2, column x / 2.
// With H odd the Cr plane does not begin on a whole chroma row. The alpha conversion
// adds a plane (H Q) / 4 bytes after the Cr plane, laid out like luma.
struct Yuv420Starts {
  uint8_t* luma;
  uint8_t* cb;
  uint8_t* cr;
  uint8_t* alpha;  // null unless asked for
  ptrdiff_t chroma_pitch;
};
inline Yuv420Starts yuv420_starts(const SurfaceWindow& dst, bool with_alpha) noexcept {
  auto* base = static_cast<uint8_t*>(dst.base);
  const ptrdiff_t pitch = dst.pitch;
  const ptrdiff_t plane = static_cast<ptrdiff_t>(dst.height) * pitch;
  const ptrdiff_t luma_offset = dst.y * pitch + dst.x;
  const ptrdiff_t chroma_offset = (dst.y / 2) * (pitch / 2) + dst.x / 2;
  uint8_t* cb_plane = base + plane;
  uint8_t* cr_plane = cb_plane + plane / 4;
  uint8_t* alpha = with_alpha ? cr_plane + plane / 4 + luma_offset : nullptr;
  return {base + luma_offset, cb_plane + chroma_offset, cr_plane + chroma_offset, alpha,
          pitch / 2};
}

// Converts the source rectangle into the same-sized rectangle of an LAYOUT_I420
// destination, after trimming both to whole 2 x 2 blocks of the destination. Returns 0,
// or -1 (nothing read or written) for rejected geometry, a source format that has no
// converter or a stored chroma mode outside 0..2. Converts only the row pairs of `band`.
int32_t convert_rgb_to_yuv420(const ConvertTables& tables, SurfaceWindow dst, int32_t format,
                              SurfaceWindow src, RowBand band = kWholePicture) noexcept;
// The same for 32-bit pixels with alpha into the I420-plus-alpha layout.
int32_t convert_rgba32_to_yuva420(const ConvertTables& tables, SurfaceWindow dst,
                                  SurfaceWindow src, RowBand band = kWholePicture) noexcept;

}  // namespace ck
