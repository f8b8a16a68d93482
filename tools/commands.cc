// `chromakit formats` and `chromakit info`, option parsing and palette installation.
// Builds on library.h (registry), image_io.h (file inspection) and chromakit.h.
#include "commands.h"

#include <cstdio>
#include <vector>

#include "error.h"
#include "image_io.h"
#include "jpeg_input.h"
#include "library.h"
#include "sources.h"
#include "video_input.h"

namespace tool {

namespace {

// Splits "a<sep>b<sep>..." into exactly `count` decimal numbers of 1 to 9 digits.
bool split_numbers(const std::string& text, char sep, size_t count, std::vector<int32_t>& out) {
  // Reads one character past the text (i == text.size()) so the end closes the last field just as
  // a separator does. An empty field (leading, trailing or doubled separator), a non-digit or a
  // tenth digit fails at once. For example, "640x480" with 'x' gives {640, 480}, while "640xx480"
  // fails on the empty middle field.
  out.clear();
  int32_t value = 0;
  int digits = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      if (digits == 0) return false;
      out.push_back(value);
      value = 0;
      digits = 0;
    } else if (text[i] >= '0' && text[i] <= '9' && digits < 9) {
      // The nine-digit cap keeps value at most 999999999, so it stays within int32_t, and no sign
      // is accepted, so every parsed number is non-negative.
      value = value * 10 + (text[i] - '0');
      ++digits;
    } else {
      return false;
    }
  }
  // A well-formed text with the wrong number of fields still fails: "1x2x3" yields three numbers
  // and is rejected when count is 2.
  return out.size() == count;
}

}  // namespace

std::array<int32_t, 2> parse_size(const std::string& text, const std::string& option) {
  std::vector<int32_t> v;
  if (!split_numbers(text, 'x', 2, v))
    throw usage_error(option, "'" + text + "' is not WxH (for example 640x480)");
  // Both sides must lie in 1..kMaxSide; the message repeats the caller's text and the allowed
  // range.
  if (v[0] < 1 || v[1] < 1 || v[0] > kMaxSide || v[1] > kMaxSide) {
    throw usage_error(option, "size " + text + " does not fit (1.." + std::to_string(kMaxSide) +
                                  " on each side)");
  }
  return {v[0], v[1]};
}

std::array<int32_t, 4> parse_rect(const std::string& text, const std::string& option) {
  std::vector<int32_t> v;
  if (!split_numbers(text, ',', 4, v)) throw usage_error(option, "'" + text + "' is not X,Y,W,H");
  // X and Y are already non-negative because no minus sign parses, so only an empty width or
  // height is rejected here.
  if (v[2] < 1 || v[3] < 1) throw usage_error(option, "rectangle " + text + " is empty");
  return {v[0], v[1], v[2], v[3]};
}

void check_palette_choice(const std::string& choice) {
  // Any choice other than the two keywords is read as a palette file, and the colours read are
  // dropped.
  if (choice != "cube" && choice != "default") read_palette_file(choice);
}

