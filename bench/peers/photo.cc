// Photographs from files for the benchmarks and the accuracy tool: PNG through libpng,
// JPEG through libjpeg(-turbo), binary PPM always; fitting a photograph to a size.
// Builds on picture.h only.
#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "picture.h"

#ifdef CK_HAVE_PNG
#include <png.h>
#endif
#ifdef CK_HAVE_JPEG
#include <jpeglib.h>
#endif

namespace ckbench {

namespace {

namespace fs = std::filesystem;

// Keeps an even-sized top-left part of a w x h RGB picture (the I420 layouts want even
// sizes).
bool finish(const std::string& path, int w, int h, std::vector<uint8_t> rgb, RgbPicture& pic,
            std::string& error) {
  // Below 2 x 2, rounding down to even would leave a side of zero.
  if (w < 2 || h < 2) {
    error = path + ": smaller than 2 x 2";
    return false;
  }
  pic.name = fs::path(path).filename().string();
  // Clearing bit 0 rounds down to even. A 1921 x 1081 source becomes 1920 x 1080, losing its last
  // column and row.
  pic.w = w & ~1;
  pic.h = h & ~1;
  pic.rgb.resize(static_cast<size_t>(pic.w) * pic.h * 3);
  // The rows are copied one by one because source rows are 3 * w bytes apart, while kept rows are
  // only 3 * pic.w bytes apart.
  for (int y = 0; y < pic.h; ++y)
    std::memcpy(&pic.rgb[static_cast<size_t>(y) * pic.w * 3], &rgb[static_cast<size_t>(y) * w * 3],
                static_cast<size_t>(pic.w) * 3);
  return true;
}

bool read_ppm(const std::string& path, RgbPicture& pic, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  // Reads the next header integer after skipping whitespace and any '#' comment lines, which the
  // PPM header allows between fields.
  auto next_int = [&](int& v) {
    f >> std::ws;
    while (f.peek() == '#') {
      std::string comment;
      std::getline(f, comment);
      f >> std::ws;
    }
    return static_cast<bool>(f >> v);
  };
  // Only P6 with maxval 255 is accepted. Each side is capped at 32768, so the allocation below
  // stays bounded.
  if (!(f >> magic) || magic != "P6" || !next_int(w) || !next_int(h) || !next_int(maxval) ||
      maxval != 255 || w < 1 || h < 1 || w > 1 << 15 || h > 1 << 15) {
    error = path + ": not an 8-bit binary PPM (P6)";
    return false;
  }
  // Consumes the single whitespace byte that ends the header; the pixel bytes start right after
  // it.
  f.get();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // A short read fails the stream and is reported as truncated. Bytes past w * h * 3 are ignored.
  if (!f.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) {
    error = path + ": truncated PPM";
    return false;
  }
  return finish(path, w, h, std::move(rgb), pic, error);
}

#ifdef CK_HAVE_PNG
// Through libpng's simplified reader, as 8-bit R G B (alpha composed onto black).
bool read_png(const std::string& path, RgbPicture& pic, std::string& error) {
  png_image image;
  // The simplified reader needs a zeroed png_image with its version set before begin_read.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return false;
  }
  // Setting the format after the header is read makes libpng deliver 8-bit RGB whatever the stored
  // colour type.
  image.format = PNG_FORMAT_RGB;
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE uses the format just set. The stride 0 passed below means rows are packed at 3
  // * w bytes, as finish expects.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  // The black background is what any alpha is composed onto. On failure the image is released here
  // before returning.
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return finish(path, w, h, std::move(rgb), pic, error);
}
#endif

#ifdef CK_HAVE_JPEG
// libjpeg reports fatal errors through error_exit, which must not return: jump back
// into read_jpeg with the message.
struct JpegError {
  // mgr must be the first member, so the jpeg_error_mgr pointer libjpeg holds can be cast back to
  // JpegError in jpeg_fail.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  // The message is formatted before the jump, while cinfo is still intact.
  err->mgr.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Baseline or progressive, colour or greyscale, decoded to 8-bit R G B. Only plain
// objects live in this frame across the jump; the pixels go to the caller's vector.
bool decode_jpeg(std::FILE* file, std::vector<uint8_t>& rgb, int& w, int& h, char* message) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  // setjmp returns nonzero when jpeg_fail jumps back. The decoder is then destroyed and its
  // message copied out for the caller.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::memcpy(message, err.message, sizeof err.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // CMYK and YCCK input is refused; every other colour space goes on to be decoded as RGB.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "CMYK JPEG");
    return false;
  }
  // Asks libjpeg for 3-byte RGB output, so each scanline is w * 3 bytes, the same row layout as
  // the PNG and PPM paths.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  w = static_cast<int>(cinfo.output_width);
  h = static_cast<int>(cinfo.output_height);
  rgb.resize(static_cast<size_t>(w) * h * 3);
  // Each scanline is written straight into its row of the vector, indexed by output_scanline,
  // which libjpeg advances.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(cinfo.output_scanline) * w * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool read_jpeg(const std::string& path, RgbPicture& pic, std::string& error) {
  // The unique_ptr closes the file on every return path, including after a decoding error.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {};
  if (!decode_jpeg(file.get(), rgb, w, h, message)) {
    error = path + ": " + message;
    return false;
  }
  return finish(path, w, h, std::move(rgb), pic, error);
}
#endif

