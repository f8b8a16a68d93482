// chromakit_accuracy: how exact each side's colour conversions are, in every colour
// space the library knows (BT.601, BT.709, BT.2020, FCC and SMPTE 240M matrices, limited
// and full range). Pictures go to I420 by the exact double-precision forward conversion
// of the space (rounded), then back to RGB by us (through a context in that space) and
// by each peer that has a call for the space; each result is compared with the exact
// inverse of those same I420 samples. Likewise RGB -> I420 against the exact forward
// conversion. Then, in BT.601 studio range, more peer settings, 16-bit output and the
// conversions with one right answer. Builds on picture.h, peers.h and entries.h.
//
// Usage: chromakit_accuracy [PICTURE|DIRECTORY ...]
// Always the built-in synthetic pictures, then each photograph given (PNG, JPEG or
// binary PPM; a directory stands for the pictures in it, scripts/fetch_pictures.sh
// fills one). Odd sizes are cut down to even.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entries.h"
#include "peers.h"
#include "picture.h"

namespace ckbench {
namespace {

// Error statistics of one channel or plane against a double-precision reference.
struct Stat {
  // Four running sums from one pass over the samples: max holds the largest absolute error, sum
  // and signed_sum add the absolute and signed errors, and sq adds the squared ones. mean, bias
  // and PSNR are all derived from these.
  double max = 0, sum = 0, signed_sum = 0, sq = 0;
  long n = 0;
  // Takes one signed error in 8-bit steps. For example, errors of +0.4 and -0.4 give a mean of
  // 0.4, a bias of 0 and sq of 0.32.
  void add(double err) {
    const double a = std::fabs(err);
    max = std::max(max, a);
    sum += a;
    signed_sum += err;
    sq += err * err;
    ++n;
  }
  // An empty statistic (n of 0) reports 0 instead of dividing by zero. bias does the same.
  double mean() const { return n ? sum / n : 0; }
  double bias() const { return n ? signed_sum / n : 0; }
  // PSNR uses a peak of 255. An MSE of 1 gives 10 * log10(65025), about 48.13 dB. An MSE of 0
  // (every sample exact, or no samples at all) prints 99.99 in place of an infinite value.
  double psnr() const {
    const double mse = n ? sq / n : 0;
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.99;
  }
};

// Formats one number through a printf pattern, cut by snprintf to at most 31 characters, so
// print_row can hand the pieces to a single printf.
std::string fmt(const char* f, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// ---- Sides. Each converts for one colour standard, or has no call for it (no entry).
// "Every flag" adds the peer settings that matter less (swscale without accurate
// rounding, other filters), for the detailed BT.601 tables.

struct I420Input {
  // Frame geometry: width, height, luma pitch, total bytes and the offsets of the U and V planes
  // inside buf.
  I420Layout layout;
  Buffer buf;
  // All three planes share one buffer: y starts it, and u and v sit at the layout's offsets. One
  // SurfaceWindow over buf therefore covers the frame for our calls, while the peers get the three
  // plane pointers separately.
  const uint8_t* y() const { return buf.data(); }
  const uint8_t* u() const { return buf.data() + layout.u_offset; }
  const uint8_t* v() const { return buf.data() + layout.v_offset; }
};

// Our conversions through a context in the standard's colour space.
struct ContextFree {
  // Deleter for the shared pointer; it destroys the context when its last owner lets go.
  void operator()(CkContext* c) const { CkContextDestroy(c); }
};
using ContextPtr = std::shared_ptr<CkContext>;
// Creates a fresh context and sets the standard's matrix and range on it. If either step fails,
// the result is null, and the side that asked returns false and is printed as n/a, so nothing is
// converted in some other space.
ContextPtr context_for(const Standard& s) {
  ContextPtr ctx(CkContextCreate(), ContextFree());
  if (ctx && CkSetColorSpace(ctx.get(), s.matrix, s.range) != 0) ctx.reset();
  return ctx;
}

#if CK_HAVE_LIBYUV
// libyuv's constant set for the standard's YUV-to-RGB conversion; null when it has none.
const libyuv::YuvConstants* libyuv_constants(const Standard& s) {
  // Full range picks libyuv's JPEG set for BT.601 and the full-range BT.709 and BT.2020 sets;
  // studio range picks the limited sets. Any other matrix returns null, so it gets no libyuv row.
  const bool full = s.range == CK_RANGE_FULL;
  switch (s.matrix) {
    case CK_MATRIX_BT601:
      return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    case CK_MATRIX_BT709:
      return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case CK_MATRIX_BT2020_NCL:
      return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
      return nullptr;
  }
}
#endif

#if CK_HAVE_SWSCALE
// A swscale context whose YUV side is in the standard's colour space (H.273 matrix
// codes are swscale's SWS_CS_* values) and whose RGB side is full range.
SwsPtr sws_for(const Standard& s, int w, int h, AVPixelFormat src, AVPixelFormat dst, int flags,
               bool yuv_source) {
  // Source and destination have the same size, so the context only changes format and colour
  // space. A null context is passed back as it is.
  SwsPtr c = make_sws(w, h, src, w, h, dst, flags);
  if (!c) return c;
  // The YUV side's coefficients come from the standard's matrix code. The RGB side gets swscale's
  // default set, paired below with full range (1).
  const int* yuv = sws_getCoefficients(s.matrix);
  const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
  // swscale's range flag is 1 for full range and 0 for studio range.
  const int range = s.range == CK_RANGE_FULL ? 1 : 0;
  // sws_setColorspaceDetails takes the source side's table and range first and the destination's
  // second, so the two branches swap them by direction. Brightness 0, with contrast and saturation
  // of 1 << 16 (1.0 in 16.16 fixed point), leaves the colours unadjusted.
  const int ok = yuv_source
                     ? sws_setColorspaceDetails(c.get(), yuv, range, rgb, 1, 0, 1 << 16, 1 << 16)
                     : sws_setColorspaceDetails(c.get(), rgb, 1, yuv, range, 0, 1 << 16, 1 << 16);
  // A rejected colour-space setting drops the context, so the side reports failure rather than
  // converting in the context's unchanged space.
  if (ok < 0) c.reset();
  return c;
}
#endif

// YUV -> RGB: every side writes R G B bytes (w * h * 3) from the I420 frame.
using ToRgb = std::function<bool(const I420Input&, std::vector<uint8_t>& rgb)>;
// One named YUV-to-RGB candidate. run returns false when setup or the call fails, and the table
// then prints n/a.
struct RgbSide {
  std::string name;
  ToRgb run;
};

// Unpacks a 32-bit frame with bytes B G R x into R G B.
void unpack_bgrx(const uint8_t* src, int w, int h, int pitch, std::vector<uint8_t>& rgb) {
  // Output is tightly packed R G B whatever the source pitch. For example, source bytes 10 20 30
  // 255 become 30 20 10.
  rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each source row starts at y * pitch, so padded pitches work; the output has no padding.
      const uint8_t* p = src + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
      uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
    }
}

// every_flag adds more swscale settings (unused when swscale is not installed).
std::vector<RgbSide> rgb_sides(const Standard& s, [[maybe_unused]] bool every_flag) {
  // Our side always comes first. Peer sides follow only where the peer was built and has a call
  // for this standard.
  std::vector<RgbSide> sides;
  // Converts into a packed 32-bit buffer (pitch w * 4), then unpacks it as B G R x. A new context
  // is made on every run.
  sides.push_back({"ours: CkConvert I420 -> RGB32", [s](const I420Input& in, std::vector<uint8_t>& rgb) {
                     const ContextPtr ctx = context_for(s);
                     const int w = in.layout.w, h = in.layout.h;
                     Buffer dst(static_cast<size_t>(w) * h * 4);
                     const SurfaceWindow src = whole_window(in.buf.data(), w, h, in.layout.pitch);
                     if (!ctx || CkConvert(ctx.get(), COLOR_FORMAT_RGB32, COLOR_FORMAT_I420,
                                           whole_window(dst.data(), w, h, w * 4), src) != 0)
                       return false;
                     unpack_bgrx(dst.data(), w, h, w * 4, rgb);
                     return true;
                   }});
#if CK_HAVE_LIBYUV
  // Only standards with a libyuv constant set get a libyuv row. The pointer is captured, so every
  // run uses the same set.
  if (const libyuv::YuvConstants* k = libyuv_constants(s)) {
    sides.push_back({"libyuv: I420ToARGBMatrix", [k](const I420Input& in, std::vector<uint8_t>& rgb) {
                       const int w = in.layout.w, h = in.layout.h, cp = in.layout.chroma_pitch();
                       Buffer dst(static_cast<size_t>(w) * h * 4);
                       if (libyuv::I420ToARGBMatrix(in.y(), in.layout.pitch, in.u(), cp, in.v(), cp,
                                                    dst.data(), w * 4, k, w, h) != 0)
                         return false;
                       unpack_bgrx(dst.data(), w, h, w * 4, rgb);
                       return true;
                     }});
  }
#endif
#if CK_HAVE_SWSCALE
  // Point sampling with accurate rounding is the default. every_flag inserts plain point sampling
  // in front of it, so that row prints first.
  std::vector<int> flags = {SWS_POINT | SWS_ACCURATE_RND};
  if (every_flag) flags.insert(flags.begin(), SWS_POINT);
  for (const int f : flags) {
    const std::string name = std::string("swscale: YUV420P -> BGRA, point") +
                             (f & SWS_ACCURATE_RND ? " + accurate_rnd" : "");
    // The standard and flag are captured by value because the sides outlive this loop iteration.
    // Each run builds its own context in the standard's colour space.
    sides.push_back({name, [s, f](const I420Input& in, std::vector<uint8_t>& rgb) {
                       const int w = in.layout.w, h = in.layout.h, cp = in.layout.chroma_pitch();
                       Buffer dst(static_cast<size_t>(w) * h * 4);
                       SwsPtr c = sws_for(s, w, h, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA, f, true);
                       if (!c) return false;
                       const uint8_t* const src[4] = {in.y(), in.u(), in.v(), nullptr};
                       const int src_stride[4] = {in.layout.pitch, cp, cp, 0};
                       uint8_t* const planes[4] = {dst.data(), nullptr, nullptr, nullptr};
                       const int dst_stride[4] = {w * 4, 0, 0, 0};
                       // sws_scale returns the number of output rows it wrote, so zero or a
                       // negative result counts as failure.
                       if (sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) <= 0)
                         return false;
                       unpack_bgrx(dst.data(), w, h, w * 4, rgb);
                       return true;
                     }});
  }
#endif
  return sides;
}

// RGB -> I420: every side writes an I420 buffer in the one-buffer layout.
using ToI420 = std::function<bool(const RgbPicture&, const I420Layout&, uint8_t* dst)>;
// One named RGB-to-YUV candidate; it writes the one-buffer I420 layout l into dst.
struct YuvSide {
  std::string name;
  ToI420 run;
};

// Packs the picture into a 32-bit buffer with pitch w * 4, the source every RGB-to-YUV side reads.
Buffer rgb32_of(const RgbPicture& pic) {
  Buffer b(static_cast<size_t>(pic.w) * pic.h * 4);
  store_rgb32(pic, b.data(), pic.w * 4);
  return b;
}

// every_flag adds more swscale settings (unused when swscale is not installed).
std::vector<YuvSide> yuv_sides(const Standard& s, [[maybe_unused]] bool every_flag) {
  // As in rgb_sides, our side comes first and the peers follow only where they have a call.
  std::vector<YuvSide> sides;
  sides.push_back({"ours: CkConvert RGB32 -> I420 (chroma mode 0)",
                   [s](const RgbPicture& pic, const I420Layout& l, uint8_t* dst) {
                     // A null context or any nonzero status from CkConvert makes the run fail.
                     const ContextPtr ctx = context_for(s);
                     const Buffer src = rgb32_of(pic);
                     return ctx && CkConvert(ctx.get(), COLOR_FORMAT_I420, COLOR_FORMAT_RGB32,
                                             whole_window(dst, l.w, l.h, l.pitch),
                                             whole_window(src.data(), pic.w, pic.h, pic.w * 4)) == 0;
                   }});
#if CK_HAVE_LIBYUV
  // libyuv converts RGB to YUV in BT.601 only: studio range, or full range as JPEG.
  if (s.matrix == CK_MATRIX_BT601) {
    // Full range selects libyuv's JPEG call and studio range the plain I420 call. Other matrices
    // got no libyuv row above.
    const bool full = s.range == CK_RANGE_FULL;
    sides.push_back({full ? "libyuv: ARGBToJ420" : "libyuv: ARGBToI420",
                     [full](const RgbPicture& pic, const I420Layout& l, uint8_t* dst) {
                       const Buffer src = rgb32_of(pic);
                       const int cp = l.chroma_pitch();
                       // Both libyuv calls share one signature, so the function is chosen first
                       // and then called with the planes at the layout's offsets.
                       return (full ? libyuv::ARGBToJ420 : libyuv::ARGBToI420)(
                                  src.data(), pic.w * 4, dst, l.pitch, dst + l.u_offset, cp,
                                  dst + l.v_offset, cp, pic.w, pic.h) == 0;
                     }});
  }
#endif
#if CK_HAVE_SWSCALE
  // Bilinear with accurate rounding is the default. every_flag inserts bilinear without it and
  // point sampling in front, so those rows print first.
  std::vector<int> flags = {SWS_BILINEAR | SWS_ACCURATE_RND};
  if (every_flag) flags.insert(flags.begin(), {SWS_BILINEAR, SWS_POINT});
  for (const int f : flags) {
    // The row name spells out the filter and, where set, accurate rounding, so every flag set gets
    // its own row.
    std::string name = std::string("swscale: BGRA -> YUV420P, ") + sws_filter_name(f);
    if (f & SWS_ACCURATE_RND) name += " + accurate_rnd";
    sides.push_back({name, [s, f](const RgbPicture& pic, const I420Layout& l, uint8_t* dst) {
                       const Buffer src = rgb32_of(pic);
                       // yuv_source is false, so RGB is on the source side of the context and the
                       // standard's matrix and range go to the destination.
                       SwsPtr c = sws_for(s, pic.w, pic.h, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, f,
                                          false);
                       if (!c) return false;
                       const uint8_t* const in[4] = {src.data(), nullptr, nullptr, nullptr};
                       const int in_stride[4] = {pic.w * 4, 0, 0, 0};
                       uint8_t* const planes[4] = {dst, dst + l.u_offset, dst + l.v_offset, nullptr};
                       const int cp = l.chroma_pitch();
                       const int stride[4] = {l.pitch, cp, cp, 0};
                       // More than zero output rows written counts as success.
                       return sws_scale(c.get(), in, in_stride, 0, pic.h, planes, stride) > 0;
                     }});
  }
#endif
  return sides;
}

// ---- Tables: one per direction and picture, a group of rows per colour standard.

// The exact inverse of the I420 samples, chroma repeated over its 2 x 2 block (the
// siting every side uses at 1:1), clamped to 0..255 but not rounded.
std::vector<double> exact_rgb_of(const I420Input& in, const Standard& s) {
  // Walks every pixel at full resolution and reads chroma at (x / 2, y / 2), so the four pixels of
  // a 2 x 2 block share one U and V. For example, pixels (2,2), (3,2), (2,3) and (3,3) all read
  // chroma (1,1).
  const int w = in.layout.w, h = in.layout.h, cp = in.layout.chroma_pitch();
  std::vector<double> ref(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double rgb[3];
      exact_inverse(s, in.y()[static_cast<size_t>(y) * in.layout.pitch + x],
                    in.u()[static_cast<size_t>(y / 2) * cp + x / 2],
                    in.v()[static_cast<size_t>(y / 2) * cp + x / 2], rgb);
      // An exact inverse can fall below 0 or above 255. Clamping keeps the reference at values an
      // 8-bit side can reach, so no side is charged for an unavoidable clip. Fractions stay
      // unrounded so each side's rounding shows as error.
      for (int c = 0; c < 3; ++c)
        ref[(static_cast<size_t>(y) * w + x) * 3 + c] = std::clamp(rgb[c], 0.0, 255.0);
    }
  return ref;
}

// The picture in the standard's I420, from its exact forward conversion, rounded.
I420Input exact_input(const RgbPicture& pic, const Standard& s) {
  // Builds the input every side decodes: the layout from the picture size, a buffer of the
  // layout's bytes, and the standard's exact forward conversion stored with rounding.
  I420Input in;
  in.layout = i420_layout(pic.w, pic.h);
  in.buf = Buffer(in.layout.bytes);
  store_i420(exact_i420(pic, s), in.buf.data(), in.layout);
  return in;
}

// Prints one Markdown row: space, side, then max, mean, signed bias and PSNR for each of the three
// channels or planes, in st order.
void print_row(const Standard& s, const std::string& name, const Stat (&st)[3]) {
  std::printf("| %s | %s |", s.name.c_str(), name.c_str());
  for (const Stat& c : st)
    std::printf(" %s | %s | %s | %s |", fmt("%.2f", c.max).c_str(), fmt("%.3f", c.mean()).c_str(),
                fmt("%+.3f", c.bias()).c_str(), fmt("%.2f", c.psnr()).c_str());
  std::printf("\n");
}

// planes has one letter per channel, for example "RGB" or "YUV", and each letter gets four
// columns. The separator line is written for three letters: two text columns and twelve number
// columns.
void print_header(const char* planes) {
  std::printf("| space | side |");
  for (const char* p = planes; *p; ++p)
    std::printf(" %c max | %c mean | %c bias | %c PSNR |", *p, *p, *p, *p);
  std::printf("\n|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
}

// Label for the row that only rounds the exact value, the best an 8-bit output can do.
const char* const kExactRow = "exact, rounded to 8 bits (the best any 8-bit output can do)";

void yuv_to_rgb_table(const RgbPicture& pic, const std::vector<Standard>& standards,
                      bool every_flag) {
  std::printf("\n##### I420 -> RGB, %s %dx%d (error in 8-bit steps against the exact inverse)\n\n",
              pic.name.c_str(), pic.w, pic.h);
  print_header("RGB");
  // One output vector reused by every side; each run resizes it to w * h * 3.
  std::vector<uint8_t> rgb;
  for (const Standard& s : standards) {
    // Each standard gets its own input, so every side decodes samples that were made in the space
    // it is asked to decode.
    const I420Input in = exact_input(pic, s);
    const std::vector<double> ref = exact_rgb_of(in, s);
    {
      Stat st[3];
      // The reference is interleaved R G B, so i % 3 picks the channel. Rounding the reference
      // itself gives a mean error of about 0.25 when the fractions spread evenly.
      for (size_t i = 0; i < ref.size(); ++i) st[i % 3].add(std::nearbyint(ref[i]) - ref[i]);
      print_row(s, kExactRow, st);
    }
    // The side list is rebuilt for each standard, because which peers have a call depends on the
    // standard.
    for (const RgbSide& side : rgb_sides(s, every_flag)) {
      // A failed side prints a row of empty cells, so the table keeps its columns.
      if (!side.run(in, rgb)) {
        std::printf("| %s | %s | n/a ||||||||||||\n", s.name.c_str(), side.name.c_str());
        continue;
      }
      Stat st[3];
      // rgb is packed R G B in the same order as ref, so one index compares the same pixel and
      // channel.
      for (size_t i = 0; i < ref.size(); ++i) st[i % 3].add(rgb[i] - ref[i]);
      print_row(s, side.name, st);
    }
  }
}

void rgb_to_yuv_table(const RgbPicture& pic, const std::vector<Standard>& standards,
                      bool every_flag) {
  std::printf(
      "\n##### RGB -> I420, %s %dx%d (error in 8-bit steps against the exact forward "
      "conversion, chroma of each 2 x 2 block from its mean)\n\n",
      pic.name.c_str(), pic.w, pic.h);
  print_header("YUV");
  // One layout serves every standard and side, since it depends only on the picture size.
  const I420Layout l = i420_layout(pic.w, pic.h);
  // Chroma plane size. Pictures are cut to even sizes, so w / 2 and h / 2 cover every chroma
  // sample.
  const int cw = pic.w / 2, ch = pic.h / 2;
  for (const Standard& s : standards) {
    // Exact double planes, with chroma from the mean of each 2 x 2 block, as the heading says.
    const ExactI420 exact = exact_i420(pic, s);
    // compare reads samples through sample(plane, x, y). It feeds st[0] with luma over the full
    // size and st[1] and st[2] with Cb and Cr over the chroma size, so the exact row and every
    // side go through the same loops.
    auto compare = [&](const std::function<double(int plane, int x, int y)>& sample,
                       Stat(&st)[3]) {
      for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
          st[0].add(sample(0, x, y) - exact.y[static_cast<size_t>(y) * pic.w + x]);
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          st[1].add(sample(1, x, y) - exact.cb[static_cast<size_t>(y) * cw + x]);
          st[2].add(sample(2, x, y) - exact.cr[static_cast<size_t>(y) * cw + x]);
        }
    };
    {
      Stat st[3];
      compare(
          [&](int plane, int x, int y) {
            // Picks the exact plane and its width; the exact planes are tightly packed, unlike the
            // side's buffer.
            const std::vector<double>& p = plane == 0 ? exact.y : plane == 1 ? exact.cb : exact.cr;
            const int pw = plane == 0 ? pic.w : cw;
            return std::nearbyint(p[static_cast<size_t>(y) * pw + x]);
          },
          st);
      print_row(s, kExactRow, st);
    }
    for (const YuvSide& side : yuv_sides(s, every_flag)) {
      // A fresh buffer for each side, in the shared layout l.
      Buffer dst(l.bytes);
      if (!side.run(pic, l, dst.data())) {
        std::printf("| %s | %s | n/a ||||||||||||\n", s.name.c_str(), side.name.c_str());
        continue;
      }
      Stat st[3];
      const uint8_t* d = dst.data();
      compare(
          [&](int plane, int x, int y) -> double {
            // Luma is read with the layout pitch, and chroma with the chroma pitch from the U or V
            // offset, so padding bytes in a side's buffer are never compared.
            if (plane == 0) return d[static_cast<size_t>(y) * l.pitch + x];
            const size_t at = static_cast<size_t>(y) * l.chroma_pitch() + x;
            return d[(plane == 1 ? l.u_offset : l.v_offset) + at];
          },
          st);
      print_row(s, side.name, st);
    }
  }
}

// ---- 16-bit output: quantisation error and whether a flat grey picture is dithered.
// A 5- or 6-bit field k stands for an 8-bit value by one of two conventions: bit
// replication (k << 3 | k >> 2, close to k * 255 / 31: how most displays and libraries
// widen) or a plain shift (k << 3: how this library widens). Which quantiser is
// unbiased depends on it, so both are shown. Dithering trades error per pixel for
// accuracy over an area, which the 4 x 4 block means show.

void rgb565_table(const RgbPicture& pic) {
  // Everything in this table is BT.601 studio range.
  const I420Input in = exact_input(pic, kBt601Limited);
  const std::vector<double> ref = exact_rgb_of(in, kBt601Limited);
  const int w = pic.w, h = pic.h;
  // Only the peer lambdas read the chroma pitch, so it is unused when neither peer is built.
  [[maybe_unused]] const int cp = in.layout.chroma_pitch();
  using To565 = std::function<bool(const I420Input&, uint8_t* dst)>;
  // Each entry pairs a row name with a conversion into a buffer of pitch w * 2; a null conversion
  // prints n/a.
  std::vector<std::pair<std::string, To565>> sides;
  sides.push_back({"ours: i420_to_rgb565", nullptr});
  // Our entry may be null. The row then keeps no call, and the loop below prints n/a for it.
  if (i420_to_rgb565) {
    sides.back().second = [](const I420Input& i, uint8_t* dst) {
      const int iw = i.layout.w, ih = i.layout.h;
      return i420_to_rgb565(whole_window(dst, iw, ih, iw * 2),
                            whole_window(i.buf.data(), iw, ih, i.layout.pitch)) == 0;
    };
  }
#if CK_HAVE_LIBYUV
  static const uint8_t kBayer4x4[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
  // [=] copies w, h and cp into the lambda; the static table needs no capture.
  sides.push_back({"libyuv: I420ToRGB565Dither (4x4 Bayer)", [=](const I420Input& i, uint8_t* d) {
                     return libyuv::I420ToRGB565Dither(i.y(), i.layout.pitch, i.u(), cp, i.v(), cp,
                                                       d, w * 2, kBayer4x4, w, h) == 0;
                   }});
  sides.push_back({"libyuv: I420ToRGB565", [=](const I420Input& i, uint8_t* d) {
                     return libyuv::I420ToRGB565(i.y(), i.layout.pitch, i.u(), cp, i.v(), cp, d,
                                                 w * 2, w, h) == 0;
                   }});
#endif
#if CK_HAVE_SWSCALE
  sides.push_back({"swscale: YUV420P -> RGB565LE, point", [=](const I420Input& i, uint8_t* d) {
                     // The context comes from make_sws alone, with no sws_setColorspaceDetails
                     // call on it.
                     SwsPtr c =
                         make_sws(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB565LE, SWS_POINT);
                     if (!c) return false;
                     const uint8_t* const src[4] = {i.y(), i.u(), i.v(), nullptr};
                     const int src_stride[4] = {i.layout.pitch, cp, cp, 0};
                     uint8_t* const planes[4] = {d, nullptr, nullptr, nullptr};
                     const int dst_stride[4] = {w * 2, 0, 0, 0};
                     return sws_scale(c.get(), src, src_stride, 0, h, planes, dst_stride) > 0;
                   }});
#endif

  // A flat grey I420 frame (luma 120) whose colour falls between two 5-bit steps.
  I420Input grey;
  // The grey frame shares the test picture's layout, so each side converts it with the same
  // dimensions into a buffer of the same size.
  grey.layout = in.layout;
  grey.buf = Buffer(in.layout.bytes);
  // Everything before the U offset is luma (120), and everything after it is chroma (128), row
  // padding included.
  std::memset(grey.buf.data(), 120, in.layout.u_offset);
  // Under BT.601 studio range, luma 120 decodes to about (120 - 16) * 255 / 219 = 121.1, which is
  // 14.7 steps of 255 / 31. A dithering side therefore mixes 14 and 15 across the frame, while a
  // plain one writes a single value.
  std::memset(grey.buf.data() + in.layout.u_offset, 128, in.layout.bytes - in.layout.u_offset);

  std::printf(
      "\n##### I420 -> RGB565, %s %dx%d (error in 8-bit steps against the exact inverse)"
      "\n\n",
      pic.name.c_str(), w, h);
  std::printf(
      "| side | fields read back by | bias R | bias G | bias B | pixel mean, all "
      "| 4x4 mean R | 4x4 mean G | 4x4 mean B | flat grey dithered |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
  // One destination reused by every side; each conversion fills all w * h pixels of it.
  Buffer dst(static_cast<size_t>(w) * h * 2);
  for (const auto& [name, run] : sides) {
    // A null conversion and a failed run both give the n/a row.
    if (!run || !run(in, dst.data())) {
      std::printf("| %s | n/a |||||||||\n", name.c_str());
      continue;
    }
    // Without dither, every pixel of a flat input converts to the same two bytes, so any pixel
    // that differs from the first one shows a pattern.
    Buffer flat(static_cast<size_t>(w) * h * 2);
    bool dithered = false;
    // A side that fails on the grey frame is reported as not dithered.
    if (run(grey, flat.data())) {
      // Starts at pixel 1, because pixel 0 is the reference, and stops at the first difference.
      for (size_t i = 1; i < static_cast<size_t>(w) * h && !dithered; ++i)
        dithered = std::memcmp(flat.data() + 2 * i, flat.data(), 2) != 0;
    }
    // Each side prints two rows, one per way of reading the fields back, because the sign of the
    // bias depends on it.
    for (const bool replicate : {true, false}) {
      auto fields = [&](int x, int y, double out[3]) {
        const uint8_t* p = dst.data() + (static_cast<size_t>(y) * w + x) * 2;
        // Little-endian RGB565: low byte first, red in bits 11 to 15, green in 5 to 10, blue in 0
        // to 4.
        const int v = p[0] | p[1] << 8;
        const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // Replication fills the low bits from the top ones. r = 31 gives 248 | 7 = 255 and r = 16
        // gives 128 | 4 = 132, where the plain shift gives 248 and 128.
        out[0] = replicate ? (r << 3 | r >> 2) : r << 3;
        out[1] = replicate ? (g << 2 | g >> 4) : g << 2;
        out[2] = replicate ? (b << 3 | b >> 2) : b << 3;
      };
      // bias sums signed errors per channel, pixel takes every channel's error, and block[c] takes
      // each 4 x 4 block's mean error, which dithering pushes toward zero.
      double bias[3] = {0, 0, 0};
      Stat pixel, block[3];
      // Only whole 4 x 4 blocks are counted, so rows and columns past the last multiple of 4 are
      // left out of every statistic. For example, a width of 1918 counts 1916 columns.
      for (int by = 0; by + 4 <= h; by += 4)
        for (int bx = 0; bx + 4 <= w; bx += 4) {
          double bsum[3] = {0, 0, 0};
          for (int y = by; y < by + 4; ++y)
            for (int x = bx; x < bx + 4; ++x) {
              double f[3];
              fields(x, y, f);
              for (int c = 0; c < 3; ++c) {
                const double e = f[c] - ref[(static_cast<size_t>(y) * w + x) * 3 + c];
                pixel.add(e);
                bias[c] += e;
                bsum[c] += e;
              }
            }
          // A block's error is the signed mean over its 16 pixels; Stat then averages its absolute
          // value over all blocks.
          for (int c = 0; c < 3; ++c) block[c].add(bsum[c] / 16);
        }
      // The number of pixels counted, blocks times 16, which turns the bias sums into means per
      // pixel and channel.
      const double n = static_cast<double>(block[0].n) * 16;
      std::printf("| %s | %s | %+.2f | %+.2f | %+.2f | %.2f | %.2f | %.2f | %.2f | %s |\n",
                  name.c_str(), replicate ? "bit replication" : "plain shift", bias[0] / n,
                  bias[1] / n, bias[2] / n, pixel.mean(), block[0].mean(), block[1].mean(),
                  block[2].mean(), dithered ? "yes" : "no");
    }
  }
}

// ---- Conversions with one right answer: packed 4:2:2 (each chroma row serving its
// two luma rows), NV12 -> I420, and RGB32 -> RGB565 by truncation. Every side should
// match the definition byte for byte; this confirms the peers' calls are of the same
// result class as ours.

using Fill = std::function<bool(uint8_t* dst)>;

// Compares each side's bytes with the definition and prints how many differ and the largest
// difference. Identical output prints 0 of N and 0.
void print_exact_rows(const char* conversion, const std::vector<uint8_t>& expected,
                      const std::vector<std::pair<std::string, Fill>>& sides) {
  for (const auto& [name, fill] : sides) {
    Buffer dst(expected.size());
    // A null fill (our entry absent) or a failing call prints n/a.
    if (!fill || !fill(dst.data())) {
      std::printf("| %s | %s | n/a | |\n", conversion, name.c_str());
      continue;
    }
    size_t differ = 0;
    int largest = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (dst.data()[i] == expected[i]) continue;
      ++differ;
      // Both bytes are promoted to int, so the difference is signed before abs. For example, 3 and
      // 250 differ by 247.
      largest = std::max(largest, std::abs(dst.data()[i] - expected[i]));
    }
    std::printf("| %s | %s | %zu of %zu | %d |\n", conversion, name.c_str(), differ,
                expected.size(), largest);
  }
}

void exact_table(const RgbPicture& pic) {
  const int w = pic.w, h = pic.h;
  // The same exact BT.601 studio-range I420 frame as the other tables, so every side reads
  // identical samples.
  const I420Input in = exact_input(pic, kBt601Limited);
  const I420Layout& l = in.layout;
  const int cp = l.chroma_pitch();
  // planes_in and strides_in are read only by the swscale sides.
  [[maybe_unused]] const uint8_t* const planes_in[4] = {in.y(), in.u(), in.v(), nullptr};
  [[maybe_unused]] const int strides_in[4] = {l.pitch, cp, cp, 0};
  // One window over the whole I420 buffer serves our packed 4:2:2 calls.
  const SurfaceWindow src_window = whole_window(in.buf.data(), w, h, l.pitch);

  std::printf("\n##### Conversions with one right answer, %s %dx%d\n\n", pic.name.c_str(), w, h);
  std::printf(
      "| conversion | side | bytes differing from the definition | largest byte difference |\n");
  std::printf("|---|---|---:|---:|\n");

  // false builds YUY2 and true builds UYVY, both from the same samples.
  for (const bool uyvy : {false, true}) {
    std::vector<uint8_t> expected(static_cast<size_t>(w) * h * 2);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w / 2; ++i) {
        uint8_t* q = &expected[(static_cast<size_t>(y) * w + 2 * i) * 2];
        const uint8_t y0 = in.y()[static_cast<size_t>(y) * l.pitch + 2 * i];
        const uint8_t y1 = in.y()[static_cast<size_t>(y) * l.pitch + 2 * i + 1];
        const uint8_t u = in.u()[static_cast<size_t>(y / 2) * cp + i];
        const uint8_t v = in.v()[static_cast<size_t>(y / 2) * cp + i];
        // group[uyvy] indexes by the bool: 0 selects Y0 U Y1 V and 1 selects U Y0 V Y1.
        const uint8_t group[2][4] = {{y0, u, y1, v}, {u, y0, v, y1}};  // YUY2, UYVY
        std::memcpy(q, group[uyvy], 4);
      }
    std::vector<std::pair<std::string, Fill>> sides;
    // A null entry leaves the fill empty, which prints n/a. ours is copied into the lambda by
    // value.
    const Entry ours = uyvy ? i420_to_uyvy : i420_to_yuy2;
    sides.push_back({uyvy ? "ours: i420_to_uyvy" : "ours: i420_to_yuy2", nullptr});
    if (ours)
      sides.back().second = [&, ours](uint8_t* d) {
        return ours(whole_window(d, w, h, w * 2), src_window) == 0;
      };
#if CK_HAVE_LIBYUV
    sides.push_back({uyvy ? "libyuv: I420ToUYVY" : "libyuv: I420ToYUY2", [&, uyvy](uint8_t* d) {
                       return (uyvy ? libyuv::I420ToUYVY(in.y(), l.pitch, in.u(), cp, in.v(), cp, d,
                                                         w * 2, w, h)
                                    : libyuv::I420ToYUY2(in.y(), l.pitch, in.u(), cp, in.v(), cp, d,
                                                         w * 2, w, h)) == 0;
                     }});
#endif
#if CK_HAVE_SWSCALE
    sides.push_back(
        {uyvy ? "swscale: YUV420P -> UYVY422, point" : "swscale: YUV420P -> YUYV422, point",
         [&, uyvy](uint8_t* d) {
           SwsPtr c = make_sws(w, h, AV_PIX_FMT_YUV420P, w, h,
                               uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422, SWS_POINT);
           uint8_t* const out[4] = {d, nullptr, nullptr, nullptr};
           const int out_stride[4] = {w * 2, 0, 0, 0};
           // A null context fails the fill without calling sws_scale.
           return c && sws_scale(c.get(), planes_in, strides_in, 0, h, out, out_stride) > 0;
         }});
#endif
    print_exact_rows(uyvy ? "I420 -> UYVY" : "I420 -> YUY2", expected, sides);
  }

  {
    // NV12 built from the I420 frame; converting it back must give the frame again.
    Buffer nv12(static_cast<size_t>(h) * l.pitch * 3 / 2);
    // Copies the luma with its pitch; the loop below interleaves U and V into rows of that same
    // pitch, which is the NV12 layout every side reads here.
    std::memcpy(nv12.data(), in.y(), static_cast<size_t>(h) * l.pitch);
    uint8_t* uv = nv12.data() + static_cast<size_t>(h) * l.pitch;
    for (int r = 0; r < h / 2; ++r)
      for (int c = 0; c < w / 2; ++c) {
        // U goes to even bytes and V to odd bytes: chroma sample c of row r lands at bytes 2c and
        // 2c + 1 of UV row r.
        uv[static_cast<size_t>(r) * l.pitch + 2 * c] = in.u()[static_cast<size_t>(r) * cp + c];
        uv[static_cast<size_t>(r) * l.pitch + 2 * c + 1] = in.v()[static_cast<size_t>(r) * cp + c];
      }
    // The right answer is the I420 frame's own bytes, since splitting the pairs back must restore
    // them.
    const std::vector<uint8_t> expected(in.buf.data(), in.buf.data() + l.bytes);
    std::vector<std::pair<std::string, Fill>> sides;
    sides.push_back({"ours: nv12_to_i420", nullptr});
    if (nv12_to_i420)
      sides.back().second = [&](uint8_t* d) {
        return nv12_to_i420(whole_window(d, w, h, l.pitch),
                            whole_window(nv12.data(), w, h, l.pitch)) == 0;
      };
#if CK_HAVE_LIBYUV
    sides.push_back({"libyuv: NV12ToI420", [&](uint8_t* d) {
                       // libyuv writes its planes at the layout's offsets with the chroma pitch,
                       // so its output lines up with expected byte for byte.
                       return libyuv::NV12ToI420(nv12.data(), l.pitch, uv, l.pitch, d, l.pitch,
                                                 d + l.u_offset, cp, d + l.v_offset, cp, w, h) == 0;
                     }});
#endif
#if CK_HAVE_SWSCALE
    sides.push_back({"swscale: NV12 -> YUV420P, point", [&](uint8_t* d) {
                       SwsPtr c =
                           make_sws(w, h, AV_PIX_FMT_NV12, w, h, AV_PIX_FMT_YUV420P, SWS_POINT);
                       const uint8_t* const nv_in[4] = {nv12.data(), uv, nullptr, nullptr};
                       const int nv_stride[4] = {l.pitch, l.pitch, 0, 0};
                       uint8_t* const out[4] = {d, d + l.u_offset, d + l.v_offset, nullptr};
                       const int out_stride[4] = {l.pitch, cp, cp, 0};
                       return c && sws_scale(c.get(), nv_in, nv_stride, 0, h, out, out_stride) > 0;
                     }});
#endif
    print_exact_rows("NV12 -> I420", expected, sides);
  }

  {
    // Source for the truncation check: the picture packed as 32-bit with pitch w * 4.
    Buffer rgb32(static_cast<size_t>(w) * h * 4);
    store_rgb32(pic, rgb32.data(), w * 4);
    std::vector<uint8_t> expected(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      const uint8_t* p = rgb32.data() + 4 * i;
      // Keeps the top 5, 6 and 5 bits of R, G and B (bytes 2, 1 and 0). For example, R 200, G 100,
      // B 50 gives 25 << 11 | 25 << 5 | 6 = 52006, stored low byte first as 38, then 203.
      const int v = (p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3;
      expected[2 * i] = static_cast<uint8_t>(v);
      expected[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::vector<std::pair<std::string, Fill>> sides;
    sides.push_back({"ours: rgb32_to_rgb565", nullptr});
    if (rgb32_to_rgb565)
      sides.back().second = [&](uint8_t* d) {
        return rgb32_to_rgb565(whole_window(d, w, h, w * 2),
                               whole_window(rgb32.data(), w, h, w * 4)) == 0;
      };
#if CK_HAVE_LIBYUV
    sides.push_back({"libyuv: ARGBToRGB565", [&](uint8_t* d) {
                       return libyuv::ARGBToRGB565(rgb32.data(), w * 4, d, w * 2, w, h) == 0;
                     }});
#endif
#if CK_HAVE_SWSCALE
    sides.push_back(
        {"swscale: BGRA -> RGB565LE, point", [&](uint8_t* d) {
           SwsPtr c = make_sws(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_RGB565LE, SWS_POINT);
           const uint8_t* const rgb_in[4] = {rgb32.data(), nullptr, nullptr, nullptr};
           const int rgb_stride[4] = {w * 4, 0, 0, 0};
           uint8_t* const out[4] = {d, nullptr, nullptr, nullptr};
           const int out_stride[4] = {w * 2, 0, 0, 0};
           return c && sws_scale(c.get(), rgb_in, rgb_stride, 0, h, out, out_stride) > 0;
         }});
#endif
    print_exact_rows("RGB32 -> RGB565 (truncating)", expected, sides);
  }
}

}  // namespace
}  // namespace ckbench

int main(int argc, char** argv) {
  using namespace ckbench;
  // The synthetic pictures first, then each photograph named (or found in a directory
  // named) on the command line.
  std::vector<RgbPicture> pictures;
  // The synthetic pictures come first, so pictures.front() is always the landscape that
  // exact_table uses.
  pictures.push_back(landscape_picture(1920, 1080));
  pictures.push_back(color_sweep_picture(1920, 1080));
  for (int i = 1; i < argc; ++i) {
    for (const std::string& file : picture_files(argv[i])) {
      RgbPicture pic;
      std::string error;
      // An unreadable picture ends the run with status 2 before any table prints.
      if (!read_picture(file, pic, error)) {
        std::fprintf(stderr, "chromakit_accuracy: %s\n", error.c_str());
        return 2;
      }
      pictures.push_back(std::move(pic));
    }
  }
  std::printf("### Accuracy against exact double-precision conversion\n\n");
  std::printf("- %s\n- %s\n", libyuv_summary().c_str(), swscale_summary().c_str());
  std::printf(
      "- max and mean: absolute error in 8-bit steps; bias: mean signed error; PSNR in dB "
      "against the exact value (peak 255)\n");
  std::printf("\n#### Every colour space\n");
  // The tables for every colour space use the default peer settings (every_flag false).
  for (const RgbPicture& pic : pictures) yuv_to_rgb_table(pic, every_standard(), false);
  for (const RgbPicture& pic : pictures) rgb_to_yuv_table(pic, every_standard(), false);
  std::printf("\n#### BT.601 studio range, more peer settings\n");
  // BT.601 studio range again, now with every peer setting added.
  for (const RgbPicture& pic : pictures) yuv_to_rgb_table(pic, {kBt601Limited}, true);
  for (const RgbPicture& pic : pictures) rgb_to_yuv_table(pic, {kBt601Limited}, true);
  std::printf("\n#### BT.601 studio range: 16-bit output and conversions with one right answer\n");
  for (const RgbPicture& pic : pictures) rgb565_table(pic);
  // The table of conversions with one right answer runs on the first picture only, the synthetic
  // landscape.
  exact_table(pictures.front());
  return 0;
}
