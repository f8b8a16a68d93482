// Pipelines through chromakitconvert, headless: appsrc with known pictures, the
// element, appsink. Outputs are compared byte for byte with the library's own
// conversion of the same pictures.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "element.h"
#include "formats.h"
#include "settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Gst : public ::testing::Environment {
 public:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(ck_gst_convert_register(nullptr));
  }
};
const auto* const gst_env = ::testing::AddGlobalTestEnvironment(new Gst);

GstVideoInfo video_info(const char* format, int w, int h, const char* colorimetry = nullptr) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, gst_video_format_from_string(format), w, h);
  if (colorimetry != nullptr) gst_video_colorimetry_from_string(&info.colorimetry, colorimetry);
  return info;
}

std::string caps_string(const GstVideoInfo& info) {
  GstCaps* caps = gst_video_info_to_caps(&info);
  gchar* s = gst_caps_to_string(caps);
  std::string out = s;
  g_free(s);
  gst_caps_unref(caps);
  return out;
}

// A frame of random bytes in GStreamer's default layout for info.
Bytes random_frame(const GstVideoInfo& info, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(GST_VIDEO_INFO_SIZE(&info));
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

struct RunResult {
  std::vector<Bytes> frames;
  std::string error;  // the first error message on the bus
};

// Pushes frames of in through middle (by default chromakitconvert) into an appsink
// that takes out.
// With between, each frame is waited for at the sink and between(pipeline, i) runs
// after frame i.
RunResult run(const GstVideoInfo& in, const GstVideoInfo& out, const std::vector<Bytes>& frames,
              const std::string& middle = "chromakitconvert name=ck", const std::string& sink_caps = "",
              const std::function<void(GstElement*, size_t)>& between = nullptr) {
  const std::string desc = "appsrc name=src format=time ! " + middle +
                           " ! appsink name=sink sync=false wait-on-eos=false caps=\"" +
                           (sink_caps.empty() ? caps_string(out) : sink_caps) + "\"";
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(desc.c_str(), &err);
  EXPECT_EQ(err, nullptr) << (err ? err->message : "");
  RunResult r;
  if (pipeline == nullptr) return r;
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  GstCaps* in_caps = gst_video_info_to_caps(&in);
  gst_app_src_set_caps(GST_APP_SRC(src), in_caps);
  gst_caps_unref(in_caps);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstClockTime pts = 0;
  std::vector<GstSample*> samples;
  for (size_t i = 0; i < frames.size(); ++i) {
    GstBuffer* buf = gst_buffer_new_memdup(frames[i].data(), frames[i].size());
    GST_BUFFER_PTS(buf) = pts;
    GST_BUFFER_DURATION(buf) = GST_SECOND / 30;
    pts += GST_SECOND / 30;
    gst_app_src_push_buffer(GST_APP_SRC(src), buf);
    if (between) {
      if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND))
        samples.push_back(sample);
      between(pipeline, i);
    }
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (msg == nullptr) {
    r.error = "timeout";
  } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
    GError* e = nullptr;
    gst_message_parse_error(msg, &e, nullptr);
    r.error = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg))) + ": " + e->message;
    g_error_free(e);
  }
  if (msg != nullptr) gst_message_unref(msg);
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)) samples.push_back(sample);
  for (GstSample* sample : samples) {
    GstBuffer* buf = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &out, buf, GST_MAP_READ)) {
      ADD_FAILURE() << "output buffer does not map as " << caps_string(out);
      gst_sample_unref(sample);
      continue;
    }
    // Visible bytes of each plane, row after row (the frame's padding is not compared).
    Bytes visible;
    for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
      const uint8_t* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
      gint comps[GST_VIDEO_MAX_COMPONENTS];
      gst_video_format_info_component(out.finfo, p, comps);
      const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, comps[0]);
      const int row_bytes = GST_VIDEO_FRAME_COMP_WIDTH(&frame, comps[0]) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, comps[0]);
      for (int y = 0; y < rows; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
        visible.insert(visible.end(), row, row + row_bytes);
      }
    }
    gst_video_frame_unmap(&frame);
    r.frames.push_back(std::move(visible));
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(src);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return r;
}

