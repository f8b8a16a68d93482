// Side-by-side cases: our entry functions, libyuv and swscale on the same pictures,
// with a memory copy of the destination bytes as the floor. Builds on entries.h
// (our side, weakly linked), peers.h and picture.h.
#include "compare.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "entries.h"
#include "peers.h"
#include "picture.h"
#include "tools/job_pool.h"

namespace ckbench {

namespace {

// Each repetition runs at least this long (the repetition count is a flag, see main).
constexpr double kMinTime = 0.1;

// Every group registered so far, in registration order. add_side appends each side's label and
// call to its group, and comparison_groups returns this same vector.
std::vector<GroupInfo>& groups() {
  static std::vector<GroupInfo> g;
  return g;
}

// For example, 1920 and 1080 give "1920x1080", used in group records and as the size part of every
// benchmark name.
std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// ---- Source pictures, rendered once per size and shared read-only by every side:
// the photograph chosen with use_photograph fitted to the size, else the synthetic
// landscape.

std::unique_ptr<RgbPicture>& photograph() {
  // Set by use_photograph; while null, pictures are the synthetic landscape.
  static std::unique_ptr<RgbPicture> photo;
  return photo;
}

// Renders a size's picture on first request and keeps it for the whole process. The photograph in
// place at that moment decides its content, so use_photograph must come before the first request
// for that size. References stay valid because each picture sits behind its own unique_ptr.
const RgbPicture& picture(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<RgbPicture>> cache;
  auto& slot = cache[{w, h}];
  if (!slot) {
    slot = std::make_unique<RgbPicture>(photograph() ? fit_picture(*photograph(), w, h)
                                                     : landscape_picture(w, h));
  }
  return *slot;
}

// A cached I420 frame in one buffer. window describes the whole buffer with the luma pitch for our
// entries, while the peers get the three plane pointers.
struct I420Frame {
  I420Layout layout;
  Buffer buf;
  const uint8_t* y() const { return buf.data(); }
  const uint8_t* u() const { return buf.data() + layout.u_offset; }
  const uint8_t* v() const { return buf.data() + layout.v_offset; }
  SurfaceWindow window() const {
    return whole_window(buf.data(), layout.w, layout.h, layout.pitch);
  }
};

// Converts the size's picture once with the exact forward conversion and caches it, so every side
// at that size reads the same samples.
const I420Frame& i420_frame(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<I420Frame>> cache;
  auto& slot = cache[{w, h}];
  if (!slot) {
    slot = std::make_unique<I420Frame>();
    slot->layout = i420_layout(w, h);
    slot->buf = Buffer(slot->layout.bytes);
    store_i420(exact_i420(picture(w, h)), slot->buf.data(), slot->layout);
  }
  return *slot;
}

// NV12: the I420 frame's luma, then one plane of U V pairs with the luma pitch.
struct Nv12Frame {
  // pitch is the I420 luma pitch, shared by the luma rows and the interleaved UV rows.
  int w = 0, h = 0, pitch = 0;
  Buffer buf;
  // The UV plane starts right after the h luma rows.
  const uint8_t* uv() const { return buf.data() + static_cast<size_t>(h) * pitch; }
};

// Built once per size from the I420 frame: the luma is copied with its pitch, then chroma (r, c)
// puts U at byte 2c and V at byte 2c + 1 of UV row r.
const Nv12Frame& nv12_frame(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<Nv12Frame>> cache;
  auto& slot = cache[{w, h}];
  if (!slot) {
    const I420Frame& src = i420_frame(w, h);
    auto f = std::make_unique<Nv12Frame>();
    f->w = w;
    f->h = h;
    f->pitch = src.layout.pitch;
    // h * pitch luma bytes plus half as many for UV. For example, 1080 rows at pitch 1920 give
    // 1920 * 1080 * 3 / 2 = 3110400 bytes.
    f->buf = Buffer(static_cast<size_t>(h) * f->pitch * 3 / 2);
    std::memcpy(f->buf.data(), src.y(), static_cast<size_t>(h) * f->pitch);
    uint8_t* uv = f->buf.data() + static_cast<size_t>(h) * f->pitch;
    const int cp = src.layout.chroma_pitch();
    for (int r = 0; r < h / 2; ++r) {
      for (int c = 0; c < w / 2; ++c) {
        uv[static_cast<size_t>(r) * f->pitch + 2 * c] = src.u()[static_cast<size_t>(r) * cp + c];
        uv[static_cast<size_t>(r) * f->pitch + 2 * c + 1] =
            src.v()[static_cast<size_t>(r) * cp + c];
      }
    }
    slot = std::move(f);
  }
  return *slot;
}

// 10-bit frames from the I420 frame's samples (v -> 4 v + v / 64, spreading 0..255
// over 0..1023): P010 (luma, then U V pairs, the value in the high 10 bits of each
// 16-bit sample, one pitch of 2 w bytes) and I010 (three planes, the value in the low
// 10 bits, chroma pitch half the luma pitch). Both in the one-buffer layouts of the
// library's entries.
struct DeepFrame {
  // pitch is in bytes and is shared by the luma and the P010 chroma; I010 chroma rows use half of
  // it.
  int w = 0, h = 0, pitch = 0;  // pitch in bytes
  Buffer buf;
  const uint16_t* y() const { return reinterpret_cast<const uint16_t*>(buf.data()); }
  const uint16_t* chroma() const {
    return reinterpret_cast<const uint16_t*>(buf.data() + static_cast<size_t>(h) * pitch);
  }
  // I010 only: the V plane after the (h + 1) / 2 rows of U.
  const uint16_t* v() const {
    // Offset in 16-bit samples: (h + 1) / 2 U rows of pitch / 2 bytes each, halved into samples.
    // For h = 1080 and pitch 3840 that is 540 * 960 samples.
    return chroma() + static_cast<size_t>((h + 1) / 2) * (pitch / 2) / 2;
  }
  SurfaceWindow window() const { return whole_window(buf.data(), w, h, pitch); }
};

// Built once per size and layout from the I420 frame's 8-bit samples, so the 10-bit sides decode
// the same picture as the rest.
const DeepFrame& deep_frame(int w, int h, bool p010) {
  static std::map<std::tuple<int, int, bool>, std::unique_ptr<DeepFrame>> cache;
  auto& slot = cache[{w, h, p010}];
  if (!slot) {
    const I420Frame& src = i420_frame(w, h);
    auto f = std::make_unique<DeepFrame>();
    f->w = w;
    f->h = h;
    // Two bytes per sample, rounded up to a multiple of 4: w = 1920 gives 3840 and w = 641 gives
    // 1284.
    f->pitch = (2 * w + 3) / 4 * 4;
    const int ch = (h + 1) / 2, cw = (w + 1) / 2;
    // h luma rows plus (h + 1) / 2 chroma rows of full pitch. P010 uses those as one interleaved
    // plane; I010 uses them as a U plane and then a V plane, each of half pitch.
    f->buf = Buffer(static_cast<size_t>(h + ch) * f->pitch);
    // P010 keeps the 10 bits at the top of each 16-bit sample, hence the shift of 6; I010 keeps
    // them at the bottom.
    const int shift = p010 ? 6 : 0;
    auto put = [&](uint8_t* at, uint8_t v8) {
      // v8 * 4 + v8 / 64 stretches 0..255 onto 0..1023: 0 gives 0, 128 gives 514 and 255 gives
      // 1020 + 3 = 1023. In P010, 1023 << 6 is 65472.
      const uint16_t v = static_cast<uint16_t>((v8 * 4 + v8 / 64) << shift);
      // memcpy stores the sample in host byte order without needing an aligned 16-bit store.
      std::memcpy(at, &v, 2);
    };
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        put(f->buf.data() + static_cast<size_t>(r) * f->pitch + 2 * c,
            src.y()[static_cast<size_t>(r) * src.layout.pitch + c]);
    uint8_t* chroma = f->buf.data() + static_cast<size_t>(h) * f->pitch;
    const int cp = src.layout.chroma_pitch();
    for (int r = 0; r < ch; ++r) {
      for (int c = 0; c < cw; ++c) {
        const uint8_t u = src.u()[static_cast<size_t>(r) * cp + c];
        const uint8_t v = src.v()[static_cast<size_t>(r) * cp + c];
        if (p010) {
          // P010 chroma alternates U and V samples, four bytes per pair in each row.
          put(chroma + static_cast<size_t>(r) * f->pitch + 4 * c, u);
          put(chroma + static_cast<size_t>(r) * f->pitch + 4 * c + 2, v);
        } else {
          // I010 chroma: U rows of pitch / 2 bytes first, then the V rows after all ch U rows.
          const size_t half = static_cast<size_t>(f->pitch / 2);
          put(chroma + r * half + 2 * c, u);
          put(chroma + static_cast<size_t>(ch) * half + r * half + 2 * c, v);
        }
      }
    }
    slot = std::move(f);
  }
  return *slot;
}

// Packed RGB sources: 32-bit (bytes B G R 0) and 24-bit (B G R), rows padded to 4.
struct RgbFrame {
  // pitch pads each row to a multiple of 4 bytes. For example, RGB24 at w = 1918 gives 5754 bytes,
  // rounded up to 5756.
  int w = 0, h = 0, pitch = 0;
  Buffer buf;
  SurfaceWindow window() const { return whole_window(buf.data(), w, h, pitch); }
};

// Cached per size and bytes per pixel; 4 stores 32-bit, and any other value stores 24-bit.
const RgbFrame& rgb_frame(int w, int h, int bytes_pp) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<RgbFrame>> cache;
  auto& slot = cache[{w, h, bytes_pp}];
  if (!slot) {
    auto f = std::make_unique<RgbFrame>();
    f->w = w;
    f->h = h;
    // (w * bytes_pp + 3) / 4 * 4 rounds the row up to the next multiple of 4.
    f->pitch = (w * bytes_pp + 3) / 4 * 4;
    f->buf = Buffer(static_cast<size_t>(h) * f->pitch);
    if (bytes_pp == 4)
      store_rgb32(picture(w, h), f->buf.data(), f->pitch);
    else
      store_rgb24(picture(w, h), f->buf.data(), f->pitch);
    slot = std::move(f);
  }
  return *slot;
}

// ---- Registration helpers.

// Runs once to warm the caches and check the call, then times it.
template <class F>
void timed(benchmark::State& st, F&& once) {
  // The first call both fills the caches the call needs and checks that the call works. A failure
  // skips the benchmark with an error instead of timing a broken side.
  if (!once()) {
    st.SkipWithError("conversion failed or was rejected");
    return;
  }
  // Results inside the loop are not checked. ClobberMemory keeps the compiler from dropping or
  // merging the writes across iterations.
  for (auto _ : st) {
    once();
    benchmark::ClobberMemory();
  }
}

// Times `one` and `two` in turn, frame by frame, the order swapped every frame, and sets
// the counter "speedup" to the median frame time of `one` over that of `two`. Frames
// timed within a millisecond of each other share the host's speed state, which on a
// shared machine changes within seconds, between benchmarks run apart. The iteration
// time is that of the two frames together. Each call should write its own buffer, so
// that each keeps its lines where it wrote them last, as when timed apart.
template <class One, class Two>
void timed_pair(benchmark::State& st, One&& one, Two&& two) {
  // Both calls run once before timing; either one failing skips the benchmark.
  if (!one() || !two()) {
    st.SkipWithError("conversion failed or was rejected");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> ones, twos;
  // Room for 16384 frames, so reallocation seldom adds to an iteration's time; push_back happens
  // outside the two timed spans in any case.
  ones.reserve(1 << 14);
  twos.reserve(1 << 14);
  bool flip = false;
  for (auto _ : st) {
    const Clock::time_point t0 = Clock::now();
    // When flip is false, one runs first and two second; when true, the order reverses. Neither
    // call therefore always finds the caches as the other left them.
    flip ? two() : one();
    const Clock::time_point t1 = Clock::now();
    flip ? one() : two();
    const Clock::time_point t2 = Clock::now();
    const double first = std::chrono::duration<double>(t1 - t0).count();
    const double second = std::chrono::duration<double>(t2 - t1).count();
    // Each time goes to its own call's list, whichever order the calls ran in.
    ones.push_back(flip ? second : first);
    twos.push_back(flip ? first : second);
    flip = !flip;
    benchmark::ClobberMemory();
  }
  // nth_element puts the element at size / 2 in its sorted place: the middle of an odd count, or
  // the upper of the two middle values of an even count. It reorders the vector, which is not read
  // afterwards.
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  // For example, medians of 2.0 ms for one and 1.0 ms for two give a speedup of 2. With no frames
  // timed, no counter is set.
  if (!ones.empty()) st.counters["speedup"] = median(ones) / median(twos);
}

// Registers one side of a group. Its label and call go into the group's side list, and the
// benchmark is named id/size/label, for example i420_to_rgb32_1x/1920x1080/ours.
void add_side(size_t group, const std::string& label, const std::string& call,
              std::function<void(benchmark::State&)> body) {
  GroupInfo& g = groups()[group];
  g.sides.push_back({label, call});
  // Destination pixels of the group, captured for the per-pixel counter. For example, 1920 * 1080
  // = 2073600 pixels at 1 ms per iteration reports about 4.8e-10 s, or 0.48 ns, per pixel.
  const double px = static_cast<double>(g.dst_pixels);
  const std::string name = g.id + "/" + g.size + "/" + label;
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
      name.c_str(),
      [body, px](benchmark::State& st) {
        // The body sets up and times the side; the counter is set after it, so every side, floor
        // included, gets the same per-pixel figure.
        body(st);
        // Seconds per destination pixel, shown with an SI prefix (1.5n is 1.5 ns), as
        // the other benchmark files report it.
        st.counters["ns_per_px"] = benchmark::Counter(
            px, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
      })
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(kMinTime);
  // Work on other threads is not in the calling thread's CPU time.
  if (g.threaded) b->UseRealTime();
}

// Appends a group with its destination and source sizes and destination pixel count, and returns
// its index. Groups are only ever appended, so the index stays valid for add_side.
size_t new_group(const std::string& id, const std::string& title, int dst_w, int dst_h, int src_w,
                 int src_h) {
  groups().push_back(GroupInfo{id,
                               title,
                               size_name(dst_w, dst_h),
                               size_name(src_w, src_h),
                               static_cast<int64_t>(dst_w) * dst_h,
                               {}});
  return groups().size() - 1;
}

// The floor: copying as many bytes as the conversion writes.
void add_floor(size_t group, size_t dst_bytes) {
  // Both buffers are allocated inside the benchmark body, so the floor starts from fresh buffers
  // like the conversion sides.
  add_side(group, "floor", "memcpy of the destination bytes", [dst_bytes](benchmark::State& st) {
    Buffer src(dst_bytes), dst(dst_bytes);
    // Writes every source byte before timing, so the source pages are in place before the copy
    // reads them.
    std::memset(src.data(), 0x5A, dst_bytes);
    timed(st, [&] {
      std::memcpy(dst.data(), src.data(), dst_bytes);
      return true;
    });
  });
}

// Our side, when the library has the entry function.
void add_ours(size_t group, Entry entry, const char* name, std::function<SurfaceWindow()> source,
              int dst_w, int dst_h, int dst_pitch, size_t dst_bytes) {
  // A null entry registers no side at all, so the group lists only the peers and the floor.
  if (!entry) return;
  add_side(group, "ours", name,
           [entry, source, dst_w, dst_h, dst_pitch, dst_bytes](benchmark::State& st) {
             Buffer dst(dst_bytes);
             const SurfaceWindow s = source();
             const SurfaceWindow d = whole_window(dst.data(), dst_w, dst_h, dst_pitch);
             timed(st, [&] { return entry(d, s) == 0; });
           });
}

// Source size for a destination size and a scale factor, rounded to even numbers.
int source_length(int dst, double scale) {
  // Rounds dst / scale to the nearest even length: 1920 at 1.5 gives 1280, 640 at 1.5 gives 2 *
  // lround(213.3) = 426, and 1920 at 0.75 gives 2560.
  return static_cast<int>(std::lround(dst / scale / 2.0)) * 2;
}

// ---- The cases.

enum class RgbOut { k32, k24, k565, k555 };

// Per output format: id and title for the group, bytes per pixel, our entry (possibly null) and
// the name shown for it.
struct RgbOutInfo {
  const char* id;
  const char* title;
  int bytes;
  Entry ours;
  const char* ours_name;
};

// RgbOut values other than the first three give RGB555.
RgbOutInfo rgb_out_info(RgbOut out) {
  switch (out) {
    case RgbOut::k32:
      return {"rgb32", "RGB32", 4, i420_to_rgb32, "i420_to_rgb32"};
    case RgbOut::k24:
      return {"rgb24", "RGB24", 3, i420_to_rgb24, "i420_to_rgb24"};
    case RgbOut::k565:
      return {"rgb565", "RGB565", 2, i420_to_rgb565, "i420_to_rgb565"};
    default:
      return {"rgb555", "RGB555", 2, i420_to_rgb555, "i420_to_rgb555"};
  }
}

void add_i420_to_rgb_1x(RgbOut out, int w, int h) {
  const RgbOutInfo info = rgb_out_info(out);
  const size_t g = new_group(std::string("i420_to_") + info.id + "_1x",
                             std::string("I420 -> ") + info.title + " 1:1", w, h, w, h);
  // Tight rows of w times bytes per pixel; for example, RGB24 at 640 wide gives a pitch of 1920.
  const int pitch = w * info.bytes;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  add_ours(
      g, info.ours, info.ours_name, [w, h] { return i420_frame(w, h).window(); }, w, h, pitch,
      bytes);
#if CK_HAVE_LIBYUV
  // The 4 x 4 ordered (Bayer) matrix with values 0..7, as libyuv recommends.
  static const uint8_t kBayer4x4[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
  using LibyuvRgb = std::function<int(const I420Frame&, uint8_t*)>;
  // Registers a libyuv side whose body looks up the cached frame and times fn into a fresh buffer.
  // fn returns libyuv's status, where 0 means success.
  auto add_libyuv = [&](const char* label, const char* call, LibyuvRgb fn) {
    add_side(g, label, call, [w, h, bytes, fn](benchmark::State& st) {
      const I420Frame& s = i420_frame(w, h);
      Buffer dst(bytes);
      timed(st, [&] { return fn(s, dst.data()) == 0; });
    });
  };
  // Chroma pitch of the same layout the cached frame uses, copied into every libyuv lambda.
  const int cp = i420_layout(w, h).chroma_pitch();
  switch (out) {
    case RgbOut::k32:
      add_libyuv("libyuv", "I420ToARGB (alpha 255)", [=](const I420Frame& s, uint8_t* d) {
        return libyuv::I420ToARGB(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, d, pitch, w, h);
      });
      break;
    case RgbOut::k24:
      add_libyuv("libyuv", "I420ToRGB24", [=](const I420Frame& s, uint8_t* d) {
        return libyuv::I420ToRGB24(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, d, pitch, w, h);
      });
      break;
    case RgbOut::k565:
      add_libyuv("libyuv", "I420ToRGB565Dither (4x4 Bayer 0..7)",
                 [=](const I420Frame& s, uint8_t* d) {
                   return libyuv::I420ToRGB565Dither(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, d,
                                                     pitch, kBayer4x4, w, h);
                 });
      // RGB565 gets two libyuv rows under separate labels, dithered and plain.
      add_libyuv("libyuv-nodither", "I420ToRGB565", [=](const I420Frame& s, uint8_t* d) {
        return libyuv::I420ToRGB565(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, d, pitch, w, h);
      });
      break;
    case RgbOut::k555:
      add_libyuv("libyuv", "I420ToARGB1555 (no dither offered; alpha bit 1)",
                 [=](const I420Frame& s, uint8_t* d) {
                   return libyuv::I420ToARGB1555(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, d,
                                                 pitch, w, h);
                 });
      break;
  }
#endif
#if CK_HAVE_SWSCALE
  // Pairs each RgbOut with swscale's pixel format and the call description for its row.
  struct SwsOut {
    AVPixelFormat fmt;
    const char* call;
  };
  // Indexed by the RgbOut value, so the entries must stay in the enum's order.
  static constexpr SwsOut kSwsOut[] = {// in RgbOut order
                                       {AV_PIX_FMT_BGRA, "YUV420P -> BGRA, point (alpha 255)"},
                                       {AV_PIX_FMT_BGR24, "YUV420P -> BGR24, point"},
                                       {AV_PIX_FMT_RGB565LE, "YUV420P -> RGB565LE, point"},
                                       {AV_PIX_FMT_RGB555LE, "YUV420P -> RGB555LE, point"}};
  const AVPixelFormat fmt = kSwsOut[static_cast<int>(out)].fmt;
  const char* call = kSwsOut[static_cast<int>(out)].call;
  add_side(g, "swscale", call, [w, h, fmt, pitch, bytes](benchmark::State& st) {
    const I420Frame& s = i420_frame(w, h);
    Buffer dst(bytes);
    SwsPtr c = make_sws(w, h, AV_PIX_FMT_YUV420P, w, h, fmt, SWS_POINT);
    // A context that cannot be made skips the benchmark with an error; returning SkipWithError's
    // void result also ends the body.
    if (!c) return st.SkipWithError("no swscale context");
    const uint8_t* const src[4] = {s.y(), s.u(), s.v(), nullptr};
    const int cp2 = s.layout.chroma_pitch();
    const int src_stride[4] = {s.layout.pitch, cp2, cp2, 0};
    uint8_t* const dst_planes[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {pitch, 0, 0, 0};
    timed(st,
          [&] { return sws_scale(c.get(), src, src_stride, 0, h, dst_planes, dst_stride) > 0; });
  });
#endif
  // The floor copies exactly the bytes of the 1:1 destination.
  add_floor(g, bytes);
}

// I420 -> 32-bit with scaling: a destination of w x h from a source scaled by 1 / scale.
// Our scaler repeats pixels below 2x (and drops them when shrinking) and interpolates
// linearly at 2x and above; the peer's primary filter is the one of the same class.
void add_i420_to_rgb32_scaled(double scale, const char* scale_name, int w, int h) {
  // Source sizes for the scale. A 1920 x 1080 destination reads 960 x 540 at 2x and 2560 x 1440 at
  // 0.75x.
  const int sw = source_length(w, scale), sh = source_length(h, scale);
  const size_t g = new_group(std::string("i420_to_rgb32_") + scale_name,
                             std::string("I420 -> RGB32 ") + scale_name, w, h, sw, sh);
  const int pitch = w * 4;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  // Our one call converts and scales in one pass: the source window is at the source size and the
  // destination at w x h.
  add_ours(
      g, i420_to_rgb32, "i420_to_rgb32", [sw, sh] { return i420_frame(sw, sh).window(); }, w, h,
      pitch, bytes);
  // Picks the peers' primary filter: bilinear from 2x up, point sampling below.
  [[maybe_unused]] const bool interpolating = scale >= 2.0;
#if CK_HAVE_LIBYUV
  // libyuv has no one-pass scaling conversion: convert the smaller picture. Growing,
  // convert at the source size and scale the 32-bit pixels; shrinking, scale the
  // I420 planes and convert at the destination size.
  auto add_libyuv = [&](const char* label, libyuv::FilterMode filter, const char* fname) {
    // When growing, the source is the smaller picture, so the conversion runs there and only
    // 32-bit pixels are scaled. When shrinking, the I420 planes are scaled first, so the
    // conversion runs at the smaller destination size.
    const bool grow = scale > 1.0;
    add_side(g, label,
             grow ? std::string("I420ToARGB at source size, then ARGBScale ") + fname
                  : std::string("I420Scale ") + fname + ", then I420ToARGB",
             [w, h, sw, sh, pitch, bytes, filter, grow](benchmark::State& st) {
               const I420Frame& s = i420_frame(sw, sh);
               const int cp = s.layout.chroma_pitch();
               Buffer dst(bytes);
               if (grow) {
                 // Intermediate 32-bit picture at the source size, allocated outside the timed
                 // loop.
                 Buffer mid(static_cast<size_t>(sw) * sh * 4);
                 timed(st, [&] {
                   // Both steps run inside one timed call; the first step that fails ends it with
                   // false.
                   return libyuv::I420ToARGB(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp,
                                             mid.data(), sw * 4, sw, sh) == 0 &&
                          libyuv::ARGBScale(mid.data(), sw * 4, sw, sh, dst.data(), pitch, w, h,
                                            filter) == 0;
                 });
               } else {
                 // Intermediate I420 frame at the destination size, built with the same layout
                 // rules as the cached frames.
                 const I420Layout ml = i420_layout(w, h);
                 const int mcp = ml.chroma_pitch();
                 Buffer mid(ml.bytes);
                 uint8_t* my = mid.data();
                 uint8_t* mu = my + ml.u_offset;
                 uint8_t* mv = my + ml.v_offset;
                 timed(st, [&] {
                   return libyuv::I420Scale(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, sw, sh, my,
                                            ml.pitch, mu, mcp, mv, mcp, w, h, filter) == 0 &&
                          libyuv::I420ToARGB(my, ml.pitch, mu, mcp, mv, mcp, dst.data(), pitch, w,
                                             h) == 0;
                 });
               }
             });
  };
  // With bilinear as the primary filter there is one libyuv row. Below 2x, point sampling is
  // primary and bilinear is added as a second row.
  if (interpolating) {
    add_libyuv("libyuv", libyuv::kFilterBilinear, "bilinear");
  } else {
    add_libyuv("libyuv", libyuv::kFilterNone, "point");
    add_libyuv("libyuv-bilinear", libyuv::kFilterBilinear, "bilinear");
  }
#endif
#if CK_HAVE_SWSCALE
  auto add_sws = [&](const char* label, int flags) {
    add_side(g, label, std::string("one pass YUV420P -> BGRA, ") + sws_filter_name(flags),
             [w, h, sw, sh, pitch, bytes, flags](benchmark::State& st) {
               const I420Frame& s = i420_frame(sw, sh);
               Buffer dst(bytes);
               // One swscale pass scales and converts from sw x sh to w x h.
               SwsPtr c = make_sws(sw, sh, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, flags);
               if (!c) return st.SkipWithError("no swscale context");
               const uint8_t* const src[4] = {s.y(), s.u(), s.v(), nullptr};
               const int cp = s.layout.chroma_pitch();
               const int src_stride[4] = {s.layout.pitch, cp, cp, 0};
               uint8_t* const dst_planes[4] = {dst.data(), nullptr, nullptr, nullptr};
               const int dst_stride[4] = {pitch, 0, 0, 0};
               timed(st, [&] {
                 // The slice height is the source height sh, because sws_scale counts input rows.
                 return sws_scale(c.get(), src, src_stride, 0, sh, dst_planes, dst_stride) > 0;
               });
             });
  };
  // Same split as libyuv: fast bilinear alone from 2x up; below 2x, point first and fast bilinear
  // as an extra row.
  if (interpolating) {
    add_sws("swscale", SWS_FAST_BILINEAR);
  } else {
    add_sws("swscale", SWS_POINT);
    add_sws("swscale-fast_bilinear", SWS_FAST_BILINEAR);
  }
#endif
  // The floor matches the destination bytes, not the source's.
  add_floor(g, bytes);
}

// Copying `bytes` in eight bands on a 2-thread tool::JobPool, as the 2-thread
// conversion runs its bands.
class BandedCopy {
 public:
  // Holds the Copy record as a member, so it outlives every band the pool runs. The band count is
  // the same 2 * kBandsPerThread that the 2-thread conversion uses.
  BandedCopy(uint8_t* dst, const uint8_t* src, size_t bytes)
      : copy_{dst, src, bytes, 2 * tool::JobPool::kBandsPerThread}, pool_(2) {}
  bool run() {
    // Hands band and the Copy record to the pool, one job per band.
    pool_.run(&band, &copy_, copy_.bands);
    return true;
  }

 private:
  // Everything a band job needs, passed to the pool as a void pointer.
  struct Copy {
    uint8_t* dst;
    const uint8_t* src;
    size_t bytes;
    int32_t bands;
  };
  static void band(void* data, int32_t i) {
    const auto* c = static_cast<const Copy*>(data);
    // Band i covers bytes [bytes * i / bands, bytes * (i + 1) / bands). With 10 bytes in 4 bands
    // that is 0-2, 2-5, 5-7 and 7-10, so bands meet without gap or overlap whatever the division
    // leaves over.
    const size_t first = c->bytes * static_cast<size_t>(i) / static_cast<size_t>(c->bands);
    const size_t end = c->bytes * static_cast<size_t>(i + 1) / static_cast<size_t>(c->bands);
    std::memcpy(c->dst + first, c->src + first, end - first);
  }
  Copy copy_;
  tool::JobPool pool_;
};

// I420 -> 32-bit at a scale (1 for 1:1) on one and on two threads: ours as bands of
// one conversion on the reference job pool, swscale with its own slice threads
// (sws_scale_frame, the call that uses them) and the same filter as in the groups above.
void add_i420_to_rgb32_threads(double scale, const char* scale_name, int w, int h) {
  const int sw = source_length(w, scale), sh = source_length(h, scale);
  const size_t g = new_group(std::string("i420_to_rgb32_threads_") + scale_name,
                             std::string("I420 -> RGB32 ") + scale_name + ", threads", w, h, sw,
                             sh);
  // Set before any side is added, so every side in this group, floors included, is measured in
  // real time.
  groups()[g].threaded = true;
  const int pitch = w * 4;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  // threads 0: the bands of the 2-thread case one after the other on the calling thread,
  // the work two threads share between them (what banding adds, without any waiting).
  for (int threads : {1, 2, 0}) {
    // Every ours side here needs both entries, so if either is absent, none of the three sides is
    // registered.
    if (!CkConvert || !CkConvertThreaded) break;
    const char* label = threads == 1 ? "ours" : threads == 2 ? "ours-2t" : "ours-bands-1t";
    add_side(g, label,
             threads == 1   ? "CkConvert"
             : threads == 2 ? "CkConvertThreaded, the bands of a 2-thread tool::JobPool on it"
                            : "CkConvertThreaded, the same bands in turn on the calling thread",
             [w, h, sw, sh, pitch, bytes, threads](benchmark::State& st) {
               const SurfaceWindow s = i420_frame(sw, sh).window();
               Buffer dst(bytes);
               const SurfaceWindow d = whole_window(dst.data(), w, h, pitch);
               // The pool gets two threads for the 2-thread case and one otherwise.
               tool::JobPool pool(threads == 2 ? 2 : 1);
               // Both banded cases use the same band count, so ours-bands-1t does the 2-thread
               // case's work in the same pieces.
               const int32_t bands = 2 * tool::JobPool::kBandsPerThread;
               timed(st, [&] {
                 // All our calls here pass a null context.
                 return (threads == 1 ? CkConvert(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420,
                                                  d, s)
                                      : CkConvertThreaded(
                                            nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d, s,
                                            bands, threads == 2 ? &tool::JobPool::run_jobs : nullptr,
                                            &pool)) == 0;
               });
             });
  }
  // The same two calls in turn, frame by frame (timed_pair), each into its own buffer.
  if (CkConvert && CkConvertThreaded) {
    // Timed with timed_pair, so its speedup counter is CkConvert's median frame time over
    // CkConvertThreaded's.
    add_side(g, "ours-paired",
             "CkConvert and CkConvertThreaded on a 2-thread tool::JobPool in turn, frame by "
             "frame",
             [w, h, sw, sh, pitch, bytes](benchmark::State& st) {
               const SurfaceWindow s = i420_frame(sw, sh).window();
               // Separate destination buffers, one per call, as timed_pair asks for.
               Buffer dst1(bytes), dst2(bytes);
               const SurfaceWindow d1 = whole_window(dst1.data(), w, h, pitch);
               const SurfaceWindow d2 = whole_window(dst2.data(), w, h, pitch);
               tool::JobPool pool(2);
               const int32_t bands = 2 * tool::JobPool::kBandsPerThread;
               timed_pair(
                   st,
                   [&] {
                     return CkConvert(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d1, s) == 0;
                   },
                   [&] {
                     return CkConvertThreaded(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, d2, s,
                                              bands, &tool::JobPool::run_jobs, &pool) == 0;
                   });
             });
  }
#if CK_HAVE_SWSCALE
  // Same filter choice as the scaled groups: fast bilinear from 2x up, point sampling below, so 1x
  // uses point.
  const int flags = scale >= 2.0 ? SWS_FAST_BILINEAR : SWS_POINT;
  for (int threads : {1, 2}) {
    add_side(
        g, threads == 1 ? "swscale" : "swscale-2t",
        std::string("sws_scale_frame YUV420P -> BGRA, ") + sws_filter_name(flags) + ", " +
            (threads == 1 ? "1 thread" : "2 slice threads"),
        [w, h, sw, sh, pitch, bytes, flags, threads](benchmark::State& st) {
          const I420Frame& s = i420_frame(sw, sh);
          Buffer dst(bytes);
          // make_sws receives the thread count as a further argument, for swscale's slice threads.
          SwsPtr c = make_sws(sw, sh, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, flags, threads);
          if (!c) return st.SkipWithError("no swscale context");
          // Frames over our buffers, reference-counted as the frame calls require (the
          // buffers are freed by their owners, not by swscale).
          auto no_free = [](void*, uint8_t*) {};
          struct FrameFree {
            void operator()(AVFrame* f) const { av_frame_free(&f); }
          };
          // FrameFree frees both frames when the body returns, on every return path.
          std::unique_ptr<AVFrame, FrameFree> in(av_frame_alloc()), out(av_frame_alloc());
          if (!in || !out) return st.SkipWithError("no frames");
          in->format = AV_PIX_FMT_YUV420P;
          in->width = sw;
          in->height = sh;
          const int cp = s.layout.chroma_pitch();
          const uint8_t* planes[3] = {s.y(), s.u(), s.v()};
          const int strides[3] = {s.layout.pitch, cp, cp};
          for (int i = 0; i < 3; ++i) {
            // AVFrame's data pointers are not const, so the read-only source planes need a
            // const_cast; the buffer reference below is flagged read-only.
            in->data[i] = const_cast<uint8_t*>(planes[i]);
            in->linesize[i] = strides[i];
          }
          // One reference over the whole I420 buffer covers all three planes, because they share
          // it.
          in->buf[0] = av_buffer_create(const_cast<uint8_t*>(s.y()), s.layout.bytes, no_free,
                                        nullptr, AV_BUFFER_FLAG_READONLY);
          out->format = AV_PIX_FMT_BGRA;
          out->width = w;
          out->height = h;
          out->data[0] = dst.data();
          out->linesize[0] = pitch;
          // The destination gets a writable reference with the same no-op release.
          out->buf[0] = av_buffer_create(dst.data(), bytes, no_free, nullptr, 0);
          if (!in->buf[0] || !out->buf[0]) return st.SkipWithError("no frame buffers");
          // sws_scale_frame returns a negative error code on failure.
          timed(st, [&] { return sws_scale_frame(c.get(), out.get(), in.get()) >= 0; });
        });
  }
#endif
  // What memory allows: copying the bytes the conversion writes, on one thread and in
  // eight bands on a 2-thread pool, as the 2-thread conversion runs.
  add_floor(g, bytes);
  // The same bytes the 2-thread conversion writes, split into the same number of bands on a
  // 2-thread pool.
  add_side(
      g, "floor-2t", "memcpy of the destination bytes, in eight bands on a 2-thread tool::JobPool",
      [bytes](benchmark::State& st) {
        Buffer src(bytes), dst(bytes);
        std::memset(src.data(), 0x5A, bytes);
        BandedCopy copy(dst.data(), src.data(), bytes);
        timed(st, [&] { return copy.run(); });
      });
  // Plain and banded copies in turn through timed_pair. Its speedup is the plain copy's median
  // over the banded one's, the floor for the ours-paired speedup.
  add_side(g, "floor-paired", "the two floors in turn, frame by frame, each into its own buffer",
           [bytes](benchmark::State& st) {
             Buffer src(bytes), dst1(bytes), dst2(bytes);
             std::memset(src.data(), 0x5A, bytes);
             // The banded copy writes dst2 and the plain copy writes dst1, so each keeps its own
             // destination.
             BandedCopy copy(dst2.data(), src.data(), bytes);
             timed_pair(
                 st,
                 [&] {
                   std::memcpy(dst1.data(), src.data(), bytes);
                   return true;
                 },
                 [&] { return copy.run(); });
           });
}

// RGB (24- or 32-bit) -> I420, chroma from the mean of each 2 x 2 block.
void add_rgb_to_i420(int bytes_pp, int w, int h) {
  // bytes_pp 4 selects the 32-bit source; any other value selects the 24-bit one.
  const bool is32 = bytes_pp == 4;
  const size_t g = new_group(is32 ? "rgb32_to_i420" : "rgb24_to_i420",
                             is32 ? "RGB32 -> I420" : "RGB24 -> I420", w, h, w, h);
  const I420Layout out = i420_layout(w, h);
  // Our destination uses the I420 layout's pitch and total bytes, the same as the peers'
  // destinations.
  add_ours(
      g, is32 ? rgb32_to_yuv420 : rgb24_to_yuv420,
      is32 ? "rgb32_to_yuv420 (chroma mode 0)" : "rgb24_to_yuv420 (chroma mode 0)",
      [w, h, bytes_pp] { return rgb_frame(w, h, bytes_pp).window(); }, w, h, out.pitch, out.bytes);
#if CK_HAVE_LIBYUV
  add_side(
      g, "libyuv", is32 ? "ARGBToI420" : "RGB24ToI420",
      [w, h, bytes_pp, out, is32](benchmark::State& st) {
        const RgbFrame& s = rgb_frame(w, h, bytes_pp);
        Buffer dst(out.bytes);
        uint8_t* y = dst.data();
        uint8_t* u = y + out.u_offset;
        uint8_t* v = y + out.v_offset;
        const int cp = out.chroma_pitch();
        timed(st, [&] {
          return (is32 ? libyuv::ARGBToI420(s.buf.data(), s.pitch, y, out.pitch, u, cp, v, cp, w, h)
                       : libyuv::RGB24ToI420(s.buf.data(), s.pitch, y, out.pitch, u, cp, v, cp, w,
                                             h)) == 0;
        });
      });
#endif
#if CK_HAVE_SWSCALE
  const AVPixelFormat fmt = is32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  add_side(g, "swscale", is32 ? "BGRA -> YUV420P, bilinear" : "BGR24 -> YUV420P, bilinear",
           [w, h, bytes_pp, out, fmt](benchmark::State& st) {
             const RgbFrame& s = rgb_frame(w, h, bytes_pp);
             Buffer dst(out.bytes);
             // Same size on both sides, so swscale only converts the format and subsamples the
             // chroma.
             SwsPtr c = make_sws(w, h, fmt, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR);
             if (!c) return st.SkipWithError("no swscale context");
             const uint8_t* const src[4] = {s.buf.data(), nullptr, nullptr, nullptr};
             const int src_stride[4] = {s.pitch, 0, 0, 0};
             uint8_t* const planes[4] = {dst.data(), dst.data() + out.u_offset,
                                         dst.data() + out.v_offset, nullptr};
             const int cp = out.chroma_pitch();
             const int dst_stride[4] = {out.pitch, cp, cp, 0};
             timed(st, [&] {
               return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0;
             });
           });
#endif
  add_floor(g, out.bytes);
}

// I420 -> packed 4:2:2 (YUY2 or UYVY): each chroma row serves both of its luma rows.
void add_i420_to_packed(bool uyvy, int w, int h) {
  const size_t g = new_group(uyvy ? "i420_to_uyvy" : "i420_to_yuy2",
                             uyvy ? "I420 -> UYVY" : "I420 -> YUY2", w, h, w, h);
  // Two bytes per pixel: each pair of pixels shares one four-byte group.
  const int pitch = w * 2;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  add_ours(
      g, uyvy ? i420_to_uyvy : i420_to_yuy2, uyvy ? "i420_to_uyvy" : "i420_to_yuy2",
      [w, h] { return i420_frame(w, h).window(); }, w, h, pitch, bytes);
#if CK_HAVE_LIBYUV
  add_side(g, "libyuv", uyvy ? "I420ToUYVY" : "I420ToYUY2",
           [w, h, pitch, bytes, uyvy](benchmark::State& st) {
             const I420Frame& s = i420_frame(w, h);
             const int cp = s.layout.chroma_pitch();
             Buffer dst(bytes);
             timed(st, [&] {
               return (uyvy ? libyuv::I420ToUYVY(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp,
                                                 dst.data(), pitch, w, h)
                            : libyuv::I420ToYUY2(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp,
                                                 dst.data(), pitch, w, h)) == 0;
             });
           });
#endif
#if CK_HAVE_SWSCALE
  const AVPixelFormat fmt = uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422;
  add_side(g, "swscale", uyvy ? "YUV420P -> UYVY422, point" : "YUV420P -> YUYV422, point",
           [w, h, pitch, bytes, fmt](benchmark::State& st) {
             const I420Frame& s = i420_frame(w, h);
             Buffer dst(bytes);
             SwsPtr c = make_sws(w, h, AV_PIX_FMT_YUV420P, w, h, fmt, SWS_POINT);
             if (!c) return st.SkipWithError("no swscale context");
             const uint8_t* const src[4] = {s.y(), s.u(), s.v(), nullptr};
             const int cp = s.layout.chroma_pitch();
             const int src_stride[4] = {s.layout.pitch, cp, cp, 0};
             uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
             const int dst_stride[4] = {pitch, 0, 0, 0};
             timed(st, [&] {
               return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0;
             });
           });
#endif
  add_floor(g, bytes);
}

void add_nv12_to_i420(int w, int h) {
  const size_t g = new_group("nv12_to_i420", "NV12 -> I420", w, h, w, h);
  // Destination in the one-buffer I420 layout; the NV12 source is built from the cached I420 frame
  // of the same size.
  const I420Layout out = i420_layout(w, h);
  add_ours(
      g, nv12_to_i420, "nv12_to_i420",
      [w, h] {
        // Our source window spans the whole NV12 buffer with the luma pitch; the UV plane follows
        // the h luma rows.
        const Nv12Frame& f = nv12_frame(w, h);
        return whole_window(f.buf.data(), w, h, f.pitch);
      },
      w, h, out.pitch, out.bytes);
#if CK_HAVE_LIBYUV
  add_side(g, "libyuv", "NV12ToI420", [w, h, out](benchmark::State& st) {
    const Nv12Frame& s = nv12_frame(w, h);
    Buffer dst(out.bytes);
    const int cp = out.chroma_pitch();
    timed(st, [&] {
      return libyuv::NV12ToI420(s.buf.data(), s.pitch, s.uv(), s.pitch, dst.data(), out.pitch,
                                dst.data() + out.u_offset, cp, dst.data() + out.v_offset, cp, w,
                                h) == 0;
    });
  });
#endif
#if CK_HAVE_SWSCALE
  add_side(g, "swscale", "NV12 -> YUV420P, point", [w, h, out](benchmark::State& st) {
    const Nv12Frame& s = nv12_frame(w, h);
    Buffer dst(out.bytes);
    SwsPtr c = make_sws(w, h, AV_PIX_FMT_NV12, w, h, AV_PIX_FMT_YUV420P, SWS_POINT);
    if (!c) return st.SkipWithError("no swscale context");
    const uint8_t* const src[4] = {s.buf.data(), s.uv(), nullptr, nullptr};
    // NV12 has two planes, and both are read with the luma pitch.
    const int src_stride[4] = {s.pitch, s.pitch, 0, 0};
    uint8_t* const planes[4] = {dst.data(), dst.data() + out.u_offset, dst.data() + out.v_offset,
                                nullptr};
    const int cp = out.chroma_pitch();
    const int dst_stride[4] = {out.pitch, cp, cp, 0};
    timed(st, [&] { return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0; });
  });
#endif
  add_floor(g, out.bytes);
}

// The decoder layouts straight into 32-bit RGB (NV12, P010) and 10-bit RGB (I010 into
// AR30), at 1:1, BT.601 limited range on every side.
enum class DecoderCase { kNv12Argb, kP010Argb, kI010Ar30 };

void add_decoder_to_rgb(DecoderCase which, int w, int h) {
  // nv12 and p010 are never both set; both false is the I010 case.
  const bool nv12 = which == DecoderCase::kNv12Argb, p010 = which == DecoderCase::kP010Argb;
  const char* id = nv12 ? "nv12_to_rgb32_1x" : p010 ? "p010_to_rgb32_1x" : "i010_to_ar30_1x";
  const char* title = nv12 ? "NV12 -> RGB32 1:1" : p010 ? "P010 -> RGB32 1:1" : "I010 -> AR30 1:1";
  const size_t g = new_group(id, title, w, h, w, h);
  const int pitch = w * 4;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  if (nv12) {
    add_ours(
        g, nv12_to_rgb32, "nv12_to_rgb32",
        [w, h] {
          const Nv12Frame& f = nv12_frame(w, h);
          return whole_window(f.buf.data(), w, h, f.pitch);
        },
        w, h, pitch, bytes);
  } else {
    // The deep frame is built for the chosen layout: true gives P010, false gives I010.
    add_ours(
        g, p010 ? p010_to_rgb32 : i010_to_ar30, p010 ? "p010_to_rgb32" : "i010_to_ar30",
        [w, h, p010] { return deep_frame(w, h, p010).window(); }, w, h, pitch, bytes);
  }
#if CK_HAVE_LIBYUV
  // libyuv's P010 row uses the Matrix call with BT.601 studio-range constants passed in.
  const char* yuv_call = nv12 ? "NV12ToARGB" : p010 ? "P010ToARGBMatrix (BT.601)" : "I010ToAR30";
  add_side(g, "libyuv", yuv_call, [w, h, which, pitch, bytes](benchmark::State& st) {
    Buffer dst(bytes);
    if (which == DecoderCase::kNv12Argb) {
      const Nv12Frame& s = nv12_frame(w, h);
      timed(st, [&] {
        return libyuv::NV12ToARGB(s.buf.data(), s.pitch, s.uv(), s.pitch, dst.data(), pitch, w,
                                  h) == 0;
      });
    } else if (which == DecoderCase::kP010Argb) {
      const DeepFrame& s = deep_frame(w, h, true);
      timed(st, [&] {
        // libyuv takes 16-bit plane strides in samples, hence pitch / 2: 3840 bytes at w = 1920
        // give 1920 samples. The interleaved P010 chroma uses the same stride.
        return libyuv::P010ToARGBMatrix(s.y(), s.pitch / 2, s.chroma(), s.pitch / 2, dst.data(),
                                        pitch, &libyuv::kYuvI601Constants, w, h) == 0;
      });
    } else {
      const DeepFrame& s = deep_frame(w, h, false);
      timed(st, [&] {
        // I010 chroma rows are half the byte pitch, so their stride is pitch / 4 samples, 960 at w
        // = 1920.
        return libyuv::I010ToAR30(s.y(), s.pitch / 2, s.chroma(), s.pitch / 4, s.v(),
                                  s.pitch / 4, dst.data(), pitch, w, h) == 0;
      });
    }
  });
#endif
#if CK_HAVE_SWSCALE
  const AVPixelFormat src_fmt = nv12 ? AV_PIX_FMT_NV12 : p010 ? AV_PIX_FMT_P010LE : AV_PIX_FMT_YUV420P10LE;
  // NV12 and P010 write BGRA; I010 writes 10-bit RGB with 2 padding bits.
  const AVPixelFormat dst_fmt = nv12 || p010 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_X2RGB10LE;
  const char* sws_call = nv12   ? "NV12 -> BGRA, point"
                         : p010 ? "P010LE -> BGRA, point"
                                : "YUV420P10LE -> X2RGB10LE, point";
  add_side(g, "swscale", sws_call, [w, h, which, src_fmt, dst_fmt, pitch, bytes](benchmark::State& st) {
    Buffer dst(bytes);
    SwsPtr c = make_sws(w, h, src_fmt, w, h, dst_fmt, SWS_POINT);
    if (!c) return st.SkipWithError("no swscale context");
    // swscale takes strides in bytes, unlike libyuv's sample strides for 16-bit planes.
    const uint8_t* src[4] = {nullptr, nullptr, nullptr, nullptr};
    int src_stride[4] = {0, 0, 0, 0};
    if (which == DecoderCase::kNv12Argb) {
      const Nv12Frame& s = nv12_frame(w, h);
      src[0] = s.buf.data();
      src[1] = s.uv();
      src_stride[0] = src_stride[1] = s.pitch;
    } else {
      const DeepFrame& s = deep_frame(w, h, which == DecoderCase::kP010Argb);
      src[0] = s.buf.data();
      src[1] = reinterpret_cast<const uint8_t*>(s.chroma());
      src_stride[0] = s.pitch;
      // P010 chroma uses the full pitch; I010's U and V planes use half of it.
      src_stride[1] = which == DecoderCase::kP010Argb ? s.pitch : s.pitch / 2;
      if (which == DecoderCase::kI010Ar30) {
        src[2] = reinterpret_cast<const uint8_t*>(s.v());
        src_stride[2] = s.pitch / 2;
      }
    }
    uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {pitch, 0, 0, 0};
    timed(st, [&] { return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0; });
  });
#endif
  add_floor(g, bytes);
}

void add_rgb32_to_rgb565(int w, int h) {
  const size_t g = new_group("rgb32_to_rgb565", "RGB32 -> RGB565", w, h, w, h);
  // Two bytes per output pixel.
  const int pitch = w * 2;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  add_ours(
      g, rgb32_to_rgb565, "rgb32_to_rgb565 (truncating)",
      [w, h] { return rgb_frame(w, h, 4).window(); }, w, h, pitch, bytes);
#if CK_HAVE_LIBYUV
  add_side(g, "libyuv", "ARGBToRGB565 (truncating)", [w, h, pitch, bytes](benchmark::State& st) {
    const RgbFrame& s = rgb_frame(w, h, 4);
    Buffer dst(bytes);
    timed(st, [&] {
      return libyuv::ARGBToRGB565(s.buf.data(), s.pitch, dst.data(), pitch, w, h) == 0;
    });
  });
#endif
#if CK_HAVE_SWSCALE
  add_side(g, "swscale", "BGRA -> RGB565LE, point", [w, h, pitch, bytes](benchmark::State& st) {
    const RgbFrame& s = rgb_frame(w, h, 4);
    Buffer dst(bytes);
    SwsPtr c = make_sws(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_RGB565LE, SWS_POINT);
    if (!c) return st.SkipWithError("no swscale context");
    const uint8_t* const src[4] = {s.buf.data(), nullptr, nullptr, nullptr};
    const int src_stride[4] = {s.pitch, 0, 0, 0};
    uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {pitch, 0, 0, 0};
    timed(st, [&] { return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0; });
  });
#endif
  add_floor(g, bytes);
}

// RGB32 grown 1.5x: we repeat pixels and rows; the same class at the peers is point
// sampling, and their usual bilinear filter is timed beside it.
void add_rgb32_scaled(int w, int h) {
  // Source at 1 / 1.5 of the destination: 1920 x 1080 reads 1280 x 720, and 640 x 360 reads 426 x
  // 240.
  const int sw = source_length(w, 1.5), sh = source_length(h, 1.5);
  const size_t g = new_group("rgb32_to_rgb32_1.5x", "RGB32 -> RGB32 1.5x", w, h, sw, sh);
  const int pitch = w * 4;
  const size_t bytes = static_cast<size_t>(pitch) * h;
  // Our call grows the 32-bit frame directly from the source size to w x h.
  add_ours(
      g, rgb32_to_rgb32, "rgb32_to_rgb32", [sw, sh] { return rgb_frame(sw, sh, 4).window(); }, w, h,
      pitch, bytes);
#if CK_HAVE_LIBYUV
  auto add_libyuv = [&](const char* label, libyuv::FilterMode filter, const char* fname) {
    add_side(g, label, std::string("ARGBScale ") + fname,
             [w, h, sw, sh, pitch, bytes, filter](benchmark::State& st) {
               const RgbFrame& s = rgb_frame(sw, sh, 4);
               Buffer dst(bytes);
               timed(st, [&] {
                 return libyuv::ARGBScale(s.buf.data(), s.pitch, sw, sh, dst.data(), pitch, w, h,
                                          filter) == 0;
               });
             });
  };
  // Point sampling and bilinear each get their own libyuv row.
  add_libyuv("libyuv", libyuv::kFilterNone, "point");
  add_libyuv("libyuv-bilinear", libyuv::kFilterBilinear, "bilinear");
#endif
#if CK_HAVE_SWSCALE
  auto add_sws = [&](const char* label, int flags) {
    add_side(g, label, std::string("BGRA -> BGRA, ") + sws_filter_name(flags),
             [w, h, sw, sh, pitch, bytes, flags](benchmark::State& st) {
               const RgbFrame& s = rgb_frame(sw, sh, 4);
               Buffer dst(bytes);
               SwsPtr c = make_sws(sw, sh, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA, flags);
               if (!c) return st.SkipWithError("no swscale context");
               const uint8_t* const src[4] = {s.buf.data(), nullptr, nullptr, nullptr};
               const int src_stride[4] = {s.pitch, 0, 0, 0};
               uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
               const int dst_stride[4] = {pitch, 0, 0, 0};
               timed(st, [&] {
                 // The slice height is the source height sh.
                 return sws_scale(c.get(), src, src_stride, 0, sh, planes, dst_stride) > 0;
               });
             });
  };
  add_sws("swscale", SWS_POINT);
  add_sws("swscale-fast_bilinear", SWS_FAST_BILINEAR);
#endif
  add_floor(g, bytes);
}

// ---- Instruction-set probe.

// Best of a few runs, in milliseconds.
[[maybe_unused]] double best_ms(const std::function<void()>& fn) {
  // Starts above any real time, so the first run always sets best.
  double best = 1e30;
  // Fifteen runs, keeping the fastest one, the run least disturbed by other work.
  for (int i = 0; i < 15; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

struct Level {
  const char* name;
  int flags;
};

// Prints the time at each level and names the lowest level within 10% of the time
// with every detected extension allowed: the code the peer runs.
[[maybe_unused]] void print_levels(std::FILE* out, const char* what,
                                   const std::vector<Level>& levels,
                                   const std::function<double(int)>& time_at) {
  std::vector<double> ms;
  // All levels are timed before anything is printed.
  for (const Level& l : levels) ms.push_back(time_at(l.flags));
  std::fprintf(out, "  %s:", what);
  for (size_t i = 0; i < levels.size(); ++i)
    std::fprintf(out, " %s %.2f ms;", levels[i].name, ms[i]);
  // Starts at the last level (all detected) and walks down while the level below stays within 10%
  // of that time. For example, C 10, SSE2 4, SSSE3 2.1, AVX 2.05, AVX2 2.0 and all 2.0 ms stop at
  // SSSE3, because SSE2 exceeds 2.2.
  size_t runs = levels.size() - 1;
  while (runs > 0 && ms[runs - 1] <= ms.back() * 1.10) --runs;
  std::fprintf(out, " -> runs %s code\n", levels[runs].name);
}

}  // namespace

// Applies to every picture rendered after this call; sizes already cached keep their earlier
// picture.
void use_photograph(RgbPicture photo) {
  photograph() = std::make_unique<RgbPicture>(std::move(photo));
}

// Describes the source pictures for the report: the photograph's name and size, or the synthetic
// landscape.
std::string source_picture_name() {
  return photograph() ? photograph()->name + " (" + std::to_string(photograph()->w) + "x" +
                            std::to_string(photograph()->h) +
                            ", centred part of its shape resampled to each size)"
                      : "synthetic landscape (bench/peers/picture.cc)";
}

void register_comparisons() {
  // Every group except the thread groups is registered at both sizes. The order of these calls is
  // the order of groups() and of the benchmark list.
  const std::pair<int, int> sizes[] = {{1920, 1080}, {640, 360}};
  for (RgbOut out : {RgbOut::k32, RgbOut::k24, RgbOut::k565, RgbOut::k555})
    for (auto [w, h] : sizes) add_i420_to_rgb_1x(out, w, h);
  const std::pair<double, const char*> scales[] = {{2.0, "2x"}, {1.5, "1.5x"}, {0.75, "0.75x"}};
  for (auto [scale, name] : scales)
    for (auto [w, h] : sizes) add_i420_to_rgb32_scaled(scale, name, w, h);
  for (int bytes_pp : {3, 4})
    for (auto [w, h] : sizes) add_rgb_to_i420(bytes_pp, w, h);
  for (bool uyvy : {false, true})
    for (auto [w, h] : sizes) add_i420_to_packed(uyvy, w, h);
  for (auto [w, h] : sizes) add_nv12_to_i420(w, h);
  for (DecoderCase c : {DecoderCase::kNv12Argb, DecoderCase::kP010Argb, DecoderCase::kI010Ar30})
    for (auto [w, h] : sizes) add_decoder_to_rgb(c, w, h);
  for (auto [w, h] : sizes) add_rgb32_to_rgb565(w, h);
  for (auto [w, h] : sizes) add_rgb32_scaled(w, h);
  const std::pair<double, const char*> thread_scales[] = {
      {1.0, "1x"}, {2.0, "2x"}, {1.5, "1.5x"}, {0.75, "0.75x"}};
  // The thread groups run at 1920 x 1080 and 3840 x 2160, with a scale of 1x first.
  for (auto [scale, name] : thread_scales)
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
      add_i420_to_rgb32_threads(scale, name, w, h);
}

// The groups and their sides as registered; the list is empty until register_comparisons has run.
const std::vector<GroupInfo>& comparison_groups() { return groups(); }

// Times the same I420 to 32-bit call at 1920 x 1080 with the peer's CPU extensions limited level
// by level, and prints which level it effectively runs.
void print_peer_simd_probe(std::FILE* out) {
  const int w = 1920, h = 1080;
  // The cached frame and destination are shared by every level, so only the allowed extensions
  // change between timings.
  [[maybe_unused]] const I420Frame& s = i420_frame(w, h);
  [[maybe_unused]] const int cp = s.layout.chroma_pitch();
  [[maybe_unused]] Buffer dst(static_cast<size_t>(w) * h * 4);
  std::fprintf(out,
               "Instruction sets the peers run (I420 -> 32-bit, %dx%d, best of 15, "
               "extensions limited level by level):\n",
               w, h);
#if CK_HAVE_LIBYUV
  {
    using namespace libyuv;
    // Each level adds extensions to the one before it.
    const int base = kCpuInitialized | kCpuHasX86;
    const int sse2 = base | kCpuHasSSE2;
    const int ssse3 = sse2 | kCpuHasSSSE3 | kCpuHasSSE41 | kCpuHasSSE42;
    const int avx = ssse3 | kCpuHasAVX;
    const int avx2 = avx | kCpuHasAVX2 | kCpuHasFMA3 | kCpuHasF16C | kCpuHasERMS;
    const std::vector<Level> levels = {{"C", 1},     {"SSE2", sse2}, {"SSSE3", ssse3},
                                       {"AVX", avx}, {"AVX2", avx2}, {"all detected", -1}};
    print_levels(out, "libyuv I420ToARGB", levels, [&](int flags) {
      // Masks libyuv's CPU flags before timing and passes -1 afterwards, so later calls run with
      // everything detected again.
      MaskCpuFlags(flags);
      const double ms = best_ms([&] {
        I420ToARGB(s.y(), s.layout.pitch, s.u(), cp, s.v(), cp, dst.data(), w * 4, w, h);
      });
      MaskCpuFlags(-1);
      return ms;
    });
  }
#else
  // Without libyuv, its probe line says it was not built.
  std::fprintf(out, "  libyuv: not built\n");
#endif
#if CK_HAVE_SWSCALE
  {
    const int sse2 = AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2 |
                     AV_CPU_FLAG_CMOV;
    const int ssse3 =
        sse2 | AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE4 | AV_CPU_FLAG_SSE42;
    const int avx = ssse3 | AV_CPU_FLAG_AVX;
    const int avx2 =
        avx | AV_CPU_FLAG_AVX2 | AV_CPU_FLAG_FMA3 | AV_CPU_FLAG_BMI1 | AV_CPU_FLAG_BMI2;
    const std::vector<Level> levels = {{"C", 0},     {"SSE2", sse2}, {"SSSE3", ssse3},
                                       {"AVX", avx}, {"AVX2", avx2}, {"all detected", -1}};
    print_levels(out, "swscale YUV420P -> BGRA", levels, [&](int flags) {
      // av_force_cpu_flags limits swscale the same way, and -1 afterwards returns to the detected
      // flags. The context is made after the flags are forced.
      av_force_cpu_flags(flags);
      // A context that cannot be made leaves this level at 0 ms.
      double ms = 0;
      if (SwsPtr c = make_sws(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_POINT)) {
        const uint8_t* const src[4] = {s.y(), s.u(), s.v(), nullptr};
        const int src_stride[4] = {s.layout.pitch, cp, cp, 0};
        uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
        const int dst_stride[4] = {w * 4, 0, 0, 0};
        ms = best_ms([&] { sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride); });
      }
      av_force_cpu_flags(-1);
      return ms;
    });
  }
#else
  // Without swscale, its probe line says it was not built.
  std::fprintf(out, "  swscale: not built\n");
#endif
}

}  // namespace ckbench
