// JPEG input through libjpeg-turbo: baseline and progressive, colour and greyscale,
// decoded to rgb24 with the EXIF orientation applied. Without libjpeg at build time
// both functions say how to get it.
#pragma once

#include <string>

#include "frame.h"

namespace tool {

struct JpegInfo {
  int32_t width = 0, height = 0;  // as stored, before the orientation
  int32_t components = 0;
  std::string color;  // "YCbCr 4:2:0", "greyscale", "CMYK" ...
  bool progressive = false;
  int32_t orientation = 1;  // EXIF orientation 1..8 (1 when absent)
};

JpegInfo inspect_jpeg(const std::string& path);
// Decodes to an rgb24 frame, upright. CMYK and damaged or truncated files are refused.
Frame read_jpeg(const std::string& path);

}  // namespace tool
