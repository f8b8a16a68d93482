// Format table, layouts, raw packing, edge replication and exact crops.
// Builds on frame.h; knows nothing about the library beyond its memory layouts.
#include "frame.h"

#include <algorithm>
#include <cstring>

#include "error.h"

namespace tool {

namespace {

// Format table searched linearly by both find_format overloads; the rgb flag and bytes_per_pixel
// pick make_layout's single-plane RGB branch and its sample size, while planar entries carry 0 and
// are laid out by their id alone.
const std::vector<FormatInfo> kFormats = {
    {COLOR_FORMAT_RGB32, "rgb32", true, 4, "32-bit 0x00RRGGBB (bytes B G R 0)"},
    {COLOR_FORMAT_BGR32, "bgr32", true, 4, "32-bit 0x00BBGGRR (bytes R G B 0)"},
    {COLOR_FORMAT_RGB24, "rgb24", true, 3, "bytes B G R"},
    {COLOR_FORMAT_RGB565, "rgb565", true, 2, "16-bit 5-6-5"},
    {COLOR_FORMAT_RGB555, "rgb555", true, 2, "16-bit 5-5-5"},
    {COLOR_FORMAT_RGB8, "rgb8", true, 1, "8-bit palette index"},
    {COLOR_FORMAT_I420, "i420", false, 0, "planar 4:2:0, Y then U then V"},
    {COLOR_FORMAT_YV12, "yv12", false, 0, "planar 4:2:0, Y then V then U"},
    {COLOR_FORMAT_YUY2, "yuy2", false, 2, "packed 4:2:2, Y0 U Y1 V"},
    {COLOR_FORMAT_UYVY, "uyvy", false, 2, "packed 4:2:2, U Y0 V Y1"},
    {COLOR_FORMAT_NV12, "nv12", false, 0, "Y, then interleaved U V"},
    {COLOR_FORMAT_PADDED_UV, "padded_uv", false, 0, "Y, then rows of U | V"},
    {COLOR_FORMAT_RGB32_BE, "rgb32_be", true, 4, "bytes 0 R G B"},
    {COLOR_FORMAT_RGB24_BE, "rgb24_be", true, 3, "bytes R G B"},
    {COLOR_FORMAT_RGBA32, "rgba32", true, 4, "bytes B G R A"},
    {COLOR_FORMAT_YUVA420, "yuva420", false, 0, "I420, then a full-size alpha plane"},
    {COLOR_FORMAT_NV21, "nv21", false, 0, "Y, then interleaved V U"},
    {COLOR_FORMAT_P010, "p010", false, 0, "16-bit LE samples, value in the high 10 bits: Y, then U V"},
    {COLOR_FORMAT_I010, "i010", false, 0, "16-bit LE samples, value in the low 10 bits: Y, U, V"},
    {COLOR_FORMAT_AR30, "ar30", true, 4, "32-bit 2-10-10-10, alpha 3, B in the low bits"},
};

// Rounds a byte count up to a multiple of 4, e.g. 18 becomes 20; the pitches built from it meet
// the converters' 4-byte rule.
int32_t align4(int64_t v) { return static_cast<int32_t>((v + 3) & ~int64_t{3}); }

// Arguments follow PlaneLayout's field order: the memory placement, then the file placement, then
// the sample-group sizes used by replicate_edges and crop_copy.
PlaneLayout plane(int64_t mem_offset, int32_t mem_pitch, int32_t mem_row_bytes, int32_t mem_rows,
                  int64_t file_offset, int32_t file_pitch, int32_t row_bytes, int32_t rows,
                  int32_t unit, int32_t unit_pixels, int32_t row_pixels) {
  return PlaneLayout{mem_offset, mem_pitch, mem_row_bytes, mem_rows,    file_offset, file_pitch,
                     row_bytes,  rows,      unit,          unit_pixels, row_pixels};
}

}  // namespace

const std::vector<FormatInfo>& all_formats() { return kFormats; }

// Returns a pointer into the static table, which stays valid for the whole run, or null for an id
// the table lacks.
const FormatInfo* find_format(ColorFormatId id) {
  for (const auto& f : kFormats)
    if (f.id == id) return &f;
  return nullptr;
}

// The comparison is exact and case-sensitive, so "RGB24" is not found.
const FormatInfo* find_format(std::string_view name) {
  for (const auto& f : kFormats)
    if (name == f.name) return &f;
  return nullptr;
}

const FormatInfo& format_by_name(std::string_view name, const std::string& option) {
  if (const FormatInfo* f = find_format(name)) return *f;
  std::string known;
  // Builds "rgb32, bgr32, ..." in table order, so the message lists every accepted name.
  for (const auto& f : kFormats) known += (known.empty() ? "" : ", ") + std::string(f.name);
  throw usage_error(option,
                    "unknown format name '" + std::string(name) + "' (known: " + known + ")");
}

std::string format_name(ColorFormatId id) {
  // COLOR_FORMAT_PLANES has no table entry, and therefore no layout, but still gets a readable
  // name.
  if (id == COLOR_FORMAT_PLANES) return "planes";
  if (const FormatInfo* f = find_format(id)) return f->name;
  return "id " + std::to_string(id);
}

Layout make_layout(ColorFormatId format, int32_t width, int32_t height,
                   const std::string& subject) {
  const FormatInfo* info = find_format(format);
  if (info == nullptr)
    throw ToolError(subject, "format " + format_name(format) + " cannot hold a picture");
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw ToolError(subject, "picture size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " does not fit (1.." +
                                 std::to_string(kMaxSide) + " on each side)");
  }
  Layout l;
  l.format = format;
  l.width = width;
  l.height = height;
  // Odd sides gain one column or row, e.g. 5x3 becomes a 6x4 surface, so 4:2:0 chroma always
  // covers whole 2x2 blocks.
  l.surface_width = width + (width & 1);
  l.surface_height = height + (height & 1);
  const int32_t sw = l.surface_width, sh = l.surface_height;
  // Because sw and sh are even, the halves are exact: a 5x3 picture has 3x2 chroma samples.
  const int32_t cw = sw / 2, ch = sh / 2;  // chroma samples of the picture (rounded up)
  const int64_t luma_file = int64_t{width} * height;
  if (info->rgb) {
    const int32_t b = info->bytes_per_pixel;
    // For rgb24 at 5x3, the pitch is align4(18) = 20 and mem_bytes is 80, while a file row holds
    // only 15 bytes, so file_bytes is 45.
    l.pitch = align4(int64_t{sw} * b);
    l.mem_bytes = int64_t{l.pitch} * sh;
    l.planes.push_back(plane(0, l.pitch, sw * b, sh, 0, width * b, width * b, height, b, 1, 1));
  } else if (format == COLOR_FORMAT_YUY2 || format == COLOR_FORMAT_UYVY) {
    l.pitch = sw * 2;  // sw is even, so a multiple of 4
    l.mem_bytes = int64_t{l.pitch} * sh;
    // A file row holds cw four-byte groups (Y0 U Y1 V), each covering 2 pixels: 5 pixels wide
    // gives 12 bytes, which includes the padded sixth pixel.
    l.planes.push_back(plane(0, l.pitch, sw * 2, sh, 0, cw * 4, cw * 4, height, 4, 2, 1));
  } else if (format == COLOR_FORMAT_P010 || format == COLOR_FORMAT_I010) {
    // 2 bytes a sample: luma rows of 2 sw bytes, then P010's rows of U V pairs with the
    // luma pitch, or I010's U and V planes of half the luma pitch.
    const int32_t p = align4(int64_t{sw} * 2);
    l.pitch = p;
    const int64_t luma_mem = int64_t{p} * sh;
    l.planes.push_back(plane(0, p, sw * 2, sh, 0, width * 2, width * 2, height, 2, 1, 1));
    if (format == COLOR_FORMAT_P010) {
      // P010 groups are a U and a V sample of 2 bytes each, covering 2x2 pixels and sharing the
      // luma pitch; in the file they start after the 2-byte luma samples.
      l.planes.push_back(plane(luma_mem, p, cw * 4, ch, luma_file * 2, cw * 4, cw * 4, ch, 4, 2, 2));
      l.mem_bytes = luma_mem + int64_t{p} * ch;
    } else {
      const int64_t chroma_file = int64_t{cw} * ch * 2;
      const int64_t v_mem = luma_mem + int64_t{p / 2} * ch;
      // sw is even, so p = 2 sw and p / 2 = sw, which is exactly cw * 2 bytes of a chroma row with
      // no extra padding.
      l.planes.push_back(plane(luma_mem, p / 2, cw * 2, ch, luma_file * 2, cw * 2, cw * 2, ch, 2, 2, 2));
      l.planes.push_back(
          plane(v_mem, p / 2, cw * 2, ch, luma_file * 2 + chroma_file, cw * 2, cw * 2, ch, 2, 2, 2));
      l.mem_bytes = v_mem + int64_t{p / 2} * ch;
    }
  } else {
    // 8-bit planar formats use one byte per luma sample; the chroma pitch p / 2 is at least cw,
    // because p is at least sw.
    const int32_t p = align4(sw);
    l.pitch = p;
    const int64_t luma_mem = int64_t{p} * sh;
    l.planes.push_back(plane(0, p, sw, sh, 0, width, width, height, 1, 1, 1));
    const int64_t chroma_file = int64_t{cw} * ch;
    if (format == COLOR_FORMAT_I420 || format == COLOR_FORMAT_YUVA420) {
      l.planes.push_back(plane(luma_mem, p / 2, cw, ch, luma_file, cw, cw, ch, 1, 2, 2));
      // The second chroma plane starts luma_mem / 4 = (p / 2) * (sh / 2) bytes after the first,
      // which is one chroma plane. For 5x3, p is 8, so planes sit at 32 and 40 and mem_bytes is
      // 48, while the file has luma 15 bytes, U at 15 and V at 21.
      l.planes.push_back(plane(luma_mem + luma_mem / 4, p / 2, cw, ch, luma_file + chroma_file, cw,
                               cw, ch, 1, 2, 2));
      l.mem_bytes = luma_mem + luma_mem / 2;
      if (format == COLOR_FORMAT_YUVA420) {
        // The alpha plane has the same shape and pitch as luma and follows both chroma planes in
        // memory and in the file.
        l.planes.push_back(plane(l.mem_bytes, p, sw, sh, luma_file + 2 * chroma_file, width, width,
                                 height, 1, 1, 1));
        l.mem_bytes += luma_mem;
      }
    } else if (format == COLOR_FORMAT_YV12) {
      // V directly after luma, U after V; the file keeps the same order.
      l.planes.push_back(plane(luma_mem, p / 2, cw, ch, luma_file, cw, cw, ch, 1, 2, 2));
      l.planes.push_back(plane(luma_mem + luma_mem / 4, p / 2, cw, ch, luma_file + chroma_file, cw,
                               cw, ch, 1, 2, 2));
      l.mem_bytes = luma_mem + luma_mem / 2;
    } else if (format == COLOR_FORMAT_NV12 || format == COLOR_FORMAT_NV21) {
      // One plane of interleaved pairs with the luma pitch; NV12 and NV21 share this layout
      // because only the byte order inside each pair differs.
      l.planes.push_back(plane(luma_mem, p, cw * 2, ch, luma_file, cw * 2, cw * 2, ch, 2, 2, 2));
      l.mem_bytes = luma_mem + int64_t{p} * ch;
    } else {  // COLOR_FORMAT_PADDED_UV
      // Luma taken as rounded up to 16 rows; each chroma row holds U in its first half
      // and V from byte p / 2 on. A file row holds the cw U samples, then the cw V ones.
      const int64_t u_mem = int64_t{(sh + 15) & ~15} * p;
      // U and V are two planes sharing the rows of one memory region: U begins each row and V
      // begins p / 2 bytes later. In the file, V follows the cw U samples of the same row.
      l.planes.push_back(plane(u_mem, p, cw, ch, luma_file, cw * 2, cw, ch, 1, 2, 2));
      l.planes.push_back(plane(u_mem + p / 2, p, cw, ch, luma_file + cw, cw * 2, cw, ch, 1, 2, 2));
      l.mem_bytes = u_mem + int64_t{p} * ch;
    }
  }
  l.file_bytes = 0;
  for (const auto& pl : l.planes) {
    // A plane's file extent ends at its last row's start plus that row's bytes; the largest end
    // over all planes is the frame size, e.g. 27 bytes for a 5x3 i420 picture.
    const int64_t end = pl.file_offset + int64_t{pl.file_pitch} * (pl.rows - 1) + pl.row_bytes;
    l.file_bytes = std::max(l.file_bytes, end);
  }
  return l;
}

SurfaceWindow Frame::window(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
  // Value-initialised, so any window fields not set below start at zero.
  SurfaceWindow w{};
  // Every window spans the whole padded surface; only the rectangle limits what a converter
  // touches.
  w.base = const_cast<uint8_t*>(mem.data());
  w.width = layout.surface_width;
  w.height = layout.surface_height;
  w.pitch = layout.pitch;
  w.x = x;
  w.y = y;
  w.dx = dx;
  w.dy = dy;
  return w;
}

// file_bytes must hold at least layout.file_bytes bytes. Only picture rows and bytes are copied,
// so the padding is filled afterwards by replication from the picture edge.
void unpack_raw(const uint8_t* file_bytes, Frame& frame) {
  for (const auto& pl : frame.layout.planes) {
    for (int32_t r = 0; r < pl.rows; ++r) {
      std::memcpy(frame.base() + pl.mem_offset + int64_t{r} * pl.mem_pitch,
                  file_bytes + pl.file_offset + int64_t{r} * pl.file_pitch, pl.row_bytes);
    }
  }
  replicate_edges(frame, frame.width(), frame.height());
}

// Writes exactly layout.file_bytes bytes; padding columns and rows in memory are not written out.
void pack_raw(const Frame& frame, uint8_t* file_bytes) {
  for (const auto& pl : frame.layout.planes) {
    for (int32_t r = 0; r < pl.rows; ++r) {
      std::memcpy(file_bytes + pl.file_offset + int64_t{r} * pl.file_pitch,
                  frame.base() + pl.mem_offset + int64_t{r} * pl.mem_pitch, pl.row_bytes);
    }
  }
}

void replicate_edges(Frame& frame, int32_t valid_w, int32_t valid_h) {
  for (const auto& pl : frame.layout.planes) {
    // Valid sample groups per row and valid rows of this plane, rounded up.
    const int32_t groups = (valid_w + pl.unit_pixels - 1) / pl.unit_pixels;
    const int32_t valid_bytes = std::min(groups * pl.unit, pl.mem_row_bytes);
    const int32_t valid_rows = std::min((valid_h + pl.row_pixels - 1) / pl.row_pixels, pl.mem_rows);
    uint8_t* base = frame.base() + pl.mem_offset;
    for (int32_t r = 0; r < valid_rows; ++r) {
      uint8_t* row = base + int64_t{r} * pl.mem_pitch;
      // Each step copies the group to its left, so the last valid group repeats across the
      // padding. The bound keeps only whole groups, so a 4-byte pitch tail past mem_row_bytes is
      // left alone.
      for (int32_t b = valid_bytes; b + pl.unit <= pl.mem_row_bytes; b += pl.unit) {
        std::memcpy(row + b, row + b - pl.unit, pl.unit);
      }
    }
    // valid_rows is at least 1 whenever valid_h is at least 1, so row r - 1 always exists; each
    // padding row copies the full row above it.
    for (int32_t r = valid_rows; r < pl.mem_rows; ++r) {
      std::memcpy(base + int64_t{r} * pl.mem_pitch, base + int64_t{r - 1} * pl.mem_pitch,
                  pl.mem_row_bytes);
    }
  }
}

// RGB crops may start anywhere. For 4:2:2 only an even x keeps pixel pairs intact, and 4:2:0 needs
// both x and y even, which (x | y) & 1 checks at once. Formats without a table entry return false.
bool crop_is_exact(ColorFormatId format, int32_t x, int32_t y) {
  const FormatInfo* info = find_format(format);
  if (info == nullptr) return false;
  if (info->rgb) return true;
  if (format == COLOR_FORMAT_YUY2 || format == COLOR_FORMAT_UYVY) return (x & 1) == 0;
  return ((x | y) & 1) == 0;
}

Frame crop_copy(const Frame& src, int32_t x, int32_t y, int32_t w, int32_t h) {
  Frame out(make_layout(src.format(), w, h, "--crop"));
  for (size_t i = 0; i < src.layout.planes.size(); ++i) {
    const PlaneLayout& sp = src.layout.planes[i];
    const PlaneLayout& dp = out.layout.planes[i];
    // The origin is converted to the plane's bytes and rows, e.g. YUY2 at x = 4 starts at byte 2 *
    // 4 = 8, and I420 chroma at (4, 2) starts at byte 2 of row 1.
    const int64_t col = int64_t{x / sp.unit_pixels} * sp.unit;
    const int32_t row0 = y / sp.row_pixels;
    // Rows and bytes available in the source from the origin on; the rest is padding.
    const int32_t rows = std::min(dp.mem_rows, sp.mem_rows - row0);
    const int32_t bytes =
        static_cast<int32_t>(std::min<int64_t>(dp.mem_row_bytes, sp.mem_row_bytes - col));
    for (int32_t r = 0; r < rows; ++r) {
      std::memcpy(out.base() + dp.mem_offset + int64_t{r} * dp.mem_pitch,
                  src.base() + sp.mem_offset + int64_t{row0 + r} * sp.mem_pitch + col, bytes);
    }
  }
  // Replicates from the new picture edge, so columns and rows copied from beyond the crop are
  // overwritten.
  replicate_edges(out, w, h);
  return out;
}

}  // namespace tool