const ckgst::Format& format_of(const GstVideoInfo& info) {
  const ckgst::Format* f = ckgst::find_format(GST_VIDEO_INFO_FORMAT(&info));
  EXPECT_NE(f, nullptr);
  return *f;
}

// A picture in the library's single-buffer layout (pitch as small as allowed).
struct LibraryPicture {
  ckgst::Layout layout;
  std::vector<uint32_t> words;
  uint8_t* base() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint8_t* comp(int c) {
    for (int32_t p = 0; p < layout.planes; ++p)
      if (layout.plane[p].comp == c) return base() + layout.plane[p].offset;
    return nullptr;
  }
  const ckgst::PlaneGeometry& plane_geometry(int c) const {
    for (int32_t p = 0; p < layout.planes; ++p)
      if (layout.plane[p].comp == c) return layout.plane[p];
    return layout.plane[0];
  }
};

LibraryPicture library_picture(const GstVideoInfo& info) {
  const ckgst::Format& f = format_of(info);
  LibraryPicture pic;
  pic.layout = ckgst::library_layout(f, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                     ckgst::library_pitch(f, GST_VIDEO_INFO_WIDTH(&info)));
  pic.words.assign((pic.layout.bytes + 3) / 4, 0);
  return pic;
}

// The component whose samples start a GStreamer plane (V for NV21's chroma plane;
// packed formats: the one plane, "component" 0).
int plane_comp(const GstVideoInfo& info, guint plane) {
  if (GST_VIDEO_INFO_N_PLANES(&info) == 1) return 0;
  gint comps[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(info.finfo, plane, comps);
  int first = comps[0];
  for (int i = 1; i < GST_VIDEO_MAX_COMPONENTS && comps[i] >= 0; ++i)
    if (GST_VIDEO_FORMAT_INFO_POFFSET(info.finfo, comps[i]) < GST_VIDEO_FORMAT_INFO_POFFSET(info.finfo, first))
      first = comps[i];
  return first;
}

// Copies a frame in GStreamer's default layout into the library's layout, or back.
void repack(const GstVideoInfo& info, Bytes& frame, LibraryPicture& pic, bool to_library) {
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    const ckgst::PlaneGeometry& s = pic.plane_geometry(plane_comp(info, p));
    for (int32_t y = 0; y < s.rows; ++y) {
      uint8_t* g = frame.data() + GST_VIDEO_INFO_PLANE_OFFSET(&info, p) +
                   static_cast<ptrdiff_t>(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, p);
      uint8_t* l = pic.base() + s.offset + static_cast<ptrdiff_t>(y) * s.pitch;
      if (to_library) {
        std::memcpy(l, g, static_cast<size_t>(s.row_bytes));
      } else {
        std::memcpy(g, l, static_cast<size_t>(s.row_bytes));
      }
    }
  }
}

// The visible bytes of a library picture, plane after plane in GStreamer's plane order.
Bytes visible(const GstVideoInfo& info, LibraryPicture& pic) {
  Bytes out;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    const ckgst::PlaneGeometry& s = pic.plane_geometry(plane_comp(info, p));
    for (int32_t y = 0; y < s.rows; ++y) {
      const uint8_t* row = pic.base() + s.offset + static_cast<ptrdiff_t>(y) * s.pitch;
      out.insert(out.end(), row, row + s.row_bytes);
    }
  }
  return out;
}

SurfaceWindow window_of(const GstVideoInfo& info, LibraryPicture& pic) {
  const int32_t w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  return SurfaceWindow{pic.base(), w, pic.layout.surface_height, pic.layout.plane[0].pitch, 0, 0, w, h};
}

// Library settings in the element's terms (videobalance's ranges).
struct Props {
  double brightness = 0, contrast = 1, saturation = 1, hue = 0, sharpness = 0;
  std::string text() const {
    return "brightness=" + std::to_string(brightness) + " contrast=" + std::to_string(contrast) +
           " saturation=" + std::to_string(saturation) + " hue=" + std::to_string(hue) +
           " sharpness=" + std::to_string(sharpness);
  }
};

