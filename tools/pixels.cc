// RGB packing and unpacking, reference I420, PSNR, resampling and palette files.
// Builds on frame.h layouts; independent of the library.
#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "error.h"

namespace tool {

namespace {

// Widens a 5-bit field by copying its top bits into the new low bits, so 0 stays 0 and 31 becomes
// 248 | 7 = 255; 16 becomes 128 | 4 = 132.
uint8_t expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The 6-bit version of expand5: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
uint8_t expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

uint8_t clamp_byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Walks the frame row by row through the layout pitch and pixel by pixel through the format's
// bytes_per_pixel, writing R, G, B into each output pixel.
RgbImage frame_to_rgb(const Frame& frame, const ToolPalette& palette) {
  const FormatInfo* info = find_format(frame.format());
  // Only formats found in the table and flagged as RGB get this far, so the switch below never
  // sees a YUV layout.
  if (info == nullptr || !info->rgb) {
    throw ToolError("", "format " + format_name(frame.format()) + " is not an RGB layout");
  }
  // rgb8 is the only layout whose bytes are indexes rather than colours, so it alone depends on
  // the palette.
  if (frame.format() == COLOR_FORMAT_RGB8 && !palette.known) {
    throw ToolError("", "the colours of 8-bit pixels are unknown (no palette installed)");
  }
  RgbImage out(frame.width(), frame.height());
  for (int32_t y = 0; y < frame.height(); ++y) {
    // The row offset is computed in 64 bits so that y times the pitch cannot overflow int32_t on
    // large frames.
    const uint8_t* row = frame.base() + int64_t{y} * frame.layout.pitch;
    for (int32_t x = 0; x < frame.width(); ++x) {
      uint8_t* o = out.at(x, y);
      const uint8_t* p = row + int64_t{x} * info->bytes_per_pixel;
      switch (frame.format()) {
        case COLOR_FORMAT_RGB32:
        case COLOR_FORMAT_RGB24:
        case COLOR_FORMAT_RGBA32:
          // These layouts keep blue, green, red in their first three bytes; the fourth byte of the
          // 32-bit ones, alpha included, is not read.
          o[0] = p[2], o[1] = p[1], o[2] = p[0];
          break;
        case COLOR_FORMAT_BGR32:
        case COLOR_FORMAT_RGB24_BE:
          o[0] = p[0], o[1] = p[1], o[2] = p[2];
          break;
        case COLOR_FORMAT_RGB32_BE:
          // The big-endian 32-bit layout puts its unused byte first, so the colour starts at byte
          // 1.
          o[0] = p[1], o[1] = p[2], o[2] = p[3];
          break;
        case COLOR_FORMAT_RGB565: {
          // The 16-bit word is little-endian. In 565, red is the top 5 bits: 0xF800 gives R 255, G
          // 0, B 0.
          const uint32_t w = p[0] | (p[1] << 8);
          o[0] = expand5(w >> 11), o[1] = expand6((w >> 5) & 63), o[2] = expand5(w & 31);
          break;
        }
        case COLOR_FORMAT_RGB555: {
          // Bit 15 of a 555 word is masked away and has no effect.
          const uint32_t w = p[0] | (p[1] << 8);
          o[0] = expand5((w >> 10) & 31), o[1] = expand5((w >> 5) & 31), o[2] = expand5(w & 31);
          break;
        }
        case COLOR_FORMAT_RGB8: {
          // Palette words are 0x00BBGGRR, so the low byte is red; any byte value is a valid index
          // into the 256 entries.
          const uint32_t c = palette.colors[p[0]];
          o[0] = c & 255, o[1] = (c >> 8) & 255, o[2] = (c >> 16) & 255;
          break;
        }
        case COLOR_FORMAT_AR30: {
          // 10 bits a channel onto 8, rounded to nearest.
          const uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
          // Example: 1023 maps to 255 and 512 to (130560 + 511) / 1023 = 128.
          auto eight = [](uint32_t v) { return static_cast<uint8_t>((v * 255 + 511) / 1023); };
          o[0] = eight((w >> 20) & 1023), o[1] = eight((w >> 10) & 1023), o[2] = eight(w & 1023);
          break;
        }
        default:
          break;
      }
    }
  }
  return out;
}

// Packs each pixel by hand into a new frame of the requested layout. format must be one
// find_format knows, because its result is used without a check.
Frame rgb_to_frame(const RgbImage& image, ColorFormatId format) {
  Frame frame(make_layout(format, image.width, image.height, "picture"));
  const int32_t b = find_format(format)->bytes_per_pixel;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = frame.base() + int64_t{y} * frame.layout.pitch;
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* c = image.at(x, y);
      uint8_t* p = row + int64_t{x} * b;
      const uint32_t r = c[0], g = c[1], bl = c[2];
      switch (format) {
        case COLOR_FORMAT_RGB32:
        case COLOR_FORMAT_RGB24:
          // rgb24 and rgb32 share the B, G, R byte order; only the 4-byte layout has a fourth
          // byte, and it is set to 0.
          p[0] = bl, p[1] = g, p[2] = r;
          if (b == 4) p[3] = 0;
          break;
        case COLOR_FORMAT_RGBA32:
          // Alpha is written as fully opaque.
          p[0] = bl, p[1] = g, p[2] = r, p[3] = 255;
          break;
        case COLOR_FORMAT_BGR32:
          p[0] = r, p[1] = g, p[2] = bl, p[3] = 0;
          break;
        case COLOR_FORMAT_RGB24_BE:
          p[0] = r, p[1] = g, p[2] = bl;
          break;
        case COLOR_FORMAT_RGB32_BE:
          // The big-endian layout stores its padding byte first, then R, G, B.
          p[0] = 0, p[1] = r, p[2] = g, p[3] = bl;
          break;
        case COLOR_FORMAT_RGB565: {
          // The low bits are dropped, so a round trip is not exact: red 200 keeps 25 of 31, and
          // expand5 reads that back as 206.
          const uint32_t w = (r >> 3) << 11 | (g >> 2) << 5 | bl >> 3;
          p[0] = w & 255, p[1] = w >> 8;
          break;
        }
        case COLOR_FORMAT_RGB555: {
          // Unlike 565, green keeps only 5 bits here.
          const uint32_t w = (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3;
          p[0] = w & 255, p[1] = w >> 8;
          break;
        }
        case COLOR_FORMAT_AR30: {
          // Scales 0..255 onto 0..1023, rounded: 255 gives 1023 and 128 gives 131071 / 255 = 514,
          // which eight() in frame_to_rgb turns back into 128.
          auto ten = [](uint32_t v) { return (v * 1023 + 127) / 255; };
          // 3 in the top two bits marks the alpha field as opaque.
          const uint32_t w = 3u << 30 | ten(r) << 20 | ten(g) << 10 | ten(bl);
          p[0] = w & 255, p[1] = (w >> 8) & 255, p[2] = (w >> 16) & 255, p[3] = w >> 24;
          break;
        }
        default:
          // rgb8 and every YUV format end here; the frame built so far is simply dropped.
          throw ToolError("", "cannot pack RGB into " + format_name(format));
      }
    }
  }
  replicate_edges(frame, image.width, image.height);
  return frame;
}

// Covers the surface in 2 x 2 blocks, writing four luma samples and one averaged Cb and Cr per
// block. Where the surface is wider or taller than the image, the coordinates are clamped, so the
// last image column and row are repeated.
Frame rgb_to_i420_reference(const RgbImage& image) {
  Frame frame(make_layout(COLOR_FORMAT_I420, image.width, image.height, "picture"));
  const auto& luma = frame.layout.planes[0];
  const auto& u = frame.layout.planes[1];
  const auto& v = frame.layout.planes[2];
  // Studio range: luma spans 16..235 (219 steps) and chroma spans 128 ± 112 (224 steps). White
  // gives 16 + 255 × 219/255 = 235, black gives 16.
  const double kScaleC = 224.0 / 255.0, kScaleY = 219.0 / 255.0;
  for (int32_t y = 0; y < frame.layout.surface_height; y += 2) {
    for (int32_t x = 0; x < frame.layout.surface_width; x += 2) {
      double cb = 0, cr = 0;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t px = std::min(x + (k & 1), image.width - 1);
        const int32_t py = std::min(y + (k >> 1), image.height - 1);
        const uint8_t* c = image.at(px, py);
        const double r = c[0], g = c[1], b = c[2];
        // BT.601 luma weights on the full-range 0..255 values.
        const double yy = 0.299 * r + 0.587 * g + 0.114 * b;
        frame.base()[luma.mem_offset + int64_t{y + (k >> 1)} * luma.mem_pitch + x + (k & 1)] =
            clamp_byte(16 + yy * kScaleY);
        // (B − Y) / 1.772 lies within ±127.5. Pure blue (0, 0, 255) has Y = 29.07 and reaches
        // 127.5, which becomes 128 + 112 = 240 after scaling.
        cb += (b - yy) / 1.772;
        cr += (r - yy) / 1.402;
      }
      // The four Cb and Cr sums are divided by 4 here, so each chroma sample is the plain mean of
      // its block.
      frame.base()[u.mem_offset + int64_t{y / 2} * u.mem_pitch + x / 2] =
          clamp_byte(128 + cb / 4 * kScaleC);
      frame.base()[v.mem_offset + int64_t{y / 2} * v.mem_pitch + x / 2] =
          clamp_byte(128 + cr / 4 * kScaleC);
    }
  }
  return frame;
}

