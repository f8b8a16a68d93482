// Large pictures: destination rows of 16384 pixels in every layout and through every
// whole-picture entry, surfaces whose byte size passes 2^31 (so that 32-bit address
// arithmetic would wrap), and the widest plane the filters accept. Heights stay small.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chromakit.h"
#include "robustness/pictures.h"

namespace cktest {
namespace {

constexpr int32_t kWide = 16384;
constexpr int32_t kPeriod = 64;   // pixels; a multiple of every dither and chroma period
constexpr int32_t kNarrow = 256;  // the narrow reference picture's width

// Fills the rectangle planes of a picture so that every row repeats every kPeriod
// pixels (kPeriod / 2 chroma samples): the bytes depend on the column within the period.
template <class Pic>
void fill_periodic(Pic& pic, const std::vector<PlaneRect>& planes, uint32_t seed) {
  for (const PlaneRect& r : planes) {
    const int32_t period = (r.chroma ? kPeriod / 2 : kPeriod) * r.sample_bytes;
    for (int32_t row = 0; row < r.rows; ++row) {
      uint8_t* p = pic.at(r, row, 0);
      for (int32_t b = 0; b < r.row_bytes; ++b) {
        uint32_t h = seed ^ (static_cast<uint32_t>(b % period) * 2654435761u) ^
                     (static_cast<uint32_t>(row) * 40503u) ^ (r.chroma ? 0x5bd1e995u : 0u);
        h ^= h >> 15;
        h *= 0x2c1b3c6dU;
        p[b] = static_cast<uint8_t>(h >> 24);
      }
    }
  }
}

// Every plane row of the destination repeats every `period_px` pixels, up to `tail`
// pixels from its end, and its first period matches the same conversion of a narrow
// picture.
void expect_periodic_like(Picture& wide, Picture& narrow, int32_t period_px, int32_t tail,
                          const std::string& what) {
  const std::vector<PlaneRect> w = wide.planes_of(), n = narrow.planes_of();
  ASSERT_EQ(w.size(), n.size());
  for (size_t i = 0; i < w.size(); ++i) {
    const int32_t step = w[i].chroma ? 2 : 1;
    const int32_t period = period_px / step * w[i].sample_bytes;
    const int32_t end = w[i].row_bytes - tail / step * w[i].sample_bytes;
    for (int32_t row = 0; row < w[i].rows; ++row) {
      const uint8_t* p = wide.at(w[i], row, 0);
      int32_t b = period;
      while (b < end && p[b] == p[b - period]) ++b;
      ASSERT_GE(b, end) << what << ": plane " << i << " row " << row
                        << " breaks its period at byte " << b << " of " << w[i].row_bytes;
      ASSERT_EQ(0, std::memcmp(p, narrow.at(n[i], row, 0), static_cast<size_t>(period)))
          << what << ": plane " << i << " row " << row << " differs from the narrow conversion";
    }
  }
}

// Every registry converter writes destination rows of 16384 pixels: unscaled, and for
// the scaling families also doubled from 8192. The result must repeat along the row
// exactly as a 256-pixel conversion of the same pattern, and nothing outside the
// picture may change.
TEST(LargePictures, DestinationRowsOf16384PixelsInEveryLayout) {
  SetColorAdjustments(0, 0, 0, 0);
  SetRgbToYuvChromaMode(0);
  const int32_t h = 4;
  for (const RegistryPair& pair : registry_pairs()) {
    for (int32_t factor : {1, 2}) {
      if (factor == 2 && unscaled(pair)) continue;
      const std::string what = "format " + std::to_string(pair.source) + " -> " +
                               std::to_string(pair.target) + (factor == 2 ? " doubled" : "");
      Picture src(pair.source, kWide / factor, h / factor, 1);
      Picture dst(pair.target, kWide, h, 2);
      Picture narrow_src(pair.source, kNarrow / factor, h / factor, 1);
      Picture narrow_dst(pair.target, kNarrow, h, 2);
      fill_periodic(src, src.planes_of(), 7);
      fill_periodic(narrow_src, narrow_src.planes_of(), 7);
      ASSERT_EQ(0, convert(pair, dst.window(), src, 0, 0, kWide / factor, h / factor)) << what;
      ASSERT_EQ(0,
                convert(pair, narrow_dst.window(), narrow_src, 0, 0, kNarrow / factor, h / factor))
          << what;
      dst.expect_unchanged_outside(0, 0, kWide, h);
      // A doubled row ends by repeating its last source pixel instead of averaging.
      expect_periodic_like(dst, narrow_dst, factor * kPeriod, factor == 2 ? 2 * kPeriod : 0, what);
    }
  }
}

// The whole-picture entries at 16384 destination pixels a row: the fast paths at 1x
// and doubled from 8192, and both RGB24 frame entries.
TEST(LargePictures, FrameEntriesWrite16384PixelRows) {
  SetColorAdjustments(0, 0, 0, 0);
  struct Case {
    const char* name;
    ColorFormatId target;
    int32_t code;  // ConvertFrameFast format code, or 0 for ConvertFrameRgb32Fast
  };
  for (const Case& c :
       {Case{"rgb24", COLOR_FORMAT_RGB24, 7}, Case{"rgb565", COLOR_FORMAT_RGB565, 8},
        Case{"rgb555", COLOR_FORMAT_RGB555, 9}, Case{"rgb32", COLOR_FORMAT_RGB32, 0}}) {
    for (int32_t factor : {1, 2}) {
      const int32_t h = 4;
      Picture src(COLOR_FORMAT_PLANES, kWide / factor, h / factor, 3);
      Picture dst(c.target, kWide, h, 4);
      Picture narrow_src(COLOR_FORMAT_PLANES, kNarrow / factor, h / factor, 3);
      Picture narrow_dst(c.target, kNarrow, h, 4);
      fill_periodic(src, src.planes_of(), 11);
      fill_periodic(narrow_src, narrow_src.planes_of(), 11);
      for (auto [s, d] : {std::pair<Picture*, Picture*>{&src, &dst}, {&narrow_src, &narrow_dst}}) {
        const PlanarSource ps = s->planes();
        const SurfaceWindow dw = d->window();
        // The fast paths step chroma with half the luma pitch.
        ASSERT_EQ(ps.u_pitch, ps.luma_pitch / 2);
        const int32_t bpp = c.code == 0 ? 4 : c.code == 7 ? 3 : 2;
        ASSERT_EQ(0, dw.pitch % bpp);
        const int32_t r =
            c.code == 0 ? ConvertFrameRgb32Fast(ps.luma, ps.u, ps.v, ps.luma_pitch, dw.base,
                                                ps.width, ps.height, dw.pitch / bpp, 0, factor - 1)
                        : ConvertFrameFast(ps.luma, ps.u, ps.v, ps.luma_pitch, dw.base, ps.width,
                                           ps.height, dw.pitch / bpp, c.code, factor - 1);
        ASSERT_EQ(0, r) << c.name;
      }
      dst.expect_unchanged_outside(0, 0, kWide, h);
      expect_periodic_like(dst, narrow_dst, factor * kPeriod, factor == 2 ? 2 * kPeriod : 0,
                           std::string(c.name) + (factor == 2 ? " 2x" : " 1x"));
    }
  }
  // The RGB24 whole-picture entries, whose source rows are 3w rounded up to 4 bytes.
  for (bool to_i420 : {false, true}) {
    const int32_t h = 4;
    Picture src(COLOR_FORMAT_RGB24, kWide, h, 5);
    Picture dst(to_i420 ? COLOR_FORMAT_I420 : COLOR_FORMAT_RGB32, kWide, h, 6);
    Picture narrow_src(COLOR_FORMAT_RGB24, kNarrow, h, 5);
    Picture narrow_dst(to_i420 ? COLOR_FORMAT_I420 : COLOR_FORMAT_RGB32, kNarrow, h, 6);
    fill_periodic(src, src.planes_of(), 13);
    fill_periodic(narrow_src, narrow_src.planes_of(), 13);
    for (auto [s, d] : {std::pair<Picture*, Picture*>{&src, &dst}, {&narrow_src, &narrow_dst}}) {
      const int32_t w = s->width();
      ASSERT_EQ(0, to_i420 ? Rgb24ToI420Frame(d->base(0), s->base(0), w, h, 0)
                           : Rgb24ToRgb32Frame(d->base(0), s->base(0), 0, 0, w, h));
    }
    dst.expect_unchanged_outside(0, 0, kWide, h);
    expect_periodic_like(dst, narrow_dst, kPeriod, 0,
                         to_i420 ? "Rgb24ToI420Frame" : "Rgb24ToRgb32Frame");
  }
}

// Address space reserved without memory behind it: only the pages a test touches are
// ever backed. Fresh pages read as zero.
class Sparse {
 public:
  explicit Sparse(size_t bytes) : size_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    mem_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~Sparse() {
    if (mem_ != nullptr) munmap(mem_, size_);
  }
  Sparse(const Sparse&) = delete;
  Sparse& operator=(const Sparse&) = delete;
  uint8_t* data() const { return mem_; }

