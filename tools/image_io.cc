// PNG through libpng's simplified interface; Y4M and raw frames by hand.
// Builds on frame.h for layouts and output.h for complete-or-nothing files.
#include "image_io.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error.h"

namespace tool {

namespace {

// Reads errno, so it must be called right after the failing system call, before anything else can
// change errno.
std::string system_error() { return std::strerror(errno); }

// Opens for reading with a clear message for missing files and directories.
FILE* open_input(const std::string& path) {
  // stat runs before fopen so that a directory gets its own message instead of failing later at
  // the first read.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw ToolError(path, "cannot open: " + system_error());
  if (S_ISDIR(st.st_mode)) throw ToolError(path, "cannot open: is a directory");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw ToolError(path, "cannot open: " + system_error());
  return f;
}

struct FileCloser {
  // Deleter for unique_ptr, so that every return or throw closes the stream.
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool parse_positive(const std::string& s, int32_t& out) {
  // At most 9 digits, so v stays below 1,000,000,000 and cannot overflow int32; signs, spaces and
  // an empty string are rejected. A zero still writes 0 to out but returns false.
  if (s.empty() || s.size() > 9) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return v > 0;
}

// "n:d" with n and d decimal numbers; d positive unless zero_ok (aspect 0:0 = unknown).
bool parse_ratio(const std::string& s, bool zero_ok) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  const std::string n = s.substr(0, colon), d = s.substr(colon + 1);
  int32_t v = 0;
  if (zero_ok && n == "0" && d == "0") return true;
  // Both parts must be positive, so "30000:1001" passes and "0:1" fails; "0:0" passes only with
  // zero_ok.
  return parse_positive(n, v) && parse_positive(d, v);
}

// Reads up to '\n' (not stored); false when the line is longer than `limit` or the file
// ends first. `got_any` tells whether any byte was read.
bool read_line(FILE* f, std::string& line, size_t limit, bool& got_any) {
  line.clear();
  got_any = false;
  for (;;) {
    const int c = std::fgetc(f);
    // At end of file, any partial line counts as not ended; got_any then separates a clean end
    // (nothing read) from a truncated line.
    if (c == EOF) return false;
    got_any = true;
    if (c == '\n') return true;
    // A line of exactly `limit` bytes followed by '\n' is accepted; one byte more returns false,
    // and that byte has already been consumed.
    if (line.size() >= limit) return false;
    line.push_back(static_cast<char>(c));
  }
}

constexpr size_t kHeaderLimit = 4096;

}  // namespace

FileKind sniff_file(const std::string& path) {
  FilePtr f(open_input(path));
  uint8_t head[12] = {};
  // Up to 12 bytes are read; a shorter file simply fails each check that needs more bytes than it
  // has. ferror separates a read failure from a short file.
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  if (std::ferror(f.get())) throw ToolError(path, "cannot read: " + system_error());
  if (n >= 8 && png_sig_cmp(head, 0, 8) == 0) return FileKind::Png;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return FileKind::Jpeg;
  if (n >= 10 && std::memcmp(head, "YUV4MPEG2 ", 10) == 0) return FileKind::Y4m;
  static const uint8_t kMatroska[4] = {0x1A, 0x45, 0xDF, 0xA3};
  static const uint8_t kMpegPack[4] = {0x00, 0x00, 0x01, 0xBA};
  // ISO media files carry their first box type at byte 4.
  if (n >= 8 && (std::memcmp(head + 4, "ftyp", 4) == 0 || std::memcmp(head + 4, "moov", 4) == 0))
    return FileKind::Video;  // MP4, MOV, 3GP
  if (n >= 4 && (std::memcmp(head, kMatroska, 4) == 0 || std::memcmp(head, kMpegPack, 4) == 0 ||
                 std::memcmp(head, "OggS", 4) == 0 || std::memcmp(head, "FLV\x01", 4) == 0 ||
                 std::memcmp(head, "nut/", 4) == 0))
    return FileKind::Video;
  if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0)
    return FileKind::Video;
  return FileKind::Unknown;
}

