// Reference model of RGB to RGB conversion: every destination pixel computed on its
// own from the pixel rules and the position walks, one pixel at a time, with no runs,
// copies or packed shortcuts. Reads the palette tables of the library as inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "color/palette.h"

namespace model {

enum Format : int { RGB32 = 0, BGR32 = 1, RGB24 = 2, RGB565 = 3, RGB555 = 4, RGB8 = 6 };

inline int bytes_of(int f) {
  switch (f) {
    case RGB32:
    case BGR32:
      return 4;
    case RGB24:
      return 3;
    case RGB565:
    case RGB555:
      return 2;
    default:
      return 1;
  }
}

// A pixel as the little-endian value of its bytes.
inline uint32_t load(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(p[k]) << (8 * k);
  return v;
}
inline void store(uint8_t* p, int bytes, uint32_t v) {
  for (int k = 0; k < bytes; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

struct Channels {
  uint32_t r, g, b;
};

inline Channels read_channels(int f, uint32_t v) {
  switch (f) {
    case RGB32:
    case RGB24:
      return {(v >> 16) & 255, (v >> 8) & 255, v & 255};
    case RGB565:
      return {((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
    case RGB555:
      return {((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3};
    default: {
      const uint32_t e = ck::palette_rgb[v & 255];
      return {e & 255, (e >> 8) & 255, (e >> 16) & 255};
    }
  }
}

inline uint32_t cell(uint32_t r4, uint32_t g4, uint32_t b4) { return r4 * 256 + g4 * 16 + b4; }

inline uint32_t write_channels(int f, Channels c) {
  switch (f) {
    case RGB32:
    case RGB24:
      return c.r * 65536 + c.g * 256 + c.b;
    case BGR32:
      return c.b * 65536 + c.g * 256 + c.r;
    case RGB565:
      return (c.r / 8) * 2048 + (c.g / 4) * 32 + c.b / 8;
    case RGB555:
      return (c.r / 8) * 1024 + (c.g / 8) * 32 + c.b / 8;
    default:
      return ck::inverse_color_map[cell(c.r / 16, c.g / 16, c.b / 16)];
  }
}

// One source pixel in the destination layout; a pair of one layout copies raw bits.
inline uint32_t transform(int dst, int src, uint32_t v) {
  if (dst == src) return v;
  return write_channels(dst, read_channels(src, v));
}

// Field-by-field mean rounded down. Spare bits (32-bit bits 24-31, 5-5-5 bit 15)
// keep the bits both pixels have.
inline uint32_t field_mean(uint32_t a, uint32_t b, int shift, int bits) {
  const uint32_t m = (1u << bits) - 1;
  return ((((a >> shift) & m) + ((b >> shift) & m)) / 2) << shift;
}
inline uint32_t average(int f, uint32_t a, uint32_t b) {
  switch (f) {
    case RGB32:
    case BGR32:
      return field_mean(a, b, 0, 8) | field_mean(a, b, 8, 8) | field_mean(a, b, 16, 8) |
             (a & b & 0xFF000000u);
    case RGB24:
      return field_mean(a, b, 0, 8) | field_mean(a, b, 8, 8) | field_mean(a, b, 16, 8);
    case RGB565:
      return field_mean(a, b, 0, 5) | field_mean(a, b, 5, 6) | field_mean(a, b, 11, 5);
    case RGB555:
      return field_mean(a, b, 0, 5) | field_mean(a, b, 5, 5) | field_mean(a, b, 10, 5) |
             (a & b & 0x8000u);
    default: {
      const Channels x = read_channels(RGB8, a), y = read_channels(RGB8, b);
      return ck::inverse_color_map[cell((x.r + y.r) / 32, (x.g + y.g) / 32, (x.b + y.b) / 32)];
    }
  }
}

enum Class { SHRINK = 0, COPY = 1, GROW = 2, DOUBLE = 3, GROW_WIDE = 4 };

inline Class class_of(int64_t d, int64_t s) {
  if (d < s) return SHRINK;
  if (d == s) return COPY;
  if (d < 2 * s) return GROW;
  if (d == 2 * s) return DOUBLE;
  return GROW_WIDE;
}

// What one destination position (or row) shows: source element i, or with `half` the
// average of elements i and i + 1.
struct Element {
  int i;
  bool half;
  bool operator==(const Element&) const = default;
};

// The position rule of each class, written out as the list of elements shown at
// positions 0 .. d - 1.
inline std::vector<Element> walk(int d, int s) {
  std::vector<Element> out;
  switch (class_of(d, s)) {
    case SHRINK: {
      int err = s >> 1, i = 0;
      for (int j = 0; j < d; ++j) {
        out.push_back({i, false});
        do {
          ++i;
          err -= d;
        } while (err >= 0);
        err += s;
      }
      break;
    }
    case COPY:
      for (int j = 0; j < d; ++j) out.push_back({j, false});
      break;
    case GROW: {
      int err = d >> 1, i = 0;
      out.push_back({0, false});
      for (int j = 1; j < d; ++j) {
        err -= s;
        if (err < 0) {
          err += d;
          ++i;
        }
        out.push_back({i, false});
      }
      break;
    }
    case DOUBLE:
      for (int i = 0; i < s; ++i) {
        out.push_back({i, false});
        if (i < s - 1) {
          out.push_back({i, true});
        } else {
          out.push_back({i, false});
        }
      }
      break;
    case GROW_WIDE: {
      const int q = (2 * d - (d >> 1)) / (2 * s);
      int err = d >> 1, k = 0;
      out.push_back({0, false});
      for (int j = 1; j < d - q; ++j) {
        err -= 2 * s;
        if (err < 0) {
          err += d;
          ++k;
        }
        out.push_back({k / 2, k % 2 == 1});
      }
      while (static_cast<int>(out.size()) < d) out.push_back(out.back());
      break;
    }
  }
  return out;
}

// One destination row converted from a source row.
inline std::vector<uint32_t> convert_row(int dst, int src, const uint8_t* row, int d, int s) {
  const int sb = bytes_of(src);
  auto pixel = [&](int i) { return transform(dst, src, load(row + i * sb, sb)); };
  std::vector<uint32_t> out;
  for (const Element& e : walk(d, s)) {
    out.push_back(e.half ? average(dst, pixel(e.i), pixel(e.i + 1)) : pixel(e.i));
  }
  return out;
}

// The row between two converted rows. At 2x the positions between two source pixels
// take the mean of the middle values beside them; elsewhere each position is the mean
// of the two rows at that position.
inline std::vector<uint32_t> middle_row(int dst, const std::vector<uint32_t>& prev,
                                        const std::vector<uint32_t>& next, int d, int s) {
  std::vector<uint32_t> mid(d);
  if (class_of(d, s) == DOUBLE) {
    for (int i = 0; i < s; ++i) mid[2 * i] = average(dst, prev[2 * i], next[2 * i]);
    for (int i = 0; i + 1 < s; ++i) mid[2 * i + 1] = average(dst, mid[2 * i], mid[2 * i + 2]);
    mid[2 * s - 1] = mid[2 * s - 2];
  } else {
    for (int j = 0; j < d; ++j) mid[j] = average(dst, prev[j], next[j]);
  }
  return mid;
}

// A whole rectangle: rows follow the same walk as positions. `src_row(i)` is the
// address of source rectangle row i. Result: dy rows of dx pixels.
template <class SourceRow>
std::vector<std::vector<uint32_t>> convert_picture(int dst, int src, SourceRow src_row, int dx,
                                                   int dy, int sx, int sy) {
  std::vector<std::vector<uint32_t>> out;
  for (const Element& e : walk(dy, sy)) {
    const auto upper = convert_row(dst, src, src_row(e.i), dx, sx);
    if (!e.half) {
      out.push_back(upper);
    } else {
      out.push_back(
          middle_row(dst, upper, convert_row(dst, src, src_row(e.i + 1), dx, sx), dx, sx));
    }
  }
  return out;
}

}  // namespace model