// The library's own conversion of frame (GStreamer layout of in) into out, through a
// context with the settings: the registry's pair from the single buffer (from separate
// planes where only those convert), sharpening the luma of the YUV side.
Bytes reference(const GstVideoInfo& in, const GstVideoInfo& out, Bytes frame, const Props& props,
                ckgst::ColorSpace cs = {}) {
  const ckgst::Format& fi = format_of(in);
  const ckgst::Format& fo = format_of(out);
  LibraryPicture src = library_picture(in), dst = library_picture(out);
  repack(in, frame, src, true);
  const int32_t w = GST_VIDEO_INFO_WIDTH(&in), h = GST_VIDEO_INFO_HEIGHT(&in);
  CkContext* ctx = CkContextCreate();
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(CkSetColorSpace(ctx, cs.matrix, cs.range), 0);
  CkSetColorAdjustments(ctx, static_cast<float>(props.brightness), static_cast<float>(props.contrast - 1),
                        static_cast<float>(props.saturation - 1), static_cast<float>(props.hue));
  CkSetSharpness(ctx, static_cast<float>(props.sharpness), 0);
  const bool sharpen = props.sharpness != 0;
  if (sharpen && !fi.rgb) CkFilterPlaneUniform(ctx, src.base(), h, w, src.layout.plane[0].pitch, 1.0f);
  int32_t status = CkConvert(ctx, fo.ck, fi.ck, window_of(out, dst), window_of(in, src));
  if (status == CK_E_NO_CONVERTER) {
    const PlanarSource ps{src.comp(0), src.comp(1), src.comp(2), w, h, src.plane_geometry(0).pitch, src.plane_geometry(1).pitch,
                          src.plane_geometry(2).pitch, 0, 0, w, h};
    status = CkConvertPlanar(ctx, fo.ck, window_of(out, dst), ps);
  }
  EXPECT_EQ(status, 0);
  if (sharpen && fi.rgb)
    CkFilterPlaneUniform(ctx, dst.base(), GST_VIDEO_INFO_HEIGHT(&out), GST_VIDEO_INFO_WIDTH(&out),
                         dst.layout.plane[0].pitch, 1.0f);
  CkContextDestroy(ctx);
  return visible(out, dst);
}

struct Case {
  const char* in;
  int in_w, in_h;
  const char* out;
  int out_w, out_h;
};

class Pairs : public ::testing::TestWithParam<Case> {};

// Two frames of random pictures through the element equal the library's conversion.
// Sizes that are multiples of 8 use GStreamer's layout in place; the others are
// staged, as are the chroma planes of odd widths.
TEST_P(Pairs, FramesEqualTheLibrarysConversion) {
  const Case& c = GetParam();
  const GstVideoInfo in = video_info(c.in, c.in_w, c.in_h, "bt601");
  const GstVideoInfo out = video_info(c.out, c.out_w, c.out_h, "bt601");
  const std::vector<Bytes> frames{random_frame(in, 1), random_frame(in, 2)};
  const RunResult r = run(in, out, frames);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(r.frames[i], reference(in, out, frames[i], Props{})) << "frame " << i;
}