bool has_picture_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  // Lower-cases the extension so that .JPG and .Png also match. Going through unsigned char keeps
  // tolower defined for bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".ppm";
}

}  // namespace

bool read_picture(const std::string& path, RgbPicture& pic, std::string& error) {
  // Zero-filled, so a file shorter than eight bytes matches neither signature and falls through to
  // the PPM reader.
  unsigned char magic[8] = {};
  {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      error = path + ": cannot open";
      return false;
    }
    f.read(reinterpret_cast<char*>(magic), sizeof magic);
  }
  // The decoder is chosen by the file's first bytes, not its extension. The PNG signature starts
  // with 0x89 followed by "PNG".
  if (magic[0] == 0x89 && std::memcmp(magic + 1, "PNG", 3) == 0) {
#ifdef CK_HAVE_PNG
    return read_png(path, pic, error);
#else
    error = path + ": PNG support was not built (install libpng-dev)";
    return false;
#endif
  }
  // 0xFF 0xD8 is the start-of-image marker that begins a JPEG stream.
  if (magic[0] == 0xFF && magic[1] == 0xD8) {
#ifdef CK_HAVE_JPEG
    return read_jpeg(path, pic, error);
#else
    error = path + ": JPEG support was not built (install libjpeg62-turbo-dev)";
    return false;
#endif
  }
  // Anything else goes to the PPM reader, which reports a file that is not P6.
  return read_ppm(path, pic, error);
}

std::vector<std::string> picture_files(const std::string& path) {
  std::vector<std::string> files;
  std::error_code ec;
  // Passing ec keeps a missing path from throwing. A missing path or a plain file is returned as
  // the only entry, so read_picture reports it.
  if (!fs::is_directory(path, ec)) {
    files.push_back(path);
    return files;
  }
  for (const auto& entry : fs::directory_iterator(path, ec))
    if (entry.is_regular_file(ec) && has_picture_extension(entry.path()))
      files.push_back(entry.path().string());
  // Sorting gives a stable order, since directory iteration order is unspecified.
  std::sort(files.begin(), files.end());
  return files;
}

RgbPicture fit_picture(const RgbPicture& src, int w, int h) {
  // The largest centred part of the source with the target's aspect ratio.
  int cw = src.w, ch = src.h;
  // Aspect ratios are compared by cross-multiplying in 64 bits. For example, 4000 x 3000 fitted to
  // 1920 x 1080 is not wider, so ch = 4000 * 1080 / 1920 = 2250, and a 4000 x 2250 crop starts at
  // y0 = 375.
  if (static_cast<int64_t>(src.w) * h > static_cast<int64_t>(src.h) * w)
    cw = static_cast<int>(static_cast<int64_t>(src.h) * w / h);
  else
    ch = static_cast<int>(static_cast<int64_t>(src.w) * h / w);
  // Keeps the crop at least one pixel on each side when the target's ratio is extreme.
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  const int x0 = (src.w - cw) / 2, y0 = (src.h - ch) / 2;

  RgbPicture out;
  out.name = src.name;
  out.w = w;
  out.h = h;
  out.rgb.resize(static_cast<size_t>(w) * h * 3);
  // Each output pixel is the mean of the source pixels its area covers (at least one:
  // enlarging repeats pixels).
  for (int y = 0; y < h; ++y) {
    // Output row y covers source rows y * ch / h up to (y + 1) * ch / h. With ch 2250 and h 1080,
    // row 1 covers rows 2 and 3, and the max forces one row when enlarging.
    const int sy0 = y0 + static_cast<int>(static_cast<int64_t>(y) * ch / h);
    const int sy1 = std::max(sy0 + 1, y0 + static_cast<int>(static_cast<int64_t>(y + 1) * ch / h));
    for (int x = 0; x < w; ++x) {
      const int sx0 = x0 + static_cast<int>(static_cast<int64_t>(x) * cw / w);
      const int sx1 =
          std::max(sx0 + 1, x0 + static_cast<int>(static_cast<int64_t>(x + 1) * cw / w));
      uint32_t sum[3] = {0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += src.pixel(sx, sy)[c];
      const uint32_t n = static_cast<uint32_t>((sy1 - sy0) * (sx1 - sx0));
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Adding n / 2 before dividing rounds the mean to the nearest value rather than down.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace ckbench
