// FrameSource over libavformat and libavcodec. The file is opened as a local file
// only ("file:" with a protocol whitelist) and only through the demuxers of ordinary
// video containers, so a name or a playlist inside a file cannot make FFmpeg reach
// other files or the network.
#include "video_input.h"

#include <cstdio>

#include "error.h"

#ifdef CK_TOOL_VIDEO

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace tool {

namespace {

// Comma-separated demuxer names passed to FFmpeg as the format whitelist; a file whose probed
// container is not among them fails to open and never reaches any other demuxer.
constexpr const char* kContainers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,ogg,flv,nut";

// Formats an FFmpeg error code as text; the zero-filled buffer keeps the result terminated even
// when av_strerror writes nothing.
std::string av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns the opened format context, so it is closed on every exit path, including a throw from
// open_container after avformat_open_input succeeded.
struct Demuxer {
  AVFormatContext* fmt = nullptr;
  ~Demuxer() { avformat_close_input(&fmt); }
};

// Opens path as a local file with the protocol and container whitelists, then probes the streams;
// either failure throws ToolError naming path, and the Demuxer's destructor releases whatever was
// opened.
void open_container(const std::string& path, Demuxer& d) {
  av_log_set_level(AV_LOG_QUIET);  // the tool reports errors itself, one line each
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "format_whitelist", kContainers, 0);
  // The "file:" prefix makes FFmpeg read the whole path as a local file name, even if it contains
  // a colon or looks like another scheme.
  const std::string url = "file:" + path;
  const int r = avformat_open_input(&d.fmt, url.c_str(), nullptr, &opts);
  // Options FFmpeg did not consume stay in the dictionary, so it is freed here whether or not the
  // open succeeded.
  av_dict_free(&opts);
  if (r < 0) throw ToolError(path, "not a readable video file: " + av_error(r));
  const int s = avformat_find_stream_info(d.fmt, nullptr);
  if (s < 0) throw ToolError(path, "video file is damaged: " + av_error(s));
}

// Short matrix name for the colour space: empty when the file leaves it unspecified, which callers
// show as "unspecified", and FFmpeg's own name for spaces not mapped here.
std::string matrix_name(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return "bt601";
    case AVCOL_SPC_BT709:
      return "bt709";
    case AVCOL_SPC_BT2020_NCL:
      return "bt2020";
    case AVCOL_SPC_UNSPECIFIED:
      return "";
    default: {
      const char* name = av_color_space_name(space);
      return name != nullptr ? name : "unknown";
    }
  }
}

// The HDR transfer functions by name; empty for the others. The library converts code
// values as they are: HDR pictures are not tone-mapped.
std::string hdr_transfer(int trc) {
  if (trc == AVCOL_TRC_SMPTE2084) return "PQ";
  if (trc == AVCOL_TRC_ARIB_STD_B67) return "HLG";
  return "";
}

// A yuvj420p stream counts as full range even when its colour_range field is unset.
bool full_range(const AVCodecParameters& p) {
  return p.color_range == AVCOL_RANGE_JPEG || p.format == AV_PIX_FMT_YUVJ420P;
}

// The library's format for a decoded pixel format, or -1.
int32_t library_format(int pix_fmt) {
  switch (pix_fmt) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return COLOR_FORMAT_I420;
    case AV_PIX_FMT_NV12:
      return COLOR_FORMAT_NV12;
    case AV_PIX_FMT_NV21:
      return COLOR_FORMAT_NV21;
    case AV_PIX_FMT_P010LE:
      return COLOR_FORMAT_P010;
    case AV_PIX_FMT_YUV420P10LE:
      return COLOR_FORMAT_I010;
    default:
      return -1;
  }
}

// Falls back to "unknown" when FFmpeg has no name for the value, for example a negative format.
std::string pix_fmt_name(int pix_fmt) {
  const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(pix_fmt));
  return name != nullptr ? name : "unknown";
}

[[noreturn]] void refuse_format(const std::string& path, int pix_fmt) {
  throw ToolError(path, "decoded pixel format " + pix_fmt_name(pix_fmt) +
                            " is not supported (4:2:0 only: yuv420p, yuvj420p, nv12, nv21, "
                            "p010le or yuv420p10le)");
}