// Mean squared error over every byte of all three channels. Images of different sizes, or empty
// ones, give 0. For example, if every byte differs by 1, then mse = 1 and the result is
// 10·log10(65025) ≈ 48.1 dB.
double psnr(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0.0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  const double mse = sum / double(a.rgb.size());
  // The cap also holds for errors small enough to give more than 99 dB.
  return std::min(99.0, 10.0 * std::log10(255.0 * 255.0 / mse));
}

// Maps each output pixel centre into the source with f = (x + 0.5)·scale − 0.5, clamped to the
// source bounds. Halving 4 columns to 2 gives f = 0.5 and 2.5, so each output column is an equal
// blend of two source columns.
RgbImage resample(const RgbImage& image, int32_t width, int32_t height) {
  // Equal sizes return an unchanged copy, with no interpolation and no rounding.
  if (width == image.width && height == image.height) return image;
  RgbImage out(width, height);
  const double sx = double(image.width) / width, sy = double(image.height) / height;
  for (int32_t y = 0; y < height; ++y) {
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(image.height - 1));
    // At the last row y1 is clamped to y0; the weight there is 0 unless fy itself was clamped.
    const int32_t y0 = static_cast<int32_t>(fy), y1 = std::min(y0 + 1, image.height - 1);
    const double wy = fy - y0;
    for (int32_t x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(image.width - 1));
      const int32_t x0 = static_cast<int32_t>(fx), x1 = std::min(x0 + 1, image.width - 1);
      const double wx = fx - x0;
      for (int32_t c = 0; c < 3; ++c) {
        const double top = image.at(x0, y0)[c] * (1 - wx) + image.at(x1, y0)[c] * wx;
        const double bottom = image.at(x0, y1)[c] * (1 - wx) + image.at(x1, y1)[c] * wx;
        // Blends along x within the top and bottom rows first, then blends the two results along
        // y.
        out.at(x, y)[c] = clamp_byte(top * (1 - wy) + bottom * wy);
      }
    }
  }
  return out;
}

