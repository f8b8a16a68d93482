// Test pictures, exact conversions in each colour standard and buffer layouts for the side-by-side
// suite. Builds on picture.h only; no library code.
#include "picture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ckbench {

Buffer::Buffer(size_t bytes) {
  // 64 spare bytes after the end, so a peer's vector tail may over-read harmlessly.
  size_ = bytes;
  // Rounds bytes + 64 up to a multiple of 64, because aligned_alloc wants the size to be a
  // multiple of the alignment. A request for 100 bytes allocates 192.
  const size_t rounded = (bytes + 64 + 63) / 64 * 64;
  data_.reset(static_cast<uint8_t*>(std::aligned_alloc(64, rounded)));
  // Failure to allocate aborts, so a constructed Buffer always has memory.
  if (!data_) std::abort();
  // The whole allocation is zeroed, spare bytes included, so reads past size() see defined values.
  std::memset(data_.get(), 0, rounded);
}

// Memory from aligned_alloc is released with free.
void Buffer::Free::operator()(uint8_t* p) const { std::free(p); }

namespace {

// Value noise: pseudo-random values on an integer lattice, blended with a smooth
// step; fbm sums octaves of it. Enough to give soft, natural-looking variation.
double lattice(int x, int y, uint32_t seed) {
  // Mixes the coordinates and the seed with multiplies and xor-shifts, giving the same value for
  // the same (x, y, seed) on every run.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Dividing by 2^32 - 1 maps the hash onto 0..1, both ends included.
  return static_cast<double>(h) / 4294967295.0;
}

// The cubic 3t^2 - 2t^3 goes from 0 to 1 with zero slope at both ends, so neighbouring cells join
// without creases.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Blends the four corner values of the cell containing (x, y). floor, rather than truncation,
// keeps negative coordinates in the correct cell.
double value_noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
  const double c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
  return (a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty;
}

// Each octave halves the amplitude and raises the frequency by 2.03 with its own seed. Dividing by
// the summed amplitudes keeps the result in 0..1; three octaves give norm = 1.75.
double fbm(double x, double y, int octaves, uint32_t seed) {
  double sum = 0.0, amp = 1.0, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(x, y, seed + static_cast<uint32_t>(i) * 101u);
    norm += amp;
    amp *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

// The input is clamped to 0..1 before smoothing, so x at or below lo gives 0 and x at or above hi
// gives 1.
double smoothstep(double lo, double hi, double x) {
  return smooth(std::clamp((x - lo) / (hi - lo), 0.0, 1.0));
}

// Sky at height v (0 top), with the sun and clouds; u is the aspect-corrected x.
Rgb sky(double u, double v, double aspect) {
  const Rgb zenith{38, 88, 168}, horizon{198, 214, 232};
  // The sky blends from zenith to horizon over the top half of the picture, v from 0 to 0.5, and
  // stays at the horizon colour below that.
  Rgb c = mix(zenith, horizon, std::pow(std::clamp(v / 0.5, 0.0, 1.0), 0.8));
  // u is measured in picture heights, so the sun's centre sits at 0.78 of the width once
  // multiplied by aspect, and 0.17 down.
  const double du = u - 0.78 * aspect, dv = v - 0.17;
  const double d = std::sqrt(du * du + dv * dv);
  // Inside radius 0.035 the sun is a flat disc; outside it, a glow fades exponentially with
  // distance from its edge.
  if (d < 0.035) return {255, 249, 228};
  c = mix(c, Rgb{255, 238, 196}, 0.65 * std::exp(-(d - 0.035) / 0.07));
  // Clouds begin where the noise passes 0.52 and are full at 0.72. v has the higher frequency, so
  // they stretch horizontally.
  const double cloud = smoothstep(0.52, 0.72, fbm(u * 3.0, v * 9.0, 6, 7u));
  const double shade = 0.78 + 0.22 * fbm(u * 9.0, v * 20.0, 3, 11u);
  return mix(c, scale(Rgb{240, 240, 244}, shade), cloud * 0.92);
}

Rgb landscape_pixel(int x, int y, int w, int h) {
  const double aspect = static_cast<double>(w) / h;
  const double v = (y + 0.5) / h;
  const double u = (x + 0.5) / h;  // aspect-corrected: features stay round
  // Each column gets two noisy ridge lines. Above the far one is sky, between the two are far
  // hills, and below the near one are near hills.
  const double ridge_far = 0.40 + 0.14 * (fbm(u * 1.3, 0.5, 5, 21u) - 0.5);
  const double ridge_near = 0.53 + 0.20 * (fbm(u * 0.9, 3.5, 5, 23u) - 0.5);
  Rgb c;
  if (v < ridge_far) {
    c = sky(u, v, aspect);
  } else if (v < ridge_near) {
    // Far hills: hazy blue-grey, hazier towards their ridge.
    const double tex = fbm(u * 30.0, v * 30.0, 4, 31u) - 0.5;
    c = Rgb{112 + 30 * tex, 132 + 30 * tex, 152 + 24 * tex};
    c = mix(c, Rgb{190, 205, 222}, 0.45 * (1.0 - smoothstep(ridge_far, ridge_far + 0.08, v)));
  } else {
    // Near hills and meadow: greens and olives with grass texture.
    const double big = fbm(u * 2.5, v * 2.5, 4, 41u);
    const double grass = fbm(u * 220.0, v * 26.0, 3, 43u) - 0.5;
    c = mix(Rgb{44, 86, 36}, Rgb{128, 138, 62}, big);
    c = scale(c, 0.85 + 0.5 * grass + 0.25 * smoothstep(ridge_near, 1.0, v));
  }
  // Lake in the lower right, reflecting the sky with ripples.
  const double shore = 0.74 + 0.03 * (fbm(u * 4.0, 9.0, 3, 51u) - 0.5);
  // The lake occupies 0.475 to 0.95 of the width, between the noisy shore line and 0.88 of the
  // height.
  if (v > shore && v < 0.88 && u > 0.95 * aspect * 0.5 && u < 0.95 * aspect) {
    const double ripple = std::sin(y * 0.9 + 6.0 * fbm(u * 8.0, v * 40.0, 3, 53u));
    // The reflection samples the sky at the row mirrored about the shore, raised by 0.3 and
    // clamped at the top, then darkened.
    c = scale(sky(u, std::max(0.0, 2 * shore - v - 0.3), aspect), 0.72);
    c = mix(c, Rgb{30, 60, 70}, 0.25 + 0.08 * ripple);
  }
  // A red barn with white trim and a dark roof: sharp, saturated edges.
  const double bx0 = 0.16 * aspect, bx1 = 0.30 * aspect;
  if (u > bx0 && u < bx1 && v > 0.60 && v < 0.74) {
    const double trim = 0.006;
    // Trim runs down both sides and along the bottom. The door is a dark strip from 0.215 to 0.245
    // of the width, below v 0.665.
    if (u < bx0 + trim || u > bx1 - trim || v > 0.74 - trim) {
      c = Rgb{236, 232, 226};
    } else if (u > 0.215 * aspect && u < 0.245 * aspect && v > 0.665) {
      c = Rgb{62, 22, 16};
    } else {
      // Every seventh pixel column is darkened to mark the planks.
      const double plank = (x % 7 == 0) ? 0.72 : 1.0;
      c = scale(Rgb{170, 34, 28}, plank * (0.9 + 0.2 * fbm(u * 40, v * 40, 2, 61u)));
    }
  }
  const double roof_mid = (bx0 + bx1) / 2;
  // The roof is a triangle whose half-width grows linearly from 0.01 at v 0.53 to half the barn's
  // width plus 0.01 at v 0.60.
  if (v > 0.53 && v <= 0.60 && std::abs(u - roof_mid) < (v - 0.53) / 0.07 * (bx1 - bx0) / 2 + 0.01)
    c = Rgb{72, 66, 64};
  // Flowers: small saturated discs scattered over the meadow.
  if (v > 0.78 && !(u > 0.95 * aspect * 0.5 && v < 0.88)) {
    // Cells are at least 8 pixels and grow with the height. About 35% of cells hold one disc,
    // placed within the middle 60% of the cell.
    const int cell = std::max(8, h / 90);
    const int cx = x / cell, cy = y / cell;
    if (lattice(cx, cy, 71u) < 0.35) {
      const double fx = (cx + 0.2 + 0.6 * lattice(cx, cy, 73u)) * cell;
      const double fy = (cy + 0.2 + 0.6 * lattice(cx, cy, 79u)) * cell;
      const double r = cell * (0.12 + 0.2 * lattice(cx, cy, 83u));
      const double dx = x + 0.5 - fx, dy = y + 0.5 - fy;
      if (dx * dx + dy * dy < r * r) {
        static const Rgb petals[] = {{222, 28, 40},   {244, 204, 30}, {150, 58, 182},
                                     {250, 250, 250}, {232, 92, 20},  {40, 80, 220}};
        // Scaling by 5.999 keeps the index at 0..5 even when lattice returns exactly 1, so the
        // sixth colour is rarely picked.
        c = petals[static_cast<int>(lattice(cx, cy, 89u) * 5.999)];
      }
    }
  }
  // Sensor grain.
  const double grain = (lattice(x, y, 97u) - 0.5) * 8.0;
  return {c.r + grain, c.g + grain, c.b + grain};
}

// Clamps first and then rounds to nearest, so out-of-range values saturate at 0 or 255.
uint8_t to_byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

RgbPicture landscape_picture(int w, int h) {
  RgbPicture pic{"landscape", w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = landscape_pixel(x, y, w, h);
      uint8_t* p = &pic.rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = to_byte(c.r);
      p[1] = to_byte(c.g);
      p[2] = to_byte(c.b);
    }
  }
  return pic;
}

RgbPicture color_sweep_picture(int w, int h) {
  RgbPicture pic{"colour sweep", w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    const double v = (y + 0.5) / h;
    // In the top half, saturation falls from 1 to 0 at full value. In the bottom half, saturation
    // is full and value falls from 1 to 0.
    const double sat = v < 0.5 ? 1.0 - v / 0.5 : 1.0;
    const double val = v < 0.5 ? 1.0 : 1.0 - (v - 0.5) / 0.5;
    for (int x = 0; x < w; ++x) {
      const double hue = (x + 0.5) / w * 6.0;
      // hue runs from 0 to just under 6. Its integer part picks the sixth of the colour wheel, and
      // f is the position within it.
      const int sector = static_cast<int>(hue) % 6;
      const double f = hue - std::floor(hue);
      const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
      // HSV to RGB: which of val, p, q, t each channel takes in each sixth of the hues.
      const double by_sector[6][3] = {{val, t, p}, {q, val, p}, {p, val, t},
                                      {p, q, val}, {t, p, val}, {val, p, q}};
      uint8_t* px = &pic.rgb[(static_cast<size_t>(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) px[c] = to_byte(255 * by_sector[sector][c]);
    }
  }
  return pic;
}

// These are the same values every_standard produces for "BT.601 limited".
const Standard kBt601Limited{"BT.601 limited", CK_MATRIX_BT601, CK_RANGE_LIMITED, 0.299, 0.114,
                             16, 219, 224};

const std::vector<Standard>& every_standard() {
  struct Matrix {
    const char* name;
    int32_t id;
    double kr, kb;
  };
  // Built once, on the first call, and returned by reference after that. The order is each matrix
  // limited then full, ten entries in all.
  static const std::vector<Standard> all = [] {
    const Matrix matrices[] = {{"BT.601", CK_MATRIX_BT601, 0.299, 0.114},
                               {"BT.709", CK_MATRIX_BT709, 0.2126, 0.0722},
                               {"BT.2020", CK_MATRIX_BT2020_NCL, 0.2627, 0.0593},
                               {"FCC", CK_MATRIX_FCC, 0.30, 0.11},
                               {"SMPTE 240M", CK_MATRIX_SMPTE240M, 0.212, 0.087}};
    std::vector<Standard> v;
    for (const Matrix& m : matrices) {
      for (const bool full : {false, true}) {
        // Limited range has luma 16 plus a span of 219 and chroma span 224, or 128 ± 112. Full
        // range spans 255 for both.
        v.push_back({std::string(m.name) + (full ? " full" : " limited"), m.id,
                     full ? CK_RANGE_FULL : CK_RANGE_LIMITED, m.kr, m.kb, full ? 0.0 : 16.0,
                     full ? 255.0 : 219.0, full ? 255.0 : 224.0});
      }
    }
    return v;
  }();
  return all;
}

Ycc exact_forward(const Standard& s, double r, double g, double b) {
  const double l = s.kr * r + (1 - s.kr - s.kb) * g + s.kb * b;
  auto byte = [](double v) { return std::clamp(v, 0.0, 255.0); };
  // Each colour difference divided by 2(1 - K) spans ±127.5, and is then scaled by cs / 255. In
  // BT.601 limited, white 255, 255, 255 gives y = 16 + 219 = 235 and cb = cr = 128.
  return {byte(s.y0 + s.ys / 255.0 * l), byte(128.0 + s.cs / 255.0 * (b - l) / (2 * (1 - s.kb))),
          byte(128.0 + s.cs / 255.0 * (r - l) / (2 * (1 - s.kr)))};
}

void exact_inverse(const Standard& s, double y, double cb, double cr, double out[3]) {
  // Undoes the range scaling, putting luma and both colour differences back on a 0..255 scale.
  const double l = (y - s.y0) * 255.0 / s.ys;
  const double pb = (cb - 128.0) * 255.0 / s.cs, pr = (cr - 128.0) * 255.0 / s.cs;
  const double r = l + 2 * (1 - s.kr) * pr, b = l + 2 * (1 - s.kb) * pb;
  out[0] = r;
  // Green comes from the luma equation Y = Kr R + Kg G + Kb B once R and B are known.
  out[1] = (l - s.kr * r - s.kb * b) / (1 - s.kr - s.kb);
  out[2] = b;
}

I420Layout i420_layout(int w, int h) {
  assert(w % 2 == 0 && h % 2 == 0);
  I420Layout l;
  l.w = w;
  l.h = h;
  // Rounds the pitch up to a multiple of 4, so w = 1918 gives pitch 1920 and chroma pitch 960.
  // With h even, luma / 4 is exactly (h / 2) * (pitch / 2).
  l.pitch = (w + 3) / 4 * 4;
  const size_t luma = static_cast<size_t>(h) * l.pitch;
  l.u_offset = luma;
  l.v_offset = luma + luma / 4;
  l.bytes = luma + 2 * (luma / 4);
  return l;
}

ExactI420 exact_i420(const RgbPicture& pic, const Standard& s) {
  ExactI420 e;
  e.w = pic.w;
  e.h = pic.h;
  const int cw = pic.w / 2, ch = pic.h / 2;
  e.y.resize(static_cast<size_t>(pic.w) * pic.h);
  e.cb.assign(static_cast<size_t>(cw) * ch, 0.0);
  e.cr.assign(static_cast<size_t>(cw) * ch, 0.0);
  // Each pixel adds a quarter of its chroma to its 2 x 2 block. This relies on even w and h, which
  // finish and i420_layout arrange.
  for (int y = 0; y < pic.h; ++y) {
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* p = pic.pixel(x, y);
      const Ycc c = exact_forward(s, p[0], p[1], p[2]);
      e.y[static_cast<size_t>(y) * pic.w + x] = c.y;
      const size_t ci = static_cast<size_t>(y / 2) * cw + x / 2;
      e.cb[ci] += c.cb / 4;
      e.cr[ci] += c.cr / 4;
    }
  }
  return e;
}

void store_i420(const ExactI420& e, uint8_t* base, const I420Layout& l) {
  const int cw = e.w / 2;
  for (int y = 0; y < e.h; ++y)
    for (int x = 0; x < e.w; ++x)
      base[static_cast<size_t>(y) * l.pitch + x] = to_byte(e.y[static_cast<size_t>(y) * e.w + x]);
  for (int y = 0; y < e.h / 2; ++y) {
    for (int x = 0; x < cw; ++x) {
      const size_t at = static_cast<size_t>(y) * l.chroma_pitch() + x;
      base[l.u_offset + at] = to_byte(e.cb[static_cast<size_t>(y) * cw + x]);
      base[l.v_offset + at] = to_byte(e.cr[static_cast<size_t>(y) * cw + x]);
    }
  }
}

void store_rgb32(const RgbPicture& pic, uint8_t* base, int pitch) {
  for (int y = 0; y < pic.h; ++y) {
    uint8_t* row = base + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* p = pic.pixel(x, y);
      row[4 * x] = p[2];
      row[4 * x + 1] = p[1];
      row[4 * x + 2] = p[0];
      // The fourth byte is 0, not an opaque alpha.
      row[4 * x + 3] = 0;
    }
  }
}

void store_rgb24(const RgbPicture& pic, uint8_t* base, int pitch) {
  for (int y = 0; y < pic.h; ++y) {
    uint8_t* row = base + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* p = pic.pixel(x, y);
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
}

SurfaceWindow whole_window(void* base, int w, int h, int pitch) {
  return SurfaceWindow{base, w, h, pitch, 0, 0, w, h};
}

}  // namespace ckbench
