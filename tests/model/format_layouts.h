// How each public format id is held in memory, as the robustness tests and the fuzz
// harnesses size their buffers: a packed surface of so many bytes a pixel, or one of
// the single-buffer / three-plane YUV layouts. Public header only.
#pragma once

#include <cstdint>

#include "chromakit.h"

namespace ckmodel {

// kNv12: luma, then one interleaved chroma plane of the luma pitch (NV12, NV21, and P010
// with 2-byte samples); kI010: luma, then U and V planes of (h + 1) / 2 rows of half
// the luma pitch, 2-byte samples.
enum class Layout { kPacked, kI420, kYv12, kPaddedUv, kNv12, kPlanes, kYuva420, kI010 };

struct FormatLayout {
  Layout layout;
  int32_t bpp;  // bytes per pixel of a packed surface; bytes per sample otherwise
  bool rgb;
  bool known;   // false for ids that name no layout
};

constexpr FormatLayout layout_of(ColorFormatId id) noexcept {
  switch (id) {
    case COLOR_FORMAT_RGB32:
    case COLOR_FORMAT_BGR32:
    case COLOR_FORMAT_RGB32_BE:
    case COLOR_FORMAT_RGBA32:
    case COLOR_FORMAT_AR30:
      return {Layout::kPacked, 4, true, true};
    case COLOR_FORMAT_RGB24:
    case COLOR_FORMAT_RGB24_BE:
      return {Layout::kPacked, 3, true, true};
    case COLOR_FORMAT_RGB565:
    case COLOR_FORMAT_RGB555:
      return {Layout::kPacked, 2, true, true};
    case COLOR_FORMAT_RGB8:
      return {Layout::kPacked, 1, true, true};
    case COLOR_FORMAT_YUY2:
    case COLOR_FORMAT_UYVY:
      return {Layout::kPacked, 2, false, true};
    case COLOR_FORMAT_I420:
      return {Layout::kI420, 1, false, true};
    case COLOR_FORMAT_YV12:
      return {Layout::kYv12, 1, false, true};
    case COLOR_FORMAT_NV12:
    case COLOR_FORMAT_NV21:
      return {Layout::kNv12, 1, false, true};
    case COLOR_FORMAT_P010:
      return {Layout::kNv12, 2, false, true};
    case COLOR_FORMAT_I010:
      return {Layout::kI010, 2, false, true};
    case COLOR_FORMAT_PADDED_UV:
      return {Layout::kPaddedUv, 1, false, true};
    case COLOR_FORMAT_PLANES:
      return {Layout::kPlanes, 1, false, true};
    case COLOR_FORMAT_YUVA420:
      return {Layout::kYuva420, 1, false, true};
    default:
      return {Layout::kPacked, 1, true, false};
  }
}

}  // namespace ckmodel
