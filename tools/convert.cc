// `chromakit convert IN OUT`: reads PNG, Y4M or raw frames, runs the planned chain of
// conversions on every frame and writes PNG files, one Y4M file or one raw file.
// Builds on image_io.h for files, pipeline.h for conversions, pixels.h for PNG output.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "commands.h"
#include "error.h"
#include "image_io.h"
#include "library.h"

namespace tool {

namespace {

enum class OutKind { Png, Y4m, Raw };

std::string extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A frame-number field: '%' [digits] 'd'. Returns the field's position and length, or
// npos when the pattern has none; throws for any other use of '%' ("%%" is a '%').
struct Field {
  size_t pos = std::string::npos, len = 0;
  int width = 0;
};
Field find_field(const std::string& pattern) {
  Field f;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
           width < 100) {
      width = width * 10 + (pattern[j] - '0');
      ++j;
    }
    if (j >= pattern.size() || pattern[j] != 'd' || f.pos != std::string::npos) {
      throw usage_error(pattern,
                        "a '%' in the output name must be one frame-number field such as %04d");
    }
    f = Field{i, j - i + 1, width};
    i = j;
  }
  return f;
}

std::string frame_path(const std::string& pattern, const Field& f, int64_t number) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (i == f.pos) {
      std::string digits = std::to_string(number);
      if (static_cast<int>(digits.size()) < f.width) digits.insert(0, f.width - digits.size(), '0');
      out += digits;
      i += f.len - 1;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Draws a progress bar on standard error (only when it is a terminal).
class Progress {
 public:
  Progress(int64_t total, bool enabled)
      : total_(total), enabled_(enabled && total > 1 && isatty(2)) {}
  void update(int64_t done) {
    if (!enabled_) return;
    const int width = 40;
    const int filled = static_cast<int>(done * width / total_);
    std::fprintf(stderr, "\r[%s%s] %lld/%lld frames", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), static_cast<long long>(done),
                 static_cast<long long>(total_));
    std::fflush(stderr);
  }
  void finish() {
    if (enabled_) std::fprintf(stderr, "\n");
  }

 private:
  int64_t total_;
  bool enabled_;
};

// One source of frames, whatever the file kind.
struct Source {
  ColorFormatId format = COLOR_FORMAT_RGB24;
  int32_t width = 0, height = 0;
  int64_t frames = 1;
  std::optional<Y4mHeader> y4m_header;
  std::unique_ptr<Y4mReader> y4m;
  std::unique_ptr<RawReader> raw;
  std::optional<Frame> png;
  bool png_done = false;

  bool next(Frame& frame) {
    if (y4m) return y4m->next(frame);
    if (raw) return raw->next(frame);
    if (png_done) return false;
    frame = std::move(*png);
    png_done = true;
    return true;
  }
};

Source open_source(const ConvertOptions& o) {
  Source src;
  if (o.format || o.size) {
    if (!o.format || !o.size)
      throw usage_error(o.input, "raw input needs both --size WxH and --format NAME");
    const FormatInfo& f = format_by_name(*o.format, "--format");
    const auto size = parse_size(*o.size, "--size");
    const Layout layout = make_layout(f.id, size[0], size[1], o.input);
    src.format = f.id;
    src.width = size[0];
    src.height = size[1];
    src.raw = std::make_unique<RawReader>(o.input, layout);
    src.frames = src.raw->frame_count();
    return src;
  }
  switch (sniff_file(o.input)) {
    case FileKind::Png: {
      src.png = read_png(o.input);
      src.format = src.png->format();
      src.width = src.png->width();
      src.height = src.png->height();
      return src;
    }
    case FileKind::Y4m: {
      src.y4m = std::make_unique<Y4mReader>(o.input);
      src.y4m_header = src.y4m->header();
      src.format = COLOR_FORMAT_I420;
      src.width = src.y4m_header->width;
      src.height = src.y4m_header->height;
      int64_t leftover = 0;
      src.y4m->count_frames(src.frames, leftover);
      if (src.frames == 0 && leftover == 0) throw ToolError(o.input, "Y4M file holds no frames");
      return src;
    }
    case FileKind::Unknown:
      break;
  }
  if (file_size(o.input) == 0) throw ToolError(o.input, "file is empty");
  throw ToolError(o.input, "not a PNG or Y4M file (raw frames need --size WxH and --format NAME)");
}

}  // namespace

