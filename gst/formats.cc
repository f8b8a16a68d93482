// GStreamer names of the library's layouts, and the library's single-buffer layouts.
// On little-endian machines the library's 0x00RRGGBB word is GStreamer's BGRx bytes,
// and its AR30 word (B in bits 0-9, G 10-19, R 20-29, alpha 30-31) is BGR10A2_LE.
#include "formats.h"

namespace ckgst {

namespace {

// The library's byte orders, named as GStreamer names them (bytes in memory order for
// the 24- and 32-bit layouts; native-endian words for the 16-bit ones).
const Format kFormats[] = {
    {GST_VIDEO_FORMAT_I420, COLOR_FORMAT_I420, Shape::kPlanar, 1, false},
    {GST_VIDEO_FORMAT_YV12, COLOR_FORMAT_YV12, Shape::kPlanar, 1, false},
    {GST_VIDEO_FORMAT_NV12, COLOR_FORMAT_NV12, Shape::kSemiPlanar, 1, false},
    {GST_VIDEO_FORMAT_NV21, COLOR_FORMAT_NV21, Shape::kSemiPlanar, 1, false},
    {GST_VIDEO_FORMAT_P010_10LE, COLOR_FORMAT_P010, Shape::kSemiPlanar, 2, false},  // high 10 bits
    {GST_VIDEO_FORMAT_I420_10LE, COLOR_FORMAT_I010, Shape::kPlanar, 2, false},      // low 10 bits
    {GST_VIDEO_FORMAT_YUY2, COLOR_FORMAT_YUY2, Shape::kPacked, 2, false},
    {GST_VIDEO_FORMAT_UYVY, COLOR_FORMAT_UYVY, Shape::kPacked, 2, false},
    {GST_VIDEO_FORMAT_A420, COLOR_FORMAT_YUVA420, Shape::kPlanar, 1, false},
    {GST_VIDEO_FORMAT_BGRx, COLOR_FORMAT_RGB32, Shape::kPacked, 4, true},      // 0x00RRGGBB
    {GST_VIDEO_FORMAT_RGBx, COLOR_FORMAT_BGR32, Shape::kPacked, 4, true},      // 0x00BBGGRR
    {GST_VIDEO_FORMAT_xRGB, COLOR_FORMAT_RGB32_BE, Shape::kPacked, 4, true},   // x R G B
    {GST_VIDEO_FORMAT_BGRA, COLOR_FORMAT_RGBA32, Shape::kPacked, 4, true},     // B G R A
    {GST_VIDEO_FORMAT_BGR, COLOR_FORMAT_RGB24, Shape::kPacked, 3, true},       // B G R
    {GST_VIDEO_FORMAT_RGB, COLOR_FORMAT_RGB24_BE, Shape::kPacked, 3, true},    // R G B
    {GST_VIDEO_FORMAT_RGB16, COLOR_FORMAT_RGB565, Shape::kPacked, 2, true},
    {GST_VIDEO_FORMAT_RGB15, COLOR_FORMAT_RGB555, Shape::kPacked, 2, true},
    {GST_VIDEO_FORMAT_BGR10A2_LE, COLOR_FORMAT_AR30, Shape::kPacked, 4, true},
};

constexpr size_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

struct FormatList {
  const Format* list[kFormatCount + 1];
  constexpr FormatList() : list{} {
    for (size_t i = 0; i < kFormatCount; ++i) list[i] = &kFormats[i];
    list[kFormatCount] = nullptr;
  }
};
const FormatList kFormatList;

int32_t half_up(int32_t n) noexcept { return static_cast<int32_t>((static_cast<int64_t>(n) + 1) / 2); }

}  // namespace

const Format* find_format(GstVideoFormat gst) noexcept {
  for (const Format& f : kFormats)
    if (f.gst == gst) return &f;
  return nullptr;
}

const Format* const* all_formats() noexcept { return kFormatList.list; }

int32_t library_pitch(const Format& f, int32_t width) noexcept {
  const int64_t bytes = static_cast<int64_t>(width) * f.bytes_per_pixel;
  return static_cast<int32_t>((bytes + 3) & ~int64_t{3});
}

// I420 (U first), YV12 (V first), A420 and I420_10LE: luma at 0, the first chroma plane
// at H Q, the second (H Q) / 4 after it, chroma pitch Q / 2, alpha (H Q) / 4 after the
// second. NV12, NV21 and P010: the interleaved chroma plane at H Q with pitch Q, V first
// for NV21. Row extents count bytes: 10-bit samples take two.
Layout library_layout(const Format& f, int32_t width, int32_t height, int32_t pitch) noexcept {
  Layout l{};
  const int32_t cw = half_up(width), ch = half_up(height);
  const int32_t sample = f.bytes_per_pixel;
  if (f.shape == Shape::kPacked) {
    l.planes = 1;
    l.plane[0] = {0, 0, pitch, width * sample, height};
    l.surface_height = height;
    l.bytes = static_cast<size_t>(height) * static_cast<size_t>(pitch);
    return l;
  }
  const int32_t h = ch * 2;
  const ptrdiff_t luma = static_cast<ptrdiff_t>(h) * pitch;
  l.surface_height = h;
  l.plane[0] = {0, 0, pitch, width * sample, height};
  if (f.shape == Shape::kSemiPlanar) {
    // The component whose samples start the interleaved plane.
    const int32_t first = f.ck == COLOR_FORMAT_NV21 ? 2 : 1;
    l.planes = 2;
    l.plane[1] = {first, luma, pitch, cw * 2 * sample, ch};
    l.bytes = static_cast<size_t>(luma + static_cast<ptrdiff_t>(ch) * pitch);
    return l;
  }
  const bool v_first = f.ck == COLOR_FORMAT_YV12;
  const ptrdiff_t quarter = luma / 4;
  l.planes = 3;
  l.plane[v_first ? 2 : 1] = {v_first ? 2 : 1, luma, pitch / 2, cw * sample, ch};
  l.plane[v_first ? 1 : 2] = {v_first ? 1 : 2, luma + quarter, pitch / 2, cw * sample, ch};
  l.bytes = static_cast<size_t>(luma + 2 * quarter);
  if (f.ck == COLOR_FORMAT_YUVA420) {
    l.planes = 4;
    l.plane[3] = {3, luma + 2 * quarter, pitch, width, height};
    l.bytes += static_cast<size_t>(luma);
  }
  return l;
}

}  // namespace ckgst
