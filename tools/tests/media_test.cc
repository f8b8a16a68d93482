// End-to-end tests of the tool's JPEG and video inputs and of its progress line. The
// JPEGs are written here with libjpeg, the clips encoded here with libavcodec's own
// encoders (FFV1, lossless, in Matroska; MPEG-4 Part 2 in MP4).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chromakit.h"
#include "image_io.h"
#include "library.h"
#include "pixels.h"
#include "tool_runner.h"

#ifdef CK_TOOL_JPEG
#include <jpeglib.h>
#endif
#ifdef CK_TOOL_VIDEO
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}
#endif

namespace {

namespace fs = std::filesystem;

using tool_test::read_text;
using tool_test::Result;

class MediaTest : public tool_test::ToolFixture {
 protected:
  // Every file a test writes or reads lives in the fixture's folder dir_.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A failed run: status 1, one line naming `message`, and the folder unchanged.
  void expect_clean_failure(const std::vector<std::string>& args, const std::string& message) {
    // The folder is listed before and after the run, so any output or temporary file left by a
    // failed conversion makes the comparison fail.
    const auto before = listing();
    const Result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // Exactly one newline in standard error means the failure is reported on a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(listing(), before) << "output or temporary files left behind";
  }
};

// Smooth colour areas with one sharp edge: survives JPEG and 4:2:0 well.
[[maybe_unused]] tool::RgbImage picture(int32_t w, int32_t h) {
  tool::RgbImage img(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      // Red rises from 40 to 210 across the width, green steps from 60 to 190 at one third of it,
      // and blue falls from 200 to 50 down the height. w and h must be above 1, as both appear as
      // divisors.
      p[0] = static_cast<uint8_t>(40 + 170 * x / (w - 1));
      p[1] = static_cast<uint8_t>(x < w / 3 ? 60 : 190);
      p[2] = static_cast<uint8_t>(200 - 150 * y / (h - 1));
    }
  }
  return img;
}

[[maybe_unused]] tool::RgbImage read_png_rgb(const std::string& p) {
  // The palette is default, so known is false; frame_to_rgb would refuse an rgb8 frame, and only
  // PNGs read into other RGB layouts can pass through here.
  return tool::frame_to_rgb(tool::read_png(p), tool::ToolPalette{});
}

// ---- JPEG ------------------------------------------------------------------------
#ifdef CK_TOOL_JPEG

struct JpegOptions {
  // The fields are listed in brace-initialisation order, which the cases below depend on: {h_samp,
  // v_samp, grey, cmyk, progressive, orientation}.
  int h_samp = 2, v_samp = 2;  // luma sampling factors; chroma is 1 x 1
  bool grey = false, cmyk = false, progressive = false;
  int orientation = 0;  // EXIF tag written when not 0
};

