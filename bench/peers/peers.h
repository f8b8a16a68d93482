// The peer libraries of the side-by-side suite, libyuv and FFmpeg's swscale, each
// compiled in only when CMake found it (CK_HAVE_LIBYUV, CK_HAVE_SWSCALE): versions,
// the instruction-set flags each one detects, and swscale contexts.
#pragma once

#include <memory>
#include <string>

#if CK_HAVE_LIBYUV
#include <libyuv.h>
#endif

#if CK_HAVE_SWSCALE
extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

namespace ckbench {

// One line per peer: version and the instruction-set extensions it detected and
// will dispatch on ("not built" when the peer was not found at configure time).
std::string libyuv_summary();
std::string swscale_summary();
// The processor's model name, from /proc/cpuinfo.
std::string cpu_model();

#if CK_HAVE_SWSCALE
struct SwsFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

// A swscale context with FFmpeg's default colour handling for the formats (BT.601,
// limited-range YUV), the setting every peer call in this suite uses; single-threaded
// unless asked (its slice threads serve sws_scale_frame only).
SwsPtr make_sws(int src_w, int src_h, AVPixelFormat src_fmt, int dst_w, int dst_h,
                AVPixelFormat dst_fmt, int flags, int threads = 1);
// The name of a swscale filter flag (point, fast_bilinear, bilinear, area).
const char* sws_filter_name(int flags);
#endif

}  // namespace ckbench