// Each frame converted in bands on the element's task pool, with 1 to 4 threads and
// one per processor (0), equals the library's conversion of the whole frame.
TEST_P(Pairs, EveryThreadCountGivesTheSameBytes) {
  const Case& c = GetParam();
  const GstVideoInfo in = video_info(c.in, c.in_w, c.in_h, "bt601");
  const GstVideoInfo out = video_info(c.out, c.out_w, c.out_h, "bt601");
  const std::vector<Bytes> frames{random_frame(in, 4), random_frame(in, 5)};
  for (const int threads : {1, 2, 3, 4, 0}) {
    SCOPED_TRACE("n-threads " + std::to_string(threads));
    const RunResult r = run(in, out, frames, "chromakitconvert name=ck n-threads=" + std::to_string(threads));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(r.frames[i], reference(in, out, frames[i], Props{})) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Element, Pairs,
    ::testing::Values(
        // YUV to RGB, every RGB layout, 1:1, growing, shrinking, odd sizes.
        Case{"I420", 64, 48, "BGRx", 64, 48}, Case{"I420", 64, 48, "BGRx", 96, 72},
        Case{"I420", 64, 48, "RGBx", 40, 30}, Case{"I420", 50, 30, "BGR", 100, 75},
        Case{"I420", 31, 17, "RGB16", 45, 23}, Case{"I420", 64, 48, "RGB15", 128, 96},
        Case{"YV12", 64, 48, "BGRx", 80, 60}, Case{"YV12", 42, 26, "RGB16", 42, 26},
        // YUV to YUV.
        Case{"I420", 64, 48, "YV12", 64, 48}, Case{"I420", 50, 30, "YUY2", 50, 30},
        Case{"I420", 64, 48, "UYVY", 64, 48}, Case{"YV12", 64, 48, "I420", 64, 48},
        Case{"YV12", 50, 30, "UYVY", 50, 30}, Case{"NV12", 64, 48, "I420", 64, 48},
        Case{"NV12", 50, 30, "I420", 50, 30},
        // RGB to YUV (every source layout).
        Case{"BGRx", 64, 48, "I420", 64, 48}, Case{"BGR", 50, 30, "I420", 50, 30},
        Case{"RGB16", 64, 48, "I420", 64, 48}, Case{"RGB15", 64, 48, "I420", 64, 48},
        Case{"xRGB", 64, 48, "I420", 64, 48}, Case{"RGB", 42, 26, "I420", 42, 26},
        Case{"BGRA", 64, 48, "A420", 64, 48},
        // RGB to RGB, scaled.
        Case{"BGRx", 64, 48, "RGB16", 64, 48}, Case{"RGB15", 30, 20, "BGRx", 45, 31},
        Case{"BGR", 33, 21, "RGBx", 16, 10}, Case{"RGB16", 64, 48, "BGR", 96, 72},
        // NV12, NV21 and the 10-bit sources into RGB (P010's low bits and I420_10LE's
        // samples above 1023 are random too), and into 10-bit RGB. I420_10LE at 50x30
        // has a chroma pitch above half its luma pitch (52 and 100 bytes): staged.
        Case{"NV12", 64, 48, "BGRx", 64, 48}, Case{"NV21", 64, 48, "BGRx", 64, 48},
        Case{"NV21", 50, 30, "RGB16", 75, 45}, Case{"NV21", 31, 17, "BGR", 20, 11},
        Case{"P010_10LE", 64, 48, "BGRx", 64, 48}, Case{"P010_10LE", 50, 30, "BGR", 100, 60},
        Case{"P010_10LE", 64, 48, "BGR10A2_LE", 64, 48}, Case{"P010_10LE", 31, 17, "BGR10A2_LE", 62, 34},
        Case{"I420_10LE", 64, 48, "BGR10A2_LE", 64, 48}, Case{"I420_10LE", 50, 30, "BGR10A2_LE", 100, 60},
        Case{"I420_10LE", 31, 17, "RGB15", 31, 17}, Case{"I420_10LE", 64, 48, "BGRx", 40, 30}),
    [](const ::testing::TestParamInfo<Case>& param) {
      const Case& c = param.param;
      return std::string(c.in) + "_" + std::to_string(c.in_w) + "x" + std::to_string(c.in_h) + "_" + c.out + "_" +
             std::to_string(c.out_w) + "x" + std::to_string(c.out_h);
    });

// Settings change the output as the library's settings do; sharpness filters the
// luma of the YUV side (the source's, or the output's for RGB to YUV).
struct PropsCase {
  Case c;
  Props props;
};

class Properties : public ::testing::TestWithParam<PropsCase> {};

TEST_P(Properties, ChangeTheOutputAsTheLibrarysSettings) {
  const Case& c = GetParam().c;
  const Props& props = GetParam().props;
  const GstVideoInfo in = video_info(c.in, c.in_w, c.in_h, "bt601");
  const GstVideoInfo out = video_info(c.out, c.out_w, c.out_h, "bt601");
  const Bytes frame = random_frame(in, 3);
  const RunResult r = run(in, out, {frame}, "chromakitconvert name=ck " + props.text());
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0], reference(in, out, frame, props));
  EXPECT_NE(r.frames[0], reference(in, out, frame, Props{}));
}

