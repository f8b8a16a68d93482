// Where the frames of `convert` come from: PNG, JPEG, Y4M, raw frames or a video file,
// behind one interface that hands out frames in a layout the library converts.
// Builds on image_io.h (PNG, Y4M, raw), jpeg_input.h and video_input.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame.h"
#include "image_io.h"
#include "pipeline.h"

namespace tool {

// Where to start in a multi-frame input: a frame number (0 = the first frame) or a
// time in seconds.
struct StartPoint {
  bool is_time = false;
  int64_t frame = 0;
  double seconds = 0;
};

// "12" is frame 12; "2.5s", "1:30" and "0:01:02.5" are times. Throws a usage error.
StartPoint parse_start(const std::string& text, const std::string& option);

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  ColorFormatId format = COLOR_FORMAT_RGB24;
  int32_t width = 0, height = 0;
  int64_t frames = -1;       // frames in the input, -1 when not known in advance
  bool frames_exact = true;  // false when `frames` is estimated (from a duration)
  int32_t rate_num = 0;      // frames per second as a fraction; 0 when not known
  int32_t rate_den = 1;
  ColorDescription color;               // what the input says its samples mean
  std::optional<Y4mHeader> y4m_header;  // a Y4M input's header, passed on to Y4M output
  std::string kind;                     // "PNG", "JPEG", "Y4M", "raw", "video"

  // The next frame, or false at the end; throws on damaged data.
  virtual bool next(Frame& frame) = 0;
  // Moves to `start` (counted from the beginning): frames before it are not returned.
  // The default reads and drops frames; a time needs a known frame rate.
  virtual void seek(const StartPoint& start, const std::string& subject);
};

// What a Y4M header says about its samples: XCOLORRANGE=FULL, else studio range. Y4M
// has no field for the matrix.
ColorDescription y4m_color(const Y4mHeader& header);

// Opens any input `convert` reads. Raw input needs the format and size.
struct SourceRequest {
  std::string path;
  std::optional<std::string> format, size;
};
std::unique_ptr<FrameSource> open_source(const SourceRequest& request);

}  // namespace tool
