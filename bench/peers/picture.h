// Test pictures and exact conversions for the side-by-side suite: a synthetic
// natural-looking picture, a colour sweep, the colour standards in double precision,
// and the one-buffer I420 layout our entry functions read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chromakit.h"

namespace ckbench {

// Zeroed memory aligned to 64 bytes, so no side of a comparison gains or loses by
// where its buffers happen to start.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(size_t bytes);
  uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> data_;
  size_t size_ = 0;
};

// An RGB picture, 8 bits a channel, interleaved R G B, rows 3 * w bytes apart.
struct RgbPicture {
  std::string name;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// A landscape: sky with clouds and a sun, hazy and near hills with texture, a red
// barn with sharp edges, a lake reflecting the sky, a meadow with small saturated
// flowers, and a little sensor grain. Deterministic for a size.
RgbPicture landscape_picture(int w, int h);
// Hue across the width; saturation falls down the upper half, value down the lower
// half: every hue at every saturation and brightness, the corners of the RGB cube.
RgbPicture color_sweep_picture(int w, int h);

// A colour standard in double precision: luma weights Kr, Kb (Kg = 1 - Kr - Kb) and
// the 8-bit range, luma y0..y0 + ys and chroma 128 +- cs / 2.
struct Standard {
  std::string name;       // "BT.709 limited"
  int32_t matrix, range;  // CK_MATRIX_*, CK_RANGE_*
  double kr, kb;
  double y0, ys, cs;
};
// BT.601 studio range: luma 16..235 from 255 * (0.299 R + 0.587 G + 0.114 B), chroma
// 128 +- 112 from the scaled colour differences.
extern const Standard kBt601Limited;
// Every matrix the library knows (BT.601, BT.709, BT.2020, FCC, SMPTE 240M), each in
// limited and full range.
const std::vector<Standard>& every_standard();

struct Ycc {
  double y, cb, cr;
};
// The exact forward conversion, each value clamped to 0..255 (the best an 8-bit sample
// can hold) but not rounded.
Ycc exact_forward(const Standard& s, double r, double g, double b);
// The exact inverse (not clamped); out receives R, G, B.
void exact_inverse(const Standard& s, double y, double cb, double cr, double out[3]);

// LAYOUT_I420 in one buffer for a w x h picture (w, h even): luma pitch p (w rounded
// up to 4), U at h * p, V a quarter plane later, chroma pitch p / 2.
struct I420Layout {
  int w = 0, h = 0, pitch = 0;
  size_t u_offset = 0, v_offset = 0, bytes = 0;
  int chroma_pitch() const { return pitch / 2; }
};
I420Layout i420_layout(int w, int h);

// The picture's exact forward conversion: per-pixel luma, and chroma of each 2 x 2
// block as the mean of its four pixels' chroma (equal to the chroma of their mean
// colour). Kept in double for comparisons, and rounded into an I420 buffer.
struct ExactI420 {
  int w = 0, h = 0;
  std::vector<double> y, cb, cr;  // w * h, (w / 2) * (h / 2) each
};
ExactI420 exact_i420(const RgbPicture& pic, const Standard& s = kBt601Limited);
void store_i420(const ExactI420& exact, uint8_t* base, const I420Layout& layout);

// Packs a picture as 32-bit pixels 0x00RRGGBB (bytes B G R 0) or 24-bit B G R.
void store_rgb32(const RgbPicture& pic, uint8_t* base, int pitch);
void store_rgb24(const RgbPicture& pic, uint8_t* base, int pitch);

// Reads a photograph: PNG and JPEG when the benchmarks were built with libpng and
// libjpeg, binary 8-bit PPM always; odd sizes are cut down to even. On failure, error
// says why.
bool read_picture(const std::string& path, RgbPicture& pic, std::string& error);
// The pictures in a directory (.png, .jpg, .jpeg, .ppm, sorted by name), or the path
// itself when it is not a directory.
std::vector<std::string> picture_files(const std::string& path);
// The largest centred part of a picture with the aspect ratio of w x h, resampled to
// w x h by averaging the source pixels under each output pixel.
RgbPicture fit_picture(const RgbPicture& src, int w, int h);

// A whole-surface window.
SurfaceWindow whole_window(void* base, int w, int h, int pitch);

}  // namespace ckbench