void write_jpeg(const std::string& file, const tool::RgbImage& img, const JpegOptions& o) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(file.c_str(), "wb");
  // ASSERT_NE returns from this void function on failure, so the test stops before any libjpeg
  // output call.
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(img.width);
  c.image_height = static_cast<JDIMENSION>(img.height);
  c.input_components = o.grey ? 1 : o.cmyk ? 4 : 3;
  c.in_color_space = o.grey ? JCS_GRAYSCALE : o.cmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults must come after the colour space is set and before the sampling factors,
  // which it would otherwise reset.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // Only the luma factors are changed; greyscale has one component and CMYK keeps the defaults.
  if (!o.grey && !o.cmyk) {
    c.comp_info[0].h_samp_factor = o.h_samp;
    c.comp_info[0].v_samp_factor = o.v_samp;
  }
  if (o.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg accepts markers only between jpeg_start_compress and the first scanline, so the EXIF
  // block is written here.
  if (o.orientation != 0) {
    // "Exif\0\0", little-endian TIFF header, IFD0 with one SHORT entry: orientation.
    const uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                            0,   'I',  'I',  42,  0,
                            8,   0,    0,    0,   1,
                            0,   0x12, 0x01, 3,   0,
                            1,   0,    0,    0,   static_cast<uint8_t>(o.orientation),
                            0,   0,    0,    0,   0,
                            0,   0};
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
  }
  std::vector<uint8_t> row(size_t(img.width) * c.input_components);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = img.at(0, static_cast<int32_t>(c.next_scanline));
    for (int32_t x = 0; x < img.width; ++x) {
      const uint8_t* p = src + 3 * x;
      if (o.grey) {
        // Integer luma with weights summing to 256, rounded: white gives (255·256 + 128) >> 8 =
        // 255. The greyscale test rebuilds its expected picture with the same formula.
        row[x] = static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
      } else if (o.cmyk) {
        // CMYK is written inverted, with K = 0, so that the reader meets a well-formed
        // four-component file it must refuse.
        for (int k = 0; k < 3; ++k) row[4 * x + k] = static_cast<uint8_t>(255 - p[k]);
        row[4 * x + 3] = 0;
      } else {
        std::memcpy(&row[3 * x], p, 3);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

TEST_F(MediaTest, JpegDecodesInEverySubsamplingAndProgressive) {
  const tool::RgbImage src = picture(61, 37);
  struct Case {
    const char* name;
    JpegOptions options;
  };
  // Each case sets only the luma factors, so {2, 1} is 4:2:2 and {2, 2} is 4:2:0.
  const std::vector<Case> cases = {{"4:4:4", {1, 1}},
                                   {"4:2:2", {2, 1}},
                                   {"4:2:0", {2, 2}},
                                   {"4:2:0 progressive", {2, 2, false, false, true}},
                                   {"greyscale", {2, 2, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_jpeg(path("in.jpg"), src, c.options);
    const Result r = run({"convert", path("in.jpg"), path("out.png"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::RgbImage out = read_png_rgb(path("out.png"));
    ASSERT_EQ(out.width, src.width);
    ASSERT_EQ(out.height, src.height);
    tool::RgbImage expected = src;
    if (c.options.grey) {
      for (size_t i = 0; i < expected.rgb.size(); i += 3) {
        const uint8_t* p = &src.rgb[i];
        const auto v = static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
        expected.rgb[i] = expected.rgb[i + 1] = expected.rgb[i + 2] = v;
      }
    }
    // A PSNR threshold of 30 dB allows for JPEG loss at quality 95 and for chroma subsampling.
    EXPECT_GT(tool::psnr(out, expected), 30.0);
  }
  // And through a YUV target, as a photo becomes a video frame.
  // The YUV keeps the JPEG's full range, tagged, and reads back as full range.
  const Result y = run({"convert", path("in.jpg"), path("out.y4m"), "-q"});
  ASSERT_EQ(y.status, 0) << y.err;
  const std::string y4m = read_text(path("out.y4m"));
  EXPECT_NE(y4m.substr(0, y4m.find('\n')).find(" XCOLORRANGE=FULL"), std::string::npos);
  const Result back = run({"convert", path("out.y4m"), path("back.png"), "-q"});
  ASSERT_EQ(back.status, 0) << back.err;
  const Result direct = run({"convert", path("in.jpg"), path("direct.png"), "-q"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  // back.png is compared with a direct decode rather than with the source, so only the loss added
  // by the YUV detour is measured.
  EXPECT_GT(tool::psnr(read_png_rgb(path("back.png")), read_png_rgb(path("direct.png"))), 35.0);
}

TEST_F(MediaTest, JpegOrientationIsApplied) {
  const tool::RgbImage src = picture(40, 24);
  const int32_t w = src.width, h = src.height;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // Where stored pixel (x, y) is shown, for each EXIF orientation.
    const bool turned = orientation >= 5;
    // Orientations 5 to 8 swap width and height. Orientation 3, for example, shows stored (0, 0)
    // at (39, 23).
    tool::RgbImage expected(turned ? h : w, turned ? w : h);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const std::pair<int32_t, int32_t> shown[] = {
            {x, y}, {w - 1 - x, y}, {w - 1 - x, h - 1 - y}, {x, h - 1 - y},
            {y, x}, {h - 1 - y, x}, {h - 1 - y, w - 1 - x}, {y, w - 1 - x}};
        const auto [dx, dy] = shown[orientation - 1];
        std::memcpy(expected.at(dx, dy), src.at(x, y), 3);
      }
    }
    // 4:4:4 sampling keeps chroma loss out of the geometry check; orientation 1 is still written
    // as a tag because it is not 0.
    write_jpeg(path("in.jpg"), src, {1, 1, false, false, false, orientation});
    const Result r = run({"convert", path("in.jpg"), path("out.png"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::RgbImage out = read_png_rgb(path("out.png"));
    ASSERT_EQ(out.width, expected.width);
    ASSERT_EQ(out.height, expected.height);
    EXPECT_GT(tool::psnr(out, expected), 30.0);
    const Result info = run({"info", path("in.jpg")});
    // info must report the stored tag value itself.
    EXPECT_NE(info.out.find("orientation " + std::to_string(orientation)), std::string::npos)
        << info.out;
  }
}

TEST_F(MediaTest, BadJpegsAreRefusedWithoutOutput) {
  write_jpeg(path("good.jpg"), picture(200, 150), {});
  const std::string good = read_text(path("good.jpg"));
  // Keeping two thirds of the file drops its end, including the end-of-image marker.
  std::ofstream(path("cut.jpg"), std::ios::binary) << good.substr(0, good.size() * 2 / 3);
  std::string corrupt = good;
  // A run of 64 fill bytes followed by the byte 1 is placed in the middle of the file. Only the
  // "JPEG data" prefix is required, so either damaged-data wording passes.
  for (size_t i = good.size() / 3; i < good.size() / 3 + 64; ++i) corrupt[i] = '\xFF';
  corrupt[good.size() / 3 + 64] = '\x01';
  std::ofstream(path("corrupt.jpg"), std::ios::binary) << corrupt;
  write_jpeg(path("cmyk.jpg"), picture(16, 16), {1, 1, false, true});
  expect_clean_failure({"convert", path("cut.jpg"), path("out.png")},
                       "cut.jpg: JPEG data is damaged or truncated");
  expect_clean_failure({"convert", path("corrupt.jpg"), path("out.png")}, "corrupt.jpg: JPEG data");
  expect_clean_failure({"convert", path("cmyk.jpg"), path("out.png")},
                       "cmyk.jpg: CMYK JPEGs are not supported");
}

#endif  // CK_TOOL_JPEG

// ---- video -----------------------------------------------------------------------
#ifdef CK_TOOL_VIDEO

// I420 frame f of a w x h clip: moving gradients, chroma in range.
std::vector<uint8_t> clip_frame(int32_t w, int32_t h, int f) {
  // Chroma planes round up, so a 47 x 31 frame has 24 x 16 chroma samples.
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> v(size_t(w) * h + 2 * size_t(cw) * ch);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      v[size_t(y) * w + x] = static_cast<uint8_t>(20 + (x * 3 + y * 2 + f * 17) % 200);
  uint8_t* u = v.data() + size_t(w) * h;
  uint8_t* vv = u + size_t(cw) * ch;
  for (int32_t y = 0; y < ch; ++y) {
    for (int32_t x = 0; x < cw; ++x) {
      u[size_t(y) * cw + x] = static_cast<uint8_t>(60 + (x * 5 + f * 9) % 130);
      vv[size_t(y) * cw + x] = static_cast<uint8_t>(70 + (y * 6 + f * 13) % 120);
    }
  }
  return v;
}

struct ClipOptions {
  // Defaults give a 10-frame, 48 x 32, 10 fps lossless Matroska clip; expect_frames assumes the
  // same size.
  const char* container = "matroska";
  AVCodecID codec = AV_CODEC_ID_FFV1;
  AVPixelFormat pix_fmt = AV_PIX_FMT_YUV420P;
  int32_t width = 48, height = 32;
  int frames = 10;
  int rate = 10;
  bool audio_only = false;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

// Encodes `frames` frames of clip_frame (or writes one silent audio stream only).
void make_clip(const std::string& file, const ClipOptions& o) {
  AVFormatContext* fmt = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&fmt, nullptr, o.container, file.c_str()), 0);
  ASSERT_GE(avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE), 0);
  AVStream* st = avformat_new_stream(fmt, nullptr);
  if (o.audio_only) {
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    st->codecpar->sample_rate = 8000;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
    st->codecpar->format = AV_SAMPLE_FMT_S16;
    st->time_base = {1, 8000};
    ASSERT_GE(avformat_write_header(fmt, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < 5; ++i) {
      // Each packet is 1600 bytes of silence, which is 800 mono 16-bit samples, or 0.1 s at 8000
      // Hz.
      ASSERT_GE(av_new_packet(pkt, 1600), 0);
      std::memset(pkt->data, 0, 1600);
      pkt->pts = pkt->dts = i * 800;
      pkt->duration = 800;
      pkt->stream_index = 0;
      // avformat_write_header may have replaced the stream's time base, so timestamps are
      // converted from the 1/8000 they were written in.
      av_packet_rescale_ts(pkt, {1, 8000}, st->time_base);
      ASSERT_GE(av_interleaved_write_frame(fmt, pkt), 0);
    }
    av_packet_free(&pkt);
  } else {
    const AVCodec* codec = avcodec_find_encoder(o.codec);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = o.width;
    enc->height = o.height;
    enc->pix_fmt = o.pix_fmt;
    enc->time_base = {1, o.rate};
    enc->framerate = {o.rate, 1};
    enc->colorspace = o.matrix;
    enc->color_trc = o.transfer;
    // The clips are tagged as limited range, which info reports as "range limited".
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->gop_size = 4;
    if (o.codec == AV_CODEC_ID_MPEG4) enc->bit_rate = 2000000;
    // Containers that keep codec headers globally need the encoder to produce them as extradata,
    // before avcodec_open2.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
    // Stream parameters are copied only after the encoder is opened, because opening fills in
    // fields such as extradata.
    ASSERT_GE(avcodec_parameters_from_context(st->codecpar, enc), 0);
    // This is only a request; the muxer may change the time base in avformat_write_header, which
    // is why drain rescales every packet.
    st->time_base = enc->time_base;
    ASSERT_GE(avformat_write_header(fmt, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = o.pix_fmt;
    frame->width = o.width;
    frame->height = o.height;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
      // Collects every packet the encoder has ready; any other return code, including "needs more
      // input", ends the loop.
      while (avcodec_receive_packet(enc, pkt) == 0) {
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        av_interleaved_write_frame(fmt, pkt);
      }
    };
    for (int f = 0; f < o.frames; ++f) {
      // The encoder may still hold a reference to the previous buffer, so the frame is made
      // writable before it is overwritten.
      ASSERT_GE(av_frame_make_writable(frame), 0);
      const auto pixels = clip_frame(o.width, o.height, f);
      const int32_t cw = (o.width + 1) / 2, ch = (o.height + 1) / 2;
      const bool full_chroma = o.pix_fmt == AV_PIX_FMT_YUV444P;
      if (o.pix_fmt == AV_PIX_FMT_YUV420P10LE) {
        // 10-bit planes: each 8-bit sample v as the code 4 v.
        auto put = [&](int p, int32_t x, int32_t y, uint8_t v) {
          // Sample 219 becomes code 876, so the 10-bit clip carries exactly the 8-bit values
          // scaled by 4.
          const uint16_t code = static_cast<uint16_t>(4 * v);
          std::memcpy(frame->data[p] + y * frame->linesize[p] + 2 * x, &code, 2);
        };
        for (int32_t y = 0; y < o.height; ++y)
          for (int32_t x = 0; x < o.width; ++x) put(0, x, y, pixels[size_t(y) * o.width + x]);
        for (int p = 1; p <= 2; ++p)
          for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x)
              put(p, x, y, pixels[size_t(o.width) * o.height + (p - 1) * size_t(cw) * ch + size_t(y) * cw + x]);
        frame->pts = f;
        ASSERT_GE(avcodec_send_frame(enc, frame), 0);
        drain();
        continue;
      }
      for (int32_t y = 0; y < o.height; ++y) {
        std::memcpy(frame->data[0] + y * frame->linesize[0], &pixels[size_t(y) * o.width], o.width);
        for (int p = 1; p <= 2; ++p) {
          const uint8_t* plane = &pixels[size_t(o.width) * o.height + (p - 1) * size_t(cw) * ch];
          if (full_chroma) {
            for (int32_t x = 0; x < o.width; ++x)
              frame->data[p][y * frame->linesize[p] + x] = plane[size_t(y / 2) * cw + x / 2];
          } else if (y < ch) {
            std::memcpy(frame->data[p] + y * frame->linesize[p], plane + size_t(y) * cw, cw);
          }
        }
      }
      frame->pts = f;
      ASSERT_GE(avcodec_send_frame(enc, frame), 0);
      drain();
    }
    // A null frame starts the flush, and the drain that follows collects the delayed packets.
    avcodec_send_frame(enc, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
  }
  ASSERT_GE(av_write_trailer(fmt), 0);
  avio_closep(&fmt->pb);
  avformat_free_context(fmt);
}

// The frames of a Y4M file written by the tool, as file bytes without the markers.
std::vector<std::vector<uint8_t>> y4m_frames(const std::string& file, int32_t w, int32_t h) {
  const std::string text = read_text(file);
  // The size of one I420 frame, with chroma rounded up as in clip_frame.
  const size_t frame = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
  std::vector<std::vector<uint8_t>> frames;
  // Skips the header line. Each frame is assumed to start with a bare "FRAME\n", with no frame
  // parameters.
  size_t pos = text.find('\n') + 1;
  // A trailing partial frame is not returned.
  while (pos + 6 + frame <= text.size()) {
    pos += 6;  // "FRAME\n"
    frames.emplace_back(text.begin() + long(pos), text.begin() + long(pos + frame));
    pos += frame;
  }
  return frames;
}

// A Y4M file of the tool holds exactly clip frames `expected` (FFV1 is lossless).
void expect_frames(const std::vector<int>& expected, const std::string& out, int32_t w = 48,
                   int32_t h = 32) {
  const auto frames = y4m_frames(out, w, h);
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(frames[i], clip_frame(w, h, expected[i])) << "frame " << i;
}

TEST_F(MediaTest, LosslessClipFramesReachTheLibraryUnchanged) {
  make_clip(path("clip.mkv"), {});
  // To Y4M: the decoded frames, untouched.
  Result r = run({"convert", path("clip.mkv"), path("out.y4m"), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<int> all(10);
  for (int i = 0; i < 10; ++i) all[i] = i;
  expect_frames(all, path("out.y4m"));
  // Odd sizes: chroma planes rounded up, as in Y4M.
  make_clip(path("odd.mkv"), {.width = 47, .height = 31, .frames = 2});
  r = run({"convert", path("odd.mkv"), path("odd.y4m"), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_frames({0, 1}, path("odd.y4m"), 47, 31);
  // The header must carry the clip's size and its 10/1 rate in the form F10:1.
  EXPECT_EQ(read_text(path("out.y4m")).rfind("YUV4MPEG2 W48 H32 F10:1 ", 0), 0u);

  // To PNG frames, scaled: each is the library's own i420_to_rgb24 of the frame.
  r = run({"convert", path("clip.mkv"), path("f-%02d.png"), "--scale", "72x48", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  ConverterFn fn = tool::lib::find_converter(COLOR_FORMAT_I420, COLOR_FORMAT_RGB24);
  ASSERT_NE(fn, nullptr);
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(f);
    auto pixels = clip_frame(48, 32, f);
    const SurfaceWindow src{pixels.data(), 48, 32, 48, 0, 0, 48, 32};
    std::vector<uint8_t> rgb(72 * 3 * 48);
    const SurfaceWindow dst{rgb.data(), 72, 48, 72 * 3, 0, 0, 72, 48};
    // The library converts the 48 x 32 frame straight into a 72 x 48 window. The PNG must match
    // this bit for bit, so the tool is shown to scale through the same converter.
    ASSERT_EQ(tool::lib::run_converter(fn, dst, src), 0);
    const tool::RgbImage png = read_png_rgb(
        path("f-" + std::string(f + 1 < 10 ? "0" : "") + std::to_string(f + 1) + ".png"));
    ASSERT_EQ(png.width, 72);
    for (size_t i = 0; i < rgb.size(); i += 3) {  // rgb24 is B G R in memory
      ASSERT_EQ(png.rgb[i], rgb[i + 2]) << i;
      ASSERT_EQ(png.rgb[i + 1], rgb[i + 1]) << i;
      ASSERT_EQ(png.rgb[i + 2], rgb[i]) << i;
    }
  }
}

TEST_F(MediaTest, StartFramesAndEverySelectFrames) {
  make_clip(path("clip.mkv"), {});
  struct Case {
    std::vector<std::string> options;
    std::vector<int> frames;
  };
  const std::vector<Case> cases = {
      {{"--start", "3", "--frames", "2"}, {3, 4}},     {{"--start", "0.5s"}, {5, 6, 7, 8, 9}},
      {{"--start", "0:00.7", "--every", "2"}, {7, 9}}, {{"--every", "3"}, {0, 3, 6, 9}},
      {{"--every", "4", "--frames", "2"}, {0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    std::vector<std::string> args = {"convert", path("clip.mkv"), path("out.y4m"), "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_frames(c.frames, path("out.y4m"));
  }
  // The same selection code serves Y4M input, whose frame rate becomes 10/2.
  ASSERT_EQ(run({"convert", path("clip.mkv"), path("all.y4m"), "-q"}).status, 0);
  const Result y =
      run({"convert", path("all.y4m"), path("out.y4m"), "-q", "--start", "0.5s", "--every", "2"});
  ASSERT_EQ(y.status, 0) << y.err;
  expect_frames({5, 7, 9}, path("out.y4m"));
  EXPECT_NE(read_text(path("out.y4m")).find(" F5:1 "), std::string::npos);
  const Result past = run({"convert", path("all.y4m"), path("x.y4m"), "--start", "10"});
  // Frame 10 is past the last of the 10 frames, so the exact count refuses it before anything is
  // written.
  EXPECT_EQ(past.status, 2);
  EXPECT_FALSE(fs::exists(path("x.y4m")));
}

TEST_F(MediaTest, LossyMp4DecodesCloseToTheSource) {
  make_clip(path("clip.mp4"), {"mp4", AV_CODEC_ID_MPEG4});
  const Result r = run({"convert", path("clip.mp4"), path("out.y4m"), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The MP4 muxer may hold one frame fewer than were encoded (the encoder's last one).
  const auto frames = y4m_frames(path("out.y4m"), 48, 32);
  // The lower bound of 9 allows for the one frame the MP4 muxer may leave out.
  EXPECT_GE(frames.size(), 9u);
  EXPECT_LE(frames.size(), 10u);
  for (int f = 0; f < int(frames.size()); ++f) {
    const auto want = clip_frame(48, 32, f);
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i) sum += std::pow(double(frames[f][i]) - want[i], 2);
    // This is PSNR over all planes of one frame: 10·log10(255²·N / sum) equals 10·log10(255² /
    // mse). The sum is floored at 1, so an exact frame does not take the log of infinity.
    EXPECT_GT(10 * std::log10(255.0 * 255.0 * want.size() / std::max(sum, 1.0)), 28.0) << f;
  }
}

TEST_F(MediaTest, InfoShowsStreamsAndColours) {
  make_clip(path("clip.mkv"), {.matrix = AVCOL_SPC_BT709});
  const Result r = run({"info", path("clip.mkv")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each fragment comes from what make_clip set: the BT.709 tag, the limited range, and 4:2:0
  // 8-bit FFV1 read as i420.
  for (const char* part : {"Matroska", "stream 0: video, ffv1, 48x32", "10 fps (10/1)", "yuv420p",
                           "matrix bt709", "range limited", "read as i420"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// A 10-bit clip (HEVC Main 10 and AV1 decode to this layout): read as I010, shown by
// info with its HDR transfer, and converted frame by frame with the library's
// i010_to_rgb24, with a note that HDR is not tone-mapped.
TEST_F(MediaTest, TenBitClipsConvertStraightToRgb) {
  make_clip(path("clip10.mkv"),
            {.pix_fmt = AV_PIX_FMT_YUV420P10LE, .frames = 3, .transfer = AVCOL_TRC_SMPTE2084});
  const Result info = run({"info", path("clip10.mkv")});
  ASSERT_EQ(info.status, 0) << info.err;
  for (const char* part : {"yuv420p10le", "transfer PQ", "not tone-mapped", "read as i010"})
    EXPECT_NE(info.out.find(part), std::string::npos) << part << "\n" << info.out;

  const Result r = run({"convert", path("clip10.mkv"), path("t-%d.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("not tone-mapped"), std::string::npos) << r.err;
  ConverterFn fn = tool::lib::find_converter(COLOR_FORMAT_I010, COLOR_FORMAT_RGB24);
  ASSERT_NE(fn, nullptr);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const auto pixels = clip_frame(48, 32, f);
    // This rebuilds what the clip holds: little-endian 16-bit codes equal to 4 times each 8-bit
    // sample, in the same I420 plane order.
    std::vector<uint8_t> i010(pixels.size() * 2);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint16_t code = static_cast<uint16_t>(4 * pixels[i]);
      std::memcpy(&i010[2 * i], &code, 2);
    }
    // A 48-sample row of 2-byte samples has a pitch of 96 bytes.
    const SurfaceWindow src{i010.data(), 48, 32, 96, 0, 0, 48, 32};
    std::vector<uint8_t> rgb(48 * 3 * 32);
    const SurfaceWindow dst{rgb.data(), 48, 32, 48 * 3, 0, 0, 48, 32};
    ASSERT_EQ(tool::lib::run_converter(fn, dst, src), 0);
    const tool::RgbImage png = read_png_rgb(path("t-" + std::to_string(f + 1) + ".png"));
    ASSERT_EQ(png.width, 48);
    for (size_t i = 0; i < rgb.size(); i += 3) {  // rgb24 is B G R in memory
      ASSERT_EQ(png.rgb[i], rgb[i + 2]) << i;
      ASSERT_EQ(png.rgb[i + 2], rgb[i]) << i;
    }
  }
}

TEST_F(MediaTest, BadClipsAreRefusedWithoutOutput) {
  make_clip(path("clip.mkv"), {});
  const std::string whole = read_text(path("clip.mkv"));
  // Cutting off the last third leaves the Matroska file without its end, so decoding must fail
  // partway through.
  std::ofstream(path("cut.mkv"), std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
  make_clip(path("audio.mkv"), {.audio_only = true});
  make_clip(path("c444.mkv"), {.pix_fmt = AV_PIX_FMT_YUV444P});
  // Each bad input is tried with a single-file output and with a numbered PNG series, and neither
  // may leave files behind.
  for (const char* out : {"out.y4m", "f-%d.png"}) {
    SCOPED_TRACE(out);
    expect_clean_failure({"convert", path("cut.mkv"), path(out)},
                         "cut.mkv: video data is damaged or truncated");
    expect_clean_failure({"convert", path("audio.mkv"), path(out)},
                         "audio.mkv: file holds no video stream");
    expect_clean_failure({"convert", path("c444.mkv"), path(out)},
                         "c444.mkv: decoded pixel format yuv444p is not supported");
  }
}

#endif  // CK_TOOL_VIDEO

// A tool built without an input says what to install, for that input only.
TEST_F(MediaTest, MissingInputsNameWhatToInstall) {
  // Only four leading bytes are written; the expected messages require that they are enough for
  // the files to be taken as a JPEG and as a video.
  std::ofstream(path("photo.jpg"), std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4);
  std::ofstream(path("clip.mkv"), std::ios::binary) << std::string("\x1A\x45\xDF\xA3", 4);
#ifndef CK_TOOL_JPEG
  expect_clean_failure({"convert", path("photo.jpg"), path("out.png")},
                       "built without JPEG input: install libjpeg62-turbo-dev");
#endif
#ifndef CK_TOOL_VIDEO
  expect_clean_failure({"convert", path("clip.mkv"), path("out.png")},
                       "built without video input: install libavformat-dev");
#endif
#if defined(CK_TOOL_JPEG) && defined(CK_TOOL_VIDEO)
  // With both inputs built in, there is nothing to check, and the test reports itself as skipped.
  GTEST_SKIP() << "both inputs are built in";
#endif
}

// ---- progress --------------------------------------------------------------------

// Runs the tool with standard output and error on a pseudo-terminal; returns all it wrote.
std::string run_on_terminal(const std::vector<std::string>& args) {
  int master = -1;
  // forkpty makes the pseudo-terminal the child's standard input, output and error, so the tool
  // sees a terminal on both output streams.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv;
    std::string tool = CK_TOOL_PATH;
    argv.push_back(tool.data());
    // execv needs writable char pointers, so the arguments are copied into strings the child owns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit leaves at once if exec fails, so the child never runs the test process's exit
    // handlers.
    _exit(127);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    text.append(buf, size_t(n));
  }
  int status = 0;
  // The child is reaped, but its exit status is not checked; the test judges only the text.
  waitpid(pid, &status, 0);
  close(master);
  return text;
}

TEST_F(MediaTest, ProgressOnlyOnATerminal) {
  std::string y4m = "YUV4MPEG2 W16 H16 F25:1\n";
  // Five 16 x 16 I420 frames of 384 bytes each, every frame filled with the single value 100 + f.
  for (int f = 0; f < 5; ++f) y4m += "FRAME\n" + std::string(16 * 16 * 3 / 2, char(100 + f));
  std::ofstream(path("in.y4m"), std::ios::binary) << y4m;
  const std::string shown = run_on_terminal({"convert", path("in.y4m"), path("a.y4m")});
  // On a terminal the progress line shows a count out of 5 and a rate. Both streams share the
  // pseudo-terminal, so the summary appears in the same text.
  EXPECT_NE(shown.find("/5 frames, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" fps"), std::string::npos) << shown;
  EXPECT_NE(shown.find("wrote 5 frames to"), std::string::npos) << shown;
  const Result r = run({"convert", path("in.y4m"), path("b.y4m")});
  ASSERT_EQ(r.status, 0) << r.err;
  // When its streams are not a terminal, the tool writes nothing to standard error, and the
  // summary goes to standard output.
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("wrote 5 frames to"), std::string::npos) << r.out;
}

}  // namespace