class VideoSource : public FrameSource {
 public:
  // Setup order matters: the container, best video stream and decoder are checked before anything
  // is allocated, and the declared format is rejected early only when the container reports one.
  explicit VideoSource(const std::string& path) : path_(path) {
    open_container(path, demux_);
    AVFormatContext* fmt = demux_.fmt;
    stream_ = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) throw ToolError(path, "file holds no video stream");
    AVStream* st = fmt->streams[stream_];
    const AVCodecParameters& par = *st->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par.codec_id);
    if (codec == nullptr) {
      throw ToolError(path, std::string("no decoder for the video codec ") +
                                avcodec_get_name(par.codec_id) + " in this FFmpeg");
    }
    // A negative format means the container did not say; copy_out then checks the format of every
    // decoded frame instead.
    if (par.format >= 0 && library_format(par.format) < 0) refuse_format(path, par.format);
    dec_ = avcodec_alloc_context3(codec);
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // The constructor throws here without ever finishing, yet the destructor frees these handles
    // only if the object was completed.
    if (dec_ == nullptr || pkt_ == nullptr || frame_ == nullptr) throw std::bad_alloc();
    int r = avcodec_parameters_to_context(dec_, st->codecpar);
    if (r >= 0) r = avcodec_open2(dec_, codec, nullptr);
    if (r < 0) throw ToolError(path, "cannot open the video decoder: " + av_error(r));

    kind = "video";
    // An unknown format is taken as yuv420p for the declared layout; copy_out rebuilds the frame
    // if decoding yields another 4:2:0 format.
    format = library_format(par.format >= 0 ? par.format : AV_PIX_FMT_YUV420P);
    width = par.width;
    height = par.height;
    // The returned layout is discarded; the call only makes an unusable size throw before any
    // frame is read.
    make_layout(format, width, height, path);  // size check
    // The average frame rate is preferred; when it is unset, r_frame_rate is used instead.
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      rate_num = rate.num;
      rate_den = rate.den;
    }
    if (st->nb_frames > 0) {
      frames = st->nb_frames;
    } else if (rate_num > 0) {
      // From the duration: close, but not exact.
      double seconds = -1;
      if (st->duration > 0)
        seconds = st->duration * av_q2d(st->time_base);
      else if (fmt->duration > 0)
        seconds = double(fmt->duration) / AV_TIME_BASE;
      if (seconds > 0) {
        // Example: a 10 s stream at 30000/1001 gives 10 × 30000 / 1001 = 299.7, rounded to 300
        // frames and flagged as inexact.
        frames = std::llround(seconds * rate_num / rate_den);
        frames_exact = false;
      }
    }
    color.matrix = matrix_name(par.color_space);
    color.full_range = full_range(par);
    color.transfer = hdr_transfer(par.color_trc);
    Y4mHeader h;
    h.width = width;
    h.height = height;
    if (rate_num > 0) h.frame_rate = std::to_string(rate_num) + ":" + std::to_string(rate_den);
    // The stream's sample aspect ratio wins over the codec's; "0:0" is written when neither is
    // set.
    const AVRational sar =
        st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : par.sample_aspect_ratio;
    h.aspect = sar.num > 0 && sar.den > 0 ? std::to_string(sar.num) + ":" + std::to_string(sar.den)
                                          : "0:0";
    if (color.full_range) h.extra.push_back("COLORRANGE=FULL");
    y4m_header = h;
  }

  ~VideoSource() override {
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
  }

  // Returns decoded frames in order and skips those before a time seek's target; frames without a
  // timestamp are always kept.
  bool next(Frame& out) override {
    for (;;) {
      if (!receive()) {
        check_complete();
        return false;
      }
      const int64_t pts = frame_->best_effort_timestamp;
      // Recorded before the drop test, so check_complete also sees frames that seek skipped.
      if (pts != AV_NOPTS_VALUE) last_pts_ = pts;
      if (drop_before_ != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < drop_before_) {
        av_frame_unref(frame_);
        continue;
      }
      copy_out(out);
      av_frame_unref(frame_);
      ++decoded_;
      return true;
    }
  }

  // Frame-number starts go to the base class; a time start seeks the demuxer. Example: 2.0 s at 25
  // fps with time base 1/12800 gives 1.98 s, or ts 25344 past the stream origin, so a frame at 2.0
  // s (25600) is kept and one at 1.96 s (25088) is dropped.
  void seek(const StartPoint& start, const std::string& subject) override {
    if (!start.is_time) {
      FrameSource::seek(start, subject);
      return;
    }
    AVStream* st = demux_.fmt->streams[stream_];
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Half a frame early, so that a frame starting at the time asked is kept.
    double seconds = start.seconds;
    if (rate_num > 0) seconds -= 0.5 * rate_den / rate_num;
    const int64_t ts = origin + static_cast<int64_t>(std::floor(seconds / av_q2d(st->time_base)));
    // A backward seek lands on a keyframe at or before ts; the decoder is flushed so no frames
    // from the old position come out.
    if (av_seek_frame(demux_.fmt, stream_, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
      avcodec_flush_buffers(dec_);
    }  // else decode from the start and drop frames before the time
    drop_before_ = ts;
    // Marks the frame count as unknown once playback starts part-way through the stream.
    frames = -1;
  }

 private:
  // Decodes the next frame into frame_; false at the end of the stream.
  bool receive() {
    // Alternates between pulling frames and feeding packets; once the end-of-stream packet has
    // been sent, a decoder that still asks for input means no frames remain.
    for (;;) {
      const int r = avcodec_receive_frame(dec_, frame_);
      if (r == 0) return true;
      if (r == AVERROR_EOF) return false;
      if (r != AVERROR(EAGAIN)) throw damaged(r);
      if (draining_) return false;
      feed();
    }
  }

  // Sends the next packet of the video stream, or starts draining at the end.
  void feed() {
    for (;;) {
      // An empty packet switches the decoder into draining, so frames it still holds come out
      // before AVERROR_EOF.
      const int r = av_read_frame(demux_.fmt, pkt_);
      if (r == AVERROR_EOF) {
        avcodec_send_packet(dec_, nullptr);
        draining_ = true;
        return;
      }
      if (r < 0) throw damaged(r);
      // Packets from audio or other streams are released and skipped.
      if (pkt_->stream_index != stream_) {
        av_packet_unref(pkt_);
        continue;
      }
      const int s = avcodec_send_packet(dec_, pkt_);
      av_packet_unref(pkt_);
      if (s < 0 && s != AVERROR(EAGAIN)) throw damaged(s);
      return;
    }
  }

  // The demuxer ends a truncated file quietly at its last whole packet: compare where
  // the frames ended with the duration the file declares.
  void check_complete() const {
    const AVStream* st = demux_.fmt->streams[stream_];
    if (last_pts_ == AV_NOPTS_VALUE || rate_num <= 0) return;
    double declared = -1;
    if (st->duration > 0)
      declared = st->duration * av_q2d(st->time_base);
    else if (demux_.fmt->duration > 0)
      declared = double(demux_.fmt->duration) / AV_TIME_BASE;
    if (declared <= 0) return;
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const double frame = double(rate_den) / rate_num;
    const double reached = (last_pts_ - origin) * av_q2d(st->time_base) + frame;
    if (reached + 1.5 * frame < declared) {
      char text[128];
      std::snprintf(text, sizeof text, "the frames end at %.3f s of the %.3f s the file declares",
                    reached, declared);
      throw ToolError(path_, "video data is damaged or truncated after frame " +
                                 std::to_string(decoded_) + ": " + text);
    }
  }

  // Returns rather than throws so each caller can write throw damaged(r) and the compiler sees
  // that the path ends there.
  ToolError damaged(int code) const {
    return ToolError(path_, "video data is damaged or truncated after frame " +
                                std::to_string(decoded_) + ": " + av_error(code));
  }

  void copy_out(Frame& out) {
    const int32_t fmt = library_format(frame_->format);
    if (fmt < 0) refuse_format(path_, frame_->format);
    if (frame_->width != width || frame_->height != height) {
      throw ToolError(path_, "frame " + std::to_string(decoded_ + 1) + " changes the size to " +
                                 std::to_string(frame_->width) + "x" +
                                 std::to_string(frame_->height) + " (not supported)");
    }
    // The output frame is rebuilt only when its format or size differs, so its buffer is reused
    // across calls to next.
    if (out.format() != fmt || out.width() != width || out.height() != height) {
      out = Frame(make_layout(fmt, width, height, path_));
    }
    // Plane i of the layout is data[i] of the decoded frame (Y, U, V or Y, UV).
    for (size_t i = 0; i < out.layout.planes.size(); ++i) {
      const PlaneLayout& pl = out.layout.planes[i];
      for (int32_t r = 0; r < pl.rows; ++r) {
        // Rows are copied one at a time because FFmpeg's linesize and the layout's pitch can both
        // exceed row_bytes.
        std::memcpy(out.base() + pl.mem_offset + int64_t{r} * pl.mem_pitch,
                    frame_->data[i] + ptrdiff_t{r} * frame_->linesize[i], pl.row_bytes);
      }
    }
    replicate_edges(out, width, height);
  }

  std::string path_;
  Demuxer demux_;
  // Index of the decoded video stream in the container; -1 until the constructor finds one.
  int stream_ = -1;
  AVCodecContext* dec_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  bool draining_ = false;
  // Timestamp in stream time-base units below which next drops frames; AV_NOPTS_VALUE disables
  // dropping.
  int64_t drop_before_ = AV_NOPTS_VALUE;
  int64_t last_pts_ = AV_NOPTS_VALUE;
  // Number of frames returned by next, quoted in error messages as the last good frame.
  int64_t decoded_ = 0;
};