 private:
  uint8_t* mem_;
  size_t size_;
};

// A picture far larger than 2^31 bytes in sparse memory: pitch and height as given.
class HugePicture {
 public:
  HugePicture(ColorFormatId id, int32_t w, int32_t h, int32_t pitch)
      : info_(format_info(id)), w_(w), h_(h), p_(pitch), cp_(pitch / 2) {
    const std::vector<size_t> sizes = buffer_sizes(info_.layout, info_.bpp, w, h, p_, cp_);
    EXPECT_GT(sizes[0], size_t{1} << 31);
    for (size_t size : sizes) buffers_.push_back(std::make_unique<Sparse>(size));
    sizes_ = sizes;
  }
  bool ok() const {
    for (const auto& b : buffers_) {
      if (b->data() == nullptr) return false;
    }
    return true;
  }
  SurfaceWindow window(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    return {buffers_[0]->data(), w_, h_, p_, x, y, dx, dy};
  }
  PlanarSource planes(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    return {buffers_[0]->data(),
            buffers_[1]->data(),
            buffers_[2]->data(),
            w_,
            h_,
            p_,
            cp_,
            cp_,
            x,
            y,
            dx,
            dy};
  }
  std::vector<PlaneRect> planes_of(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    return rect_planes(info_.layout, info_.bpp, h_, p_, cp_, x, y, dx, dy);
  }
  uint8_t* at(const PlaneRect& r, int32_t row, int32_t byte) const {
    return buffers_[r.buffer]->data() + r.first + row * r.pitch + byte;
  }
  bool contains(int32_t buffer, const uint8_t* p) const {
    return p >= buffers_[buffer]->data() && p < buffers_[buffer]->data() + sizes_[buffer];
  }

