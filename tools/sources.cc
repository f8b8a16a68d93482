// The inputs of `convert` behind FrameSource, and --start parsing.
// Builds on image_io.h, jpeg_input.h and video_input.h.
#include "sources.h"

#include <cmath>

#include "commands.h"
#include "error.h"
#include "jpeg_input.h"
#include "video_input.h"

namespace tool {

namespace {

// One picture read whole at open (PNG, JPEG).
class StillSource : public FrameSource {
 public:
  // Describes itself as a single frame and holds the picture until next() moves it out.
  StillSource(Frame frame, std::string kind_name) : frame_(std::move(frame)) {
    format = frame_.format();
    width = frame_.width();
    height = frame_.height();
    frames = 1;
    kind = std::move(kind_name);
  }
  // The first call moves the stored frame out; every later call returns false, and frame_ is not
  // touched again.
  bool next(Frame& frame) override {
    if (done_) return false;
    frame = std::move(frame_);
    done_ = true;
    return true;
  }

 private:
  Frame frame_;
  bool done_ = false;
};

// "n:d" of a Y4M header, already checked by the reader.
void parse_rate(const std::string& text, int32_t& num, int32_t& den) {
  // Everything before the colon is the numerator and everything after it is the denominator:
  // "30000:1001" gives 30000 and 1001.
  const size_t colon = text.find(':');
  num = std::stoi(text.substr(0, colon));
  den = std::stoi(text.substr(colon + 1));
}

class Y4mSource : public FrameSource {
 public:
  // The header is kept in y4m_header for a Y4M output, and the frame rate and colour description
  // are filled from it.
  explicit Y4mSource(const std::string& path) : reader_(path) {
    const Y4mHeader& h = reader_.header();
    y4m_header = h;
    format = COLOR_FORMAT_I420;
    width = h.width;
    height = h.height;
    kind = "Y4M";
    parse_rate(h.frame_rate, rate_num, rate_den);
    color = y4m_color(h);
    int64_t leftover = 0;
    reader_.count_frames(frames, leftover);
    // The file is refused only when it has neither whole frames nor leftover bytes; a file with
    // leftover bytes but no whole frame is let through here.
    if (frames == 0 && leftover == 0) throw ToolError(path, "Y4M file holds no frames");
  }
  bool next(Frame& frame) override { return reader_.next(frame); }

 private:
  Y4mReader reader_;
};

class RawSource : public FrameSource {
 public:
  RawSource(const std::string& path, const Layout& layout)
      : reader_(path, layout), layout_(layout) {
    format = layout.format;
    width = layout.width;
    height = layout.height;
    frames = reader_.frame_count();
    kind = "raw";
  }
  bool next(Frame& frame) override {
    // A new frame is allocated only when the caller's frame does not match the layout. A caller
    // that passes the same Frame on every call therefore reuses its memory.
    if (frame.format() != layout_.format || frame.mem.size() != size_t(layout_.mem_bytes) ||
        frame.width() != layout_.width || frame.height() != layout_.height) {
      frame = Frame(layout_);
    }
    return reader_.next(frame);
  }

