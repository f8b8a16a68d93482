// `chromakit convert IN OUT`: reads PNG, JPEG, Y4M, video or raw frames, runs the
// planned chain of conversions on every frame and writes PNG files, one Y4M file or
// one raw file. Builds on sources.h for inputs, pipeline.h for conversions.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include "commands.h"
#include "error.h"
#include "image_io.h"
#include "library.h"
#include "sources.h"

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

// A progress line on standard error while it is a terminal: frames done, the total
// when known, frames per second and the time left.
class Progress {
 public:
  Progress(int64_t total, bool exact, bool enabled)
      : total_(total), exact_(exact), enabled_(enabled && isatty(2)) {}
  void update(int64_t done) {
    const double elapsed = seconds();
    if (!enabled_ || elapsed - last_ < 0.1) return;
    last_ = elapsed;
    const double fps = elapsed > 0 ? done / elapsed : 0;
    char total[32] = "", left[48] = "";
    if (total_ > 0)
      std::snprintf(total, sizeof total, "/%s%lld", exact_ ? "" : "~",
                    static_cast<long long>(total_));
    if (total_ > done && fps > 0) {
      const int64_t s = std::llround((total_ - done) / fps);
      std::snprintf(left, sizeof left, ", %lld:%02lld left", static_cast<long long>(s / 60),
                    static_cast<long long>(s % 60));
    }
    // "\x1b[K" clears the rest of the line.
    std::fprintf(stderr, "\r%lld%s frames, %.1f fps%s\x1b[K", static_cast<long long>(done), total,
                 fps, left);
    std::fflush(stderr);
    shown_ = true;
  }
  void finish() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
  }
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t total_;
  bool exact_, enabled_, shown_ = false;
  double last_ = -1;
};

// Frames written for a source of `frames` frames (-1 unknown) from the options.
int64_t frames_to_write(int64_t frames, const ConvertOptions& o) {
  if (frames < 0) return o.frames.value_or(-1);
  int64_t n = (frames + o.every - 1) / o.every;
  if (o.frames) n = std::min(n, *o.frames);
  return n;
}

// "n:d" divided by k, reduced by the common factor.
std::string divide_rate(const std::string& rate, int64_t k) {
  const size_t colon = rate.find(':');
  int64_t num = std::stoll(rate.substr(0, colon)), den = std::stoll(rate.substr(colon + 1)) * k;
  const int64_t g = std::gcd(num, den);
  if (g > 1) num /= g, den /= g;
  return std::to_string(num) + ":" + std::to_string(den);
}

}  // namespace