 private:
  FormatInfo info_;
  int32_t w_, h_, p_, cp_;
  std::vector<std::unique_ptr<Sparse>> buffers_;
  std::vector<size_t> sizes_;
};

// Copies the rectangle planes of one picture into those of another (same shapes).
template <class From, class To>
void copy_planes(const From& from, const std::vector<PlaneRect>& a, To& to,
                 const std::vector<PlaneRect>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].rows, b[i].rows);
    ASSERT_EQ(a[i].row_bytes, b[i].row_bytes);
    for (int32_t row = 0; row < a[i].rows; ++row) {
      std::memcpy(to.at(b[i], row, 0), from.at(a[i], row, 0), static_cast<size_t>(a[i].row_bytes));
    }
  }
}

// The rectangle planes of two pictures hold the same bytes; in the huge one, the 64
// bytes before and after each rectangle row (inside its buffer) are still zero.
template <class B>
void expect_same_planes(const HugePicture& a, const std::vector<PlaneRect>& pa, const B& b,
                        const std::vector<PlaneRect>& pb, const char* what) {
  ASSERT_EQ(pa.size(), pb.size());
  for (size_t i = 0; i < pa.size(); ++i) {
    for (int32_t row = 0; row < pa[i].rows; ++row) {
      const uint8_t* x = a.at(pa[i], row, 0);
      ASSERT_EQ(0, std::memcmp(x, b.at(pb[i], row, 0), static_cast<size_t>(pa[i].row_bytes)))
          << what << ": plane " << i << " row " << row;
      for (int32_t k = 1; k <= 64; ++k) {
        if (a.contains(pa[i].buffer, x - k)) {
          ASSERT_EQ(0, x[-k]) << what << ": write before plane " << i << " row " << row;
        }
        if (a.contains(pa[i].buffer, x + pa[i].row_bytes - 1 + k)) {
          ASSERT_EQ(0, x[pa[i].row_bytes - 1 + k]) << what << ": write after plane " << i;
        }
      }
    }
  }
}