 private:
  RawReader reader_;
  Layout layout_;
};

// Decimal number with an optional fraction; false for anything else (nan, inf, signs).
bool parse_decimal(const std::string& s, double& out) {
  // Accepts at most 18 characters of digits with one optional dot: "1.", ".5" and "12.25" pass,
  // while ".", "1.2.3", "-1" and "1e3" do not.
  if (s.empty() || s.size() > 18) return false;
  size_t dots = 0, digits = 0;
  for (char c : s) {
    if (c == '.') {
      ++dots;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (dots > 1 || digits == 0) return false;
  out = std::stod(s);
  return true;
}

}  // namespace

// Only an extra entry exactly equal to "COLORRANGE=FULL" changes anything; every other field
// leaves the ColorDescription defaults.
ColorDescription y4m_color(const Y4mHeader& header) {
  ColorDescription color;
  for (const auto& x : header.extra) {
    if (x == "COLORRANGE=FULL") color.full_range = true;
  }
  return color;
}

StartPoint parse_start(const std::string& text, const std::string& option) {
  const std::string bad =
      "'" + text + "' is not a frame number (12) or a time (2.5s, 1:30, 0:01:02.5)";
  StartPoint p;
  // All digits means a frame number. The 12-digit limit keeps stoll within int64_t.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    if (text.size() > 12) throw usage_error(option, bad);
    p.frame = std::stoll(text);
    return p;
  }
  p.is_time = true;
  // The "s" form needs at least one character before the 's'. A lone "s" goes on to the colon
  // form, where parse_decimal refuses it.
  if (text.size() > 1 && text.back() == 's') {
    if (!parse_decimal(text.substr(0, text.size() - 1), p.seconds)) throw usage_error(option, bad);
    return p;
  }
  // [[h:]m:]s with whole hours and minutes.
  double total = 0;
  // Each colon field is folded in as total·60 + v: "0:01:02.5" gives 0, then 1, then 62.5, and
  // "1:30" gives 90.
  size_t pos = 0;
  int fields = 0;
  for (;;) {
    const size_t colon = text.find(':', pos);
    const std::string part = text.substr(pos, colon == std::string::npos ? colon : colon - pos);
    double v = 0;
    const bool last = colon == std::string::npos;
    // Only the last field may have a fraction, so "1.5:30" is refused.
    if (!parse_decimal(part, v) || (!last && part.find('.') != std::string::npos))
      throw usage_error(option, bad);
    // Fields after the first must be under 60, so "1:75" is refused; the first field is unbounded,
    // and "90:00" gives 5400 seconds.
    if (fields > 0 && v >= 60) throw usage_error(option, bad);
    total = total * 60 + v;
    ++fields;
    if (last) break;
    pos = colon + 1;
  }
  // A bare number such as "2.5" (one field) is refused, as is anything with four or more fields.
  if (fields < 2 || fields > 3) throw usage_error(option, bad);
  p.seconds = total;
  return p;
}

void FrameSource::seek(const StartPoint& start, const std::string& subject) {
  int64_t skip = start.frame;
  if (start.is_time) {
    if (rate_num <= 0) {
      throw ToolError(subject,
                      "--start as a time needs a frame rate, and this " + kind +
                          " input has none: give a frame number",
                      kExitUsage);
    }
    // Converts seconds to a frame index: 0.5 s at 10/1 gives 5, and "0:00.7" gives 7. The 1e-9
    // keeps a product that lands just below a whole number from flooring one frame short.
    skip = static_cast<int64_t>(std::floor(start.seconds * rate_num / rate_den + 1e-9));
  }
  // The early check applies only to an exact, known count. Estimated counts rely on the drop loop
  // below, which throws the shorter message when the input runs out.
  if (frames >= 0 && frames_exact && skip >= frames) {
    throw ToolError(
        subject, "--start is past the last frame (the input holds " + std::to_string(frames) + ")",
        kExitUsage);
  }
  // One Frame is reused for every dropped frame, so a RawSource allocates its buffer once.
  Frame dropped;
  for (int64_t i = 0; i < skip; ++i) {
    if (!next(dropped)) {
      throw ToolError(subject, "--start is past the last frame", kExitUsage);
    }
  }
  // After a seek, frames counts only what remains, so progress and limits start from the new
  // position.
  if (frames >= 0) frames -= skip;
}

std::unique_ptr<FrameSource> open_source(const SourceRequest& r) {
  // Giving either raw option selects raw input, so one without the other is a usage error before
  // the file is examined.
  if (r.format || r.size) {
    if (!r.format || !r.size)
      throw usage_error(r.path, "raw input needs both --size WxH and --format NAME");
    const FormatInfo& f = format_by_name(*r.format, "--format");
    const auto size = parse_size(*r.size, "--size");
    return std::make_unique<RawSource>(r.path, make_layout(f.id, size[0], size[1], r.path));
  }
  switch (sniff_file(r.path)) {
    case FileKind::Png:
      return std::make_unique<StillSource>(read_png(r.path), "PNG");
    case FileKind::Jpeg: {
      // A JPEG's samples span the full range: so do the YUV pictures made from it.
      auto jpeg = std::make_unique<StillSource>(read_jpeg(r.path), "JPEG");
      jpeg->color.full_range = true;
      return jpeg;
    }
    case FileKind::Y4m:
      return std::make_unique<Y4mSource>(r.path);
    case FileKind::Video:
      return open_video(r.path);
    case FileKind::Unknown:
      break;
  }
  // An empty file gets its own message only when sniffing found nothing, rather than the generic
  // unknown-file text.
  if (file_size(r.path) == 0) throw ToolError(r.path, "file is empty");
  throw ToolError(r.path, unknown_file_message());
}

}  // namespace tool
