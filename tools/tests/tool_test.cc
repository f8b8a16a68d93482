// End-to-end tests of the chromakit tool: the built binary runs on small generated
// files; results are compared with direct calls of the library's converters.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chromakit.h"
#include "image_io.h"
#include "picture.h"
#include "pixels.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

using tool_test::read_text;
using tool_test::Result;
using ToolTest = tool_test::ToolFixture;

// Reads the whole file as text in binary mode and copies its characters into bytes, so every byte
// value, NUL included, comes through unchanged.
std::vector<uint8_t> read_bytes(const fs::path& p) {
  const std::string s = read_text(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes in binary mode, so no newline translation happens. The stream closes when it goes out of
// scope, which is before the caller runs the tool on the file.
void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A smooth picture (gradients and soft colour areas) that survives 4:2:0 well.
tool::RgbImage smooth_picture(int32_t w, int32_t h) {
  // Red rises from left to right, green from top to bottom, and blue falls along the diagonal.
  // Neighbouring pixels differ by only a few levels, so halving the chroma loses little.
  tool::RgbImage img(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      // The max(1, ...) keeps a one-pixel-wide picture from dividing by zero. For w = 64, x = 0
      // gives 30 and x = 63 gives 30 + 190 = 220, so every channel stays inside 0..255.
      p[0] = static_cast<uint8_t>(30 + 190 * x / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(40 + 170 * y / std::max(1, h - 1));
      // For 64x48 the divisor is 110. Blue is 200 at the top-left corner and 200 - 150 = 50 at the
      // bottom-right corner.
      p[2] = static_cast<uint8_t>(200 - 150 * (x + y) / std::max(1, w + h - 2));
    }
  }
  return img;
}

// Decodes a PNG the tool wrote and turns it into plain RGB with a default-constructed ToolPalette.
// Tests then compare sizes and pixels without caring which PNG colour type the tool chose.
tool::RgbImage read_png_rgb(const fs::path& p) {
  return tool::frame_to_rgb(tool::read_png(p), tool::ToolPalette{});
}

// Deterministic bytes for raw frames.
std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed) {
  // The seed fixes the whole sequence, so each run of the test and its direct library call see the
  // same input bytes.
  std::vector<uint8_t> v(n);
  uint32_t s = seed;
  for (auto& b : v) {
    // This is a linear congruential step. Only the top byte is kept, because the low bits of such
    // a generator repeat with short periods.
    s = s * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(s >> 24);
  }
  return v;
}

// A Y4M file of `frames` frames of w x h (planes filled with a pattern).
std::vector<uint8_t> y4m_bytes(int32_t w, int32_t h, int frames,
                               const std::string& header_extra = "") {
  // A fixed 30:1 rate, progressive, square pixels and C420jpeg. `header_extra` is appended after
  // these fields, so tests can add tags such as XCOLORRANGE or a second colour-space field.
  std::string text = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) +
                     " F30:1 Ip A1:1 C420jpeg" + header_extra + "\n";
  std::vector<uint8_t> out(text.begin(), text.end());
  // One 4:2:0 frame is the luma plane plus two chroma planes whose sides are rounded up. For 37x23
  // this is 851 + 2 * 19 * 12 = 1307 bytes.
  const size_t frame = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
  for (int f = 0; f < frames; ++f) {
    const std::string marker = "FRAME\n";
    out.insert(out.end(), marker.begin(), marker.end());
    // The seed changes per frame (7, 8, 9, ...), so frames differ and a tool that repeated or
    // reordered frames would not match.
    auto data = pattern_bytes(frame, 7 + f);
    // Keep samples inside the studio range so the tool's conversions stay in range.
    for (auto& b : data) b = static_cast<uint8_t>(16 + b % 220);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 123 gives 124, 25 gives
// 28, and 160 stays 160.
int32_t align4(int32_t v) { return (v + 3) & ~3; }

// ---- round trip ---------------------------------------------------------------

TEST_F(ToolTest, PngThroughI420Y4mAndBackKeepsThePicture) {
  // One even size and one odd size. 37x23 makes the chroma planes cover a half-filled last column
  // and row.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 23}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const tool::RgbImage original = smooth_picture(w, h);
    tool::write_png(path("in.png"), original);
    // PNG to Y4M: the tool picks I420 output from the extension, and -q keeps its report out of
    // stdout.
    Result a = run({"convert", path("in.png"), path("mid.y4m"), "-q"});
    ASSERT_EQ(a.status, 0) << a.err;
    // One I420 frame of the picture's size, planes rounded up for odd sizes.
    const std::string header = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " ";
    const std::string y4m = read_text(path("mid.y4m"));
    // rfind(header, 0) == 0 tests for a prefix. The trailing space in `header` stops W64 H48 from
    // also matching a longer height such as H480.
    EXPECT_EQ(y4m.rfind(header, 0), 0u) << y4m.substr(0, 60);
    const size_t frame = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
    // The file must be the header line, one "FRAME\n" marker of 6 bytes with no frame parameters,
    // and exactly one frame. Any extra or missing byte fails the test.
    EXPECT_EQ(y4m.size(), y4m.find('\n') + 1 + 6 + frame);

    Result b = run({"convert", path("mid.y4m"), path("out.png"), "-q"});
    ASSERT_EQ(b.status, 0) << b.err;
    const tool::RgbImage back = read_png_rgb(path("out.png"));
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    // 35 dB allows the loss from 4:2:0 subsampling and two colour conversions on this smooth
    // picture. It still fails on a swapped channel, a shifted row or a wrong range.
    EXPECT_GT(tool::psnr(back, original), 35.0);
  }
}

// ---- raw conversions against direct library calls -------------------------------

struct RawCase {
  // Each case runs the tool on one raw file and calls `fn` on the same bytes. The codes in sbpp
  // and tbpp decide how the test sizes and pitches the buffers for that direct call.
  const char* name;
  const char* source;  // tool format name
  int32_t sbpp;        // bytes per pixel of an RGB source, 0 for 8-bit 4:2:0, -1 for 10-bit
  int32_t w, h;
  const char* target;
  int32_t tbpp;  // bytes per pixel of an RGB target, 0 for i420, -2 for 4:2:2 packed
  int32_t dw, dh;
  std::vector<std::string> extra;
  // The converter is called as fn(destination, source), the same order used at the call below.
  int32_t (*fn)(SurfaceWindow, SurfaceWindow);
  // -1 leaves the library's RGB-to-YUV chroma mode at 0. Any other value is installed for the
  // direct call and must match the --chroma-mode the case passes to the tool.
  int32_t chroma_mode;
};

// Packs a raw RGB or 4:2:2 file (rows of row_bytes) into rows of a 4-aligned pitch.
std::vector<uint8_t> to_pitched(const std::vector<uint8_t>& file, int32_t row_bytes, int32_t rows,
                                int32_t pitch) {
  // Padding bytes past row_bytes stay zero. `file` must hold rows * row_bytes bytes and `pitch`
  // must be at least row_bytes.
  std::vector<uint8_t> mem(size_t(pitch) * rows, 0);
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(&mem[size_t(r) * pitch], &file[size_t(r) * row_bytes], row_bytes);
  return mem;
}

// The inverse of to_pitched: it drops the padding at the end of each row, so the library's pitched
// output can be compared with the tool's tightly packed raw file.
std::vector<uint8_t> from_pitched(const std::vector<uint8_t>& mem, int32_t row_bytes, int32_t rows,
                                  int32_t pitch) {
  std::vector<uint8_t> file(size_t(row_bytes) * rows);
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(&file[size_t(r) * row_bytes], &mem[size_t(r) * pitch], row_bytes);
  return file;
}

// Each case is checked three ways: the tool on one thread, on its default thread count and on five
// threads. All three outputs must equal the direct library result byte for byte.
TEST_F(ToolTest, RawConversionMatchesTheLibraryByteForByte) {
  // Even-sized YUV files are the library's own one-buffer layouts; RGB rows are repacked
  // to 4-aligned pitches here, as a caller of the library would.
  const std::vector<RawCase> cases = {
      {"rgb24 to rgb565, scaled, odd sizes",
       "rgb24",
       3,
       41,
       31,
       "rgb565",
       2,
       63,
       47,
       {"--scale", "63x47"},
       &rgb24_to_rgb565,
       -1},
      {"rgb32 to rgb8, shrunk",
       "rgb32",
       4,
       40,
       30,
       "rgb8",
       1,
       25,
       17,
       {"--scale", "25x17", "--palette", "cube"},
       &rgb32_to_rgb8,
       -1},
      {"i420 to rgb32", "i420", 0, 40, 30, "rgb32", 4, 40, 30, {}, &i420_to_rgb32, -1},
      {"i420 to rgb555, doubled",
       "i420",
       0,
       40,
       30,
       "rgb555",
       2,
       80,
       60,
       {"--scale", "80x60"},
       &i420_to_rgb555,
       -1},
      {"i420 to yuy2", "i420", 0, 40, 30, "yuy2", -2, 40, 30, {}, &i420_to_yuy2, -1},
      {"rgb24 to i420, top-row chroma",
       "rgb24",
       3,
       40,
       30,
       "i420",
       0,
       40,
       30,
       {"--chroma-mode", "top"},
       &rgb24_to_yuv420,
       1},
      // The decoder layouts: raw files are the library's one-buffer layouts (P010 with
      // garbage in the low 6 bits, I010 with samples above 1023).
      {"nv21 to rgb24", "nv21", 0, 40, 30, "rgb24", 3, 40, 30, {}, &nv21_to_rgb24, -1},
      {"p010 to rgb32", "p010", -1, 40, 30, "rgb32", 4, 40, 30, {}, &p010_to_rgb32, -1},
      {"p010 to ar30", "p010", -1, 40, 30, "ar30", 4, 40, 30, {}, &p010_to_ar30, -1},
      {"i010 to ar30, doubled",
       "i010",
       -1,
       40,
       30,
       "ar30",
       4,
       80,
       60,
       {"--scale", "80x60"},
       &i010_to_ar30,
       -1},
  };
  // The same in.raw and out.raw names are reused by every case, and each run overwrites them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 10-bit sources (sbpp -1) store each sample in two bytes. 8-bit 4:2:0 stores one.
    const int32_t sample = c.sbpp < 0 ? 2 : 1;  // bytes a YUV sample
    // For YUV sources this is the luma row width in bytes. For RGB it is width times bytes per
    // pixel, for example 41 * 3 = 123 for the rgb24 case.
    const int32_t src_row = c.sbpp > 0 ? c.w * c.sbpp : c.w * sample;
    // YUV sources are one buffer of luma plus quarter-size chroma, w * h * 3 / 2 samples. For
    // 40x30 that is 1800 bytes at 8 bits and 3600 at 10 bits.
    const size_t src_size =
        c.sbpp > 0 ? size_t(src_row) * c.h : size_t(c.w) * c.h * 3 / 2 * size_t(sample);
    // Random bytes on purpose: the 10-bit cases then carry garbage low bits and out-of-range
    // values, and the tool must treat them exactly as the library does.
    std::vector<uint8_t> file = pattern_bytes(src_size, 99);
    write_bytes(path("in.raw"), file);
    std::vector<std::string> args = {"convert",
                                     path("in.raw"),
                                     path("out.raw"),
                                     "--format",
                                     c.source,
                                     "--size",
                                     std::to_string(c.w) + "x" + std::to_string(c.h),
                                     "--to",
                                     c.target,
                                     "-q"};
    // Per-case options such as --scale go after the common ones.
    args.insert(args.end(), c.extra.begin(), c.extra.end());

    // The same conversion, called directly.
    const int32_t spitch = c.sbpp > 0 ? align4(src_row) : src_row;
    std::vector<uint8_t> src = c.sbpp > 0 ? to_pitched(file, src_row, c.h, spitch) : file;
    // yuy2 (tbpp -2) packs two bytes per pixel. i420 (tbpp 0) uses dw as the luma row. For rgb565
    // at 63 wide the row is 126 bytes.
    const int32_t dst_row = c.tbpp > 0 ? c.dw * c.tbpp : c.tbpp == -2 ? c.dw * 2 : c.dw;
    // Packed targets get an aligned pitch (126 becomes 128, 25 becomes 28). I420 output must be
    // the unpadded one-buffer layout, so its pitch is dw.
    const int32_t dpitch = c.tbpp != 0 ? align4(dst_row) : c.dw;
    // For packed targets the buffer holds every padded row. For i420 it holds dw * dh * 3 / 2,
    // which is 1800 bytes for 40x30.
    const size_t dst_size = c.tbpp != 0 ? size_t(dpitch) * c.dh : size_t(c.dw) * c.dh * 3 / 2;
    std::vector<uint8_t> dst(dst_size, 0);
    // The rgb8 target quantises against whatever palette the library has installed. The direct
    // call needs the same colour cube the case asks the tool for with --palette cube.
    if (std::string(c.target) == "rgb8") {
      uint32_t list[256];
      // AddColorCube fills `list` from index 0 and returns how many entries it wrote, so only the
      // first n entries are used below.
      const int32_t n = AddColorCube(0, list);
      uint32_t slots[256];
      // Slot i holds colour i, so the palette order is the order AddColorCube produced.
      for (int32_t i = 0; i < n; ++i) slots[i] = static_cast<uint32_t>(i);
      SetPalette(n, list, slots);
    }
    // The chroma mode is library-wide state rather than a call argument, so it is set just before
    // the call and put back to 0 right after. Otherwise later cases and tests would inherit it.
    SetRgbToYuvChromaMode(c.chroma_mode >= 0 ? c.chroma_mode : 0);
    // The last four fields give a window at 0,0 covering the whole surface, so the call converts
    // every pixel.
    SurfaceWindow d{dst.data(), c.dw, c.dh, dpitch, 0, 0, c.dw, c.dh};
    SurfaceWindow s{src.data(), c.w, c.h, spitch, 0, 0, c.w, c.h};
    ASSERT_EQ(c.fn(d, s), 0);
    SetRgbToYuvChromaMode(0);
    // The tool writes raw rows without padding. Packed results are therefore stripped back to
    // dst_row bytes per row before comparing, while i420 results already have that layout.
    const std::vector<uint8_t> expected =
        c.tbpp != 0 ? from_pitched(dst, dst_row, c.dh, dpitch) : dst;
    // In bands on one thread, on the default number and on more threads than cores.
    for (const char* threads : {"1", "", "5"}) {
      SCOPED_TRACE(std::string("--threads ") + threads);
      std::vector<std::string> with = args;
      // Only a non-empty count adds the flag.
      if (*threads) with.insert(with.end(), {"--threads", threads});
      Result r = run(with);
      ASSERT_EQ(r.status, 0) << r.err;
      // The output file is read back only after each run, so a run that failed to overwrite it
      // would show a stale result rather than no result.
      const std::vector<uint8_t> got = read_bytes(path("out.raw"));
      ASSERT_EQ(got.size(), expected.size());
      // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing thousands of bytes.
      EXPECT_TRUE(got == expected);
    }
  }
}

