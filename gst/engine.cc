// Plans and runs one element's conversion. Frames whose planes already sit where the
// library's single-buffer layout puts them (GStreamer's default layout for most
// widths) are converted in place; others are staged through a buffer in that layout.
#include "engine.h"

#include <algorithm>
#include <cstring>

namespace ckgst {

namespace {

bool three_plane_yuv(const Format& f) noexcept {
  return f.ck == COLOR_FORMAT_I420 || f.ck == COLOR_FORMAT_YV12;
}

bool has_converter(ColorFormatId from, ColorFormatId to) noexcept {
  return GetConverter(from, to) != nullptr;
}

// Whether the library has a converter for the pair, from the single buffer or from
// separate planes.
bool pair_converts(const Format& in, const Format& out) noexcept {
  return has_converter(in.ck, out.ck) ||
         (three_plane_yuv(in) && has_converter(COLOR_FORMAT_PLANES, out.ck));
}

bool aligned4(const void* p) noexcept { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// The planes of a layout copied between two pictures given per component, in bands:
// band index of bands copies the same share of the rows of every plane.
struct PlaneCopy {
  const Layout* layout;
  uint8_t* const* from;
  const int32_t* from_stride;
  uint8_t* const* to;
  const int32_t* to_stride;
  int32_t bands;
};

void copy_band(void* data, int32_t index) {
  const PlaneCopy& c = *static_cast<const PlaneCopy*>(data);
  for (int32_t p = 0; p < c.layout->planes; ++p) {
    const PlaneGeometry& s = c.layout->plane[p];
    const int32_t first = static_cast<int32_t>(static_cast<int64_t>(s.rows) * index / c.bands);
    const int32_t end = static_cast<int32_t>(static_cast<int64_t>(s.rows) * (index + 1) / c.bands);
    const uint8_t* src = c.from[s.comp];
    uint8_t* dst = c.to[s.comp];
    for (int32_t r = first; r < end; ++r) {
      std::memcpy(dst + static_cast<ptrdiff_t>(r) * c.to_stride[s.comp],
                  src + static_cast<ptrdiff_t>(r) * c.from_stride[s.comp], static_cast<size_t>(s.row_bytes));
    }
  }
}

// Copies the planes of a layout between two pictures given per component, in the
// bands par asks for (rows are independent, so any split gives the same bytes).
void copy_planes(const Layout& layout, uint8_t* const from[4], const int32_t from_stride[4],
                 uint8_t* const to[4], const int32_t to_stride[4], const Parallel& par) noexcept {
  PlaneCopy copy{&layout, from, from_stride, to, to_stride, par.run != nullptr ? std::max(par.bands, 1) : 1};
  if (copy.bands > 1) {
    par.run(par.runner, copy_band, &copy, copy.bands);
  } else {
    copy_band(&copy, 0);
  }
}

// Per-component pointers and pitches of a picture in a library layout at base.
FrameView layout_view(const Layout& layout, uint8_t* base) noexcept {
  FrameView v{};
  for (int32_t p = 0; p < layout.planes; ++p) {
    v.data[layout.plane[p].comp] = base + layout.plane[p].offset;
    v.stride[layout.plane[p].comp] = layout.plane[p].pitch;
  }
  return v;
}

}  // namespace

bool pair_supported(const Format& in, const Format& out) noexcept {
  return in.gst == out.gst || pair_converts(in, out);
}

bool pair_scales(const Format& in, const Format& out) noexcept {
  return out.rgb && pair_converts(in, out);
}

std::string Engine::prepare(const Format& in, int32_t in_w, int32_t in_h, const Format& out,
                            int32_t out_w, int32_t out_h) {
  if (in_w < 1 || in_h < 1 || out_w < 1 || out_h < 1) return "empty picture";
  if (!pair_supported(in, out)) return "the library has no conversion between these formats";
  if ((in_w != out_w || in_h != out_h) && !pair_scales(in, out))
    return "the library scales only into RGB formats";
  const bool converts = pair_converts(in, out);
  if (converts && !out.rgb) {
    // The library converts whole 2x2 chroma blocks (4:2:2 outputs: column pairs); an
    // odd edge would be left unwritten.
    if (out_w % 2 != 0 || (out.shape != Shape::kPacked && out_h % 2 != 0))
      return "a YUV output needs an even width (and, for 4:2:0, an even height)";
  }
  in_ = Side{};
  out_ = Side{};
  in_.format = &in;
  in_.width = in_w;
  in_.height = in_h;
  out_.format = &out;
  out_.width = out_w;
  out_.height = out_h;
  in_.staged = library_layout(in, in_w, in_h, library_pitch(in, in_w));
  out_.staged = library_layout(out, out_w, out_h, library_pitch(out, out_w));
  copy_only_ = !converts;
  planar_source_ = converts && three_plane_yuv(in) && has_converter(COLOR_FORMAT_PLANES, out.ck);
  // The library's filters work on 8-bit planes: 10-bit luma is not sharpened.
  sharpen_source_ = converts && !in.rgb && in.shape != Shape::kPacked && in.bytes_per_pixel == 1;
  sharpen_output_ = converts && in.rgb && out.shape == Shape::kPlanar;
  return {};
}

bool Engine::reads_adjustments() const noexcept {
  return !copy_only_ && in_.format != nullptr && !in_.format->rgb;
}

bool Engine::reads_sharpness() const noexcept { return sharpen_source_ || sharpen_output_; }

bool Engine::frame_is_library_layout(const Side& side, const FrameView& v, Layout* layout) const noexcept {
  const int32_t pitch = v.stride[0];
  if (!aligned4(v.data[0]) || pitch <= 0 || pitch % 4 != 0) return false;
  if (pitch < library_pitch(*side.format, side.width)) return false;
  *layout = library_layout(*side.format, side.width, side.height, pitch);
  for (int32_t p = 0; p < layout->planes; ++p) {
    const PlaneGeometry& s = layout->plane[p];
    if (v.data[s.comp] != v.data[0] + s.offset || v.stride[s.comp] != s.pitch) return false;
  }
  return true;
}

SurfaceWindow Engine::window(const Side& side, uint8_t* base, const Layout& layout) const noexcept {
  return SurfaceWindow{base, side.width, layout.surface_height, layout.plane[0].pitch, 0, 0, side.width,
                       side.height};
}

uint8_t* Engine::staging(Side& side) {
  const size_t words = (side.staged.bytes + 3) / 4;
  if (side.staging.size() < words) side.staging.assign(words, 0);
  return reinterpret_cast<uint8_t*>(side.staging.data());
}

int32_t Engine::convert(const FrameView& in, const FrameView& out, const Parallel& par) {
  if (in_.format == nullptr) return -1;
  if (copy_only_) {
    copy_planes(in_.staged, in.data, in.stride, out.data, out.stride, par);
    return 0;
  }

  // The source: the frame itself when the library can address it, else a staged copy
  // (always when the luma plane is to be sharpened, which must not touch the input).
  FrameView src = in;
  Layout src_layout{};
  bool src_direct = false;
  if (planar_source_) {
    src_direct = aligned4(in.data[0]) && in.stride[0] > 0 && in.stride[0] % 4 == 0 &&
                 in.stride[1] == in.stride[2] && in.stride[1] > 0;
  } else {
    src_direct = frame_is_library_layout(in_, in, &src_layout);
  }
  const bool sharpen_source = sharpen_source_ && settings_.sharpens();
  if (!src_direct || sharpen_source) {
    uint8_t* base = staging(in_);
    src_layout = in_.staged;
    src = layout_view(src_layout, base);
    copy_planes(src_layout, in.data, in.stride, src.data, src.stride, par);
    if (sharpen_source) settings_.sharpen(src.data[0], in_.width, in_.height, src.stride[0]);
  }

  // The destination: the frame when its planes are where the library writes them.
  Layout dst_layout{};
  uint8_t* dst_base = out.data[0];
  const bool dst_direct = frame_is_library_layout(out_, out, &dst_layout);
  if (!dst_direct) {
    dst_layout = out_.staged;
    dst_base = staging(out_);
  }
  const SurfaceWindow dst = window(out_, dst_base, dst_layout);

  int32_t status;
  if (planar_source_) {
    const PlanarSource ps{src.data[0],  src.data[1],   src.data[2],   in_.width, in_.height, src.stride[0],
                          src.stride[1], src.stride[1], 0,             0,         in_.width, in_.height};
    status = settings_.convert_planar(out_.format->ck, dst, ps, par);
  } else {
    status = settings_.convert(out_.format->ck, in_.format->ck, dst, window(in_, src.data[0], src_layout), par);
  }
  if (status != 0) return status;

  if (sharpen_output_) settings_.sharpen(dst_base, out_.width, out_.height, dst_layout.plane[0].pitch);
  if (!dst_direct) {
    const FrameView staged = layout_view(dst_layout, dst_base);
    copy_planes(dst_layout, staged.data, staged.stride, out.data, out.stride, par);
  }
  return 0;
}

}  // namespace ckgst