INSTANTIATE_TEST_SUITE_P(
    Element, Properties,
    ::testing::Values(PropsCase{{"I420", 64, 48, "BGRx", 96, 72}, {0.2, 1.3, 0.6, 0.25, 0}},
                      PropsCase{{"I420", 64, 48, "I420", 64, 48}, {-0.1, 0.8, 1.5, -0.4, 0}},
                      PropsCase{{"YV12", 50, 30, "YUY2", 50, 30}, {0, 1, 1, 0.5, 0}},
                      PropsCase{{"I420", 64, 48, "I420", 64, 48}, {0, 1, 1, 0, 1.0}},
                      PropsCase{{"I420", 50, 30, "RGB16", 50, 30}, {0.1, 1, 1, 0, -0.5}},
                      PropsCase{{"BGRx", 64, 48, "I420", 64, 48}, {0, 1, 1, 0, 0.8}},
                      PropsCase{{"NV21", 64, 48, "BGRx", 64, 48}, {0.1, 1.2, 0.7, 0.3, 0}},
                      PropsCase{{"P010_10LE", 64, 48, "BGR10A2_LE", 64, 48}, {-0.2, 1.1, 1.4, -0.3, 0}},
                      PropsCase{{"I420_10LE", 64, 48, "RGB16", 96, 72}, {0.15, 0.9, 1, 0.1, 0}}),
    [](const ::testing::TestParamInfo<PropsCase>& param) {
      return std::to_string(param.index) + "_" + param.param.c.in + "_" + param.param.c.out;
    });

// The plane filters take 8-bit samples: sharpness leaves a 10-bit source's luma alone
// (a filter run over 16-bit samples would scramble them), while adjustments apply.
TEST(Element, SharpnessLeavesTenBitSourcesAlone) {
  for (const char* format : {"P010_10LE", "I420_10LE"}) {
    const GstVideoInfo in = video_info(format, 64, 48, "bt601");
    const GstVideoInfo out = video_info("BGRx", 64, 48, "bt601");
    const Bytes frame = random_frame(in, 11);
    const Props sharp{0.1, 1, 1, 0, 1.0}, unsharp{0.1, 1, 1, 0, 0};
    const RunResult r = run(in, out, {frame}, "chromakitconvert name=ck " + sharp.text());
    ASSERT_EQ(r.error, "") << format;
    ASSERT_EQ(r.frames.size(), 1u) << format;
    EXPECT_EQ(r.frames[0], reference(in, out, frame, unsharp)) << format;
  }
}

// Equal caps and neutral settings pass frames through untouched, also for formats
// the library does not convert into themselves.
TEST(Element, EqualCapsPassThrough) {
  for (const char* format : {"I420", "NV12", "YUY2", "BGRx", "A420"}) {
    const GstVideoInfo info = video_info(format, 50, 30, "bt601");
    const Bytes frame = random_frame(info, 4);
    LibraryPicture pic = library_picture(info);
    Bytes copy = frame;
    repack(info, copy, pic, true);
    const RunResult r = run(info, info, {frame});
    ASSERT_EQ(r.error, "") << format;
    ASSERT_EQ(r.frames.size(), 1u) << format;
    EXPECT_EQ(r.frames[0], visible(info, pic)) << format;
  }
}