// Rectangles near the far end of surfaces larger than 2^31 bytes: y x pitch and the
// plane offsets (height x pitch) pass 2^31, and bottom-up tops lie above 2^31. Each
// conversion must land exactly where the same conversion lands in a small picture
// holding the same rectangle at the same phase (positions modulo 64).
TEST(LargePictures, SurfacesBeyond2GiB) {
  SetColorAdjustments(0, 0, 0, 0);
  SetRgbToYuvChromaMode(0);
  struct Case {
    ColorFormatId source, target;
    bool huge_source;  // otherwise the destination is the huge one
    int32_t w, h, pitch;
  };
  const Case cases[] = {
      // Huge YUV sources: planes start at height x pitch > 2^31.
      {COLOR_FORMAT_I420, COLOR_FORMAT_RGB32, true, 65536, 40000, 65536},
      {COLOR_FORMAT_YV12, COLOR_FORMAT_RGB565, true, 65536, 40000, 65536},
      {COLOR_FORMAT_PADDED_UV, COLOR_FORMAT_RGB24, true, 65536, 40000, 65536},
      {COLOR_FORMAT_PLANES, COLOR_FORMAT_RGB8, true, 65536, 40000, 65536},
      {COLOR_FORMAT_NV12, COLOR_FORMAT_I420, true, 65536, 40000, 65536},
      {COLOR_FORMAT_I420, COLOR_FORMAT_YV12, true, 65536, 40000, 65536},
      {COLOR_FORMAT_PLANES, COLOR_FORMAT_UYVY, true, 65536, 40000, 65536},
      {COLOR_FORMAT_RGB32, COLOR_FORMAT_RGB24, true, 65536, 16384, 262144},
      {COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, true, 65536, 16384, -262144},
      // Huge destinations.
      {COLOR_FORMAT_RGB24, COLOR_FORMAT_RGB32, false, 65536, 16384, 262144},
      {COLOR_FORMAT_RGB24, COLOR_FORMAT_RGB555, false, 65536, 20000, -131072},
      {COLOR_FORMAT_I420, COLOR_FORMAT_BGR32, false, 65536, 16384, -262144},
      {COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, false, 65536, 40000, 65536},
      {COLOR_FORMAT_RGBA32, COLOR_FORMAT_YUVA420, false, 65536, 20000, 65536},
      {COLOR_FORMAT_I420, COLOR_FORMAT_I420, false, 65536, 40000, 65536},
      {COLOR_FORMAT_YV12, COLOR_FORMAT_YUY2, false, 65536, 20000, -131072},
  };
  for (const Case& c : cases) {
    const std::string what = "format " + std::to_string(c.source) + " -> " +
                             std::to_string(c.target) +
                             (c.huge_source ? " (huge source)" : " (huge destination)");
    SCOPED_TRACE(what);
    const RegistryPair pair{c.source, c.target, GetConverter(c.source, c.target)};
    ASSERT_NE(pair.fn, nullptr);
    const ColorFormatId huge_id = c.huge_source ? c.source : c.target;
    HugePicture huge(huge_id, c.w, c.h, c.pitch);
    if (!huge.ok()) GTEST_SKIP() << "no address space for a sparse mapping";
    // A 16 x 6 rectangle at the far corner, starting on odd columns and rows.
    const int32_t dx = 16, dy = 6, x = c.w - dx - 3, y = c.h - dy - 1;
    const int32_t sx = x % 64, sy = y % 64;
    // Zero-filled like fresh sparse memory, so that bytes a trimming conversion leaves
    // alone compare equal too.
    Picture small(huge_id, sx + dx + 3, sy + dy + 1, 0, c.pitch < 0);
    Picture other(c.huge_source ? c.target : c.source, 40, 24, 22);
    const int32_t ox = 3, oy = 5;  // same parity as (x, y) in the other picture too
    if (c.huge_source) {
      // Same source rectangle content in both; convert each into its own copy of
      // the destination.
      fill_periodic(small, small.planes_of(sx, sy, dx, dy), 3);
      copy_planes(small, small.planes_of(sx, sy, dx, dy), huge, huge.planes_of(x, y, dx, dy));
      Picture other2(c.target, 40, 24, 22);
      const SurfaceWindow d1 = other.window(ox, oy, dx, dy), d2 = other2.window(ox, oy, dx, dy);
      int32_t r1, r2;
      if (c.source == COLOR_FORMAT_PLANES) {
        r1 = reinterpret_cast<PlanarConverterFn>(pair.fn)(d1, huge.planes(x, y, dx, dy));
      } else {
        r1 = reinterpret_cast<WindowConverterFn>(pair.fn)(d1, huge.window(x, y, dx, dy));
      }
      r2 = convert(pair, d2, small, sx, sy, dx, dy);
      ASSERT_EQ(0, r1);
      ASSERT_EQ(0, r2);
      other.expect_unchanged_outside(ox, oy, dx, dy);
      ASSERT_TRUE(other.memory() == other2.memory());
    } else {
      fill_periodic(other, other.planes_of(ox, oy, dx, dy), 4);
      const int32_t r1 = convert(pair, huge.window(x, y, dx, dy), other, ox, oy, dx, dy);
      const int32_t r2 = convert(pair, small.window(sx, sy, dx, dy), other, ox, oy, dx, dy);
      ASSERT_EQ(0, r1);
      ASSERT_EQ(0, r2);
      small.expect_unchanged_outside(sx, sy, dx, dy);
      expect_same_planes(huge, huge.planes_of(x, y, dx, dy), small, small.planes_of(sx, sy, dx, dy),
                         what.c_str());
    }
  }
}

