// Peer versions, detected instruction sets and swscale contexts for the side-by-side
// suite. Builds on peers.h; each peer's code compiles only when it was found.
#include "peers.h"

#include <cstdio>
#include <fstream>

#if CK_HAVE_SWSCALE
extern "C" {
#include <libavutil/log.h>
}
#endif

namespace ckbench {

namespace {

// Appends the name only when the flag is set, and puts a space before it only when the list is not
// empty, so the result has no leading or doubled spaces. It is unused when neither peer is built,
// hence maybe_unused.
[[maybe_unused]] void append_flag(std::string& out, bool on, const char* name) {
  if (!on) return;
  if (!out.empty()) out += ' ';
  out += name;
}

}  // namespace

std::string libyuv_summary() {
#if CK_HAVE_LIBYUV
  using namespace libyuv;
  // InitCpuFlags runs libyuv's detection and returns the bitmask it dispatches on. Each kCpuHas
  // bit below is tested against that mask.
  const int f = InitCpuFlags();
  std::string s;
  append_flag(s, f & kCpuHasSSE2, "SSE2");
  append_flag(s, f & kCpuHasSSSE3, "SSSE3");
  append_flag(s, f & kCpuHasSSE41, "SSE4.1");
  append_flag(s, f & kCpuHasAVX, "AVX");
  append_flag(s, f & kCpuHasAVX2, "AVX2");
  append_flag(s, f & kCpuHasERMS, "ERMS");
  append_flag(s, f & kCpuHasFMA3, "FMA3");
  append_flag(s, f & kCpuHasF16C, "F16C");
  append_flag(s, f & kCpuHasGFNI, "GFNI");
  append_flag(s, f & kCpuHasAVX512BW, "AVX512BW");
  append_flag(s, f & kCpuHasAVX512VL, "AVX512VL");
  append_flag(s, f & kCpuHasAVX512VBMI, "AVX512VBMI");
  append_flag(s, f & kCpuHasAVX512VBMI2, "AVX512VBMI2");
  append_flag(s, f & kCpuHasNEON, "NEON");
  return "libyuv " + std::to_string(LIBYUV_VERSION) + ", cpu flags: " + s;
#else
  return "libyuv: not built (not found at configure time)";
#endif
}

std::string swscale_summary() {
#if CK_HAVE_SWSCALE
  // av_get_cpu_flags returns the mask FFmpeg dispatches on. On x86 each listed bit is named; on
  // other processors the raw mask is printed.
  const int f = av_get_cpu_flags();
  std::string s;
#if defined(__x86_64__) || defined(__i386__)
  append_flag(s, f & AV_CPU_FLAG_SSE2, "SSE2");
  append_flag(s, f & AV_CPU_FLAG_SSE3, "SSE3");
  append_flag(s, f & AV_CPU_FLAG_SSSE3, "SSSE3");
  append_flag(s, f & AV_CPU_FLAG_SSE4, "SSE4.1");
  append_flag(s, f & AV_CPU_FLAG_SSE42, "SSE4.2");
  append_flag(s, f & AV_CPU_FLAG_AVX, "AVX");
  append_flag(s, f & AV_CPU_FLAG_AVX2, "AVX2");
  append_flag(s, f & AV_CPU_FLAG_FMA3, "FMA3");
  append_flag(s, f & AV_CPU_FLAG_AVX512, "AVX512");
#ifdef AV_CPU_FLAG_AVX512ICL
  append_flag(s, f & AV_CPU_FLAG_AVX512ICL, "AVX512ICL");
#endif
  append_flag(s, f & AV_CPU_FLAG_SLOW_GATHER, "(slow gather)");
#else
  // No names are listed for other architectures, so the mask is shown as a decimal integer.
  s = std::to_string(f);
#endif
  const unsigned v = swscale_version();
  char ver[32];
  // The version is packed as major in bits 16 and up, minor in bits 8 to 15 and micro in bits 0 to
  // 7. For example, 0x070501 prints as 7.5.1.
  std::snprintf(ver, sizeof ver, "%u.%u.%u", v >> 16, (v >> 8) & 0xFF, v & 0xFF);
  return std::string("swscale ") + ver + " (FFmpeg " + av_version_info() +
         "), av_get_cpu_flags: " + s;
#else
  return "swscale: not built (not found at configure time)";
#endif
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 is a prefix test, so only lines starting with "model name" match. The
    // first such line wins.
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  // This is also the result when /proc/cpuinfo cannot be opened, because getline then fails at
  // once.
  return "unknown";
}

#if CK_HAVE_SWSCALE
SwsPtr make_sws(int src_w, int src_h, AVPixelFormat src_fmt, int dst_w, int dst_h,
                AVPixelFormat dst_fmt, int flags, int threads) {
  // The log level is process-wide, so it affects every later libav call and not only this context.
  av_log_set_level(AV_LOG_ERROR);  // no notes about flags swscale adjusts for itself
  SwsContext* c = sws_alloc_context();
  if (!c) return nullptr;
  // All options go in through AVOptions before sws_init_context, which reads them.
  av_opt_set_int(c, "srcw", src_w, 0);
  av_opt_set_int(c, "srch", src_h, 0);
  av_opt_set_int(c, "src_format", src_fmt, 0);
  av_opt_set_int(c, "dstw", dst_w, 0);
  av_opt_set_int(c, "dsth", dst_h, 0);
  av_opt_set_int(c, "dst_format", dst_fmt, 0);
  av_opt_set_int(c, "sws_flags", flags, 0);
  av_opt_set_int(c, "threads", threads, 0);
  // The context is not yet owned by an SwsPtr, so on failure it is freed here and the caller
  // receives nullptr.
  if (sws_init_context(c, nullptr, nullptr) < 0) {
    sws_freeContext(c);
    return nullptr;
  }
  return SwsPtr(c);
}

const char* sws_filter_name(int flags) {
  // The checks run in this order, so a value with several filter bits reports the first match. For
  // example, SWS_POINT | SWS_BILINEAR gives "point".
  if (flags & SWS_POINT) return "point";
  if (flags & SWS_FAST_BILINEAR) return "fast_bilinear";
  if (flags & SWS_BILINEAR) return "bilinear";
  if (flags & SWS_AREA) return "area";
  return "other";
}
#endif

}  // namespace ckbench