// A setting changed while playing applies from the next frame on, also when equal
// caps started as a passthrough, and the passthrough returns with neutral settings.
TEST(Element, SettingsChangeWhilePlaying) {
  const GstVideoInfo info = video_info("I420", 64, 48, "bt601");
  const Bytes frame = random_frame(info, 10);
  const Props brighter{0.25, 1, 1, 0, 0};
  const RunResult r = run(info, info, {frame, frame, frame}, "chromakitconvert name=ck", "",
                          [&](GstElement* pipeline, size_t i) {
                            GstElement* ck = gst_bin_get_by_name(GST_BIN(pipeline), "ck");
                            g_object_set(ck, "brightness", i == 0 ? brighter.brightness : 0.0, nullptr);
                            gst_object_unref(ck);
                          });
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.frames.size(), 3u);
  const Bytes neutral = reference(info, info, frame, Props{});
  EXPECT_EQ(r.frames[0], neutral);
  EXPECT_EQ(r.frames[1], reference(info, info, frame, brighter));
  EXPECT_NE(r.frames[1], neutral);
  EXPECT_EQ(r.frames[2], neutral);
}

// The caps' colorimetry picks the matrix and range of the YUV side (GStreamer's
// default for the size when the caps name none).
TEST(Element, ColorimetrySelectsTheColourSpace) {
  struct Space {
    const char* in;
    const char* colorimetry;
    const char* out;
    int w, h;
    ckgst::ColorSpace cs;
  };
  const ckgst::ColorSpace bt601{CK_MATRIX_BT601, CK_RANGE_LIMITED};
  for (const Space& c : {Space{"I420", "bt709", "BGRx", 64, 48, {CK_MATRIX_BT709, CK_RANGE_LIMITED}},
                         Space{"I420", "bt2020", "RGB16", 64, 48, {CK_MATRIX_BT2020_NCL, CK_RANGE_LIMITED}},
                         Space{"YV12", "1:4:0:0", "BGR", 64, 48, {CK_MATRIX_BT601, CK_RANGE_FULL}},
                         Space{"I420", "1:3:5:1", "I420", 64, 48, {CK_MATRIX_BT709, CK_RANGE_FULL}},
                         Space{"I420", nullptr, "BGRx", 1280, 720, {CK_MATRIX_BT709, CK_RANGE_LIMITED}},
                         Space{"I420", nullptr, "BGRx", 640, 480, bt601},
                         Space{"BGRx", "bt709", "I420", 64, 48, {CK_MATRIX_BT709, CK_RANGE_LIMITED}},
                         Space{"NV21", "bt709", "BGRx", 64, 48, {CK_MATRIX_BT709, CK_RANGE_LIMITED}},
                         Space{"P010_10LE", "bt2020", "BGR10A2_LE", 64, 48, {CK_MATRIX_BT2020_NCL, CK_RANGE_LIMITED}},
                         Space{"I420_10LE", "1:4:0:0", "BGRx", 64, 48, {CK_MATRIX_BT601, CK_RANGE_FULL}},
                         Space{"P010_10LE", nullptr, "BGRx", 1280, 720, {CK_MATRIX_BT709, CK_RANGE_LIMITED}}}) {
    const bool rgb_in = std::strcmp(c.in, "BGRx") == 0;
    const GstVideoInfo in = video_info(c.in, c.w, c.h, rgb_in ? nullptr : c.colorimetry);
    const GstVideoInfo out = video_info(c.out, c.w, c.h, rgb_in || std::strcmp(c.out, "I420") == 0 ? c.colorimetry
                                                                                                     : nullptr);
    const Bytes frame = random_frame(in, 9);
    // A setting, so that equal caps still convert.
    const Props props{0.05, 1, 1, 0, 0};
    const RunResult r = run(in, out, {frame}, "chromakitconvert name=ck " + props.text());
    const std::string what = std::string(c.in) + " " + (c.colorimetry ? c.colorimetry : "default");
    ASSERT_EQ(r.error, "") << what;
    ASSERT_EQ(r.frames.size(), 1u) << what;
    EXPECT_EQ(r.frames[0], reference(in, out, frame, props, c.cs)) << what;
    if (!(c.cs == bt601)) {
      EXPECT_NE(r.frames[0], reference(in, out, frame, props, bt601)) << what;
    }
  }
}

