// Position lists of the scale classes on one axis: which source sample (or which
// midpoint of two neighbouring samples) each destination position shows. The
// horizontal walkers and the vertical drivers step the same walks, so the two axes
// cannot drift apart. Plain integer stepping, no state beyond the walk object.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ck {

// Positions are named by half positions: 2k shows the sample s(k), 2k + 1 the
// midpoint m(k) of s(k) and s(k + 1). Each walk's next() returns the half position
// of the next destination position, starting at position 0; callers ask for exactly
// D positions.
//
// "Odd end": phase + S is odd, so the row (or rectangle) ends on the first sample of
// a chroma pair, whose partner lies outside it.

// The error accumulator: starts at range / 2 and falls by step at every position;
// when it drops below zero it is topped up by range and the walk moves one index on.
// With step < range it never moves by more than one index per position.
class ErrorWalk {
 public:
  constexpr ErrorWalk(int32_t range, int32_t step) noexcept
      : e_(range >> 1), range_(range), step_(step) {}
  // True when the walk moves on to the next index.
  constexpr bool advance() noexcept {
    e_ -= step_;
    if (e_ >= 0) return false;
    e_ += range_;
    return true;
  }

 private:
  int32_t e_, range_, step_;
};

// SCALE_SHRINK (D < S): position 0 shows s(0); each further position skips ahead
// by repeating (k += 1, e -= D) until e < 0, then e += S.
//   D 3 from S 4: s0 s1 s3.   D 5 from S 8: s0 s1 s3 s5 s6.   D 4 from S 16: s0 s3 s7 s11.
// Never passes s(S - 1); the last position need not reach it when S > 2D.
class ShrinkWalk {
 public:
  constexpr ShrinkWalk(int32_t d, int32_t s) noexcept : e_(s >> 1), d_(d), s_(s) {}
  // Sample index of the next position.
  constexpr int32_t next_sample() noexcept {
    if (first_) {
      first_ = false;
      return 0;
    }
    do {
      ++k_;
      e_ -= d_;
    } while (e_ >= 0);
    e_ += s_;
    return k_;
  }
  constexpr int64_t next() noexcept { return 2 * static_cast<int64_t>(next_sample()); }

 private:
  int32_t k_ = 0, e_, d_, s_;
  bool first_ = true;
};

// SCALE_COPY: s(0), s(1), ..., s(D - 1).
class CopyWalk {
 public:
  constexpr int64_t next() noexcept { return 2 * j_++; }

 private:
  int64_t j_ = 0;
};

// SCALE_GROW (S < D < 2S): a main walk of D - q positions, each showing s(k) with k
// moving on when the accumulator (range D, step S) wraps, then a tail of q
// positions showing s(S - 1), where q = (D - D / 2 + (D if odd end)) / S, at most D.
//   Even end, D 7 from S 4: q 1, s0 s1 s1 s2 s2 s3 | s3.
//   Odd end,  D 5 from S 3: q 2, s0 s1 s1 | s2 s2.
// Every sample is shown at least once, in order.
class GrowWalk {
 public:
  constexpr GrowWalk(int32_t d, int32_t s, bool odd_end) noexcept
      : walk_(d, s), last_(2 * (static_cast<int64_t>(s) - 1)) {
    const int64_t d64 = d;
    const int64_t q = std::min<int64_t>((d64 - (d64 >> 1) + (odd_end ? d64 : 0)) / s, d64);
    main_ = d64 - q;
  }
  constexpr int64_t next() noexcept {
    if (j_ >= main_) return last_;
    ++j_;
    const int64_t h = 2 * k_;
    if (walk_.advance()) ++k_;
    return h;
  }

 private:
  ErrorWalk walk_;
  int64_t last_, main_ = 0, j_ = 0, k_ = 0;
};

