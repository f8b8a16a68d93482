// The reference model of reference_model.h: each position, pixel and row computed on
// its own from the rules.
#include "reference_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "color/adjust.h"
#include "color/palette.h"

namespace model {

using namespace ck;

// Bytes one stored pixel takes in a destination row. put, get and every row size use it, and any
// format not listed aborts.
int32_t bytes_of(PixelFormat f) {
  switch (f) {
    case FMT_RGB32:
    case FMT_BGR32:
    case FMT_AR30:
      return 4;
    case FMT_RGB24:
      return 3;
    case FMT_RGB565:
    case FMT_RGB555:
      return 2;
    case FMT_RGB8:
      return 1;
    default:
      std::abort();
  }
}

namespace {

// Smallest integer not below a / b, for b > 0 and any sign of a.
int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The number of times an accumulator that starts at range / 2 and falls by step each
// position has wrapped after p positions: position p of the walk shows this index.
int64_t wraps(int64_t p, int64_t step, int64_t range) {
  // Worked example for p = 3, step = 4 and range = 9: 12 - 4 = 8, and ceil(8 / 9) = 1, so position
  // 3 shows index 1.
  return std::max<int64_t>(0, ceil_div(p * step - (range >> 1), range));
}

}  // namespace

std::vector<int64_t> position_list(ScaleClass c, int32_t d, int32_t s, bool odd_end,
                                   bool whole_walk) {
  std::vector<int64_t> out;
  // Half position of the final sample. For s = 4 this is 6, which is s3.
  const int64_t last = 2 * (int64_t{s} - 1);
  for (int64_t p = 0; p < d; ++p) {
    int64_t h = 0;
    switch (c) {
      case SCALE_COPY:
        // Each position shows its own sample, and s plays no part in the result.
        h = 2 * p;
        break;
      // Worked example for d = 3 and s = 4: p = 1 gives (2 + 0) / 3 + 1 = 1, and p = 2 gives (2 +
      // 4) / 3 + 1 = 3, which is "s0 s1 s3".
      case SCALE_SHRINK:
        // k(p) = floor((S / 2 + (p - 1) S) / D) + 1 for p >= 1.
        h = p == 0 ? 0 : 2 * ((int64_t{s >> 1} + (p - 1) * s) / d + 1);
        break;
      case SCALE_GROW: {
        // q is the length of the tail pinned to the last sample. For d = 4, s = 3 and an odd end,
        // q = (4 - 2 + 4) / 3 = 2. The walk gives s0 s1 and the tail gives s2 s2.
        const int64_t q = std::min<int64_t>((d - (d >> 1) + (odd_end ? d : 0)) / s, d);
        h = p < d - q ? 2 * wraps(p, s, d) : last;
        break;
      }
      case SCALE_DOUBLE:
        // Half position p alternates samples and midpoints. Capping at last repeats the final
        // sample: d = 8 and s = 4 end "s3 s3".
        h = std::min(p, last);
        break;
      case SCALE_GROW_WIDE: {
        // For d = 7, s = 3 and an odd end, q = (21 - 3 + 14) / 6 = 5, so only positions 0 and 1
        // follow the walk freely.
        const int64_t q = std::min<int64_t>(
            (3 * int64_t{d} - (d >> 1) + (odd_end ? 2 * int64_t{d} : 0)) / (2 * s), d);
        // A step of 2s over a range of d advances in half positions, so midpoints appear between
        // samples.
        const int64_t walk = wraps(p, 2 * s, d);
        // whole_walk ignores the tail. For d = 8 and s = 2 the walk reaches 3 at p = 6 and is
        // capped to 2, which gives "s1 s1 s1 s1".
        if (whole_walk || p < d - q) {
          h = std::min(walk, last);
        } else if (odd_end) {
          // The tail keeps the walk's step within the last pair, ending on s(S - 1).
          h = std::clamp(walk, std::max<int64_t>(last - 2, 0), last);
        } else {
          // With an even end, every tail position repeats the last sample.
          h = last;
        }
        break;
      }
    }
    out.push_back(h);
  }
  return out;
}

std::vector<int64_t> row_list(ScaleClass c, int32_t dy, int32_t sy, int32_t src_y) {
  // The vertical end is odd when the rectangle's first source row plus its row count is odd.
  const bool odd_end = ((src_y + sy) & 1) != 0;
  // A single source row under SCALE_GROW_WIDE puts s0 on every destination row.
  if (c == SCALE_GROW_WIDE && sy == 1) return std::vector<int64_t>(dy, 0);
  // The whole walk is used only for two source rows that start on an even row, that is, two rows
  // forming one chroma pair.
  return position_list(c, dy, sy, odd_end, c == SCALE_GROW_WIDE && sy == 2 && src_y % 2 == 0);
}

namespace {

int32_t clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// Channel values in the format's own bit widths: 5 or 6 bits for 565 and 555, and 10 bits for
// AR30.
struct Channels {
  uint32_t r, g, b;
};

// Splits a stored word into channels. RGB24 shares the RGB32 positions because its word is
// 0x00RRGGBB, and the palette-slot format aborts here.
Channels unpack(PixelFormat f, uint32_t w) {
  switch (f) {
    case FMT_RGB32:
    case FMT_RGB24:
      return {(w >> 16) & 255, (w >> 8) & 255, w & 255};
    case FMT_BGR32:
      return {w & 255, (w >> 8) & 255, (w >> 16) & 255};
    case FMT_RGB565:
      return {(w >> 11) & 31, (w >> 5) & 63, w & 31};
    case FMT_RGB555:
      return {(w >> 10) & 31, (w >> 5) & 31, w & 31};
    case FMT_AR30:
      return {(w >> 20) & 1023, (w >> 10) & 1023, w & 1023};
    default:
      std::abort();
  }
}

uint32_t pack(PixelFormat f, Channels c) {
  switch (f) {
    case FMT_RGB32:
    case FMT_RGB24:
      return c.r << 16 | c.g << 8 | c.b;
    case FMT_BGR32:
      return c.b << 16 | c.g << 8 | c.r;
    case FMT_RGB565:
      return c.r << 11 | c.g << 5 | c.b;
    case FMT_RGB555:
      return c.r << 10 | c.g << 5 | c.b;
    case FMT_AR30:
      // AR30 sets the two top bits above the 10-bit channels.
      return 3u << 30 | c.r << 20 | c.g << 10 | c.b;
    default:
      std::abort();
  }
}

// 10-bit sources keep each sample in a 16-bit little-endian word.
bool is_deep(YuvSourceKind s) { return s == SRC_P010 || s == SRC_I010; }
bool is_interleaved(YuvSourceKind s) { return s == SRC_NV12 || s == SRC_NV21 || s == SRC_P010; }

// Little-endian 16-bit read from two bytes.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// floor(a / 2^8) for any sign of a.
int64_t floor_step(int64_t a) { return a >= 0 ? a / 256 : -((-a + 255) / 256); }

}  // namespace

uint32_t luma_value(YuvSourceKind source, const uint8_t* row, int64_t k) {
  switch (source) {
    case SRC_P010:
      // P010 holds its 10 bits at the top of the word, so a shift by 6 brings them down to
      // 0..1023.
      return le16(row + 2 * k) >> 6;
    case SRC_I010:
      // I010 keeps the value in the low bits. The cap keeps it within the 1024-entry tables.
      return std::min<uint32_t>(le16(row + 2 * k), 1023);
    default:
      return row[k];
  }
}

uint32_t chroma_value(YuvSourceKind source, const uint8_t* p, int64_t c) {
  switch (source) {
    case SRC_NV12:
    case SRC_NV21:
      // Interleaved 8-bit chroma alternates the two components, so sample c is 2c bytes in. For
      // P010 each component pair spans 4 bytes.
      return p[2 * c];
    case SRC_P010:
      return le16(p + 4 * c) >> 6;
    case SRC_I010:
      return std::min<uint32_t>(le16(p + 2 * c), 1023);
    default:
      return p[c];
  }
}

uint32_t sample_pixel(PixelFormat f, bool hue, ScaleClass c, const Rows& in, int32_t row,
                      int32_t k) {
  const uint32_t y = luma_value(in.source, row == 0 ? in.y0 : in.y1, k);
  // The phase shifts columns onto chroma pairs. With phase 1, samples k = 0, 1, 2 use chroma 0, 1,
  // 1.
  const int32_t ci = (k + in.phase) / 2;
  const uint32_t u = chroma_value(in.source, in.u, ci);
  const uint32_t v = chroma_value(in.source, in.v, ci);
  // 10-bit sources: sums in 1/256 of an 8-bit step from the 10-bit tables, rounded
  // once with the output's bias. 8-bit sources: whole steps.
  const bool deep = is_deep(in.source);
  const DeepYuvRgbTables& t10 = default_tables().yuv_rgb_deep;
  const int64_t l = deep ? t10.luma_to_rgb[y] : luma_to_rgb[y];
  const int64_t red = l + (deep ? t10.r_from_v[v] + (hue ? t10.r_from_u_hue[u] : 0)
                                : r_from_v[v] + (hue ? r_from_u_hue[u] : 0));
  const int64_t green = l + (deep ? t10.g_from_u[u] + t10.g_from_v[v] : g_from_u[u] + g_from_v[v]);
  const int64_t blue = l + (deep ? t10.b_from_u[u] + (hue ? t10.b_from_v_hue[v] : 0)
                                 : b_from_u[u] + (hue ? b_from_v_hue[v] : 0));
  // The whole 8-bit step of a sum plus a bias in 8-bit steps (and, for the 8-bit
  // layouts of a 10-bit source, plus half a step).
  auto step = [&](int64_t sum, int32_t bias) {
    // Deep sums are in 1/256 steps, so the bias is scaled by 256 and the result floored. 8-bit
    // sums are already whole steps.
    return int32_t(deep ? floor_step(sum + 256 * bias) : sum + bias);
  };
  // Adds half a step so that the 8-bit layouts round a 10-bit sum to the nearest step.
  const int32_t half = deep ? 128 : 0;

  // 0 rounding, 1 dither high, 2 dither low.
  int32_t bias = 0;
  const bool lone_first = k == 0 && in.phase == 1;
  // The first sample is alone in its chroma pair when the phase is 1, and the last one is alone
  // when phase + s is odd.
  const bool lone_last = k == in.s - 1 && (in.phase + in.s) % 2 == 1;
  // Lone samples and SCALE_SHRINK keep plain rounding, bias 0.
  if (c != SCALE_SHRINK && !lone_first && !lone_last) {
    const int32_t parity = (k + in.phase) % 2;
    // Checkerboard dither: the row equal to the column parity gets the high bias and the other row
    // the low one. With phase 0 and k = 0, row 0 is high and row 1 is low.
    bias = row == parity ? 1 : 2;
  }
  switch (f) {
    case FMT_RGB32:
    case FMT_BGR32:
    case FMT_RGB24: {
      auto ch = [&](int64_t sum) {
        return uint32_t(clamp255(deep ? step(sum + half, 0) : step(sum, 0)));
      };
      return pack(f, {ch(red), ch(green), ch(blue)});
    }
    case FMT_RGB565:
    case FMT_RGB555: {
      // Channels shifted down 3 bits use a half-step bias of 4, with 6 high and 2 low. Channels
      // shifted down 2 bits use 2, 3 and 1.
      const int32_t b5 = bias == 0 ? 4 : bias == 1 ? 6 : 2;
      const int32_t b6 = bias == 0 ? 2 : bias == 1 ? 3 : 1;
      const uint32_t gf =
          f == FMT_RGB565 ? clamp255(step(green, b6)) >> 2 : clamp255(step(green, b5)) >> 3;
      return pack(
          f, {uint32_t(clamp255(step(red, b5)) >> 3), gf, uint32_t(clamp255(step(blue, b5)) >> 3)});
    }
    case FMT_RGB8: {
      // Each channel is cut to 16 levels, so the rounding bias is 8. The cell r * 256 + g * 16 + b
      // indexes the 4096 entries of the inverse map.
      const int32_t d = bias == 0 ? 8 : bias == 1 ? 12 : 4;
      const int32_t cell = (clamp255(step(red, d)) / 16) * 256 +
                           (clamp255(step(green, d)) / 16) * 16 + clamp255(step(blue, d)) / 16;
      return inverse_color_map[cell];
    }
    case FMT_AR30: {
      // 0..255 steps onto 0..1023, rounded to nearest once.
      auto ch = [](int64_t sum) {
        // Maps 0..255 * 256 linearly onto 0..1023, so the top of the range gives 1023.
        const double exact = double(std::clamp<int64_t>(sum, 0, 255 * 256)) * 1023.0 / (255 * 256);
        return uint32_t(std::floor(exact + 0.5));
      };
      return pack(f, {ch(red), ch(green), ch(blue)});
    }
    default:
      std::abort();
  }
}

uint32_t average(PixelFormat f, uint32_t a, uint32_t b) {
  if (f == FMT_RGB8) {
    const uint32_t ca = palette_rgb[a], cb = palette_rgb[b];
    // The sum of two 8-bit values divided by 32 is their average cut to 16 levels in one division.
    // The low byte is taken as red and the third byte as blue.
    const uint32_t r = ((ca & 255) + (cb & 255)) / 32;
    const uint32_t g = (((ca >> 8) & 255) + ((cb >> 8) & 255)) / 32;
    const uint32_t bl = (((ca >> 16) & 255) + ((cb >> 16) & 255)) / 32;
    return inverse_color_map[r * 256 + g * 16 + bl];
  }
  const Channels x = unpack(f, a), y = unpack(f, b);
  // Per-channel average rounded down in the format's own widths. In 565, reds 31 and 30 give 30.
  return pack(f, {(x.r + y.r) / 2, (x.g + y.g) / 2, (x.b + y.b) / 2});
}

void put(PixelFormat f, std::vector<uint8_t>& row, int64_t j, uint32_t w) {
  const int32_t n = bytes_of(f);
  // Writes the low n bytes in little-endian order, so RGB24 stores B, G, R in memory.
  for (int32_t i = 0; i < n; ++i) row[size_t(j * n + i)] = uint8_t(w >> (8 * i));
}

uint32_t get(PixelFormat f, const uint8_t* row, int64_t j) {
  const int32_t n = bytes_of(f);
  uint32_t w = 0;
  for (int32_t i = 0; i < n; ++i) w |= uint32_t(row[j * n + i]) << (8 * i);
  return w;
}

namespace {

// First position of the run that position j belongs to.
int64_t run_start(const std::vector<int64_t>& list, int64_t j) {
  while (j > 0 && list[size_t(j - 1)] == list[size_t(j)]) --j;
  return j;
}

// A vertically interpolated row from the values v(i) at each position: the run rule
// (values of the run's first position) and, for SCALE_DOUBLE, midpoints as the average
// of their two neighbours.
template <class V>
std::vector<uint8_t> interpolated(PixelFormat f, ScaleClass c, const std::vector<int64_t>& list,
                                  V v) {
  std::vector<uint8_t> out(list.size() * size_t(bytes_of(f)));
  for (int64_t j = 0; j < int64_t(list.size()); ++j) {
    uint32_t w;
    // A midpoint takes the average of its neighbours' runs. A midpoint is never first or last in a
    // SCALE_DOUBLE list, so positions j - 1 and j + 1 exist.
    if (c == SCALE_DOUBLE && list[size_t(j)] % 2 == 1) {
      w = average(f, v(run_start(list, j - 1)), v(run_start(list, j + 1)));
    } else {
      // A repeated position reuses the value of its run's first position.
      w = v(run_start(list, j));
    }
    put(f, out, j, w);
  }
  return out;
}

}  // namespace

Output convert(PixelFormat f, bool hue, ScaleClass c, const Rows& in, int32_t d,
               const uint8_t* prev) {
  // SCALE_COPY has as many samples as positions, so s becomes d.
  const int32_t s = c == SCALE_COPY ? d : in.s;
  Rows src = in;
  src.s = s;
  // SCALE_DOUBLE always writes 2s positions, whatever d is.
  const int32_t n = c == SCALE_DOUBLE ? 2 * s : d;
  const std::vector<int64_t> list = position_list(c, n, s, (in.phase + s) % 2 == 1);
  auto value = [&](int32_t row, int64_t j) {
    const int64_t h = list[size_t(j)];
    const int32_t k = int32_t(h / 2);
    const uint32_t a = sample_pixel(f, hue, c, src, row, k);
    // An odd half position averages samples k and k + 1 from the same row.
    return h % 2 == 0 ? a : average(f, a, sample_pixel(f, hue, c, src, row, k + 1));
  };
  Output out;
  out.row0.resize(size_t(n) * size_t(bytes_of(f)));
  out.row1 = out.row0;
  for (int64_t j = 0; j < n; ++j) {
    put(f, out.row0, j, value(0, j));
    put(f, out.row1, j, value(1, j));
  }
  // mid is the vertical average of row 0 and row 1, under the run and midpoint rules.
  out.mid =
      interpolated(f, c, list, [&](int64_t i) { return average(f, value(0, i), value(1, i)); });
  if (prev != nullptr) {
    // between is the average of the previous row's stored pixel and row 0 at each position.
    out.between = interpolated(f, c, list,
                               [&](int64_t i) { return average(f, get(f, prev, i), value(0, i)); });
  }
  return out;
}

std::vector<uint8_t> between_rows(PixelFormat f, ScaleClass c, const std::vector<int64_t>& list,
                                  const uint8_t* upper, const uint8_t* lower) {
  return interpolated(f, c, list,
                      [&](int64_t i) { return average(f, get(f, upper, i), get(f, lower, i)); });
}

void convert_frame(PixelFormat f, bool hue, const SurfaceWindow& dst, const PlanarSource& src,
                   std::vector<uint8_t>& surface, YuvSourceKind source) {
  const int64_t sample = is_deep(source) ? 2 : 1;  // bytes a sample
  // Interleaved chroma advances by two samples per column pair.
  const int64_t chroma_sample = is_interleaved(source) ? 2 * sample : sample;
  const ScaleClass across = classify_scale(dst.dx, src.dx);
  const ScaleClass down = classify_scale(dst.dy, src.dy);
  const int32_t n = bytes_of(f);
  const std::vector<int64_t> rows = row_list(down, dst.dy, src.dy, src.y);
  const int32_t across_n = across == SCALE_DOUBLE ? 2 * src.dx : dst.dx;
  const std::vector<int64_t> hlist = position_list(
      across, across_n, across == SCALE_COPY ? dst.dx : src.dx, (src.x + src.dx) % 2 == 1);

  // Row r shows s(k) as the second row of a pair call when k is the second row of its
  // chroma pair and its partner k - 1 was converted with it; otherwise as a first row.
  auto second_of_pair = [&](int64_t r, int64_t k) {
    // An even luma row starts a chroma pair, and the rectangle's first row has no partner above
    // it.
    if ((src.y + k) % 2 == 0 || k == 0) return false;
    // Growing classes show every source row, so the partner k - 1 has already been converted.
    if (down != SCALE_SHRINK) return true;
    // SCALE_SHRINK can skip rows, so k counts as a second row only if the previous destination row
    // showed k - 1.
    return r > 0 && rows[size_t(r - 1)] == 2 * (k - 1);
  };
  // Each source row is converted once. The first conversion decides whether row0 or row1 is kept.
  std::map<int64_t, std::vector<uint8_t>> shown;  // source row k -> its destination row
  auto sample_row = [&](int64_t r, int64_t k) -> const std::vector<uint8_t>& {
    auto it = shown.find(k);
    if (it != shown.end()) return it->second;
    const int64_t luma_row = src.y + k;
    // Each chroma row serves two luma rows.
    const int64_t chroma_row = luma_row / 2;
    const int64_t first_chroma = src.y / 2;
    const uint8_t* y = src.luma + luma_row * src.luma_pitch + src.x * sample;
    const int64_t column = (src.x / 2) * chroma_sample;
    const uint8_t* u = src.u + chroma_row * src.u_pitch + column;
    const uint8_t* v = nullptr;
    if (!is_interleaved(source)) {
      v = src.v + first_chroma * src.v_pitch + (chroma_row - first_chroma) * src.u_pitch + column;
    } else if (source == SRC_NV21) {  // V first in each pair
      v = u;
      // In NV21 V comes first, so U lies one sample after it.
      u = v + sample;
    } else {
      v = u + sample;
    }
    const Output out =
        convert(f, hue, across, Rows{y, y, u, v, src.x % 2, src.dx, source}, dst.dx, nullptr);
    // Element references into a std::map stay valid when later rows are inserted.
    return shown[k] = second_of_pair(r, k) ? out.row1 : out.row0;
  };

  for (int64_t r = 0; r < dst.dy; ++r) {
    const int64_t h = rows[size_t(r)];
    std::vector<uint8_t> content;
    // An even half position is a whole source row.
    if (h % 2 == 0) {
      content = sample_row(r, h / 2);
    } else {
      // The rows showing s(k) and s(k + 1) come before and after this one.
      int64_t r_upper = r, r_lower = r;
      while (rows[size_t(r_upper)] != h - 1) --r_upper;
      while (rows[size_t(r_lower)] != h + 1) ++r_lower;
      const std::vector<uint8_t> upper = sample_row(r_upper, h / 2);
      const std::vector<uint8_t> lower = sample_row(r_lower, h / 2 + 1);
      content = between_rows(f, across, hlist, upper.data(), lower.data());
    }
    const int64_t surface_row = dst.y + r;
    // A negative pitch makes the surface bottom-up. With height 10, surface row 2 is memory row 7.
    const int64_t memory_row = dst.pitch >= 0 ? surface_row : dst.height - 1 - surface_row;
    const int64_t offset = memory_row * std::abs(int64_t{dst.pitch}) + int64_t{dst.x} * n;
    // Copies only the dst.dx pixels of the rectangle, starting at column dst.x.
    std::copy(content.begin(), content.begin() + int64_t{dst.dx} * n, surface.begin() + offset);
  }
}

}  // namespace model
