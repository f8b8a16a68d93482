// Planar 4:2:0 to packed 4:2:2 (YUY2 and UYVY byte orders): the row driver, the plain
// rows with and without colour adjustment, and the table of accelerated rows (these
// and the chroma split of planar.cc) by vector level. Builds on geometry.cc, sample_map.h and the vector rows of x86/.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/format.h"
#include "core/kernel_table.h"
#include "core/tables.h"
#include "yuv_to_yuv/sample_map.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck {

namespace {

// Byte order of one pixel pair (4 bytes): YUY2 is Y0 U Y1 V, UYVY is U Y0 V Y1.
struct Yuy2Order {
  static uint32_t pack(uint32_t y0, uint32_t y1, uint32_t u, uint32_t v) noexcept {
    return y0 | u << 8 | y1 << 16 | v << 24;
  }
};
struct UyvyOrder {
  static uint32_t pack(uint32_t y0, uint32_t y1, uint32_t u, uint32_t v) noexcept {
    return u | y0 << 8 | v << 16 | y1 << 24;
  }
};

// Stores a word so that its least significant byte lands first in memory.
inline void store_le32(uint8_t* p, uint32_t w) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 4);
  } else {
    for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
  }
}
inline void store_le64(uint8_t* p, uint64_t w) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    for (int32_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
  }
}

// Plain row: pair i takes luma 2i and 2i + 1 and chroma i, maps them once and stores
// the four bytes at 4i. Writes exactly 4 * (width / 2) bytes.
template <class Order, class Map>
void packed_row(const Map& map, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                int32_t width) noexcept {
  const int32_t pairs = width / 2;
  for (int32_t i = 0; i < pairs; ++i) {
    const ChromaPair c = map.chroma(u[i], v[i]);
    store_le32(dst + 4 * i, Order::pack(map.luma(y[2 * i]), map.luma(y[2 * i + 1]), c.u, c.v));
  }
}

// A plain row through the sample map Map of a context's adjustment tables.
using MappedRow = void (*)(const YuvAdjustTables& tables, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, uint8_t* dst, int32_t width) noexcept;
template <class Order, class Map>
void mapped_row(const YuvAdjustTables& tables, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint8_t* dst, int32_t width) noexcept {
  packed_row<Order>(Map(tables), y, u, v, dst, width);
}

// Portable accelerated row: two pairs per 64-bit store.
template <class Order>
void packed_row_words(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                      int32_t width) noexcept {
  const int32_t pairs = width / 2;
  int32_t i = 0;
  for (; i + 2 <= pairs; i += 2) {
    const uint64_t lo = Order::pack(y[2 * i], y[2 * i + 1], u[i], v[i]);
    const uint64_t hi = Order::pack(y[2 * i + 2], y[2 * i + 3], u[i + 1], v[i + 1]);
    store_le64(dst + 4 * i, lo | hi << 32);
  }
  if (i < pairs) store_le32(dst + 4 * i, Order::pack(y[2 * i], y[2 * i + 1], u[i], v[i]));
}

// An adjusted row through the level's byte-table rows: runs of the row's samples
// mapped into short stack rows (luma through the luma table; chroma through its
// table, or with hue from the byte planes of its two terms), then packed by the
// level's packed row. Gives the plain row's bytes where the destination row shares
// no byte with the source rows (the caller checks).
template <bool kHue>
void staged_row(const YuvAdjustTables& t, const YuvRowKernels& k, PackedRow pack,
                const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                int32_t width) noexcept {
  constexpr int32_t kPairs = 256;
  uint8_t ys[2 * kPairs], us[kPairs], vs[kPairs];
  const int32_t pairs = width / 2;
  for (int32_t p = 0; p < pairs; p += kPairs) {
    const int32_t n = pairs - p < kPairs ? pairs - p : kPairs;
    const ptrdiff_t at = p;
    k.map(t.y_bytes.data(), y + 2 * at, ys, 2 * n);
    if constexpr (kHue) {
      k.hue(t.u_hue, u + at, v + at, us, n);
      k.hue(t.v_hue, v + at, u + at, vs, n);
    } else {
      k.map(t.u_bytes.data(), u + at, us, n);
      k.map(t.v_bytes.data(), v + at, vs, n);
    }
    pack(ys, us, vs, dst + 4 * at, 2 * n);
  }
}

using RowsByMap = std::array<MappedRow, kSampleMapCount>;
template <class Order>
constexpr RowsByMap rows_by_map{&mapped_row<Order, SampleCopy>,
                                &mapped_row<Order, SampleAdjust<false>>,
                                &mapped_row<Order, SampleAdjust<true>>};

// The plain rows of each byte order by sample map, and the slot of its accelerated
// row in the level's table, which replaces the copying one.
struct PackedRows {
  RowsByMap plain;
  PackedRow YuvRowKernels::*accelerated;
};
constexpr PackedRows yuy2_rows{rows_by_map<Yuy2Order>, &YuvRowKernels::yuy2};
constexpr PackedRows uyvy_rows{rows_by_map<UyvyOrder>, &YuvRowKernels::uyvy};

YuvRowKernels build_yuv_row_kernels(uint32_t level) noexcept {
  YuvRowKernels k{&packed_row_words<Yuy2Order>, &packed_row_words<UyvyOrder>, &split_uv_row, &copy_block,
                  &map_row,           nullptr};
#if !defined(CK_PLAIN_ONLY)
  if (level >= CPU_SSE2) sse2::override_yuv_rows(k);
  if (level >= CPU_AVX2) avx2::override_yuv_rows(k);
  if (level >= CPU_AVX512) avx512::override_yuv_rows(k);
#else
  (void)level;
#endif
  return k;
}

