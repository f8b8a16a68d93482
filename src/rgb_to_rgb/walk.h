// RGB row walks: the pixel transform of each (destination, source) pair, the two row
// writers, and one generic walk per horizontal scale class. Builds on core/pixel.h.
//
// A walk knows which source pixel (or which average of two neighbours) lands in each
// destination position and nothing about what a destination row is. It hands its
// values to a writer: RowWriter stores them into one row (a row converter),
// RowPairWriter also stores the average of the previous row into the middle row (a row
// interpolator). Converters and interpolators are therefore the same walks.
//
// Every walk converts each source pixel it uses exactly once, writes exactly the D
// positions 0 .. D - 1 (for SCALE_DOUBLE D = 2S) and reads only source pixels
// 0 .. S - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/pixel.h"

namespace ck {

// Source pixel i of a row, in the destination layout. Pairs of one layout move the
// raw pixel unchanged, spare bits included (and an 8-bit index is not remapped through
// the palette); the others widen the source channels by plain shifts and narrow them
// into the destination by truncation.
template <class Dst, class Src>
struct PixelTransform {
  using Word = typename Dst::Word;
  static constexpr bool kRaw = std::is_same_v<Dst, Src>;
  explicit PixelTransform(const Palette& palette) noexcept : dst(palette), src(palette) {}
  // A loaded source pixel in the destination layout.
  Word convert(typename Src::Word v) const noexcept {
    if constexpr (kRaw) {
      return v;
    } else {
      const Rgb c = src.to_rgb(v);
      return dst.from_rgb(c.r, c.g, c.b);
    }
  }
  Word read(const uint8_t* row, ptrdiff_t i) const noexcept {
    return convert(Src::load(row + i * Src::kBytes));
  }
  Dst dst;
  Src src;
};

// Stores walk values into one destination row.
template <class Dst>
struct RowWriter {
  using Word = typename Dst::Word;
  static constexpr bool kWritesMiddle = false;
  uint8_t* out;

  void put(ptrdiff_t j, Word v) noexcept { Dst::store(out + j * Dst::kBytes, v); }
  void fill(ptrdiff_t j, ptrdiff_t n, Word v) noexcept {
    for (const ptrdiff_t end = j + n; j < end; ++j) put(j, v);
  }
  // Position j shows the same element, v, as position j - 1.
  void repeat(ptrdiff_t j, Word v) noexcept { put(j, v); }
  // SCALE_DOUBLE positions: even (a source pixel), between two evens, and the last.
  void put_even(ptrdiff_t j, Word v) noexcept { put(j, v); }
  void put_between(ptrdiff_t j, Word v) noexcept { put(j, v); }
  void put_last(ptrdiff_t j, Word v) noexcept { put(j, v); }
};

// Stores walk values into the new row and, position by position, the middle row.
// A run (fill, or put followed by repeats) gets one middle value, avg(prev at the run's
// first position, value): the previous row was written by the same walk, so it repeats
// its pixels over the same runs and this equals the per-position average. For
// SCALE_DOUBLE the middle value between two even positions is the average of the two
// middle values beside it, so the odd positions of the previous row are never read.
template <class Dst>
struct RowPairWriter {
  using Word = typename Dst::Word;
  static constexpr bool kWritesMiddle = true;
  Dst px;
  const uint8_t* prev;
  uint8_t* mid;
  uint8_t* out;
  Word mid_left = 0;   // SCALE_DOUBLE: middle value at the even position before the last
  Word mid_right = 0;  // middle value at the last position put