// ---- errors ----------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test folder
  const char* message;            // expected in the one-line message
  // 1 for bad input data, 2 for bad options or requests, going by the cases below.
  int status;
};

// Every case must fail with its status and a single line on stderr that begins "chromakit: ". It
// must also leave no output file or temporary file in the folder.
TEST_F(ToolTest, BadInputGivesOneLineMessageStatusAndNoOutput) {
  // Fixtures: a few small good and bad files.
  tool::write_png(path("good.png"), smooth_picture(20, 16));
  std::vector<uint8_t> png = read_bytes(path("good.png"));
  // Keeps the first half of a good PNG, so the signature is valid but the data ends early.
  write_bytes(path("cut.png"),
              std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  // Random bytes, neither a PNG nor a Y4M header.
  write_bytes(path("junk.bin"), pattern_bytes(300, 5));
  std::vector<uint8_t> y4m = y4m_bytes(16, 16, 2);
  // A 16x16 frame is 256 + 2 * 64 = 384 bytes. Cutting 100 bytes from the end leaves the first
  // frame whole and the second short, hence "frame 2 is truncated".
  write_bytes(path("cut.y4m"), std::vector<uint8_t>(y4m.begin(), y4m.end() - 100));
  write_bytes(path("good.y4m"), y4m);
  // The header then carries C420jpeg followed by C444, and the expected message names C444.
  write_bytes(path("c444.y4m"), y4m_bytes(16, 16, 1, " C444"));
  std::string no_h = "YUV4MPEG2 W16 F25:1\nFRAME\n";
  write_bytes(path("noh.y4m"), std::vector<uint8_t>(no_h.begin(), no_h.end()));
  // The payload of 6 bytes is exactly one 2x2 4:2:0 frame (4 luma, 1 U, 1 V), so only the misspelt
  // marker is wrong.
  std::string bad_marker = "YUV4MPEG2 W2 H2\nFRAMX\n" + std::string(6, '\x80');
  write_bytes(path("marker.y4m"), std::vector<uint8_t>(bad_marker.begin(), bad_marker.end()));
  // 100 bytes fits no whole 8x8 rgb24 frame of 192 bytes. It does hold exactly one 10x5 yuy2 frame
  // (10 * 5 * 2), so that case gets past the size check and fails on the conversion.
  write_bytes(path("odd.raw"), pattern_bytes(100, 3));
  fs::create_directory(path("folder"));
  std::ofstream(path("pal.txt")) << "0 0 0\n300 0 0\n";
  {
    // The braces close the stream, which flushes the 257 lines (0 to 256) before the tool reads
    // the file.
    std::ofstream pal(path("pal257.txt"));
    for (int i = 0; i <= 256; ++i) pal << i << " " << i << " " << i << "\n";
  }
  // The length 29 is passed so the embedded NUL is kept. Built from the literal alone, the string
  // would stop at "Q".
  const std::string nul("YUV4MPEG2 W16 H16 Q\0zz\nFRAME\n", 29);
  write_bytes(path("nul.y4m"), std::vector<uint8_t>(nul.begin(), nul.end()));

  // The trailing slash lets the cases below build paths by plain concatenation.
  const std::string d = dir_.string() + "/";
  const std::vector<ErrorCase> cases = {
      {"missing file",
       {"convert", d + "none.png", d + "out.png"},
       "none.png: cannot open: No such file or directory",
       1},
      {"a directory",
       {"convert", d + "folder", d + "out.png"},
       "folder: cannot open: is a directory",
       1},
      {"not PNG or Y4M", {"convert", d + "junk.bin", d + "out.png"}, "junk.bin: not a PNG", 1},
      {"truncated PNG",
       {"convert", d + "cut.png", d + "out.png"},
       "cut.png: PNG data is damaged or truncated",
       1},
      {"truncated Y4M frame",
       {"convert", d + "cut.y4m", d + "out.y4m"},
       "cut.y4m: frame 2 is truncated",
       1},
      {"truncated frame, PNG frames",
       {"convert", d + "cut.y4m", d + "out-%d.png"},
       "cut.y4m: frame 2 is truncated",
       1},
      {"Y4M not 4:2:0",
       {"convert", d + "c444.y4m", d + "out.png"},
       "c444.y4m: Y4M colour space C444 is not supported",
       1},
      {"Y4M without height",
       {"convert", d + "noh.y4m", d + "out.png"},
       "noh.y4m: Y4M header lacks",
       1},
      {"Y4M bad frame marker",
       {"convert", d + "marker.y4m", d + "out.png"},
       "marker.y4m: frame 1 does not start with FRAME",
       1},
      {"unknown --to",
       {"convert", d + "good.png", d + "out.raw", "--to", "rgb99"},
       "--to: unknown format name 'rgb99'",
       2},
      {"unknown --format",
       {"convert", d + "odd.raw", d + "out.png", "--format", "yuv9", "--size", "4x4"},
       "--format: unknown format name 'yuv9'",
       2},
      {"raw size does not fit",
       {"convert", d + "odd.raw", d + "out.png", "--format", "rgb24", "--size", "8x8"},
       "odd.raw: size 100 bytes does not fit whole 8x8 rgb24 frames (192 bytes each)",
       1},
      {"raw without --size",
       {"convert", d + "odd.raw", d + "out.png", "--format", "rgb24"},
       "raw input needs both --size WxH and --format NAME",
       2},
      {"crop outside",
       {"convert", d + "good.png", d + "out.png", "--crop", "10,10,20,8"},
       "good.png: crop 10,10,20,8 does not fit the 20x16 picture",
       2},
      {"scale of zero",
       {"convert", d + "good.png", d + "out.png", "--scale", "0x10"},
       "--scale: size 0x10 does not fit",
       2},
      {"scale too big",
       {"convert", d + "good.png", d + "out.png", "--scale", "99999x10"},
       "--scale: size 99999x10 does not fit",
       2},
      {"PNG of YUV",
       {"convert", d + "good.png", d + "out.png", "--to", "yuy2"},
       "--to: PNG output holds RGB pixels",
       2},
      {"raw without target",
       {"convert", d + "good.png", d + "out.bin"},
       "raw output needs --to FORMAT",
       2},
      {"bad palette file",
       {"convert", d + "good.png", d + "out.png", "--to", "rgb8", "--palette", d + "pal.txt"},
       "pal.txt: palette line 2 is not 'R G B'",
       1},
      {"no such conversion",
       {"convert", d + "odd.raw", d + "out.png", "--format", "yuy2", "--size", "10x5"},
       "odd.raw: the library has no conversion from yuy2 to rgb24",
       2},
      {"unsupported target",
       {"convert", d + "good.png", d + "out.raw", "--to", "nv12"},
       "good.png: the library has no conversion from rgb24 to nv12",
       2},
      {"rejected by the library",
       {"convert", d + "good.png", d + "out.y4m", "--chroma-mode", "3"},
       "good.png: the library cannot convert this 20x16 rgb24 picture to i420 with --chroma-mode 3",
       2},
      {"adjustment out of range",
       {"convert", d + "good.png", d + "out.png", "--brightness", "2"},
       "--brightness: '2' is not in -1 to 1",
       2},
      {"no threads",
       {"convert", d + "good.png", d + "out.png", "--threads", "0"},
       "--threads: Value 0 not in range 1 to 1024",
       2},
      {"adjustment not a number",
       {"convert", d + "good.png", d + "out.png", "--hue", "nan"},
       "--hue: 'nan' is not a number",
       2},
      {"sharpness not a number",
       {"convert", d + "good.png", d + "out.png", "--sharpen", "nan"},
       "--sharpen: 'nan' is not a number",
       2},
      {"palette of 257 colours",
       {"convert", d + "good.png", d + "out.png", "--to", "rgb8", "--palette", d + "pal257.txt"},
       "pal257.txt: palette has too many colours (more than 256)",
       1},
      {"NUL byte in a Y4M header",
       {"convert", d + "nul.y4m", d + "out.png"},
       "nul.y4m: Y4M header has an unknown field 'Q\\x00zz'",
       1},
      {"--start past the end",
       {"convert", d + "good.y4m", d + "out.y4m", "--start", "2"},
       "--start is past the last frame (the input holds 2)",
       2},
      {"unknown option",
       {"convert", d + "good.png", d + "out.png", "--sharpness", "2"},
       "chromakit: ",
       2},
  };
  // Taken after all fixtures exist. `run` deletes its .stdout and .stderr files before returning,
  // so they do not count as leftovers.
  const auto before = listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    // Only a substring is required, so messages may carry more detail, for example the OS error
    // text, after the checked part.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("chromakit: ", 0), 0u) << r.err;
    // Exactly one newline: the message is one line and nothing else reaches stderr.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Checked after every case, so a leftover file is charged to the case that created it.
    EXPECT_EQ(listing(), before) << "output or temporary files left behind";
  }
}

