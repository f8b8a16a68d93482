// Reference model of the YUV-to-YUV converters: every destination sample computed on
// its own from the rules (checks, alignment, which source samples, which average,
// which table), with no row copies and no shared code with the library.
#pragma once

#include <cstdint>

#include "chromakit.h"

namespace ck::model {

enum class SrcKind { kI420, kYv12, kNv12, kPlanes };
enum class DstKind { kI420, kYv12, kYuy2, kUyvy };

// What a converter does after the rectangle checks.
enum class Rule {
  kAdjustResite,  // i420_to_i420: adjusts, averages chroma for odd source origins
  kCopyResite,    // yv12_to_i420: same, never adjusts
  kAdjustEven,    // *_to_yv12: adjusts, even source origin required
  kSplitEven,     // nv12_to_i420: no adjustment, even source origin required
  kPacked,        // *_to_yuy2, *_to_uyvy
};

// A source as the caller hands it over: a one-buffer window or three planes.
struct Source {
  SrcKind kind;
  SurfaceWindow window;  // kI420, kYv12, kNv12
  PlanarSource planes;   // kPlanes
};

// Writes what the converter must write into the memory dst describes (a copy of the
// caller's destination) and returns the result the converter must return.
int32_t convert(Rule rule, DstKind dst_kind, const SurfaceWindow& dst, const Source& src);

}  // namespace ck::model
