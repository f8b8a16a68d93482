// PNG through libpng's simplified interface; Y4M and raw frames by hand.
// Builds on frame.h for layouts and output.h for complete-or-nothing files.
#include "image_io.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "error.h"

namespace tool {

namespace {

std::string system_error() { return std::strerror(errno); }

// Opens for reading with a clear message for missing files and directories.
FILE* open_input(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw ToolError(path, "cannot open: " + system_error());
  if (S_ISDIR(st.st_mode)) throw ToolError(path, "cannot open: is a directory");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw ToolError(path, "cannot open: " + system_error());
  return f;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool parse_positive(const std::string& s, int32_t& out) {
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
  return parse_positive(n, v) && parse_positive(d, v);
}

// Reads up to '\n' (not stored); false when the line is longer than `limit` or the file
// ends first. `got_any` tells whether any byte was read.
bool read_line(FILE* f, std::string& line, size_t limit, bool& got_any) {
  line.clear();
  got_any = false;
  for (;;) {
    const int c = std::fgetc(f);
    if (c == EOF) return false;
    got_any = true;
    if (c == '\n') return true;
    if (line.size() >= limit) return false;
    line.push_back(static_cast<char>(c));
  }
}

constexpr size_t kHeaderLimit = 4096;

}  // namespace

FileKind sniff_file(const std::string& path) {
  FilePtr f(open_input(path));
  uint8_t head[10] = {};
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  if (std::ferror(f.get())) throw ToolError(path, "cannot read: " + system_error());
  if (n >= 8 && png_sig_cmp(head, 0, 8) == 0) return FileKind::Png;
  if (n >= 10 && std::memcmp(head, "YUV4MPEG2 ", 10) == 0) return FileKind::Y4m;
  return FileKind::Unknown;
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
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
};

void begin_png(const std::string& path, PngImage& png) {
  FilePtr probe(open_input(path));  // for the clear "cannot open" message
  probe.reset();
  if (!png_image_begin_read_from_file(&png.image, path.c_str())) {
    throw ToolError(path, std::string("not a readable PNG: ") + png.image.message);
  }
}

}  // namespace

PngInfo inspect_png(const std::string& path) {
  PngImage png;
  begin_png(path, png);
  PngInfo info;
  info.width = static_cast<int32_t>(png.image.width);
  info.height = static_cast<int32_t>(png.image.height);
  info.color = (png.image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  info.alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  info.sixteen_bit = (png.image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  info.colormap = (png.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  return info;
}

Frame read_png(const std::string& path) {
  PngImage png;
  begin_png(path, png);
  if (png.image.width > static_cast<uint32_t>(kMaxSide) ||
      png.image.height > static_cast<uint32_t>(kMaxSide)) {
    throw ToolError(path, "picture size " + std::to_string(png.image.width) + "x" +
                              std::to_string(png.image.height) + " does not fit (1.." +
                              std::to_string(kMaxSide) + " on each side)");
  }
  const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  Frame frame(make_layout(alpha ? COLOR_FORMAT_RGBA32 : COLOR_FORMAT_RGB24,
                          static_cast<int32_t>(png.image.width),
                          static_cast<int32_t>(png.image.height), path));
  // One 8-bit component per byte, so the row stride in components is the pitch.
  if (!png_image_finish_read(&png.image, nullptr, frame.base(), frame.layout.pitch, nullptr)) {
    throw ToolError(path, std::string("PNG data is damaged or truncated: ") + png.image.message);
  }
  replicate_edges(frame, frame.width(), frame.height());
  return frame;
}

void write_png(const std::string& path, const RgbImage& image) {
  OutputFile out(path);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_stdio(&png, out.stream(), 0, image.rgb.data(), image.width * 3,
                                           nullptr) != 0;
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
    if (line.rfind("YUV4MPEG2 ", 0) != 0) throw ToolError(path_, "not a PNG or Y4M file");
    bool have_w = false, have_h = false;
    size_t pos = 10;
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
    make_layout(COLOR_FORMAT_I420, header_.width, header_.height, path_);  // size check
    data_start_ = std::ftell(file_);
  } catch (...) {
    std::fclose(file_);
    throw;
  }
}

Y4mReader::~Y4mReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Y4mReader::next(Frame& frame) {
  const std::string which = "frame " + std::to_string(frames_ + 1);
  std::string line;
  bool any = false;
  const bool ended = read_line(file_, line, kHeaderLimit, any);
  if (!any) return false;  // clean end
  if (!ended) throw ToolError(path_, which + " is truncated (frame header not ended)");
  if (line != "FRAME" && line.rfind("FRAME ", 0) != 0) {
    throw ToolError(path_, which + " does not start with FRAME");
  }
  if (frame.format() != COLOR_FORMAT_I420 || frame.width() != header_.width ||
      frame.height() != header_.height) {
    frame = Frame(make_layout(COLOR_FORMAT_I420, header_.width, header_.height, path_));
  }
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
  std::string line = "YUV4MPEG2 W" + std::to_string(header.width) + " H" +
                     std::to_string(header.height) + " F" + header.frame_rate + " I" +
                     header.interlace + " A" + header.aspect + " C" + header.colorspace;
  for (const auto& x : header.extra) line += " X" + x;
  line += "\n";
  out_.write(line.data(), line.size());
}

void Y4mWriter::write(const Frame& i420) {
  static const char kMarker[] = "FRAME\n";
  out_.write(kMarker, sizeof kMarker - 1);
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
  if (size == 0 || size % layout.file_bytes != 0) {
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
  if (done_ == count_) return false;
  if (std::fread(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    throw ToolError(path_, "frame " + std::to_string(done_ + 1) + " is truncated");
  }
  unpack_raw(buffer_.data(), frame);
  ++done_;
  return true;
}

}  // namespace tool