ToolPalette read_installed_palette() {
  ToolPalette p;
  // Recovers the library's current palette by converting the 256 slot indices 0..255 through its
  // RGB8-to-RGB32 converter. If that converter is absent or returns nonzero, p is returned as
  // constructed.
  ConverterFn fn = lib::find_converter(COLOR_FORMAT_RGB8, COLOR_FORMAT_RGB32);
  if (fn == nullptr) return p;
  alignas(4) std::array<uint8_t, 256> slots{};
  alignas(4) std::array<uint32_t, 256> rgb{};
  for (int32_t s = 0; s < 256; ++s) slots[s] = static_cast<uint8_t>(s);
  // One row of 256 pixels: the destination pitch is 256 * 4 bytes and the source pitch is 256
  // one-byte slots.
  const SurfaceWindow dst{rgb.data(), 256, 1, 1024, 0, 0, 256, 1};
  const SurfaceWindow src{slots.data(), 256, 1, 256, 0, 0, 256, 1};
  if (lib::run_converter(fn, dst, src) != 0) return p;
  for (int32_t s = 0; s < 256; ++s) {
    const uint32_t c = rgb[s];  // 0x00RRGGBB; palette words are 0x00BBGGRR
    // Swaps the outer bytes: a converter word of 0x00112233 becomes the palette word 0x00332211.
    p.colors[s] = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  p.known = true;
  p.description = "library default";
  return p;
}

// "default" only reads the library's palette and installs nothing; "cube" and a file both go
// through SetPalette with slot i mapped to colour i.
ToolPalette install_palette(const std::string& choice) {
  std::vector<uint32_t> colors;
  ToolPalette palette;
  if (choice == "default") {
    palette = read_installed_palette();
    if (!palette.known) {
      throw ToolError("--palette",
                      "the library lacks rgb8_to_rgb32, so its default palette "
                      "cannot be read: use --palette cube|FILE",
                      kExitUsage);
    }
    return palette;
  }
  if (choice == "cube") {
    colors.assign(256, 0);
    // The buffer gets all 256 entries before AddColorCube writes into it, and is then shrunk to
    // the count it returns.
    colors.resize(static_cast<size_t>(AddColorCube(0, colors.data())));
    palette.description = "colour cube (" + std::to_string(colors.size()) + " colours)";
  } else {
    colors = read_palette_file(choice);
    palette.description = choice + " (" + std::to_string(colors.size()) + " colours)";
  }
  std::vector<uint32_t> slots(colors.size());
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint32_t>(i);
  SetPalette(static_cast<int32_t>(colors.size()), colors.data(), slots.data());
  palette.colors.fill(0x00FFFFFF);  // empty slots read as white
  // The top byte of each colour is masked off, so entries hold only 0x00RRGGBB-sized values.
  for (size_t i = 0; i < colors.size(); ++i) palette.colors[i] = colors[i] & 0x00FFFFFF;
  palette.known = true;
  return palette;
}

int run_formats() {
  std::printf("formats (names for --format and --to):\n");
  std::printf("  %-10s %3s %5s  %s\n", "name", "id", "bits", "layout");
  for (const auto& f : all_formats()) {
    // A bit count of 0 is printed as "-".
    const int32_t bits = lib::bits_per_pixel(f.id);
    std::printf("  %-10s %3d %5s  %s\n", f.name, f.id, bits ? std::to_string(bits).c_str() : "-",
                f.summary);
  }
  const auto conversions = lib::all_conversions();
  std::printf("\nkernels: %s (the instruction-set level the library runs)\n", GetKernelLevel());
  std::printf("\nconversions (%zu, read from the library's registry):\n", conversions.size());
  std::printf("  %-10s %-10s %s\n", "source", "target", "converter");
  for (const auto& c : conversions) {
    std::printf("  %-10s %-10s %s\n", format_name(c.source).c_str(), format_name(c.target).c_str(),
                lib::converter_name(c.fn).c_str());
  }
  return 0;
}

// Naming either --format or --size selects raw mode, which needs both. Without either, the file's
// own kind is sniffed, and only an Unknown kind falls through to the error at the end.
int run_info(const InfoOptions& o) {
  if (o.format || o.size) {
    if (!o.format || !o.size)
      throw usage_error(o.file, "raw input needs both --size WxH and --format NAME");
    const FormatInfo& f = format_by_name(*o.format, "--format");
    const auto size = parse_size(*o.size, "--size");
    const Layout layout = make_layout(f.id, size[0], size[1], o.file);
    RawReader reader(o.file, layout);
    std::printf("%s: raw %s frames, %dx%d, %lld bytes each, %lld frame%s\n", o.file.c_str(), f.name,
                size[0], size[1], static_cast<long long>(layout.file_bytes),
                static_cast<long long>(reader.frame_count()), reader.frame_count() == 1 ? "" : "s");
    return 0;
  }
  switch (sniff_file(o.file)) {
    case FileKind::Png: {
      const PngInfo p = inspect_png(o.file);
      std::printf("%s: PNG, %dx%d, %s%s%s, %d-bit%s; read as %s\n", o.file.c_str(), p.width,
                  p.height, p.color ? "colour" : "grey", p.alpha ? " with alpha" : "",
                  p.colormap ? " (palette)" : "", p.bit_depth,
                  p.bit_depth == 16 && !p.gamma_tagged ? " (no gamma tag)" : "",
                  p.alpha ? "rgba32" : "rgb24");
      return 0;
    }
    case FileKind::Jpeg: {
      const JpegInfo j = inspect_jpeg(o.file);
      // Orientations 5 to 8 transpose the picture, so the reported read size swaps the sides: a
      // 4000x3000 file with orientation 6 reads as 3000x4000.
      const bool turned = j.orientation >= 5;
      std::printf("%s: JPEG, %dx%d, %s full range, %s, orientation %d; read as rgb24 %dx%d\n",
                  o.file.c_str(), j.width, j.height, j.color.c_str(),
                  j.progressive ? "progressive" : "baseline", j.orientation,
                  turned ? j.height : j.width, turned ? j.width : j.height);
      return 0;
    }
    case FileKind::Video:
      print_video_info(o.file);
      return 0;
    case FileKind::Y4m: {
      Y4mReader reader(o.file);
      const Y4mHeader& h = reader.header();
      int64_t frames = 0, leftover = 0;
      // Counts whole frames and returns, through leftover, any bytes after the last whole frame.
      reader.count_frames(frames, leftover);
      std::string extra;
      for (const auto& x : h.extra) extra += " X" + x;
      // Y4M names no matrix: `convert` goes by the size unless told.
      const ColorSpace space =
          choose_color_space(y4m_color(h), "auto", "auto", h.width, h.height, nullptr);
      std::printf("%s: Y4M, %dx%d, C%s, F%s, A%s, I%s%s; %lld frame%s of i420, read as %s\n",
                  o.file.c_str(), h.width, h.height, h.colorspace.c_str(), h.frame_rate.c_str(),
                  h.aspect.c_str(), h.interlace.c_str(), extra.c_str(),
                  static_cast<long long>(frames), frames == 1 ? "" : "s", space.describe().c_str());
      if (leftover != 0) {
        std::printf("%s: %lld bytes after the last whole frame (a truncated frame)\n",
                    o.file.c_str(), static_cast<long long>(leftover));
      }
      return 0;
    }
    case FileKind::Unknown:
      break;
  }
  // Reached only for an unrecognised kind; an empty file gets its own message instead of the
  // generic one.
  if (file_size(o.file) == 0) throw ToolError(o.file, "file is empty");
  throw ToolError(o.file, unknown_file_message());
}

}  // namespace tool