// An existing output file must survive a failed conversion unchanged.
TEST_F(ToolTest, FailedConversionKeepsAnExistingOutputFile) {
  std::ofstream(path("out.y4m")) << "previous";
  // Three 8x8 frames of 64 + 2 * 16 = 96 bytes each. Removing 10 bytes damages only the third
  // frame, so the tool fails after frames it could already have written.
  write_bytes(path("cut.y4m"), [] {
    auto v = y4m_bytes(8, 8, 3);
    v.erase(v.end() - 10, v.end());
    return v;
  }());
  Result r = run({"convert", path("cut.y4m"), path("out.y4m")});
  EXPECT_EQ(r.status, 1);
  // Still "previous": no partial output replaced the file.
  EXPECT_EQ(read_text(path("out.y4m")), "previous");
}

// ---- formats ---------------------------------------------------------------------

TEST_F(ToolTest, FormatsListsEveryRegistryEntry) {
  // The registry, read directly from the library.
  struct Entry {
    // One registry row, with the converter's symbol name as `formats` should print it.
    ColorFormatId source, target;
    std::string name;
  };
  // Carries the result list and the source id into the capture-less lambda through the void*
  // argument.
  struct Ctx {
    std::vector<Entry>* out;
    ColorFormatId source;
  };
  std::vector<Entry> entries;
  // Asks the registry for converters from each id 0 through 24. Ids with no converters add
  // nothing.
  for (ColorFormatId s = 0; s <= 24; ++s) {
    Ctx ctx{&entries, s};
    EnumAllConverters(
        s, &ctx,
        [](void* c, ColorFormatId t, ConverterFn fn) -> int32_t {
          auto* cx = static_cast<Ctx*>(c);
          Dl_info info{};
          // dladdr maps the converter's address back to the nearest exported symbol. A null
          // dli_sname means no symbol was found, and the test then expects "?".
          dladdr(reinterpret_cast<void*>(fn), &info);
          cx->out->push_back({cx->source, t, info.dli_sname ? info.dli_sname : "?"});
          // The callback always returns 0.
          return 0;
        },
        nullptr);
  }
  ASSERT_FALSE(entries.empty());
  Result r = run({"formats"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The kernel level the library reports must appear in the tool's output, so the tool reads it
  // from the library rather than naming it itself.
  EXPECT_NE(r.out.find(std::string("kernels: ") + GetKernelLevel()), std::string::npos) << r.out;
  // The count in the heading must equal the number of registry entries found above.
  EXPECT_NE(r.out.find("conversions (" + std::to_string(entries.size()) +
                       ", read from the library's registry)"),
            std::string::npos)
      << r.out;
  // Each entry scans the whole output again. A row matches when its first three
  // whitespace-separated fields are the source name, target name and converter name, so extra
  // columns after them are allowed.
  for (const auto& e : entries) {
    // Each entry is one row: source name, target name, converter name.
    std::istringstream lines(r.out);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string a, b, n;
      f >> a >> b >> n;
      found |= a == tool::format_name(e.source) && b == tool::format_name(e.target) && n == e.name;
    }
    EXPECT_TRUE(found) << e.name;
  }
}

// ---- several frames, crops, palettes, info, demo -------------------------------

TEST_F(ToolTest, Y4mFramesBecomeNumberedPngs) {
  write_bytes(path("three.y4m"), y4m_bytes(18, 14, 3));
  // %03d in the name sets the numbering width, and frames are numbered from 1.
  Result a = run({"convert", path("three.y4m"), path("f%03d.png"), "-q"});
  ASSERT_EQ(a.status, 0) << a.err;
  for (const char* name : {"f001.png", "f002.png", "f003.png"})
    EXPECT_TRUE(fs::exists(path(name))) << name;
  // Without a field in the name, frames are numbered before the extension.
  Result b = run({"convert", path("three.y4m"), path("g.png"), "-q"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(fs::exists(path("g-0003.png")));
  // Y4M to Y4M keeps every frame and the header's frame rate, and tags the range.
  write_bytes(path("tagged.y4m"), y4m_bytes(18, 14, 3, " XCOLORRANGE=LIMITED"));
  Result c = run({"convert", path("three.y4m"), path("copy.y4m"), "-q"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(read_bytes(path("copy.y4m")), read_bytes(path("tagged.y4m")));
}

TEST_F(ToolTest, CropAndScaleGiveTheRequestedSize) {
  write_bytes(path("in.y4m"), y4m_bytes(40, 30, 1));
  tool::write_png(path("in.png"), smooth_picture(40, 30));
  // Odd origins on I420 go through the library's chroma re-siting copy.
  for (const auto& [in, crop, scale, w, h] : {std::tuple{"in.y4m", "3,5,21,13", "", 21, 13},
                                              std::tuple{"in.png", "1,1,30,20", "45x27", 45, 27},
                                              std::tuple{"in.y4m", "2,2,20,20", "31x9", 31, 9}}) {
    SCOPED_TRACE(crop);
    std::vector<std::string> args = {"convert", path(in), path("out.png"), "--crop", crop, "-q"};
    // The scale option is added only when the case has one.
    if (*scale) args.insert(args.end(), {"--scale", scale});
    Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::RgbImage img = read_png_rgb(path("out.png"));
    EXPECT_EQ(img.width, w);
    EXPECT_EQ(img.height, h);
  }
}

// A two-colour palette file in GIMP text form: a header line, a comment line, a named colour and a
// hex colour. Every output pixel must then be pure black or pure white.
TEST_F(ToolTest, EightBitPngUsesTheInstalledPalette) {
  tool::write_png(path("in.png"), smooth_picture(32, 24));
  std::ofstream(path("bw.txt")) << "GIMP Palette\n# black and white\n0 0 0 black\n#FFFFFF\n";
  Result r = run({"convert", path("in.png"), path("out.png"), "--to", "rgb8", "--palette",
                  path("bw.txt"), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const tool::RgbImage img = read_png_rgb(path("out.png"));
  int black = 0, white = 0;
  for (size_t i = 0; i < img.rgb.size(); i += 3) {
    // The channel sum is 0 only for black and 765 only for white, so the counts miss any other
    // colour.
    const int v = img.rgb[i] + img.rgb[i + 1] + img.rgb[i + 2];
    black += v == 0;
    white += v == 3 * 255;
  }
  // No pixel outside the palette, and both colours used. The gradient spans dark and light, so a
  // correct quantiser picks each.
  EXPECT_EQ(black + white, img.width * img.height);
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
}

TEST_F(ToolTest, InfoDescribesWhatTheToolSees) {
  tool::write_png(path("a.png"), smooth_picture(37, 23));
  write_bytes(path("b.y4m"), y4m_bytes(16, 8, 2, " XCOLORRANGE=LIMITED"));
  // 3 * 8 * 4 * 2 = 192 bytes, two 8x4 rgb24 frames of 96 bytes.
  write_bytes(path("c.raw"), pattern_bytes(3 * 8 * 4 * 2, 1));
  Result a = run({"info", path("a.png")});
  EXPECT_NE(a.out.find("PNG, 37x23, colour, 8-bit; read as rgb24"), std::string::npos) << a.out;
  Result b = run({"info", path("b.y4m")});
  EXPECT_NE(
      b.out.find("Y4M, 16x8, C420jpeg, F30:1, A1:1, Ip XCOLORRANGE=LIMITED; 2 frames of i420"),
      std::string::npos)
      << b.out;
  Result c = run({"info", path("c.raw"), "--format", "rgb24", "--size", "8x4"});
  EXPECT_NE(c.out.find("raw rgb24 frames, 8x4, 96 bytes each, 2 frames"), std::string::npos)
      << c.out;
}

TEST_F(ToolTest, DemoWritesPicturesAndContactSheet) {
  // The tool creates the demo folder inside the test folder.
  Result r = run({"demo", "--size", "48x32", "--out", path("demo")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("demo/contact_sheet.png")));
  EXPECT_TRUE(fs::exists(path("demo/test_picture.png")));
  // The report must name a library converter.
  EXPECT_NE(r.out.find("i420_to_rgb565"), std::string::npos) << r.out;
  const tool::RgbImage sheet = read_png_rgb(path("demo/contact_sheet.png"));
  EXPECT_GT(sheet.width, 1000);
  // The library's 2x and 3x growth keep every picture pixel: the round trip measures
  // them exactly as the unscaled result.
  auto psnr_of = [&](const std::string& size) {
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("i420_to_rgb32 ", 0) == 0 && line.find(" " + size + " ") != std::string::npos)
        return line.substr(line.find(" dB") - 6, 6);
    }
    return std::string("missing");
  };
  // 96x64 and 144x96 are 2x and 3x of 48x32. Growth that repeats pixels exactly must give the same
  // printed PSNR as the unscaled result.
  EXPECT_EQ(psnr_of("96x64"), psnr_of("48x32")) << r.out;
  EXPECT_EQ(psnr_of("144x96"), psnr_of("48x32")) << r.out;
}

// ---- crops at the edges ---------------------------------------------------------

TEST_F(ToolTest, OddCropsReachingTheEdgeKeepTheRealPixels) {
  // Chroma planes are 10x7, since both sides are even.
  const int32_t w = 20, h = 14, cw = w / 2, ch = h / 2;
  write_bytes(path("in.y4m"), y4m_bytes(w, h, 1));
  const std::vector<uint8_t> in = y4m_bytes(w, h, 1);
  // With one frame, its luma plane starts one frame's bytes before the end of the file, just after
  // "FRAME\n".
  const uint8_t* y_in = in.data() + in.size() - size_t(w) * h - 2 * size_t(cw) * ch;
  const uint8_t* u_in = y_in + size_t(w) * h;
  // Every crop reaches the right or bottom edge, and most start at odd offsets. This includes a
  // single pixel at the corner, a one-row strip, a one-column strip and a crop at x = 3.
  for (const auto& [x, y, dw, dh] :
       {std::array{1, 1, 19, 13}, std::array{19, 13, 1, 1}, std::array{0, 13, 20, 1},
        std::array{19, 0, 1, 14}, std::array{3, 1, 17, 13}}) {
    const std::string crop = std::to_string(x) + "," + std::to_string(y) + "," +
                             std::to_string(dw) + "," + std::to_string(dh);
    SCOPED_TRACE(crop);
    Result r = run({"convert", path("in.y4m"), path("out.y4m"), "--crop", crop, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> out = read_bytes(path("out.y4m"));
    // For 19x13 this is 247 + 2 * 10 * 7 = 387. For 1x1 it is 1 + 2 = 3.
    const size_t frame = size_t(dw) * dh + 2 * size_t((dw + 1) / 2) * ((dh + 1) / 2);
    ASSERT_GE(out.size(), frame);
    // The output is a single frame, so it is the last `frame` bytes whatever the header length.
    const uint8_t* y_out = out.data() + out.size() - frame;
    // Every luma sample, the last column and row included, is the source's own.
    for (int32_t row = 0; row < dh; ++row)
      for (int32_t col = 0; col < dw; ++col)
        ASSERT_EQ(y_out[row * dw + col], y_in[(y + row) * w + x + col]) << col << "," << row;
    // A 1x1 frame holds one luma byte, then U, then V, so y_out[1] is U. For the crop at 19,13 it
    // must equal source chroma row 6, column 9, index 69.
    if (dw == 1 && dh == 1) {  // one pixel: its own chroma
      EXPECT_EQ(y_out[1], u_in[(y / 2) * cw + x / 2]);
    }
  }
}

// ---- PNG depths ------------------------------------------------------------------

// A PNG written with libpng's low-level interface: no gAMA or sRGB chunk unless asked.
void write_plain_png(const std::string& file, int32_t w, int32_t h, int depth, int color_type,
                     const std::vector<std::vector<uint8_t>>& rows) {
  // The ASSERT returns from this void function on failure, before libpng is touched.
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // Only IHDR and the rows are written, so the file has no gamma or colour-space chunk. The tool
  // must then read the samples as they stand.
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each row must hold w samples at `depth` bits for `color_type`. For 16-bit the samples are
  // big-endian.
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Both bytes of each sample equal v, so 64 becomes 0x4040, which reduces to 64 at 8 bits.
TEST_F(ToolTest, UntaggedSixteenBitPngKeepsItsLevels) {
  // Greys 64, 128, 192 as 16-bit samples (big-endian), no gamma tag: read as they are.
  std::vector<uint8_t> row(6), rgba(24);
  for (int x = 0; x < 3; ++x) {
    const auto v = static_cast<uint8_t>(64 * (x + 1));
    row[2 * x] = row[2 * x + 1] = v;
    // The same in RGB with alpha, half transparent: colour kept, not darkened.
    for (int b = 0; b < 6; ++b) rgba[8 * x + b] = v;
    // Alpha 0x8000 is about half. The test expects the colour bytes back as they are, with no
    // blend against black.
    rgba[8 * x + 6] = 0x80;
    rgba[8 * x + 7] = 0x00;
  }
  write_plain_png(path("grey16.png"), 3, 2, 16, PNG_COLOR_TYPE_GRAY, {row, row});
  write_plain_png(path("rgba16.png"), 3, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, {rgba});
  for (const char* name : {"grey16.png", "rgba16.png"}) {
    SCOPED_TRACE(name);
    Result r = run({"convert", path(name), path("out.png"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::RgbImage out = read_png_rgb(path("out.png"));
    ASSERT_EQ(out.width, 3);
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.at(x, 0)[c], 64 * (x + 1), 1) << x;
  }
  Result info = run({"info", path("grey16.png")});
  EXPECT_NE(info.out.find("grey, 16-bit (no gamma tag)"), std::string::npos) << info.out;
  // Eight 1-bit pixels packed into the single byte of the row.
  write_plain_png(path("mono.png"), 8, 1, 1, PNG_COLOR_TYPE_GRAY, {{0x5A}});
  info = run({"info", path("mono.png")});
  EXPECT_NE(info.out.find("grey, 1-bit"), std::string::npos) << info.out;
}

// ---- colour spaces, default palette ------------------------------------------------

// The library's conversion of one even-sized i420 frame to rgb32 (rows without
// padding) through a context in the given colour space.
std::vector<uint8_t> library_rgb32(std::vector<uint8_t> i420, int32_t w, int32_t h, int32_t matrix,
                                   int32_t range) {
  // Takes the frame by value. The context carries the colour space, so each call builds and frees
  // its own and no setting leaks between calls.
  CkContext* ctx = CkContextCreate();
  EXPECT_EQ(CkSetColorSpace(ctx, matrix, range), 0);
  std::vector<uint8_t> dst(size_t(w) * h * 4);
  // The source pitch is w and the destination pitch is w * 4, so neither has padding. The source
  // must be the even-sized one-buffer i420 layout.
  SurfaceWindow d{dst.data(), w, h, w * 4, 0, 0, w, h};
  SurfaceWindow s{i420.data(), w, h, w, 0, 0, w, h};
  // Target format first, then source, with the destination window before the source window.
  EXPECT_EQ(CkConvert(ctx, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d, s), 0);
  CkContextDestroy(ctx);
  return dst;
}

// The expected matrix and range come from, in order of precedence: the options, then an
// XCOLORRANGE tag, then the frame size. Untagged 1280x720 gives BT.709 and 1264x704 gives BT.601.
TEST_F(ToolTest, YuvConvertsInTheColourSpaceOfTheInputOrTheOptions) {
  struct Case {
    const char* name;
    int32_t w, h;
    const char* tags;
    std::vector<std::string> args;
    int32_t matrix, range;
  };
  const Case cases[] = {
      {"small and untagged", 64, 48, "", {}, CK_MATRIX_BT601, CK_RANGE_LIMITED},
      {"tagged full range", 64, 48, " XCOLORRANGE=FULL", {}, CK_MATRIX_BT601, CK_RANGE_FULL},
      {"tagged limited range",
       64,
       48,
       " XCOLORRANGE=LIMITED",
       {},
       CK_MATRIX_BT601,
       CK_RANGE_LIMITED},
      {"--range over the tag",
       64,
       48,
       " XCOLORRANGE=FULL",
       {"--range", "limited"},
       CK_MATRIX_BT601,
       CK_RANGE_LIMITED},
      {"--matrix 709", 64, 48, "", {"--matrix", "709"}, CK_MATRIX_BT709, CK_RANGE_LIMITED},
      {"--matrix 2020 --range full",
       64,
       48,
       "",
       {"--matrix", "2020", "--range", "full"},
       CK_MATRIX_BT2020_NCL,
       CK_RANGE_FULL},
      {"HD size untagged", 1280, 720, "", {}, CK_MATRIX_BT709, CK_RANGE_LIMITED},
      {"below HD untagged", 1264, 704, "", {}, CK_MATRIX_BT601, CK_RANGE_LIMITED},
      {"HD size with --matrix 601",
       1280,
       720,
       "",
       {"--matrix", "601"},
       CK_MATRIX_BT601,
       CK_RANGE_LIMITED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = y4m_bytes(c.w, c.h, 1, c.tags);
    write_bytes(path("in.y4m"), file);
    std::vector<std::string> args = {"convert", path("in.y4m"), path("out.raw"),
                                     "--to",    "rgb32",        "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful run with -q writes nothing to stderr.
    EXPECT_EQ(r.err, "");
    const size_t frame = size_t(c.w) * c.h * 3 / 2;
    // The file holds one frame, so its last w * h * 3 / 2 bytes are the i420 data.
    const std::vector<uint8_t> i420(file.end() - static_cast<ptrdiff_t>(frame), file.end());
    const std::vector<uint8_t> expected = library_rgb32(i420, c.w, c.h, c.matrix, c.range);
    const std::vector<uint8_t> got = read_bytes(path("out.raw"));
    EXPECT_TRUE(got == expected);
    // The picture tells the colour spaces apart: the other matrix and the other range
    // give other bytes.
    const int32_t other = c.matrix == CK_MATRIX_BT601 ? CK_MATRIX_BT709 : CK_MATRIX_BT601;
    // Without this check a picture too plain to reveal the colour space would let any choice pass.
    EXPECT_FALSE(got == library_rgb32(i420, c.w, c.h, other, c.range));
    // 1 - c.range is taken as the other range value.
    EXPECT_FALSE(got == library_rgb32(i420, c.w, c.h, c.matrix, 1 - c.range));
  }
}

TEST_F(ToolTest, Y4mOutputCarriesTheRangeItWasWrittenIn) {
  // All-white input: its luma shows the range directly, 235 in limited and 255 in full.
  tool::RgbImage white(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) std::memset(white.at(x, y), 255, 3);
  tool::write_png(path("white.png"), white);
  write_bytes(path("full.y4m"), y4m_bytes(16, 8, 1, " XCOLORRANGE=FULL"));
  struct Case {
    std::vector<std::string> args;
    const char* tag;
    int white_luma;  // -1: not a white picture
  };
  const Case cases[] = {
      {{path("white.png")}, "XCOLORRANGE=LIMITED", 235},
      {{path("white.png"), "--range", "full"}, "XCOLORRANGE=FULL", 255},
      {{path("white.png"), "--range", "auto"}, "XCOLORRANGE=LIMITED", 235},
      {{path("full.y4m")}, "XCOLORRANGE=FULL", -1},
      {{path("full.y4m"), "--range", "limited"}, "XCOLORRANGE=LIMITED", -1},
  };
  for (const auto& c : cases) {
    // The first element of each case is the input, and any remaining elements are options appended
    // after -q.
    std::vector<std::string> args = {"convert", c.args[0], path("out.y4m"), "-q"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    // When the case has options, c.args[2] is the value given to --range.
    SCOPED_TRACE(args[1] + (c.args.size() > 1 ? " " + c.args[2] : std::string()));
    Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string y4m = read_text(path("out.y4m"));
    const std::string header = y4m.substr(0, y4m.find('\n'));
    EXPECT_NE(header.find(c.tag), std::string::npos) << header;
    // The first and last positions agree only when COLORRANGE appears once, so the tool writes a
    // single range tag.
    EXPECT_EQ(header.find("COLORRANGE"), header.rfind("COLORRANGE")) << header;  // one tag
    if (c.white_luma >= 0) {
      // The first luma sample follows the header, its newline and the 6-byte "FRAME\n" marker.
      EXPECT_EQ(static_cast<uint8_t>(y4m[header.size() + 1 + 6]), c.white_luma);
    }
  }
  // `info` reads the tag back, and names the matrix the size implies.
  Result info = run({"info", path("full.y4m")});
  // full.y4m is 16x8, well below HD size, so BT.601 is expected together with the full range from
  // its tag.
  EXPECT_NE(info.out.find("read as BT.601 full range"), std::string::npos) << info.out;
}

TEST_F(ToolTest, DefaultPaletteWritesPng) {
  tool::write_png(path("in.png"), smooth_picture(32, 24));
  Result r = run(
      {"convert", path("in.png"), path("out.png"), "--to", "rgb8", "--palette", "default", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const tool::RgbImage img = read_png_rgb(path("out.png"));
  EXPECT_EQ(img.width, 32);
  // A low threshold, because a fixed palette quantises coarsely. It still fails on a blank,
  // shifted or wrongly mapped picture.
  EXPECT_GT(tool::psnr(img, smooth_picture(32, 24)), 15.0);
}

TEST(Md5, MatchesKnownDigests) {
  const std::string abc = "abc";
  // A null pointer with length 0 must give the empty-input digest without reading memory.
  EXPECT_EQ(tool::md5_hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(tool::md5_hex(reinterpret_cast<const uint8_t*>(abc.data()), 3),
            "900150983cd24fb0d6963f7d28e17f72");
  const std::string long_text(1000, 'a');
  // 1000 bytes span several 64-byte blocks, which tests block chaining and length padding beyond
  // one block.
  EXPECT_EQ(tool::md5_hex(reinterpret_cast<const uint8_t*>(long_text.data()), long_text.size()),
            "cabe45dcc9ae5b66ba86600cca6b8ba8");
}

}  // namespace