// Destination row k (k = 0..h - 1) comes from source luma row ys + k and chroma row
// (ys + k) / 2, so a source pair of the 4:2:0 grid shares its chroma row. Source y 1:
// rows 0, 1, 2, 3, 4 read chroma rows 0, 1, 1, 2, 2. Rows are aligned horizontally
// only: the destination y and height may be odd.
int32_t packed_convert(const ConvertTables& tables, const SurfaceWindow& dst,
                       const PlanarSource& src, const PackedRows& rows, RowBand band) noexcept {
  if (dst.base == nullptr || src.luma == nullptr || src.u == nullptr || src.v == nullptr) {
    return -1;
  }
  YuvFactors f{};
  if (!validate_yuv_rects(dst, luma_window(src), f)) return -1;
  int32_t xd = dst.x, w = dst.dx, xs = src.x, sw = src.dx;
  if (!align_rect_pair(xd, w, xs, sw, f.fx)) return 0;
  if (xs & 1) return -1;
  if (src.luma_pitch <= 0 || src.u_pitch <= 0 || src.v_pitch <= 0) return -1;
  if (f.fx != 1 || f.fy != 1) return -1;

  const int32_t h = dst.dy, yd = dst.y, ys = src.y;
  uint8_t* out = surface_top(dst.base, dst.height, dst.pitch) +
                 static_cast<ptrdiff_t>(yd) * dst.pitch + static_cast<ptrdiff_t>(xd) * 2;
  const uint8_t* luma = src.luma + static_cast<ptrdiff_t>(ys) * src.luma_pitch + xs;
  const uint8_t* u = src.u + xs / 2;
  const uint8_t* v = src.v + xs / 2;

  const YuvAdjustTables& adjust = tables.yuv_adjust;
  const SampleMapIndex map = sample_map_of(adjust);
  const bool accelerated = map == kMapCopy;
  const MappedRow row = rows.plain[map];
  const YuvRowKernels& kernels = yuv_row_kernels();
  const PackedRow fast = kernels.*rows.accelerated;
  // Adjusted rows are staged where the level has vector byte-table rows for the map;
  // elsewhere the one-pass plain loop is faster.
  auto staged = &staged_row<false>;
  bool stage = false;
  if (map == kMapAdjust) {
    stage = kernels.map != &map_row;
  } else if (map == kMapAdjustHue) {
    stage = kernels.hue != nullptr && adjust.hue_planes != 0;
    staged = &staged_row<true>;
  }
  const int64_t pairs = w / 2;
  const BandRows rows_of_band = band_rows(band, h);
  const int64_t end = rows_of_band.hi < h ? rows_of_band.hi : h;
  for (int64_t k = rows_of_band.lo; k < end; ++k) {
    const ptrdiff_t chroma_row = (ys + k) / 2;
    const uint8_t* y_row = luma + k * static_cast<ptrdiff_t>(src.luma_pitch);
    const uint8_t* u_row = u + chroma_row * src.u_pitch;
    const uint8_t* v_row = v + chroma_row * src.v_pitch;
    uint8_t* out_row = out + k * static_cast<ptrdiff_t>(dst.pitch);
    if (accelerated) {
      fast(y_row, u_row, v_row, out_row, w);
    } else if (stage && disjoint(out_row, 4 * pairs, y_row, 2 * pairs) &&
               disjoint(out_row, 4 * pairs, u_row, pairs) &&
               disjoint(out_row, 4 * pairs, v_row, pairs)) {
      staged(adjust, kernels, fast, y_row, u_row, v_row, out_row, w);
    } else {
      row(adjust, y_row, u_row, v_row, out_row, w);
    }
  }
  // The vector rows leave no x87/MMX state behind, so nothing needs clearing here.
  return 0;
}

}  // namespace

int32_t convert_yuv420_to_yuy2(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band) noexcept {
  return packed_convert(tables, dst, src, yuy2_rows, band);
}

int32_t convert_yuv420_to_uyvy(const ConvertTables& tables, const SurfaceWindow& dst,
                               const PlanarSource& src, RowBand band) noexcept {
  return packed_convert(tables, dst, src, uyvy_rows, band);
}

void yuy2_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept {
  packed_row<Yuy2Order>(SampleCopy{}, y, u, v, dst, width);
}

void uyvy_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept {
  packed_row<UyvyOrder>(SampleCopy{}, y, u, v, dst, width);
}

void map_row(const uint8_t* table, const uint8_t* in, uint8_t* out, int32_t n) noexcept {
  for (int32_t c = 0; c < n; ++c) out[c] = table[in[c]];
}

void copy_block(const uint8_t* in, uint8_t* out, int32_t n) noexcept {
  std::memcpy(out, in, static_cast<size_t>(n));
}

void split_uv_row(const uint8_t* uv, uint8_t* u, uint8_t* v, int32_t n) noexcept {
  for (int32_t c = 0; c < n; ++c) {
    u[c] = uv[2 * c];
    v[c] = uv[2 * c + 1];
  }
}

const YuvRowKernels& yuv_row_kernels(uint32_t level) noexcept {
  return kernels_at<YuvRowKernels, &build_yuv_row_kernels>(level);
}
const YuvRowKernels& yuv_row_kernels() noexcept { return yuv_row_kernels(cpu_level()); }

void yuy2_row_accelerated(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int32_t width) noexcept {
  yuv_row_kernels().yuy2(y, u, v, dst, width);
}

void uyvy_row_accelerated(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int32_t width) noexcept {
  yuv_row_kernels().uyvy(y, u, v, dst, width);
}

}  // namespace ck