// Reads line by line and returns 0x00BBGGRR words, the same packing ToolPalette and frame_to_rgb
// use.
std::vector<uint32_t> read_palette_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ToolError(path, "cannot open palette file");
  std::vector<uint32_t> colors;
  std::string line;
  int32_t line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    // Only leading blanks and carriage returns are stripped; a line holding nothing else is
    // skipped without counting as a colour.
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) continue;
    const std::string text = line.substr(start);
    // line_no counts every line, blank and skipped ones included, so messages match the line
    // numbers in the file.
    const std::string where = "palette line " + std::to_string(line_no);
    uint32_t r = 0, g = 0, b = 0;
    // This is a colour when there is a '#' and six hex digits, and the first non-hex character (if
    // any) is at position 7 or later. So "#ff8000" and "#ff8000 orange" are colours, while "#ff80"
    // and "# note" are not.
    const bool hex = text[0] == '#' && text.size() >= 7 &&
                     text.find_first_not_of("0123456789abcdefABCDEF", 1) >= 7;
    // Lines starting with '#' that are not colours, and the three GIMP header prefixes, are
    // skipped. rfind(x, 0) == 0 tests for a prefix.
    const bool skipped = !hex && (text[0] == '#' || text.rfind("GIMP Palette", 0) == 0 ||
                                  text.rfind("Name:", 0) == 0 || text.rfind("Columns:", 0) == 0);
    // The limit is checked before parsing and only on colour lines. So the 257th colour line fails
    // even if it is malformed, while comments after 256 colours still pass.
    if (!skipped && colors.size() == 256)
      throw ToolError(path, "palette has too many colours (more than 256)");
    if (hex) {
      // Exactly six digits are read: "#102030" gives r 0x10, g 0x20, b 0x30.
      const uint32_t v = static_cast<uint32_t>(std::stoul(text.substr(1, 6), nullptr, 16));
      r = v >> 16, g = (v >> 8) & 255, b = v & 255;
    } else if (skipped) {
      continue;
    } else {
      std::istringstream fields(text);
      // A missing or non-numeric field fails the stream ("12 34" fails); values outside 0..255 are
      // refused; text after the third number is not read.
      long vr = -1, vg = -1, vb = -1;
      if (!(fields >> vr >> vg >> vb) || vr < 0 || vr > 255 || vg < 0 || vg > 255 || vb < 0 ||
          vb > 255) {
        throw ToolError(path, where + " is not 'R G B' with values 0..255 or '#RRGGBB'");
      }
      r = static_cast<uint32_t>(vr), g = static_cast<uint32_t>(vg), b = static_cast<uint32_t>(vb);
    }
    colors.push_back(b << 16 | g << 8 | r);
  }
  // A file of only blank lines, comments and headers is refused as well.
  if (colors.empty()) throw ToolError(path, "palette file holds no colours");
  return colors;
}

}  // namespace tool
