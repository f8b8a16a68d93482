// Whole-picture fast paths at 1:1 and 2:1, which skip the dispatcher's checks and
// tables, and the exported ConvertFrameFast / ConvertFrameRgb32Fast that reach them.
// Builds on the SCALE_COPY and SCALE_DOUBLE drivers and the converter tables.
#include <array>
#include <cstdint>

#include "core/setup.h"
#include "yuv_to_rgb/kernels.h"

namespace ck {

namespace {

// Runs one whole-picture conversion with the format's SCALE_COPY or SCALE_DOUBLE
// members of the family the default context's hue setting selects, read from the dispatcher's
// tables. Pitches and the doubled sizes are formed in 64 bits; a picture whose doubled size does
// not fit the 32-bit geometry, a size below 1, or a null plane converts nothing (these paths report
// no status).
void convert_frame(PixelFormat format, bool doubled, CK_YUV_FRAME_ARGS) noexcept {
  if (y_plane == nullptr || u_plane == nullptr || v_plane == nullptr || dst == nullptr) return;
  if (width <= 0 || height <= 0) return;
  const int64_t factor = doubled ? 2 : 1;
  const int64_t d = factor * width;
  const int64_t rows = factor * height;
  if (d > INT32_MAX || rows > INT32_MAX) return;
  const int32_t bpp = bytes_per_pixel[format];
  const ptrdiff_t pitch = static_cast<ptrdiff_t>(dst_pitch_px) * bpp;
  auto* start = static_cast<uint8_t*>(dst);
  if (pitch < 0) start -= (rows - 1) * pitch;  // the top row of a bottom-up surface
  // These entries convert with the default context.
  const ConvertTables& tables = default_tables();
  const int32_t family = tables.yuv_rgb.hue_active ? 1 : 0;
  const ScaleClass cls = doubled ? SCALE_DOUBLE : SCALE_COPY;
  const YuvVerticalDriver driver = yuv_rgb_vertical_drivers[cls];
  const YuvRgbKernels& kernels =
      yuv_rgb_kernels_for(tables, d * bpp, static_cast<int32_t>(rows), pitch);
  driver(start, static_cast<int32_t>(d), static_cast<int32_t>(rows), pitch, bpp, y_plane, u_plane,
         v_plane, 0, 0, width, height, y_pitch, y_pitch / 2, kernels.pair[family][format][cls],
         kernels.interp[family][format][cls], tables, kAllRows);
}

}  // namespace

#define CK_YUV_FRAME_FUNCTION(name, format, doubled)                                       \
  void name(CK_YUV_FRAME_ARGS) noexcept {                                                  \
    convert_frame(format, doubled, y_plane, u_plane, v_plane, y_pitch, dst, width, height, \
                  dst_pitch_px);                                                           \
  }
CK_YUV_FRAME_FUNCTION(rgb32_frame_1x, FMT_RGB32, false)
CK_YUV_FRAME_FUNCTION(rgb24_frame_1x, FMT_RGB24, false)
CK_YUV_FRAME_FUNCTION(rgb565_frame_1x, FMT_RGB565, false)
CK_YUV_FRAME_FUNCTION(rgb555_frame_1x, FMT_RGB555, false)
CK_YUV_FRAME_FUNCTION(rgb32_frame_2x, FMT_RGB32, true)
CK_YUV_FRAME_FUNCTION(rgb24_frame_2x, FMT_RGB24, true)
CK_YUV_FRAME_FUNCTION(rgb565_frame_2x, FMT_RGB565, true)
CK_YUV_FRAME_FUNCTION(rgb555_frame_2x, FMT_RGB555, true)
#undef CK_YUV_FRAME_FUNCTION

namespace {

using FrameFunction = void (*)(CK_YUV_FRAME_ARGS) noexcept;

// ConvertFrameFast format codes 7, 8, 9 at 1:1, then the same three doubled.
constexpr std::array<FrameFunction, 6> kFastFrames{&rgb24_frame_1x,  &rgb565_frame_1x,
                                                   &rgb555_frame_1x, &rgb24_frame_2x,
                                                   &rgb565_frame_2x, &rgb555_frame_2x};

}  // namespace

}  // namespace ck

extern "C" {

// Format code: the low 16 bits of its argument, signed; doubled: its low 16 bits
// non-zero. A code other than 7 (24-bit), 8 (5-6-5) or 9 (5-5-5) returns code - 7
// without converting.
int32_t CK_API ConvertFrameFast(const uint8_t* y_plane, const uint8_t* u_plane,
                                const uint8_t* v_plane, int32_t y_pitch, void* dst, int32_t width,
                                int32_t height, int32_t dst_pitch_px, int32_t format_code,
                                int32_t doubled) {
  const int32_t code = static_cast<int16_t>(format_code & 0xFFFF);
  if (code < 7 || code > 9) return code - 7;
  ck::ensure_setup();
  const bool twice = (doubled & 0xFFFF) != 0;
  ck::kFastFrames[static_cast<size_t>(code - 7 + (twice ? 3 : 0))](
      y_plane, u_plane, v_plane, y_pitch, dst, width, height, dst_pitch_px);
  return 0;
}

int32_t CK_API ConvertFrameRgb32Fast(const uint8_t* y_plane, const uint8_t* u_plane,
                                     const uint8_t* v_plane, int32_t y_pitch, void* dst,
                                     int32_t width, int32_t height, int32_t dst_pitch_px,
                                     int32_t /*reserved*/, int32_t doubled) {
  ck::ensure_setup();
  if ((doubled & 0xFFFF) != 0) {
    ck::rgb32_frame_2x(y_plane, u_plane, v_plane, y_pitch, dst, width, height, dst_pitch_px);
  } else {
    ck::rgb32_frame_1x(y_plane, u_plane, v_plane, y_pitch, dst, width, height, dst_pitch_px);
  }
  return 0;
}

}  // extern "C"