  Word middle(ptrdiff_t j, Word v) const noexcept {
    return px.average(Dst::load(prev + j * Dst::kBytes), v);
  }
  void put(ptrdiff_t j, Word v) noexcept {
    mid_right = middle(j, v);
    Dst::store(out + j * Dst::kBytes, v);
    Dst::store(mid + j * Dst::kBytes, mid_right);
  }
  void fill(ptrdiff_t j, ptrdiff_t n, Word v) noexcept {
    const Word m = middle(j, v);
    for (const ptrdiff_t end = j + n; j < end; ++j) {
      Dst::store(out + j * Dst::kBytes, v);
      Dst::store(mid + j * Dst::kBytes, m);
    }
  }
  // A run continues: the middle value of the run's first position is repeated.
  void repeat(ptrdiff_t j, Word v) noexcept {
    Dst::store(out + j * Dst::kBytes, v);
    Dst::store(mid + j * Dst::kBytes, mid_right);
  }
  void put_even(ptrdiff_t j, Word v) noexcept {
    mid_left = mid_right;
    mid_right = middle(j, v);
    Dst::store(out + j * Dst::kBytes, v);
    Dst::store(mid + j * Dst::kBytes, mid_right);
  }
  void put_between(ptrdiff_t j, Word v) noexcept {
    Dst::store(out + j * Dst::kBytes, v);
    Dst::store(mid + j * Dst::kBytes, px.average(mid_left, mid_right));
  }
  void put_last(ptrdiff_t j, Word v) noexcept {
    Dst::store(out + j * Dst::kBytes, v);
    Dst::store(mid + j * Dst::kBytes, mid_right);
  }
};

// SCALE_SHRINK (D < S): err starts at S >> 1; after each output the source position
// advances until D has been taken from err enough times to make it negative, then S is
// added back. D 3 from S 4: P0 P1 P3; D 4 from S 10: P0 P2 P4 P7.
template <class T, class Writer>
void walk_shrink(const T& t, Writer w, const uint8_t* src, int32_t d, int32_t s) noexcept {
  int64_t err = s >> 1;
  ptrdiff_t i = 0;
  for (ptrdiff_t j = 0;; ++j) {
    w.put(j, t.read(src, i));
    if (j + 1 == d) break;  // the last output needs no further step
    do {
      ++i;
      err -= d;
    } while (err >= 0);
    err += s;
  }
}

// SCALE_COPY (D = S): position j shows P(j). A raw pair converts by one memory copy.
// 24-bit sources are read four pixels (three 32-bit words) at a time, which stays
// inside pixels 0 .. S - 1.
template <class T, class Writer, class Dst, class Src>
void walk_copy(const T& t, Writer w, const uint8_t* src, int32_t d) noexcept {
  if constexpr (T::kRaw && !Writer::kWritesMiddle) {
    std::memcpy(w.out, src, static_cast<size_t>(d) * Dst::kBytes);
  } else {
    ptrdiff_t j = 0;
    if constexpr (Src::kBytes == 3) {
      for (; j + 4 <= d; j += 4) {
        uint32_t a, b, c;  // bytes B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3
        std::memcpy(&a, src + 3 * j, 4);
        std::memcpy(&b, src + 3 * j + 4, 4);
        std::memcpy(&c, src + 3 * j + 8, 4);
        w.put(j, t.convert(a & 0xFFFFFF));
        w.put(j + 1, t.convert((a >> 24 | b << 8) & 0xFFFFFF));
        w.put(j + 2, t.convert((b >> 16 | c << 16) & 0xFFFFFF));
        w.put(j + 3, t.convert(c >> 8));
      }
    }
    for (; j < d; ++j) w.put(j, t.read(src, j));
  }
}

// SCALE_GROW (S < D < 2S): err starts at D >> 1; each further position takes S from
// err and, when it turns negative, adds D back and moves to the next source pixel.
// Runs are one or two positions long. D 5 from S 4: P0 P1 P2 P2 P3; D 7 from S 4:
// P0 P1 P1 P2 P2 P3 P3.
template <class T, class Writer>
void walk_grow(const T& t, Writer w, const uint8_t* src, int32_t d, int32_t s) noexcept {
  int64_t err = d >> 1;
  ptrdiff_t i = 0;
  auto value = t.read(src, 0);
  w.put(0, value);
  for (ptrdiff_t j = 1; j < d; ++j) {
    err -= s;
    if (err < 0) {
      err += d;
      value = t.read(src, ++i);
      w.put(j, value);
    } else {
      w.repeat(j, value);
    }
  }
}

// SCALE_DOUBLE (D = 2S; the count is S): P0 avg(P0,P1) P1 avg(P1,P2) ... P(S-1)
// P(S-1). S 2: P0 avg(P0,P1) P1 P1; S 1: P0 P0.
template <class T, class Writer>
void walk_double(const T& t, Writer w, const uint8_t* src, int32_t s) noexcept {
  auto left = t.read(src, 0);
  w.put_even(0, left);
  for (ptrdiff_t i = 1; i < s; ++i) {
    const auto right = t.read(src, i);
    w.put_even(2 * i, right);
    w.put_between(2 * i - 1, t.dst.average(left, right));
    left = right;
  }
  w.put_last(2 * static_cast<ptrdiff_t>(s) - 1, left);
}

// SCALE_GROW_WIDE (D > 2S): positions show the half-step values H(2i) = P(i),
// H(2i + 1) = avg(P(i), P(i + 1)), walked like SCALE_GROW with step 2S over D. The last
// Q = (2D - (D >> 1)) / 2S positions (the tail) repeat the one before them, which
// shows H(2S - 2): k never passes 2S - 2 and grows by at most one per position.
// D 13 from S 4 (Q 2): H0 H1 H1 H2 H2 H3 H4 H4 H5 H6 H6 | H6 H6.
template <class T, class Writer>
void walk_grow_wide(const T& t, Writer w, const uint8_t* src, int32_t d, int32_t s) noexcept {
  const int64_t step = 2 * static_cast<int64_t>(s);
  const int64_t tail = (2 * static_cast<int64_t>(d) - (d >> 1)) / step;
  const ptrdiff_t body = d - tail;
  int64_t err = d >> 1;
  ptrdiff_t i = 0;  // value shows P(i) or, when odd, avg(P(i), P(i + 1))
  bool odd = false;
  auto left = t.read(src, 0);
  auto right = left;
  auto value = left;
  ptrdiff_t run = 0;
  for (ptrdiff_t j = 1; j < body; ++j) {
    err -= step;
    if (err < 0) {
      err += d;
      w.fill(run, j - run, value);
      run = j;
      if (odd) {
        left = right;
        ++i;
        value = left;
      } else {
        right = t.read(src, i + 1);
        value = t.dst.average(left, right);
      }
      odd = !odd;
    }
  }
  w.fill(run, d - run, value);  // the tail belongs to the last run
}

// The walk of one horizontal class, with the pair's transform.
template <class Dst, class Src, ScaleClass kClass, class Writer>
void walk_row(const Palette& palette, Writer w, const uint8_t* src, int32_t d, int32_t s) noexcept {
  using T = PixelTransform<Dst, Src>;
  const T t(palette);
  if constexpr (kClass == SCALE_SHRINK) {
    walk_shrink(t, w, src, d, s);
  } else if constexpr (kClass == SCALE_COPY) {
    walk_copy<T, Writer, Dst, Src>(t, w, src, d);
  } else if constexpr (kClass == SCALE_GROW) {
    walk_grow(t, w, src, d, s);
  } else if constexpr (kClass == SCALE_DOUBLE) {
    walk_double(t, w, src, s);
  } else {
    walk_grow_wide(t, w, src, d, s);
  }
}

}  // namespace ck