std::string unknown_file_message() {
  std::string kinds = "PNG";
#ifdef CK_TOOL_JPEG
  kinds += ", JPEG";
#endif
#ifdef CK_TOOL_VIDEO
  kinds += ", Y4M or video";
#else
  kinds += " or Y4M";
#endif
  return "not a " + kinds + " file (raw frames need --size WxH and --format NAME)";
}

int64_t file_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw ToolError(path, "cannot open: " + system_error());
  return st.st_size;
}

// ---- PNG ----

namespace {

struct PngImage {
  png_image image{};
  // The version must be set before any begin-read call; the destructor frees libpng's state on
  // every exit, including exceptions.
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
};

void begin_png(const std::string& path, PngImage& png) {
  // Opening and closing first lets a missing file or a directory produce open_input's message, not
  // libpng's.
  FilePtr probe(open_input(path));  // for the clear "cannot open" message
  probe.reset();
  if (!png_image_begin_read_from_file(&png.image, path.c_str())) {
    throw ToolError(path, std::string("not a readable PNG: ") + png.image.message);
  }
}

}  // namespace

namespace {

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The chunks before the image data: the sample depth from IHDR and whether a gamma tag
// is present (libpng's simplified reader does not tell either).
void scan_png_chunks(const std::string& path, PngInfo& info) {
  FilePtr f(open_input(path));
  uint8_t head[8];
  // The 8-byte signature is skipped unchecked; both callers pass begin_png first, which has
  // already accepted the file.
  if (std::fread(head, 1, 8, f.get()) != 8) return;
  for (int chunk = 0; chunk < 10000; ++chunk) {
    uint8_t h[8];
    if (std::fread(h, 1, 8, f.get()) != 8) return;
    const uint32_t length = be32(h);
    const std::string type(reinterpret_cast<const char*>(h + 4), 4);
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. Scanning stops at
    // the image data, at a length above 2^31 - 1, after a failed read or seek, or after 10000
    // chunks, leaving the defaults in info.
    if (type == "IDAT" || type == "IEND" || length > 0x7FFFFFFF) return;
    if (type == "IHDR" && length >= 13) {
      uint8_t ihdr[13];
      if (std::fread(ihdr, 1, 13, f.get()) != 13) return;
      // IHDR data holds the width (4 bytes), then the height (4 bytes), then the bit depth at byte
      // 8; the rest of the data and the CRC are skipped next.
      info.bit_depth = ihdr[8];
      if (std::fseek(f.get(), static_cast<long>(length - 13 + 4), SEEK_CUR) != 0) return;
      continue;
    }
    // Any of these three chunks gives the samples a known transfer, so the simplified reader's
    // 16-bit conversion is then left to libpng.
    if (type == "gAMA" || type == "sRGB" || type == "iCCP") info.gamma_tagged = true;
    if (std::fseek(f.get(), static_cast<long>(length) + 4, SEEK_CUR) != 0) return;
  }
}

}  // namespace

