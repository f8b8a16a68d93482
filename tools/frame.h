// Picture formats as the tool names them, their memory layouts for the library and
// their packed layouts in raw files, and the Frame buffer that holds one picture.
// Builds on the public records of chromakit.h only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chromakit.h"

namespace tool {

// Largest picture side the tool accepts: every byte count then fits a 32-bit pitch
// and a 64-bit size with room to spare.
inline constexpr int32_t kMaxSide = 16384;

struct FormatInfo {
  ColorFormatId id;
  const char* name;         // command-line name, also the converter-name stem
  bool rgb;                 // an RGB layout (else YUV)
  int32_t bytes_per_pixel;  // RGB and packed 4:2:2 layouts; 0 for planar layouts
  const char* summary;
};

// Every format a frame can hold, in ColorFormatId order.
const std::vector<FormatInfo>& all_formats();
const FormatInfo* find_format(ColorFormatId id);
const FormatInfo* find_format(std::string_view name);
// Looks the name up or throws a usage error naming the option and the known names.
const FormatInfo& format_by_name(std::string_view name, const std::string& option);
std::string format_name(ColorFormatId id);  // "id 19" for ids without a name

// One plane of a layout, as bytes: where its rows lie in memory and in a raw file,
// and how many bytes hold one group of pixels (for replicating edges).
struct PlaneLayout {
  int64_t mem_offset;
  int32_t mem_pitch;
  int32_t mem_row_bytes;  // bytes of a padded row that hold samples
  int32_t mem_rows;       // rows including padding
  int64_t file_offset;
  int32_t file_pitch;
  int32_t row_bytes;    // bytes of one row in the file
  int32_t rows;         // rows in the file
  int32_t unit;         // bytes of one sample group
  int32_t unit_pixels;  // pixels one sample group covers horizontally (1 or 2)
  int32_t row_pixels;   // picture rows one plane row covers (1 or 2)
};

// Memory layout of a w x h picture. The surface is padded to even sizes (edges
// replicated), so that 4:2:0 conversions always see whole 2 x 2 blocks; pitches are
// multiples of 4, as every converter requires.
struct Layout {
  ColorFormatId format = COLOR_FORMAT_RGB32;
  int32_t width = 0, height = 0;                  // picture
  int32_t surface_width = 0, surface_height = 0;  // padded to even
  int32_t pitch = 0;                              // bytes, first plane
  int64_t mem_bytes = 0;
  int64_t file_bytes = 0;  // one frame in a raw file
  std::vector<PlaneLayout> planes;
};

// The layout, or throws (subject: who asked) when the size is not positive or too big.
Layout make_layout(ColorFormatId format, int32_t width, int32_t height, const std::string& subject);

struct Frame {
  Layout layout;
  std::vector<uint8_t> mem;

  Frame() = default;
  explicit Frame(const Layout& l) : layout(l), mem(static_cast<size_t>(l.mem_bytes), 0) {}
  ColorFormatId format() const { return layout.format; }
  int32_t width() const { return layout.width; }
  int32_t height() const { return layout.height; }
  uint8_t* base() { return mem.data(); }
  const uint8_t* base() const { return mem.data(); }
  // The whole surface with rectangle (x, y, dx, dy).
  SurfaceWindow window(int32_t x, int32_t y, int32_t dx, int32_t dy) const;
  // The picture rectangle (0, 0, width, height).
  SurfaceWindow picture_window() const { return window(0, 0, width(), height()); }
  // The padded rectangle (0, 0, surface width, surface height).
  SurfaceWindow padded_window() const {
    return window(0, 0, layout.surface_width, layout.surface_height);
  }
};

// Raw file bytes <-> frame. unpack also fills the padding by replication.
void unpack_raw(const uint8_t* file_bytes, Frame& frame);
void pack_raw(const Frame& frame, uint8_t* file_bytes);

// Copies the last valid column and row of every plane into the padding, where the
// valid picture is valid_w x valid_h (at most the picture size).
void replicate_edges(Frame& frame, int32_t valid_w, int32_t valid_h);

// Copies the rectangle (x, y, w, h) of src into a new frame of the same format. The
// origin must lie on the format's sampling grid (see crop_is_exact).
Frame crop_copy(const Frame& src, int32_t x, int32_t y, int32_t w, int32_t h);
bool crop_is_exact(ColorFormatId format, int32_t x, int32_t y);

}  // namespace tool
