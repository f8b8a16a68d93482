// The conversion of one element: which library call turns an input frame into an
// output frame, and the staging copies for frames the library cannot address directly.
// Builds on formats.h and settings.h; knows nothing of GStreamer's objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats.h"
#include "settings.h"

namespace ckgst {

// A frame as GStreamer maps it: per component (Y, U, V, A; packed formats use entry
// 0 for their single plane) its first byte and its pitch.
struct FrameView {
  uint8_t* data[4];
  int32_t stride[4];
};

// Whether the library converts in to out (at these sizes), and why not.
bool pair_supported(const Format& in, const Format& out) noexcept;
bool pair_scales(const Format& in, const Format& out) noexcept;

class Engine {
 public:
  // Plans the conversion of in_w x in_h frames of in to out_w x out_h frames of out.
  // An empty string on success, otherwise what the library cannot do.
  std::string prepare(const Format& in, int32_t in_w, int32_t in_h, const Format& out,
                      int32_t out_w, int32_t out_h);
  // Converts one frame (after prepare succeeded), the library's part and the staging
  // copies in bands as par says (sharpening runs on the calling thread: the library's
  // filter works in place on a whole plane); the library's status.
  int32_t convert(const FrameView& in, const FrameView& out, const Parallel& par = {});

  Settings& settings() noexcept { return settings_; }
  // Whether sharpness and adjustments have any effect on the planned pair.
  bool reads_adjustments() const noexcept;
  bool reads_sharpness() const noexcept;

 private:
  struct Side {
    const Format* format = nullptr;
    int32_t width = 0, height = 0;
    Layout staged{};                // the library layout of the staging buffer
    std::vector<uint32_t> staging;  // 32-bit words keep the base aligned
  };

  // The side's staging buffer, allocated on first use for the planned geometry.
  static uint8_t* staging(Side& side);

  // The picture at base in the library's layout when the frame already is in it.
  bool frame_is_library_layout(const Side& side, const FrameView& v, Layout* layout) const noexcept;
  SurfaceWindow window(const Side& side, uint8_t* base, const Layout& layout) const noexcept;

  Settings settings_;
  Side in_, out_;
  bool copy_only_ = false;       // same format, no library conversion: plain copy
  bool planar_source_ = false;  // I420 or YV12 read from three separate planes
  // Where sharpness applies: the 8-bit luma of a YUV source (on a staged copy) or of the output.
  bool sharpen_source_ = false, sharpen_output_ = false;
};

}  // namespace ckgst