// The fast paths address a bottom-up destination from its lowest byte: with a pitch of
// 2^30 bytes the top row lies 3 (or 7) GiB above it.
TEST(LargePictures, FramePathsWithPitchesBeyond2GiB) {
  SetColorAdjustments(0, 0, 0, 0);
  const int32_t w = 16, h = 4, pitch_px = 1 << 28;  // 2^30 bytes a row at 4 bytes a pixel
  Picture src(COLOR_FORMAT_PLANES, w, h, 8);
  const PlanarSource ps = src.planes();
  for (int32_t doubled : {0, 1}) {
    const int32_t rows = h << doubled, cols = w << doubled;
    Sparse huge(static_cast<size_t>(rows) << 30);
    if (huge.data() == nullptr) GTEST_SKIP() << "no address space for a sparse mapping";
    std::vector<uint32_t> small(static_cast<size_t>(rows) * cols);
    ConvertFrameRgb32Fast(ps.luma, ps.u, ps.v, ps.luma_pitch, small.data(), w, h, -cols, 0,
                          doubled);
    ConvertFrameRgb32Fast(ps.luma, ps.u, ps.v, ps.luma_pitch, huge.data(), w, h, -pitch_px, 0,
                          doubled);
    for (int32_t r = 0; r < rows; ++r) {
      // Row r of the picture is memory row rows - 1 - r in both.
      const uint8_t* got = huge.data() + (static_cast<size_t>(rows - 1 - r) << 30);
      ASSERT_EQ(0, std::memcmp(got, small.data() + static_cast<size_t>(rows - 1 - r) * cols,
                               static_cast<size_t>(cols) * 4))
          << "row " << r << (doubled ? " doubled" : "");
      ASSERT_EQ(0, got[cols * 4]) << "write past row " << r;
    }
  }
}