int run_convert(ConvertOptions& o) {
  // Output kind and target format first: a bad command line is reported before any
  // file is read.
  const std::string ext = extension(o.output);
  const OutKind kind = ext == "png" ? OutKind::Png : ext == "y4m" ? OutKind::Y4m : OutKind::Raw;
  const FormatInfo* to = o.to ? &format_by_name(*o.to, "--to") : nullptr;
  if (o.palette) check_palette_choice(*o.palette);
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

  std::optional<StartPoint> start;
  if (o.start) start = parse_start(*o.start, "--start");
  if (o.frames && *o.frames < 1) throw usage_error("--frames", "needs at least 1");
  if (o.every < 1) throw usage_error("--every", "needs at least 1");

  std::unique_ptr<FrameSource> src = open_source(SourceRequest{o.input, o.format, o.size});
  if (o.request.crop) {
    const auto [x, y, w, h] = *o.request.crop;
    if (int64_t{x} + w > src->width || int64_t{y} + h > src->height) {
      throw ToolError(o.input,
                      "crop " + *o.crop + " does not fit the " + std::to_string(src->width) + "x" +
                          std::to_string(src->height) + " picture",
                      kExitUsage);
    }
  }
  const Plan plan = plan_conversion(src->format, src->width, src->height, o.request, o.input);

  // The colour space of the YUV side: the input's pictures when they are YUV, else the
  // output's (whose size a reader of it goes by).
  const bool yuv_input = !find_format(src->format) || !find_format(src->format)->rgb;
  std::string note;
  const ColorSpace space = choose_color_space(src->color, o.request.matrix, o.request.range,
                                              yuv_input ? src->width : plan.width,
                                              yuv_input ? src->height : plan.height, &note);
  if (!note.empty() && yuv_input)
    std::fprintf(stderr, "chromakit: %s: note: %s\n", o.input.c_str(), note.c_str());
  if (!src->color.transfer.empty()) {
    std::fprintf(stderr,
                 "chromakit: %s: note: HDR video (%s transfer): code values are converted as "
                 "they are, not tone-mapped\n",
                 o.input.c_str(), src->color.transfer.c_str());
  }
  // 8-bit pixels need known colours: install a palette (the cube unless told otherwise).
  ToolPalette palette;
  const bool eight_bit =
      plan.uses_rgb8() || src->format == COLOR_FORMAT_RGB8 || target == COLOR_FORMAT_RGB8;
  if (eight_bit || o.palette) palette = install_palette(o.palette.value_or("cube"));
  if (start) src->seek(*start, o.input);

  const int64_t total = frames_to_write(src->frames, o);
  if (!o.quiet) {
    const std::string count = total < 0
                                  ? ""
                                  : ", " + std::string(src->frames_exact ? "" : "about ") +
                                        std::to_string(total) + " frame" + (total == 1 ? "" : "s");
    const bool yuv_output = !find_format(target)->rgb;
    const std::string colour =
        yuv_input || yuv_output ? " (YUV as " + space.describe() + ")" : std::string();
    std::printf("%s: %dx%d %s %s%s: %s -> %dx%d %s%s\n", o.input.c_str(), src->width, src->height,
                src->kind.c_str(), format_name(src->format).c_str(), count.c_str(),
                plan.describe().c_str(), plan.width, plan.height, format_name(target).c_str(),
                colour.c_str());
  }

  Runner runner(plan, o.request, o.input);
  runner.set_color_space(space);
  std::vector<std::string> written;  // PNG files of this run, removed on failure
  try {
    std::unique_ptr<Y4mWriter> y4m;
    std::unique_ptr<OutputFile> raw;
    if (kind == OutKind::Y4m) {
      Y4mHeader header = src->y4m_header.value_or(Y4mHeader{});
      header.width = plan.width;
      header.height = plan.height;
      if (o.every > 1) header.frame_rate = divide_rate(header.frame_rate, o.every);
      // The range tag says what the samples now are; Y4M has no tag for the matrix.
      std::erase_if(header.extra,
                    [](const std::string& x) { return x.rfind("COLORRANGE=", 0) == 0; });
      header.extra.push_back(space.range == CK_RANGE_FULL ? "COLORRANGE=FULL"
                                                          : "COLORRANGE=LIMITED");
      y4m = std::make_unique<Y4mWriter>(o.output, header);
    } else if (kind == OutKind::Raw) {
      raw = std::make_unique<OutputFile>(o.output);
    }
    // Several PNG frames without a field in the name get one before the extension.
    std::string pattern = o.output;
    Field png_field = field;
    if (kind == OutKind::Png && png_field.pos == std::string::npos && total != 1) {
      pattern.insert(pattern.size() - 4, "-%04d");
      png_field = find_field(pattern);
    }
    Progress progress(total, src->frames_exact, !o.quiet && total != 1);
    std::vector<uint8_t> packed;
    Frame frame;
    int64_t n = 0, read = 0;
    while ((!o.frames || n < *o.frames) && src->next(frame)) {
      if (read++ % o.every != 0) continue;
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
    if (n == 0)
      throw ToolError(o.input, "no frames to write (--start is past the end)", kExitUsage);
    if (kind == OutKind::Png && n == 1 && png_field.pos != field.pos) {
      // A single frame after all (its count was not known): give it the name asked for.
      if (std::rename(written[0].c_str(), o.output.c_str()) != 0)
        throw ToolError(o.output, "cannot write output: " + std::string(std::strerror(errno)));
      written[0] = o.output;
      pattern = o.output;
    }
    if (y4m) y4m->commit();
    if (raw) raw->commit();
    if (!o.quiet) {
      const double s = progress.seconds();
      std::printf("wrote %lld frame%s to %s in %.2f s (%.1f fps)\n", static_cast<long long>(n),
                  n == 1 ? "" : "s",
                  kind == OutKind::Png && n > 1 ? pattern.c_str() : o.output.c_str(), s,
                  s > 0 ? n / s : 0.0);
    }
  } catch (...) {
    for (const auto& path : written) std::remove(path.c_str());
    throw;
  }
  return 0;
}

}  // namespace tool
