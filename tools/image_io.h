// Reading and writing pictures: PNG through libpng, Y4M (our own small, strict
// reader and writer for 8-bit 4:2:0), and raw frames of any format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame.h"
#include "output.h"

namespace tool {

// 8-bit RGB, three bytes per pixel in the order R, G, B, rows packed.
struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  RgbImage() = default;
  RgbImage(int32_t w, int32_t h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  uint8_t* at(int32_t x, int32_t y) {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
  const uint8_t* at(int32_t x, int32_t y) const {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  }
};

enum class FileKind { Png, Jpeg, Y4m, Video, Unknown };

// Reads the first bytes; throws "cannot open ..." when the file is unreadable. Video
// means the signature of a container the video input opens (MP4/MOV, Matroska/WebM,
// AVI, MPEG, Ogg, FLV, NUT), whether or not that input is built in.
FileKind sniff_file(const std::string& path);
// "not a PNG, JPEG, Y4M or video file (...)", naming the inputs this build reads.
std::string unknown_file_message();
int64_t file_size(const std::string& path);

// ---- PNG ----
struct PngInfo {
  int32_t width = 0, height = 0;
  int32_t bit_depth = 8;  // of the samples (palette indices for a palette PNG)
  bool color = false, alpha = false, colormap = false;
  bool gamma_tagged = false;  // has a gAMA, sRGB or iCCP chunk
};
PngInfo inspect_png(const std::string& path);
// An RGB PNG becomes rgb24 (bytes B G R), one with alpha rgba32 (bytes B G R A).
// Grey and palette PNGs are expanded to RGB. 16-bit samples are reduced to 8 bits; a
// file without a gamma tag (gAMA, sRGB, iCCP) is taken as already gamma-encoded.
Frame read_png(const std::string& path);
void write_png(const std::string& path, const RgbImage& image);

// ---- Y4M ----
struct Y4mHeader {
  int32_t width = 0, height = 0;
  std::string frame_rate = "25:1";     // F
  std::string aspect = "1:1";          // A
  std::string interlace = "p";         // I
  std::string colorspace = "420jpeg";  // C (8-bit 4:2:0 only)
  std::vector<std::string> extra;      // X fields, passed through
};

class Y4mReader {
 public:
  explicit Y4mReader(const std::string& path);  // reads and checks the header
  ~Y4mReader();
  Y4mReader(const Y4mReader&) = delete;
  Y4mReader& operator=(const Y4mReader&) = delete;
  const Y4mHeader& header() const { return header_; }
  // Reads the next frame into an i420 frame of the header's size. Returns false at a
  // clean end of file; throws on a malformed or truncated frame.
  bool next(Frame& frame);
  int64_t frames_read() const { return frames_; }
  // Frames in the file, counted from its size (after the header), and the bytes left
  // over; does not move the reader.
  void count_frames(int64_t& frames, int64_t& leftover) const;

 private:
  std::string path_;
  FILE* file_ = nullptr;
  Y4mHeader header_;
  int64_t data_start_ = 0;
  int64_t frames_ = 0;
  std::vector<uint8_t> buffer_;
};

class Y4mWriter {
 public:
  Y4mWriter(const std::string& path, const Y4mHeader& header);
  void write(const Frame& i420);  // a frame of the header's size
  void commit() { out_.commit(); }

 private:
  OutputFile out_;
  Y4mHeader header_;
  std::vector<uint8_t> buffer_;
};

// ---- raw ----
class RawReader {
 public:
  // Checks that the file holds whole frames of the layout.
  RawReader(const std::string& path, const Layout& layout);
  ~RawReader();
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;
  int64_t frame_count() const { return count_; }
  bool next(Frame& frame);

 private:
  std::string path_;
  FILE* file_ = nullptr;
  int64_t count_ = 0, done_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace tool
