// Reference model of the RGB-to-YUV 4:2:0 conversions: one sample at a time, from the
// documented formulas, with its own tables and no row or block shortcuts.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chromakit.h"

namespace model {

// The rules of one colour space: luma weights and the colour differences' extents as
// each standard publishes them (in ten-thousandths), the range, and the steps of the
// weighted luma sum (2^-shift of an 8-bit value: whole steps in BT.601 limited range,
// quarter steps in every other space). Every value is rounded once, exactly, to the
// nearest with ties to even.
struct Space {
  int64_t kr, kg, kb, r_extent, b_extent;
  bool full;
  int32_t shift;
};
inline constexpr Space kBt601Limited{2990, 5870, 1140, 14020, 17720, false, 0};

// num / den rounded to the nearest integer, ties to even (den > 0).
inline int32_t nearest(int64_t num, int64_t den) {
  int64_t q = num / den;
  if (q * den > num) --q;  // floor
  const int64_t twice_rest = 2 * (num - q * den);
  return static_cast<int32_t>(q + (twice_rest > den || (twice_rest == den && q % 2 != 0)));
}

// Weight of channel c (0 red, 1 green, 2 blue) at v: the product rounded to the sum's
// steps, except that at 255 the product rounded furthest the wrong way takes whatever
// makes the three add up to white exactly.
inline int32_t weight(const Space& s, int32_t c, int32_t v) {
  const int64_t k[3] = {s.kr, s.kg, s.kb};
  const int64_t unit = int64_t{1} << s.shift;
  if (v != 255) return nearest(v * unit * k[c], 10000);
  int64_t w[3], missing = 255 * unit;
  for (int32_t i = 0; i < 3; ++i) missing -= (w[i] = nearest(255 * unit * k[i], 10000));
  auto short_by = [&](int32_t i) { return (255 * unit * k[i] - 10000 * w[i]) * missing; };
  int32_t pick = 0;
  for (int32_t i = 1; i < 3; ++i) {
    if (short_by(i) > short_by(pick)) pick = i;
  }
  return static_cast<int32_t>(w[c] + (c == pick ? missing : 0));
}
inline int32_t luma_of_sum(int32_t l, const Space& s = kBt601Limited) {
  const int32_t steps = s.full ? 255 : 219;
  return std::min(nearest(int64_t{l} * steps, int64_t{255} << s.shift), steps) + (s.full ? 0 : 16);
}
inline int32_t chroma_of_difference(int32_t d, int64_t extent, const Space& s) {
  const int64_t steps = s.full ? 255 : 224;
  return std::clamp(nearest(d * steps * 10000, (255 * extent) << s.shift), s.full ? -128 : -112,
                    s.full ? 127 : 112) +
         128;
}

struct Pixel {
  int32_t r, g, b, a;
  int32_t sum(const Space& s = kBt601Limited) const {
    return weight(s, 0, r) + weight(s, 1, g) + weight(s, 2, b);
  }
};

// Source format indices: 0 RGB32, 2 RGB24, 3 RGB565, 4 RGB555, 6 RGB8, 7 RGB32_BE,
// 8 RGB24_BE; 9 stands for the 32-bit layout with alpha.
inline constexpr int32_t kRgba = 9;

inline int32_t bytes_per_pixel(int32_t format) {
  switch (format) {
    case 0: case 7: case kRgba: return 4;
    case 2: case 8: return 3;
    case 3: case 4: return 2;
    case 6: return 1;
    default: return 0;
  }
}

// Decodes the pixel at p; palette holds 256 words, byte 0 red, 1 green, 2 blue.
inline Pixel decode(int32_t format, const uint8_t* p, const uint32_t* palette) {
  auto word16 = [p] { return p[0] | p[1] << 8; };
  switch (format) {
    case 0: return {p[2], p[1], p[0], 0};
    case kRgba: return {p[2], p[1], p[0], p[3]};
    case 2: return {p[2], p[1], p[0], 0};
    case 3: return {(word16() >> 11) * 8, ((word16() >> 5) & 63) * 4, (word16() & 31) * 8, 0};
    case 4: return {((word16() >> 10) & 31) * 8, ((word16() >> 5) & 31) * 8, (word16() & 31) * 8, 0};
    case 6: {
      const uint32_t c = palette[p[0]];
      return {static_cast<int32_t>(c & 255), static_cast<int32_t>((c >> 8) & 255),
              static_cast<int32_t>((c >> 16) & 255), 0};
    }
    case 7: return {p[1], p[2], p[3], 0};
    case 8: return {p[0], p[1], p[2], 0};
    default: return {0, 0, 0, 0};
  }
}

// Address of surface pixel (column c, row r): with a negative pitch row r lies
// height - 1 - r rows above the base.
inline const uint8_t* source_pixel(const SurfaceWindow& s, int32_t bpp, int32_t c, int32_t r) {
  const auto* base = static_cast<const uint8_t*>(s.base);
  const int64_t stored_row = s.pitch >= 0 ? r : s.height - 1 - r;
  return base + stored_row * std::abs(static_cast<int64_t>(s.pitch)) + int64_t{c} * bpp;
}

// Chroma of a 2 x 2 block from the pixels a mode selects: floor or truncating division
// of the difference sums by the number of pixels.
struct Chroma {
  int32_t cb, cr;
};
inline Chroma block_chroma(const std::vector<Pixel>& selected, bool truncate,
                           const Space& s = kBt601Limited) {
  int32_t sb = 0, sr = 0, sl = 0;
  for (const Pixel& p : selected) {
    sb += p.b << s.shift;
    sr += p.r << s.shift;
    sl += p.sum(s);
  }
  const int32_t n = static_cast<int32_t>(selected.size());
  auto divide = [&](int32_t d) {
    return truncate ? static_cast<int32_t>(std::trunc(static_cast<double>(d) / n))
                    : static_cast<int32_t>(std::floor(static_cast<double>(d) / n));
  };
  return {chroma_of_difference(divide(sb - sl), s.b_extent, s),
          chroma_of_difference(divide(sr - sl), s.r_extent, s)};
}

// Result of trimming the rectangles to whole 2 x 2 blocks of the destination.
struct Trimmed {
  int32_t result;  // 0 or -1
  int32_t dst_x, dst_y, src_x, src_y, dx, dy;
};

// Planar conversions: an odd length that trimming empties is an error; the alpha
// conversion treats every emptied rectangle as nothing to do.
inline Trimmed trim(const SurfaceWindow& dst, const SurfaceWindow& src, bool alpha) {
  Trimmed t{0, dst.x, dst.y, src.x, src.y, dst.dx, dst.dy};
  auto axis = [&](int32_t& d, int32_t& s, int32_t& len) {
    if (d % 2 == 1) {
      d += 1;
      s += 1;
      len -= 1;
    }
    if (len % 2 == 1) {
      len -= 1;
      if (len == 0 && !alpha) t.result = -1;
    }
  };
  axis(t.dst_x, t.src_x, t.dx);
  axis(t.dst_y, t.src_y, t.dy);
  if (alpha && (t.dx == 0 || t.dy == 0)) t.dx = t.dy = 0;
  return t;
}

// Applies a conversion that the checks accept to a copy of the destination buffer,
// whose byte 0 is the destination base. mode is the stored chroma mode (the alpha
// conversion treats values other than 1 and 2 as 0).
inline void convert(std::vector<uint8_t>& out, size_t base_offset, const SurfaceWindow& dst,
                    int32_t format, const SurfaceWindow& src, int32_t mode,
                    const uint32_t* palette, const Space& space = kBt601Limited) {
  const bool alpha = format == kRgba;
  const Trimmed t = trim(dst, src, alpha);
  if (t.result != 0) return;
  const int64_t q = dst.pitch;
  const int64_t plane = int64_t{dst.height} * q;
  const int64_t cb_plane = plane, cr_plane = plane + plane / 4, a_plane = plane + 2 * (plane / 4);
  const int32_t bpp = bytes_per_pixel(format);
  auto pixel = [&](int32_t c, int32_t r) {
    return decode(format, source_pixel(src, bpp, t.src_x + c, t.src_y + r), palette);
  };
  auto at = [&](int64_t offset) -> uint8_t& { return out.at(base_offset + offset); };
  for (int32_t r = 0; r < t.dy; ++r) {
    for (int32_t c = 0; c < t.dx; ++c) {
      const Pixel p = pixel(c, r);
      const int64_t luma = int64_t{t.dst_y + r} * q + t.dst_x + c;
      at(luma) = static_cast<uint8_t>(luma_of_sum(p.sum(space), space));
      if (alpha) at(a_plane + luma) = static_cast<uint8_t>(p.a);
    }
  }
  for (int32_t j = 0; j < t.dy / 2; ++j) {
    for (int32_t i = 0; i < t.dx / 2; ++i) {
      std::vector<Pixel> selected;
      for (int32_t r = 2 * j; r < 2 * j + 2; ++r) {
        const bool row_used = mode == 1 ? r == 2 * j : mode == 2 ? r == 2 * j + 1 : true;
        if (!row_used) continue;
        selected.push_back(pixel(2 * i, r));
        selected.push_back(pixel(2 * i + 1, r));
      }
      const Chroma ch = block_chroma(selected, alpha, space);
      const int64_t offset = int64_t{t.dst_y / 2 + j} * (q / 2) + t.dst_x / 2 + i;
      at(cb_plane + offset) = static_cast<uint8_t>(ch.cb);
      at(cr_plane + offset) = static_cast<uint8_t>(ch.cr);
    }
  }
}

}  // namespace model