int run_convert(ConvertOptions& o) {
  // Output kind and target format first: a bad command line is reported before any
  // file is read.
  const std::string ext = extension(o.output);
  const OutKind kind = ext == "png" ? OutKind::Png : ext == "y4m" ? OutKind::Y4m : OutKind::Raw;
  const FormatInfo* to = o.to ? &format_by_name(*o.to, "--to") : nullptr;
  ColorFormatId target = COLOR_FORMAT_RGB24;
  switch (kind) {
    case OutKind::Png:
      if (to && !to->rgb)
        throw usage_error("--to", "PNG output holds RGB pixels; " + std::string(to->name) +
                                      " is not an RGB layout");
      target = to ? to->id : COLOR_FORMAT_RGB24;
      break;
    case OutKind::Y4m:
      if (to && to->id != COLOR_FORMAT_I420)
        throw usage_error("--to", "Y4M output holds i420 frames only");
      target = COLOR_FORMAT_I420;
      break;
    case OutKind::Raw:
      if (to) {
        target = to->id;
      } else if (const FormatInfo* f = find_format(ext)) {
        target = f->id;
      } else if (ext == "yuv") {
        target = COLOR_FORMAT_I420;
      } else {
        throw usage_error(
            o.output, "raw output needs --to FORMAT (or an extension naming one, like .rgb565)");
      }
      break;
  }
  o.request.target = target;
  if (o.scale) o.request.scale = parse_size(*o.scale, "--scale");
  if (o.crop) o.request.crop = parse_rect(*o.crop, "--crop");
  const Field field = kind == OutKind::Png ? find_field(o.output) : Field{};
  if (o.palette && *o.palette != "cube" && *o.palette != "default") {
    // Check the palette file now, before any output exists.
    read_palette_file(*o.palette);
  }

  Source src = open_source(o);
  if (o.request.crop) {
    const auto [x, y, w, h] = *o.request.crop;
    if (int64_t{x} + w > src.width || int64_t{y} + h > src.height) {
      throw ToolError(o.input, "crop " + *o.crop + " does not fit the " +
                                   std::to_string(src.width) + "x" + std::to_string(src.height) +
                                   " picture");
    }
  }
  const Plan plan = plan_conversion(src.format, src.width, src.height, o.request, o.input);

  // 8-bit pixels need known colours: install a palette (the cube unless told otherwise).
  ToolPalette palette;
  const bool eight_bit =
      plan.uses_rgb8() || src.format == COLOR_FORMAT_RGB8 || target == COLOR_FORMAT_RGB8;
  if (eight_bit || o.palette) {
    const std::string choice = o.palette.value_or("cube");
    if (choice == "default") {
      if (src.format == COLOR_FORMAT_RGB8) {
        throw usage_error("--palette",
                          "rgb8 input needs the colours of its indices: --palette cube|FILE");
      }
      if (kind == OutKind::Png && target == COLOR_FORMAT_RGB8) {
        throw usage_error(
            "--palette",
            "PNG output of rgb8 needs a palette the tool installs: --palette cube|FILE");
      }
    } else {
      palette = install_palette(choice);
    }
  }

  if (!o.quiet) {
    std::printf("%s: %dx%d %s, %lld frame%s: %s -> %dx%d %s\n", o.input.c_str(), src.width,
                src.height, format_name(src.format).c_str(), static_cast<long long>(src.frames),
                src.frames == 1 ? "" : "s", plan.describe().c_str(), plan.width, plan.height,
                format_name(target).c_str());
  }

  Runner runner(plan, o.request, o.input);
  std::vector<std::string> written;  // PNG files of this run, removed on failure
  try {
    std::unique_ptr<Y4mWriter> y4m;
    std::unique_ptr<OutputFile> raw;
    if (kind == OutKind::Y4m) {
      Y4mHeader header = src.y4m_header.value_or(Y4mHeader{});
      header.width = plan.width;
      header.height = plan.height;
      y4m = std::make_unique<Y4mWriter>(o.output, header);
    } else if (kind == OutKind::Raw) {
      raw = std::make_unique<OutputFile>(o.output);
    }
    // Several PNG frames without a field in the name get one before the extension.
    std::string pattern = o.output;
    Field png_field = field;
    if (kind == OutKind::Png && png_field.pos == std::string::npos && src.frames > 1) {
      pattern.insert(pattern.size() - 4, "-%04d");
      png_field = find_field(pattern);
    }
    Progress progress(src.frames, !o.quiet);
    std::vector<uint8_t> packed;
    Frame frame;
    if (src.raw) frame = Frame(make_layout(src.format, src.width, src.height, o.input));
    int64_t n = 0;
    while (src.next(frame)) {
      const Frame& result = runner.run(frame);
      ++n;
      if (kind == OutKind::Png) {
        const std::string path = frame_path(pattern, png_field, n);
        RgbImage image;
        try {
          image = frame_to_rgb(result, palette);
        } catch (const ToolError& e) {
          throw ToolError(o.output, e.what());
        }
        write_png(path, image);
        written.push_back(path);
      } else if (kind == OutKind::Y4m) {
        y4m->write(result);
      } else {
        packed.resize(static_cast<size_t>(result.layout.file_bytes));
        pack_raw(result, packed.data());
        raw->write(packed.data(), packed.size());
      }
      progress.update(n);
    }
    progress.finish();
    if (y4m) y4m->commit();
    if (raw) raw->commit();
    if (!o.quiet) {
      std::printf("wrote %lld frame%s to %s\n", static_cast<long long>(n), n == 1 ? "" : "s",
                  kind == OutKind::Png && n > 1 ? pattern.c_str() : o.output.c_str());
    }
  } catch (...) {
    for (const auto& path : written) std::remove(path.c_str());
    throw;
  }
  return 0;
}

}  // namespace tool
