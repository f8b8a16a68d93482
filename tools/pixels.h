// Tool-side pixel work that the library does not do: RGB layouts to and from plain
// 8-bit RGB (for PNG files and for measuring), the palette the tool installed, a
// plain BT.601 RGB to I420 for the built-in picture, PSNR and a bilinear resampler.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame.h"
#include "image_io.h"

namespace tool {

// The colours behind 8-bit pixels, as the tool last installed them (0x00BBGGRR words;
// empty slots read as white, as in the library).
struct ToolPalette {
  std::array<uint32_t, 256> colors{};
  bool known = false;
  std::string description = "none";
};

// Expands an RGB-layout frame to 8-bit RGB (5- and 6-bit fields by bit replication).
// Throws for YUV formats, and for rgb8 when the palette is not known.
RgbImage frame_to_rgb(const Frame& frame, const ToolPalette& palette);

// Packs 8-bit RGB into a frame of an RGB layout other than rgb8 (truncating to 5 and 6
// bits; alpha 255 for rgba32).
Frame rgb_to_frame(const RgbImage& image, ColorFormatId format);

// Studio-range BT.601 I420 from RGB, computed in floating point, 2 x 2 chroma average.
Frame rgb_to_i420_reference(const RgbImage& image);

// Peak signal-to-noise ratio over all three channels, in dB (99 for identical images).
double psnr(const RgbImage& a, const RgbImage& b);

// Bilinear resampling (pixel centres aligned), for comparing pictures of other sizes.
RgbImage resample(const RgbImage& image, int32_t width, int32_t height);

// Parses a palette file: one colour per line as "R G B" (decimal, anything after the
// third number ignored, GIMP palette headers and '#' comments skipped) or "#RRGGBB".
// At most 256 colours.
std::vector<uint32_t> read_palette_file(const std::string& path);

}  // namespace tool