// The widest plane the filters take (4096 samples) is filtered out to its last
// interior column exactly like a narrow plane holding the same samples at the same
// block-grid phase; one sample wider, it is left alone. A pitch of 2^28 puts the last
// row 3.75 GiB from the first.
TEST(LargePictures, WidestFilterPlane) {
  const int32_t w = 4096, h = 16;
  std::mt19937 rng(9);
  std::vector<uint8_t> plane(static_cast<size_t>(w + 1) * h);
  for (uint8_t& b : plane) b = static_cast<uint8_t>(rng());
  for (auto filter : {&FilterPlaneUniform, &FilterPlaneBlockAware}) {
    // Narrow references: the first 48 columns and the last 48 (4048 is a multiple of 8,
    // so both keep the block-grid phase).
    std::vector<uint8_t> left(48 * h), right(48 * h), wide(plane);
    for (int32_t r = 0; r < h; ++r) {
      std::memcpy(&left[r * 48], &plane[static_cast<size_t>(r) * (w + 1)], 48);
      std::memcpy(&right[r * 48], &plane[static_cast<size_t>(r) * (w + 1) + 4048], 48);
    }
    filter(left.data(), h, 48, 48, 1.0f);
    filter(right.data(), h, 48, 48, 1.0f);
    filter(wide.data(), h, w, w + 1, 1.0f);
    for (int32_t r = 1; r < h - 1; ++r) {
      const uint8_t* row = &wide[static_cast<size_t>(r) * (w + 1)];
      ASSERT_EQ(0, std::memcmp(row + 1, &left[r * 48 + 1], 46)) << "row " << r;
      // Narrow column 0|1 is never a grid square while wide 4048|4049 is one, so the
      // comparison starts a column later.
      ASSERT_EQ(0, std::memcmp(row + 4050, &right[r * 48 + 2], 45)) << "row " << r;
      ASSERT_EQ(row[w - 1], plane[static_cast<size_t>(r) * (w + 1) + w - 1]);  // last column stays
      ASSERT_EQ(row[w], plane[static_cast<size_t>(r) * (w + 1) + w]);          // past the plane
    }
    // One sample wider than the widest plane: untouched.
    std::vector<uint8_t> too_wide(plane);
    filter(too_wide.data(), h, w + 1, w + 1, 1.0f);
    ASSERT_TRUE(too_wide == plane);

    // The same plane with rows 2^28 bytes apart, in sparse memory.
    const size_t pitch = size_t{1} << 28;
    Sparse huge(pitch * (h - 1) + w);
    if (huge.data() == nullptr) GTEST_SKIP() << "no address space for a sparse mapping";
    for (int32_t r = 0; r < h; ++r) {
      std::memcpy(huge.data() + r * pitch, &plane[static_cast<size_t>(r) * (w + 1)], w);
    }
    filter(huge.data(), h, w, static_cast<int32_t>(pitch), 1.0f);
    for (int32_t r = 0; r < h; ++r) {
      ASSERT_EQ(0, std::memcmp(huge.data() + r * pitch, &wide[static_cast<size_t>(r) * (w + 1)], w))
          << "row " << r;
      if (r + 1 < h) {
        ASSERT_EQ(0, huge.data()[r * pitch + w]) << "write past row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace cktest
