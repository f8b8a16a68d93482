// `chromakit demo`: the built-in test picture through every RGB output layout at five
// scales, with and without colour adjustments, with the post-filter and through an
// RGB -> YUV -> RGB round trip. Writes PNGs and a labelled contact sheet, prints a
// table. A step whose converter the library lacks is listed as skipped.
// Builds on pipeline.h (the same chains `convert` runs), picture.h and pixels.h.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "commands.h"
#include "error.h"
#include "library.h"
#include "picture.h"

namespace tool {

namespace {

enum class PaletteMode { kNone, kLibraryDefault, kCube };

struct Row {
  std::string key;    // file-name stem
  std::string label;  // contact sheet
  ColorFormatId target;
  PaletteMode palette = PaletteMode::kNone;
  bool adjust = false, sharpen = false, round_trip = false;
  // The matrices of a round trip: RGB to YUV, then YUV back to RGB (limited range).
  int32_t encode_matrix = CK_MATRIX_BT601, decode_matrix = CK_MATRIX_BT601;
};

struct Cell {
  bool done = false;
  std::string conversion, note;
  int32_t width = 0, height = 0;
  double ms = 0, psnr = 0;
  std::string md5;
  RgbImage image;
};

constexpr double kScales[] = {0.75, 1.0, 1.5, 2.0, 3.0};
constexpr int kScaleCount = 5;
// Brightness, contrast, saturation, hue of the adjusted row.
constexpr std::array<float, 4> kAdjust{0.1f, 0.25f, 0.4f, 0.15f};
constexpr float kSharpen = 1.0f;

std::string scale_text(double s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%gx", s);
  return buf;
}

// Runs `runner` once for the result, then again until about 30 ms have passed, and
// returns the mean time of the repeats in milliseconds.
template <class F>
double time_per_frame(F&& once) {
  using clock = std::chrono::steady_clock;
  int n = 0;
  const auto start = clock::now();
  double elapsed = 0;
  do {
    once();
    ++n;
    elapsed = std::chrono::duration<double, std::milli>(clock::now() - start).count();
  } while ((elapsed < 30.0 || n < 3) && n < 200);
  return elapsed / n;
}

// PSNR of a result against the test picture, measured over the round trip: picture
// pixel (x, y) is compared with result pixel (x * D / S, y * D / S), the position where
// the library's scalers show source sample x unchanged (they place sample k at the
// start of its span: at 2x on 2k, at 3x on 3k). A scaling that keeps the picture's
// values therefore shows as exact (99 dB); a resampling shrink would read the averages
// between them instead. A smaller result has dropped pixels: it is brought back by
// bilinear resampling.
double round_trip_psnr(const RgbImage& result, const RgbImage& original) {
  if (result.width == original.width && result.height == original.height)
    return psnr(result, original);
  if (result.width < original.width || result.height < original.height)
    return psnr(resample(result, original.width, original.height), original);
  RgbImage back(original.width, original.height);
  for (int32_t y = 0; y < back.height; ++y) {
    const int32_t ry = static_cast<int32_t>(int64_t{y} * result.height / original.height);
    for (int32_t x = 0; x < back.width; ++x) {
      const int32_t rx = static_cast<int32_t>(int64_t{x} * result.width / original.width);
      std::memcpy(back.at(x, y), result.at(rx, ry), 3);
    }
  }
  return psnr(back, original);
}

std::string short_reason(const std::string& message) {
  // Drop the subject ("demo: ") of a ToolError message.
  const size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

Cell run_cell(const Row& row, double scale, int32_t threads, const Frame& i420,
              const Frame& rgb32, const RgbImage& original, const ToolPalette& palette) {
  Cell cell;
  const int32_t w = std::max(1, static_cast<int32_t>(std::lround(original.width * scale)));
  const int32_t h = std::max(1, static_cast<int32_t>(std::lround(original.height * scale)));
  cell.width = w;
  cell.height = h;
  try {
    Request request;
    request.target = row.target;
    request.threads = threads;
    if (w != original.width || h != original.height) request.scale = std::array<int32_t, 2>{w, h};
    if (row.adjust) request.adjust = kAdjust;
    if (row.sharpen) request.sharpen = kSharpen;
    // The runners own the result frames: they live until the cell is measured.
    const Frame* result = nullptr;
    std::optional<Runner> a, b;
    if (row.round_trip) {
      Request to_yuv;
      to_yuv.target = COLOR_FORMAT_I420;
      to_yuv.threads = threads;
      a.emplace(plan_conversion(COLOR_FORMAT_RGB32, rgb32.width(), rgb32.height(), to_yuv, "demo"),
                to_yuv, "demo");
      b.emplace(plan_conversion(COLOR_FORMAT_I420, rgb32.width(), rgb32.height(), request, "demo"),
                request, "demo");
      a->set_color_space(ColorSpace{row.encode_matrix, CK_RANGE_LIMITED});
      b->set_color_space(ColorSpace{row.decode_matrix, CK_RANGE_LIMITED});
      cell.conversion = a->plan().describe() + " -> " + b->plan().describe();
      cell.ms = time_per_frame([&] { result = &b->run(a->run(rgb32)); });
    } else {
      b.emplace(plan_conversion(COLOR_FORMAT_I420, i420.width(), i420.height(), request, "demo"),
                request, "demo");
      cell.conversion = b->plan().describe();
      cell.ms = time_per_frame([&] { result = &b->run(i420); });
    }
    if (result->format() == COLOR_FORMAT_RGB8 && !palette.known) {
      cell.note = "8-bit colours unknown: the library lacks rgb32_to_rgb8 to read its default map";
      return cell;
    }
    std::vector<uint8_t> packed(static_cast<size_t>(result->layout.file_bytes));
    pack_raw(*result, packed.data());
    cell.md5 = md5_hex(packed.data(), packed.size()).substr(0, 8);
    cell.image = frame_to_rgb(*result, palette);
    cell.psnr = round_trip_psnr(cell.image, original);
    cell.done = true;
  } catch (const ToolError& e) {
    cell.note = short_reason(e.what());
  }
  return cell;
}

void fill(RgbImage& img, int32_t x0, int32_t y0, int32_t w, int32_t h, uint8_t v) {
  for (int32_t y = std::max(0, y0); y < std::min(img.height, y0 + h); ++y) {
    for (int32_t x = std::max(0, x0); x < std::min(img.width, x0 + w); ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = p[1] = p[2] = v;
    }
  }
}

// Copies src with its (cx, cy) at the centre of the w x h tile at (x0, y0).
void blit_centered(RgbImage& dst, int32_t x0, int32_t y0, int32_t w, int32_t h, const RgbImage& src,
                   int32_t cx, int32_t cy) {
  const int32_t sx0 = std::clamp(cx - w / 2, 0, std::max(0, src.width - w));
  const int32_t sy0 = std::clamp(cy - h / 2, 0, std::max(0, src.height - h));
  for (int32_t y = 0; y < std::min(h, src.height); ++y) {
    for (int32_t x = 0; x < std::min(w, src.width); ++x) {
      const int32_t dx = x0 + x, dy = y0 + y;
      if (dx < dst.width && dy < dst.height)
        std::memcpy(dst.at(dx, dy), src.at(sx0 + x, sy0 + y), 3);
    }
  }
}

RgbImage contact_sheet(const RgbImage& original, const std::vector<Row>& rows,
                       const std::vector<std::array<Cell, kScaleCount>>& cells) {
  const uint8_t white[3] = {235, 235, 235}, grey[3] = {150, 150, 150}, amber[3] = {240, 180, 60};
  constexpr int32_t kMargin = 16, kLabel = 236, kTileW = 200, kTileH = 150, kGap = 12,
                    kCaption = 16;
  const int32_t shown_w = std::min(original.width, 5 * (kTileW + kGap));
  const int32_t shown_h = std::min(original.height, 400);
  const int32_t top = kMargin + 3 * kGlyphHeight + 12;
  const int32_t grid_top = top + shown_h + 16 + 2 * kGlyphHeight + 8;
  const int32_t width = kMargin + kLabel + kScaleCount * (kTileW + kGap) + kMargin;
  const int32_t height =
      grid_top + static_cast<int32_t>(rows.size()) * (kTileH + kCaption + kGap) + kMargin;
  RgbImage sheet(width, height);
  fill(sheet, 0, 0, width, height, 32);
  draw_text(sheet, kMargin, kMargin, "chromakit demo", 3, white);
  const std::string size = std::to_string(original.width) + "x" + std::to_string(original.height);
  draw_text(sheet, kMargin + text_width("chromakit demo", 3) + 24, kMargin + 7,
            "test picture " + size + "; tiles: 1:1 crops of each result", 2, grey);
  blit_centered(sheet, kMargin + kLabel, top, shown_w, shown_h, original, original.width / 2,
                original.height / 2);
  draw_text(sheet, kMargin, top, "original", 2, white);
  for (int c = 0; c < kScaleCount; ++c) {
    draw_text(sheet, kMargin + kLabel + c * (kTileW + kGap), grid_top - 2 * kGlyphHeight - 8,
              scale_text(kScales[c]), 2, white);
  }
  // Tiles are centred on the boundary between the zone plate and the diagonal detail.
  const double fx = (original.width / 3) + 0.5, fy = original.height * 0.775;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int32_t y = grid_top + static_cast<int32_t>(r) * (kTileH + kCaption + kGap);
    draw_text(sheet, kMargin, y + kTileH / 2 - kGlyphHeight, rows[r].label, 2, white);
    for (int c = 0; c < kScaleCount; ++c) {
      const int32_t x = kMargin + kLabel + c * (kTileW + kGap);
      const Cell& cell = cells[r][c];
      fill(sheet, x, y, kTileW, kTileH, 64);
      if (cell.done) {
        blit_centered(sheet, x, y, kTileW, kTileH, cell.image,
                      static_cast<int32_t>(fx * kScales[c]), static_cast<int32_t>(fy * kScales[c]));
        char caption[64];
        std::snprintf(caption, sizeof caption, "%.1f dB %.2f ms", cell.psnr, cell.ms);
        draw_text(sheet, x, y + kTileH + 4, caption, 1, grey);
      } else {
        draw_text(sheet, x + 8, y + kTileH / 2 - 12, "skipped", 2, amber);
        draw_text(sheet, x + 8, y + kTileH / 2 + 8, cell.note.substr(0, 30), 1, amber);
      }
    }
  }
  return sheet;
}

}  // namespace

int run_demo(const DemoOptions& options) {
  const auto size = parse_size(options.size, "--size");
  if (size[0] < 16 || size[1] < 16)
    throw usage_error("--size", "the test picture needs at least 16x16");
  std::error_code ec;
  std::filesystem::create_directories(options.out_dir, ec);
  if (ec) throw ToolError(options.out_dir, "cannot create the output folder: " + ec.message());

  const RgbImage original = make_test_picture(size[0], size[1]);
  const Frame i420 = rgb_to_i420_reference(original);
  const Frame rgb32 = rgb_to_frame(original, COLOR_FORMAT_RGB32);
  write_png(options.out_dir + "/test_picture.png", original);

  // Rows run top to bottom: the built-in palette is used (and estimated) before the
  // demo installs its own, which replaces it for the rest of the process.
  const std::vector<Row> rows = {
      {"rgb32", "rgb32", COLOR_FORMAT_RGB32},
      {"bgr32", "bgr32", COLOR_FORMAT_BGR32},
      {"rgb24", "rgb24", COLOR_FORMAT_RGB24},
      {"rgb565", "rgb565", COLOR_FORMAT_RGB565},
      {"rgb555", "rgb555", COLOR_FORMAT_RGB555},
      {"rgb8_default", "rgb8 default pal", COLOR_FORMAT_RGB8, PaletteMode::kLibraryDefault},
      {"rgb8_cube", "rgb8 cube pal", COLOR_FORMAT_RGB8, PaletteMode::kCube},
      {"rgb32_adjusted", "rgb32 adjusted", COLOR_FORMAT_RGB32, PaletteMode::kNone, true},
      {"rgb32_postfilter", "rgb32 post-filter", COLOR_FORMAT_RGB32, PaletteMode::kNone, false,
       true},
      {"round_trip", "rgb>yuv>rgb", COLOR_FORMAT_RGB32, PaletteMode::kNone, false, false, true},
      // A BT.709 picture decoded with its own matrix, then with BT.601's (what a player
      // that ignores the colour space shows: shifted reds and greens).
      {"bt709_as_709", "709 as 709", COLOR_FORMAT_RGB32, PaletteMode::kNone, false, false, true,
       CK_MATRIX_BT709, CK_MATRIX_BT709},
      {"bt709_as_601", "709 as 601", COLOR_FORMAT_RGB32, PaletteMode::kNone, false, false, true,
       CK_MATRIX_BT709, CK_MATRIX_BT601},
  };

  ToolPalette palette = read_installed_palette();
  std::vector<std::array<Cell, kScaleCount>> cells(rows.size());
  const int32_t threads = options.threads >= 1 ? options.threads : JobPool::cores();
  std::printf("chromakit demo: %dx%d test picture, each conversion on %d thread%s, results in %s/\n\n",
              size[0], size[1], static_cast<int>(threads), threads == 1 ? "" : "s",
              options.out_dir.c_str());
  std::printf("%-50s %-10s %10s %9s  %s\n", "conversion", "size", "time/frame", "PSNR", "md5");
  int skipped = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (row.palette == PaletteMode::kCube) palette = install_palette("cube");
    for (int c = 0; c < kScaleCount; ++c) {
      Cell& cell = cells[r][c];
      cell = run_cell(row, kScales[c], options.threads, i420, rgb32, original, palette);
      char size_text[32];
      std::snprintf(size_text, sizeof size_text, "%dx%d", cell.width, cell.height);
      const std::string name = row.key + "_" + scale_text(kScales[c]);
      std::string what = cell.conversion.empty() ? name : cell.conversion;
      if (row.palette == PaletteMode::kLibraryDefault) what += " [default palette]";
      if (row.palette == PaletteMode::kCube) what += " [cube palette]";
      if (row.encode_matrix != row.decode_matrix || row.encode_matrix != CK_MATRIX_BT601) {
        what += std::string(" [") + (row.encode_matrix == CK_MATRIX_BT709 ? "709" : "601") +
                " read as " + (row.decode_matrix == CK_MATRIX_BT709 ? "709" : "601") + "]";
      }
      if (cell.done) {
        write_png(options.out_dir + "/" + name + ".png", cell.image);
        std::printf("%-50s %-10s %7.3f ms %6.2f dB  %s\n", what.c_str(), size_text, cell.ms,
                    cell.psnr, cell.md5.c_str());
      } else {
        ++skipped;
        std::printf("%-50s %-10s skipped: %s\n", name.c_str(), size_text, cell.note.c_str());
      }
    }
  }
  write_png(options.out_dir + "/contact_sheet.png", contact_sheet(original, rows, cells));
  std::printf(
      "\nPSNR: against the test picture, over the round trip: each picture pixel is compared with\n"
      "the result pixel where the scaler placed it (99 dB = exact).\n");
  std::printf("Adjusted row: brightness %.2f, contrast %.2f, saturation %.2f, hue %.2f.\n",
              kAdjust[0], kAdjust[1], kAdjust[2], kAdjust[3]);
  std::printf(
      "The default-palette row shows the library's built-in 8-bit palette, in force until a\n"
      "palette is installed.\n"
      "The 709 rows encode the picture with the BT.709 matrix and decode it with BT.709, then\n"
      "with BT.601: the colour shift a player shows when it ignores the colour space.\n");
  if (skipped != 0)
    std::printf("%d step%s skipped: the library does not have those conversions yet.\n", skipped,
                skipped == 1 ? "" : "s");
  std::printf("Contact sheet: %s/contact_sheet.png\n", options.out_dir.c_str());
  return 0;
}

}  // namespace tool