PngInfo inspect_png(const std::string& path) {
  PngImage png;
  begin_png(path, png);
  PngInfo info;
  // Width and height are reported without the kMaxSide check that read_png applies.
  info.width = static_cast<int32_t>(png.image.width);
  info.height = static_cast<int32_t>(png.image.height);
  info.color = (png.image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  info.alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  info.colormap = (png.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  scan_png_chunks(path, info);
  return info;
}

Frame read_png(const std::string& path) {
  PngImage png;
  begin_png(path, png);
  // Checked on the unsigned values before the int32 casts below, which would wrap for sides above
  // 2^31 - 1.
  if (png.image.width > static_cast<uint32_t>(kMaxSide) ||
      png.image.height > static_cast<uint32_t>(kMaxSide)) {
    throw ToolError(path, "picture size " + std::to_string(png.image.width) + "x" +
                              std::to_string(png.image.height) + " does not fit (1.." +
                              std::to_string(kMaxSide) + " on each side)");
  }
  const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const int32_t channels = alpha ? 4 : 3;
  PngInfo info;
  scan_png_chunks(path, info);
  Frame frame(make_layout(alpha ? COLOR_FORMAT_RGBA32 : COLOR_FORMAT_RGB24,
                          static_cast<int32_t>(png.image.width),
                          static_cast<int32_t>(png.image.height), path));
  if (info.bit_depth == 16 && !info.gamma_tagged) {
    // The simplified reader takes untagged 16-bit samples as linear light and would
    // gamma-encode them on the way to 8 bits. Read them unchanged as 16-bit
    // "linear" values instead (alpha premultiplied, which is undone) and round to 8 bits.
    png.image.format = (alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR) | PNG_FORMAT_FLAG_LINEAR;
    const size_t row = size_t{png.image.width} * channels;
    std::vector<uint16_t> wide(row * png.image.height);
    // The row stride is counted in 16-bit components, width * channels, because the wide buffer
    // has no padding.
    if (!png_image_finish_read(&png.image, nullptr, wide.data(), static_cast<png_int_32>(row),
                               nullptr)) {
      throw ToolError(path, std::string("PNG data is damaged or truncated: ") + png.image.message);
    }
    for (uint32_t y = 0; y < png.image.height; ++y) {
      const uint16_t* in = wide.data() + y * row;
      uint8_t* out = frame.base() + int64_t{y} * frame.layout.pitch;
      for (size_t i = 0; i < row; i += channels) {
        const uint32_t a = alpha ? in[i + 3] : 65535;
        for (int32_t c = 0; c < channels; ++c) {
          uint32_t v = in[i + c];
          if (c < 3 && a != 65535)
            v = a == 0 ? 0 : std::min<uint32_t>(65535, (v * 65535 + a / 2) / a);
          // Rounds 16 bits to 8: 65535 gives 255 and 257 gives (65535 + 32767) / 65535 = 1.
          out[i + c] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
        }
      }
    }
  } else {
    png.image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // One 8-bit component per byte, so the row stride in components is the pitch.
    if (!png_image_finish_read(&png.image, nullptr, frame.base(), frame.layout.pitch, nullptr)) {
      throw ToolError(path, std::string("PNG data is damaged or truncated: ") + png.image.message);
    }
  }
  replicate_edges(frame, frame.width(), frame.height());
  return frame;
}

void write_png(const std::string& path, const RgbImage& image) {
  // commit is reached only after a successful write; a throw leaves it uncalled.
  OutputFile out(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Rows are packed RGB, 3 bytes a pixel with no padding, in R G B order, unlike the frame
  // layouts' B G R.
  const bool ok = png_image_write_to_stdio(&png, out.stream(), 0, image.rgb.data(), image.width * 3,
                                           nullptr) != 0;
  // The message is copied before png_image_free, so the error text still exists when the exception
  // is built.
  const std::string message = png.message;
  png_image_free(&png);
  if (!ok) throw ToolError(path, "PNG write failed: " + message);
  out.commit();
}

// ---- Y4M ----

Y4mReader::Y4mReader(const std::string& path) : path_(path), file_(open_input(path)) {
  try {
    std::string line;
    bool any = false;
    if (!read_line(file_, line, kHeaderLimit, any)) {
      throw ToolError(path_, any ? "Y4M header is too long or not ended" : "file is empty");
    }
    // rfind at position 0 tests for the 10-byte tag as a prefix.
    if (line.rfind("YUV4MPEG2 ", 0) != 0) throw ToolError(path_, "not a PNG or Y4M file");
    bool have_w = false, have_h = false;
    size_t pos = 10;
    // Fields are single spaces apart, so a double space, a trailing space or a tag with nothing
    // after it yields an empty field and an error, e.g. "YUV4MPEG2 W640 H480" gives the fields
    // W640 and H480.
    while (pos <= line.size()) {
      size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      const std::string field = line.substr(pos, end - pos);
      pos = end + 1;
      if (field.empty()) throw ToolError(path_, "Y4M header has an empty field");
      const std::string value = field.substr(1);
      switch (field[0]) {
        case 'W':
          if (!parse_positive(value, header_.width))
            throw ToolError(path_, "Y4M width '" + value + "' is not a positive number");
          have_w = true;
          break;
        case 'H':
          if (!parse_positive(value, header_.height))
            throw ToolError(path_, "Y4M height '" + value + "' is not a positive number");
          have_h = true;
          break;
        case 'F':
          if (!parse_ratio(value, false))
            throw ToolError(path_, "Y4M frame rate '" + value + "' is not n:d");
          header_.frame_rate = value;
          break;
        case 'A':
          if (!parse_ratio(value, true))
            throw ToolError(path_, "Y4M aspect '" + value + "' is not n:d");
          header_.aspect = value;
          break;
        case 'I':
          if (value != "p" && value != "t" && value != "b" && value != "m" && value != "?") {
            throw ToolError(path_, "Y4M interlace '" + value + "' is not p, t, b or m");
          }
          header_.interlace = value;
          break;
        case 'C':
          if (value != "420jpeg" && value != "420paldv" && value != "420mpeg2" && value != "420") {
            throw ToolError(path_,
                            "Y4M colour space C" + value + " is not supported (8-bit 4:2:0 only)");
          }
          header_.colorspace = value;
          break;
        case 'X':
          header_.extra.push_back(value);
          break;
        default:
          throw ToolError(path_, "Y4M header has an unknown field '" + field + "'");
      }
    }
    if (!have_w || !have_h) throw ToolError(path_, "Y4M header lacks the width (W) or height (H)");
    // Builds a layout only to apply its size rules, so an oversized header fails here instead of
    // at the first frame.
    make_layout(COLOR_FORMAT_I420, header_.width, header_.height, path_);  // size check
    // The frame data start is saved so count_frames can scan from it with its own handle.
    data_start_ = std::ftell(file_);
  } catch (...) {
    // A constructor that throws runs no destructor, so the handle is closed here before
    // rethrowing.
    std::fclose(file_);
    throw;
  }
}

Y4mReader::~Y4mReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Y4mReader::next(Frame& frame) {
  // Frames are numbered from 1 in messages, counting from this reader's previous successful reads.
  const std::string which = "frame " + std::to_string(frames_ + 1);
  std::string line;
  bool any = false;
  const bool ended = read_line(file_, line, kHeaderLimit, any);
  if (!any) return false;  // clean end
  if (!ended) throw ToolError(path_, which + " is truncated (frame header not ended)");
  // Parameters after "FRAME " are accepted and ignored.
  if (line != "FRAME" && line.rfind("FRAME ", 0) != 0) {
    throw ToolError(path_, which + " does not start with FRAME");
  }
  if (frame.format() != COLOR_FORMAT_I420 || frame.width() != header_.width ||
      frame.height() != header_.height) {
    // The frame is rebuilt only when its format or size differs, so a caller that reuses one Frame
    // keeps its memory between reads.
    frame = Frame(make_layout(COLOR_FORMAT_I420, header_.width, header_.height, path_));
  }
  // The frame's file size, e.g. 27 bytes for 5x3: 15 luma bytes plus 6 bytes each for U and V.
  buffer_.resize(static_cast<size_t>(frame.layout.file_bytes));
  const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got != buffer_.size()) {
    if (std::ferror(file_)) throw ToolError(path_, "cannot read: " + system_error());
    throw ToolError(path_, which + " is truncated (" + std::to_string(got) + " of " +
                               std::to_string(buffer_.size()) + " bytes)");
  }
  unpack_raw(buffer_.data(), frame);
  ++frames_;
  return true;
}

void Y4mReader::count_frames(int64_t& frames, int64_t& leftover) const {
  FilePtr f(open_input(path_));
  // The scan uses a separate handle, so the reader's position for next is not moved.
  std::fseek(f.get(), data_start_, SEEK_SET);
  const int64_t size = file_size(path_);
  const int64_t frame_bytes =
      make_layout(COLOR_FORMAT_I420, header_.width, header_.height, path_).file_bytes;
  frames = 0;
  leftover = 0;
  for (;;) {
    const int64_t start = std::ftell(f.get());
    std::string line;
    bool any = false;
    const bool ended = read_line(f.get(), line, kHeaderLimit, any);
    if (!any) return;
    // A frame counts only if its header line ends and its data fits completely in the file; from
    // the first one that does not, every remaining byte counts as leftover.
    if (!ended || line.rfind("FRAME", 0) != 0 || std::ftell(f.get()) + frame_bytes > size) {
      leftover = size - start;
      return;
    }
    std::fseek(f.get(), static_cast<long>(frame_bytes), SEEK_CUR);
    ++frames;
  }
}

Y4mWriter::Y4mWriter(const std::string& path, const Y4mHeader& header)
    : out_(path), header_(header) {
  // All fields are written as stored, e.g. "YUV4MPEG2 W640 H480 F30:1 Ip A0:0 C420jpeg", so the
  // caller's header must hold valid values.
  std::string line = "YUV4MPEG2 W" + std::to_string(header.width) + " H" +
                     std::to_string(header.height) + " F" + header.frame_rate + " I" +
                     header.interlace + " A" + header.aspect + " C" + header.colorspace;
  for (const auto& x : header.extra) line += " X" + x;
  line += "\n";
  out_.write(line.data(), line.size());
}

void Y4mWriter::write(const Frame& i420) {
  static const char kMarker[] = "FRAME\n";
  // sizeof includes the terminating NUL, which is left out.
  out_.write(kMarker, sizeof kMarker - 1);
  // The frame is packed with its own layout; its size is not compared with the header.
  buffer_.resize(static_cast<size_t>(i420.layout.file_bytes));
  pack_raw(i420, buffer_.data());
  out_.write(buffer_.data(), buffer_.size());
}

// ---- raw ----

RawReader::RawReader(const std::string& path, const Layout& layout)
    : path_(path), file_(open_input(path)) {
  const int64_t size = file_size(path);
  const std::string frame_desc = std::to_string(layout.width) + "x" +
                                 std::to_string(layout.height) + " " + format_name(layout.format) +
                                 " frames (" + std::to_string(layout.file_bytes) + " bytes each)";
  // The size must be a non-zero multiple of one frame; with 5x3 i420 (27 bytes), an 81-byte file
  // gives 3 frames and an 80-byte one is rejected.
  if (size == 0 || size % layout.file_bytes != 0) {
    // Closed here because the destructor does not run when the constructor throws.
    std::fclose(file_);
    file_ = nullptr;
    throw ToolError(path,
                    "size " + std::to_string(size) + " bytes does not fit whole " + frame_desc);
  }
  count_ = size / layout.file_bytes;
  buffer_.resize(static_cast<size_t>(layout.file_bytes));
}

RawReader::~RawReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RawReader::next(Frame& frame) {
  // Reads frames in file order; the frame passed in must already have the constructor's layout,
  // because unpack_raw follows frame.layout while the buffer holds that layout's bytes.
  if (done_ == count_) return false;
  if (std::fread(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    throw ToolError(path_, "frame " + std::to_string(done_ + 1) + " is truncated");
  }
  unpack_raw(buffer_.data(), frame);
  ++done_;
  return true;
}

}  // namespace tool