// Two elements in one pipeline keep their own settings.
TEST(Element, TwoElementsKeepTheirOwnSettings) {
  const GstVideoInfo in = video_info("I420", 64, 48, "bt601");
  const GstVideoInfo out = video_info("BGRx", 80, 60, "bt601");
  const Props first{0.3, 1.4, 1, 0, 0}, second{0, 1, 0.5, 0.2, 0};
  const Bytes frame = random_frame(in, 5);
  const RunResult r = run(in, out, {frame, frame},
                          "chromakitconvert " + first.text() + " ! video/x-raw,format=I420 ! chromakitconvert " +
                              second.text());
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.frames.size(), 2u);
  LibraryPicture mid = library_picture(in);
  Bytes adjusted(GST_VIDEO_INFO_SIZE(&in));
  const Bytes once = reference(in, in, frame, first);
  // Back into GStreamer's layout, then through the second element's settings.
  size_t at = 0;
  for (int32_t p = 0; p < mid.layout.planes; ++p) {
    const ckgst::PlaneGeometry& sp = mid.layout.plane[p];
    for (int32_t y = 0; y < sp.rows; ++y, at += static_cast<size_t>(sp.row_bytes))
      std::memcpy(mid.base() + sp.offset + static_cast<ptrdiff_t>(y) * sp.pitch, once.data() + at,
                  static_cast<size_t>(sp.row_bytes));
  }
  repack(in, adjusted, mid, false);
  EXPECT_EQ(r.frames[0], reference(in, out, adjusted, second));
  EXPECT_EQ(r.frames[1], r.frames[0]);
}

// The library's byte orders carry GStreamer's names: an RGB picture converted by the
// element equals GStreamer's own conversion (channel values that every layout holds
// exactly, so that no rounding differs).
TEST(Element, ByteOrdersMatchGStreamersNames) {
  const GstVideoInfo in = video_info("BGRx", 32, 8);
  Bytes frame = random_frame(in, 6);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = i % 4 == 3 ? 0 : frame[i] & 0xF8;  // x bytes 0
  for (const char* format : {"RGBx", "BGR", "RGB16", "RGB15", "BGRx"}) {
    const GstVideoInfo out = video_info(format, 32, 8);
    const RunResult ours = run(in, out, {frame});
    const RunResult theirs = run(in, out, {frame}, "videoconvert dither=none");
    ASSERT_EQ(ours.error, "") << format;
    ASSERT_EQ(theirs.error, "") << format;
    ASSERT_EQ(ours.frames.size(), 1u);
    ASSERT_EQ(theirs.frames.size(), 1u);
    EXPECT_EQ(ours.frames[0], theirs.frames[0]) << format;
  }
  // The sources that only convert to YUV: the same picture as xRGB, RGB and BGRA gives
  // the same I420 as from BGRx.
  const GstVideoInfo i420 = video_info("I420", 32, 8, "bt601");
  const RunResult base = run(in, i420, {frame});
  ASSERT_EQ(base.frames.size(), 1u);
  for (const char* format : {"xRGB", "RGB"}) {
    const GstVideoInfo other = video_info(format, 32, 8);
    const RunResult repacked = run(in, other, {frame}, "videoconvert dither=none");
    ASSERT_EQ(repacked.frames.size(), 1u) << format;
    Bytes gst_frame(GST_VIDEO_INFO_SIZE(&other));
    std::memcpy(gst_frame.data(), repacked.frames[0].data(), repacked.frames[0].size());
    const RunResult r = run(other, i420, {gst_frame});
    ASSERT_EQ(r.frames.size(), 1u) << format;
    EXPECT_EQ(r.frames[0], base.frames[0]) << format;
  }
}