// Example: 30000/1001 prints as "30 fps (30000/1001)", since %.3g rounds 29.97 to three
// significant digits.
std::string rate_text(AVRational r) {
  if (r.num <= 0 || r.den <= 0) return "unknown frame rate";
  char text[64];
  std::snprintf(text, sizeof text, "%.3g fps (%d/%d)", av_q2d(r), r.num, r.den);
  return text;
}

}  // namespace

std::unique_ptr<FrameSource> open_video(const std::string& path) {
  return std::make_unique<VideoSource>(path);
}

// Prints container, duration and one line per stream from the probed headers only; nothing is
// decoded.
void print_video_info(const std::string& path) {
  Demuxer d;
  open_container(path, d);
  std::printf("%s: %s", path.c_str(),
              d.fmt->iformat->long_name ? d.fmt->iformat->long_name : d.fmt->iformat->name);
  if (d.fmt->duration > 0) std::printf(", %.3f s", double(d.fmt->duration) / AV_TIME_BASE);
  std::printf(", %u stream%s\n", d.fmt->nb_streams, d.fmt->nb_streams == 1 ? "" : "s");
  for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
    const AVStream* st = d.fmt->streams[i];
    const AVCodecParameters& p = *st->codecpar;
    const char* type = av_get_media_type_string(p.codec_type);
    std::printf("  stream %u: %s, %s", i, type ? type : "data", avcodec_get_name(p.codec_id));
    if (p.codec_type == AVMEDIA_TYPE_VIDEO) {
      const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
      const std::string matrix = matrix_name(static_cast<AVColorSpace>(p.color_space));
      // Unspecified only when the file gives no range and the pixel format does not imply full
      // range.
      const char* range =
          p.color_range == AVCOL_RANGE_UNSPECIFIED && p.format != AV_PIX_FMT_YUVJ420P
              ? "unspecified"
          : full_range(p) ? "full"
                          : "limited";
      std::printf(", %dx%d, %s, %s, matrix %s, range %s", p.width, p.height,
                  rate_text(rate).c_str(), pix_fmt_name(p.format).c_str(),
                  matrix.empty() ? "unspecified" : matrix.c_str(), range);
      if (st->nb_frames > 0) std::printf(", %lld frames", static_cast<long long>(st->nb_frames));
      const std::string transfer = hdr_transfer(p.color_trc);
      if (!transfer.empty()) {
        std::printf(", transfer %s (HDR: converted as code values, not tone-mapped)",
                    transfer.c_str());
      }
      // Tells whether VideoSource would accept the declared pixel format, using the same mapping
      // the decoder path uses.
      const int32_t readable = library_format(p.format);
      std::printf(readable >= 0 ? "; read as %s\n" : "; %s\n",
                  readable >= 0 ? format_name(readable).c_str() : "not readable (pixel format)");
    } else if (p.codec_type == AVMEDIA_TYPE_AUDIO) {
      std::printf(", %d Hz, %d channel%s\n", p.sample_rate, p.ch_layout.nb_channels,
                  p.ch_layout.nb_channels == 1 ? "" : "s");
    } else {
      std::printf("\n");
    }
  }
}

}  // namespace tool

#else  // no FFmpeg at build time

namespace tool {

namespace {
// Without FFmpeg both entry points throw this one error naming path.
[[noreturn]] void missing(const std::string& path) {
  throw ToolError(path,
                  "this chromakit was built without video input: install libavformat-dev, "
                  "libavcodec-dev and libavutil-dev, and rebuild");
}
}  // namespace

std::unique_ptr<FrameSource> open_video(const std::string& path) { missing(path); }
void print_video_info(const std::string& path) { missing(path); }

}  // namespace tool

#endif
