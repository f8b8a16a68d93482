// JPEG decoding with libjpeg: libjpeg reports errors through a callback that must not
// return, so every libjpeg call sits in a small function with only plain locals that
// catches the error with setjmp. Warnings (a truncated file among them) count as errors.
#include "jpeg_input.h"

#include "error.h"

#ifdef CK_TOOL_JPEG

#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace tool {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Formats the message before jumping, because the jump abandons libjpeg's call midway and
// err.message is all the caller has left to report.
extern "C" void on_jpeg_error(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  // Lands at the setjmp of whichever function below made the failing call, which then returns 1.
  // No destructors run on the way, which is why those functions hold only plain locals.
  std::longjmp(err->jump, 1);
}

// Warnings (level -1) are where libjpeg reports corrupt or missing data; keep the first.
extern "C" void on_jpeg_message(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Level 0 and above are trace messages and are dropped. num_warnings is counted here and read by
  // read_jpeg, so any warning makes a decode fail even when libjpeg finishes it.
  if (level < 0 && err->base.num_warnings++ == 0)
    (*cinfo->err->format_message)(cinfo, err->message);
}

// A decompressor reading one file, destroyed with it.
struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  FILE* file = nullptr;
  // Set only once jpeg_create_decompress has returned, so a failure inside it does not make the
  // destructor destroy a struct that was never created.
  bool created = false;
  ~Decoder() {
    // The decompressor is destroyed before the file is closed, since its source reads from that
    // file.
    if (created) jpeg_destroy_decompress(&cinfo);
    if (file != nullptr) std::fclose(file);
  }
};

// Wires both callbacks into the error manager before any other libjpeg call. False means libjpeg
// reported an error, whose text is in err.message.
bool open_header(Decoder& d) {
  d.cinfo.err = jpeg_std_error(&d.err.base);
  d.err.base.error_exit = on_jpeg_error;
  d.err.base.emit_message = on_jpeg_message;
  if (setjmp(d.err.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_stdio_src(&d.cinfo, d.file);
  // Must come before jpeg_read_header so that APP1 segments are kept whole in marker_list for
  // exif_orientation.
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d.cinfo, TRUE);
  return true;
}

// Decodes into rows of `pitch` bytes as B G R.
bool decode_rows(Decoder& d, uint8_t* base, int64_t pitch) {
  // Sets a fresh jump point, since the one from open_header belongs to a frame that has returned.
  if (setjmp(d.err.jump)) return false;
  // This libjpeg-turbo output space gives bytes B G R, the byte order of an rgb24 frame.
  d.cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d.cinfo);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    // Each scanline is written at its own row offset, so any bytes past the picture's width in a
    // row are left alone.
    JSAMPROW row = base + int64_t{d.cinfo.output_scanline} * pitch;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

void open_decoder(const std::string& path, Decoder& d) {
  d.file = std::fopen(path.c_str(), "rb");
  if (d.file == nullptr) throw ToolError(path, std::string("cannot open: ") + std::strerror(errno));
  if (!open_header(d)) throw ToolError(path, std::string("not a readable JPEG: ") + d.err.message);
}

// The orientation tag (0x0112) of IFD0 in an "Exif" APP1 segment; 1 when absent.
int32_t exif_orientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    // Needs the six-byte "Exif\0\0" prefix plus an eight-byte TIFF header, hence at least 14
    // bytes.
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 ||
        std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    const uint8_t* t = m->data + 6;  // TIFF header
    const size_t n = m->data_length - 6;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M')) continue;
    auto u16 = [&](size_t at) -> uint32_t {
      return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1];
    };
    auto u32 = [&](size_t at) -> uint32_t {
      return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    // TIFF offsets count from t, and n bounds every read: the two-byte entry count and each
    // 12-byte entry.
    const size_t ifd = u32(4);
    if (ifd + 2 > n) continue;
    const uint32_t entries = u16(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
      const size_t e = ifd + 2 + size_t{i} * 12;
      if (e + 12 > n) break;
      // Each entry holds a tag, a type, a count and a value. A SHORT value sits in the first two
      // bytes of the value field, at e + 8, and values outside 1..8 fall back to 1.
      if (u16(e) == 0x0112 && u16(e + 2) == 3) {  // SHORT
        const uint32_t v = u16(e + 8);
        return v >= 1 && v <= 8 ? static_cast<int32_t>(v) : 1;
      }
    }
  }
  return 1;
}