// The library's AR30 word is GStreamer's BGR10A2_LE: solid 10-bit colours (one chroma
// value per frame, so that no chroma filter matters) come out of the element and out of
// videoconvert with each channel in the same bits, within a few 10-bit steps of rounding.
TEST(Element, TenBitRgbMatchesGStreamersLayout) {
  const GstVideoInfo in = video_info("P010_10LE", 32, 8, "bt709");
  const GstVideoInfo out = video_info("BGR10A2_LE", 32, 8);  // full-range RGB, GStreamer's default
  std::vector<Bytes> frames;
  // Y, U, V: an orange (R > G > B), a blue (B > G > R) and a green (G > R, B).
  for (const std::array<uint16_t, 3> yuv : {std::array<uint16_t, 3>{600, 300, 700}, {300, 800, 450}, {550, 350, 300}}) {
    Bytes frame(GST_VIDEO_INFO_SIZE(&in));
    for (guint p = 0; p < 2; ++p) {
      const int rows = p == 0 ? 8 : 4;
      for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(frame.data() + GST_VIDEO_INFO_PLANE_OFFSET(&in, p) +
                                                y * GST_VIDEO_INFO_PLANE_STRIDE(&in, p));
        for (int x = 0; x < 32; ++x) row[x] = static_cast<uint16_t>((p == 0 ? yuv[0] : yuv[1 + x % 2]) << 6);
      }
    }
    frames.push_back(frame);
  }
  const RunResult ours = run(in, out, frames);
  const RunResult theirs = run(in, out, frames, "videoconvert dither=none");
  ASSERT_EQ(ours.error, "");
  ASSERT_EQ(theirs.error, "");
  ASSERT_EQ(ours.frames.size(), frames.size());
  ASSERT_EQ(theirs.frames.size(), frames.size());
  for (size_t f = 0; f < frames.size(); ++f) {
    for (size_t i = 0; i + 4 <= ours.frames[f].size(); i += 4) {
      uint32_t a, b;
      std::memcpy(&a, &ours.frames[f][i], 4);
      std::memcpy(&b, &theirs.frames[f][i], 4);
      EXPECT_EQ(a >> 30, b >> 30) << "alpha, frame " << f;
      for (int shift : {0, 10, 20}) {
        const int ca = static_cast<int>((a >> shift) & 1023), cb = static_cast<int>((b >> shift) & 1023);
        EXPECT_NEAR(ca, cb, 4) << std::hex << a << " " << b << std::dec << " bits " << shift << ", frame " << f << ", pixel " << i / 4;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A pair the library cannot convert ends the pipeline with an error naming the caps.
TEST(Element, NegotiationFailureNamesTheCaps) {
  struct Bad {
    const char* in;
    int w, h;
    const char* sink_caps;
    const char* named;
  };
  for (const Bad& b : {Bad{"I420", 64, 48, "video/x-raw,format=NV12", "I420"},
                       Bad{"GRAY8", 64, 48, "video/x-raw", "GRAY8"},
                       Bad{"I420", 64, 48, "video/x-raw,format=YUY2,width=32,height=48", "I420"},
                       Bad{"I420", 31, 18, "video/x-raw,format=YUY2", "I420"},
                       Bad{"I420", 64, 48, "video/x-raw,format=YUY2,colorimetry=bt709", "bt709"}}) {
    const GstVideoInfo in = video_info(b.in, b.w, b.h, "bt601");
    const RunResult r = run(in, in, {random_frame(in, 7)}, "chromakitconvert name=ck", b.sink_caps);
    EXPECT_EQ(r.error.rfind("ck: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(b.named), std::string::npos) << r.error;
    EXPECT_TRUE(r.frames.empty());
  }
}

// A buffer shorter than its caps say is refused with an error, never read past (the
// sanitizer build checks the reads).
TEST(Element, ShortBufferIsRefused) {
  for (const Case& c : {Case{"I420", 64, 48, "BGRx", 64, 48}, Case{"P010_10LE", 64, 48, "BGR10A2_LE", 64, 48},
                        Case{"I420_10LE", 64, 48, "BGRx", 96, 72}}) {
    const GstVideoInfo in = video_info(c.in, c.in_w, c.in_h, "bt601");
    const GstVideoInfo out = video_info(c.out, c.out_w, c.out_h, "bt601");
    Bytes frame = random_frame(in, 8);
    frame.pop_back();
    const RunResult r = run(in, out, {frame});
    EXPECT_EQ(r.error.rfind("ck: ", 0), 0u) << c.in << ": " << r.error;
    EXPECT_NE(r.error.find("does not hold a frame"), std::string::npos) << c.in << ": " << r.error;
    EXPECT_TRUE(r.frames.empty()) << c.in;
  }
}

}  // namespace