// SCALE_DOUBLE (D = 2S): s0 m0 s1 m1 ... s(S - 2) m(S - 2) s(S - 1) s(S - 1). The last
// sample is shown twice rather than averaged with a sample outside the rectangle.
class DoubleWalk {
 public:
  constexpr explicit DoubleWalk(int32_t s) noexcept : last_(2 * (static_cast<int64_t>(s) - 1)) {}
  constexpr int64_t next() noexcept { return std::min(j_++, last_); }

 private:
  int64_t last_, j_ = 0;
};

// SCALE_GROW_WIDE (D > 2S): the accumulator (range D, step 2S) walks half positions,
// so runs of samples alternate with runs of midpoints. A main walk of D - q
// positions is followed by a tail of q = (3D - D / 2 + (2D if odd end)) / (2S)
// positions, at most D.
//   Even end, D 9 from S 4:  s0 m0 s1 m1 s2 s2 m2 | s3 s3.
//   Even end, D 12 from S 4: s0 m0 m0 s1 m1 m1 s2 m2 m2 | s3 s3 s3.
//   S 1: s0 everywhere.
//
// Without an odd end the tail shows s(S - 1). With an odd end the tail is larger by
// the share of the lone last sample, about two half steps, and it covers the last
// pair s(S - 2), m(S - 2), s(S - 1): the tail goes on with the main walk's own step
// (so the last pair is stretched exactly like the rest of the row) and is held
// within that last pair, ending on s(S - 1). Where the walk has not quite reached
// s(S - 2) at the first tail position (it can lag by one half step), that position
// shows s(S - 2); half positions past s(S - 1) show s(S - 1).
//   Odd end, D 7 from S 3:  s0 m0 | s1 m1 m1 s2 s2.
//   Odd end, D 8 from S 3:  s0 m0 | s1 s1 m1 s2 s2 s2.
//
// whole_walk runs the main walk for all D positions instead, never passing s(S - 1):
// the vertical rule for two source rows whose first row starts a chroma pair.
//   D 8 from S 2: s0 s0 m0 m0 s1 s1 s1 s1.
class GrowWideWalk {
 public:
  constexpr GrowWideWalk(int32_t d, int32_t s, bool odd_end, bool whole_walk = false) noexcept
      : walk_(d, 2 * s), last_(2 * (static_cast<int64_t>(s) - 1)), odd_end_(odd_end) {
    const int64_t d64 = d;
    const int64_t q = std::min<int64_t>(
        (3 * d64 - (d64 >> 1) + (odd_end ? 2 * d64 : 0)) / (2 * static_cast<int64_t>(s)), d64);
    main_ = whole_walk ? d64 : d64 - q;
  }
  constexpr int64_t next() noexcept {
    int64_t h;
    if (j_ < main_) {
      h = std::min(h_, last_);
    } else {
      h = odd_end_ ? std::clamp(h_, std::max<int64_t>(last_ - 2, 0), last_) : last_;
    }
    ++j_;
    if (walk_.advance()) ++h_;
    return h;
  }

 private:
  ErrorWalk walk_;
  int64_t last_, main_ = 0, j_ = 0, h_ = 0;
  bool odd_end_;
};

// A run: consecutive positions showing the same half position.
struct Run {
  int64_t h;      // half position shown
  int64_t first;  // first position of the run
  int64_t count;  // number of positions, at least 1
};

// Reads the runs of a walk over n positions, in order.
template <class Walk>
class RunReader {
 public:
  constexpr RunReader(Walk walk, int64_t n) noexcept : walk_(walk), n_(n) {
    if (n_ > 0) look_ = walk_.next();
  }
  // Fills run and returns true, or returns false after the last position.
  constexpr bool next(Run& run) noexcept {
    if (j_ >= n_) return false;
    run.h = look_;
    run.first = j_;
    do {
      ++j_;
      if (j_ < n_) look_ = walk_.next();
    } while (j_ < n_ && look_ == run.h);
    run.count = j_ - run.first;
    return true;
  }

 private:
  Walk walk_;
  int64_t n_, j_ = 0, look_ = 0;
};

}  // namespace ck