std::string describe_color(const jpeg_decompress_struct& c) {
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return "greyscale";
    case JCS_CMYK:
      return "CMYK";
    case JCS_YCCK:
      return "YCCK (CMYK)";
    case JCS_RGB:
      return "RGB";
    case JCS_YCbCr: {
      // The subsampling is read from the luma factors when both chroma components have factors of
      // 1. For example, h = 2 and v = 2 give 4:2:0, and any other mix is plain YCbCr.
      const int h = c.comp_info[0].h_samp_factor, v = c.comp_info[0].v_samp_factor;
      const bool same = c.comp_info[1].h_samp_factor == 1 && c.comp_info[1].v_samp_factor == 1 &&
                        c.comp_info[2].h_samp_factor == 1 && c.comp_info[2].v_samp_factor == 1;
      if (same && h == 1 && v == 1) return "YCbCr 4:4:4";
      if (same && h == 2 && v == 1) return "YCbCr 4:2:2";
      if (same && h == 2 && v == 2) return "YCbCr 4:2:0";
      if (same && h == 1 && v == 2) return "YCbCr 4:4:0";
      return "YCbCr";
    }
    default:
      return "unknown colour space";
  }
}

// Turns the stored picture upright: output (x, y) takes stored pixel (sx, sy), where
// orientations 5 to 8 transpose first, and then some mirror either axis.
Frame orient(const Frame& stored, int32_t orientation, const std::string& path) {
  // These tables are indexed by orientation 1..8, with entry 0 unused. For orientation 6, a stored
  // 4x3 picture becomes 3x4, and output (0, 0) takes stored (0, 2): sx = y = 0 and sy = h - 1 - x
  // = 2.
  static constexpr bool kMirrorX[9] = {false, false, true, true, false, false, false, true, true};
  static constexpr bool kMirrorY[9] = {false, false, false, true, true, false, true, true, false};
  const int32_t w = stored.width(), h = stored.height();
  const bool swap = orientation >= 5;
  Frame out(make_layout(COLOR_FORMAT_RGB24, swap ? h : w, swap ? w : h, path));
  for (int32_t y = 0; y < out.height(); ++y) {
    uint8_t* row = out.base() + int64_t{y} * out.layout.pitch;
    for (int32_t x = 0; x < out.width(); ++x) {
      int32_t sx = swap ? y : x, sy = swap ? x : y;
      if (kMirrorX[orientation]) sx = w - 1 - sx;
      if (kMirrorY[orientation]) sy = h - 1 - sy;
      std::memcpy(row + int64_t{x} * 3,
                  stored.base() + int64_t{sy} * stored.layout.pitch + int64_t{sx} * 3, 3);
    }
  }
  return out;
}

}  // namespace

// Reads the header only, so it gives the stored size and the orientation without decoding pixels.
JpegInfo inspect_jpeg(const std::string& path) {
  Decoder d;
  open_decoder(path, d);
  JpegInfo info;
  info.width = static_cast<int32_t>(d.cinfo.image_width);
  info.height = static_cast<int32_t>(d.cinfo.image_height);
  info.components = d.cinfo.num_components;
  info.color = describe_color(d.cinfo);
  info.progressive = jpeg_has_multiple_scans(&d.cinfo) != 0;
  info.orientation = exif_orientation(d.cinfo);
  return info;
}

Frame read_jpeg(const std::string& path) {
  Decoder d;
  open_decoder(path, d);
  const J_COLOR_SPACE space = d.cinfo.jpeg_color_space;
  if (space == JCS_CMYK || space == JCS_YCCK) {
    throw ToolError(path, "CMYK JPEGs are not supported (convert it to RGB first)");
  }
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
    throw ToolError(path, "JPEG colour space " + describe_color(d.cinfo) + " is not supported");
  }
  const int32_t orientation = exif_orientation(d.cinfo);
  Frame stored(make_layout(COLOR_FORMAT_RGB24, static_cast<int32_t>(d.cinfo.image_width),
                           static_cast<int32_t>(d.cinfo.image_height), path));
  if (!decode_rows(d, stored.base(), stored.layout.pitch)) {
    throw ToolError(path, std::string("JPEG data is damaged: ") + d.err.message);
  }
  // A decode that completes may still have warned about corrupt or missing data, and such a file
  // is refused too.
  if (d.err.base.num_warnings != 0) {
    throw ToolError(path, std::string("JPEG data is damaged or truncated: ") + d.err.message);
  }
  // Orientation 1 keeps the stored frame. Orientations 5 to 8 build a frame with width and height
  // swapped.
  Frame out = orientation == 1 ? std::move(stored) : orient(stored, orientation, path);
  replicate_edges(out, out.width(), out.height());
  return out;
}

}  // namespace tool

#else  // no libjpeg at build time

namespace tool {

namespace {
// The [[noreturn]] attribute lets both stubs below end without a return statement.
[[noreturn]] void missing(const std::string& path) {
  throw ToolError(path,
                  "this chromakit was built without JPEG input: install libjpeg62-turbo-dev "
                  "and rebuild");
}
}  // namespace

JpegInfo inspect_jpeg(const std::string& path) { missing(path); }
Frame read_jpeg(const std::string& path) { missing(path); }

}  // namespace tool

#endif
