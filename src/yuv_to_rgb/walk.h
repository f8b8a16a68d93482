// Generic bodies of the YUV-to-RGB row-pair converters: one walker per horizontal
// scale class, templated on the output layout's pixel policy and on the family.
// Builds on positions.h (the walks), yuv_pixel.h (quantization) and core/pixel.h
// (storage and averages). Included only by the per-layout instantiation files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "yuv_to_rgb/kernels.h"
#include "yuv_to_rgb/positions.h"
#include "yuv_to_rgb/yuv_pixel.h"

namespace ck {

// The source rows of one converter call.
struct YuvSourceRows {
  const uint8_t* y0;
  const uint8_t* y1;
  const uint8_t* u;  // chroma sample of luma sample 0
  const uint8_t* v;
  int32_t phase;  // 0 or 1: luma sample k uses chroma sample (k + phase) >> 1
  int32_t s;      // luma samples in the row
};

// One source sample converted for both destination rows.
template <class Word>
struct SamplePixels {
  Word w0, w1;
};

// Turns source samples into stored pixels. The two samples of a chroma pair are
// converted together from one read of U and V, with the ordered dither; a sample
// converted alone (lone, or any SCALE_SHRINK sample) is rounded. With kRow1 false
// only row 0 is computed. Src says how samples are read and which tables they index
// (sources.h).
template <class Px, bool kHue, bool kRow1, class Src>
class SampleConverter {
 public:
  using Word = typename Px::Word;
  using Pix = SamplePixels<Word>;

  SampleConverter(const YuvSourceRows& src, const ConvertTables& tables) noexcept
      : src_(src), colors_(Src::colors(tables)), px_(tables.palette) {}

  // The chroma terms of chroma sample c, and of the chroma sample of luma sample k.
  ChromaTerms terms_at(int32_t c) const noexcept {
    return chroma_terms<kHue>(colors_, Src::chroma(src_.u, c), Src::chroma(src_.v, c));
  }
  ChromaTerms terms_of(int32_t k) const noexcept { return terms_at((k + src_.phase) >> 1); }

  // Sample k with the rounding bias and the given chroma terms.
  Pix rounded(int32_t k, ChromaTerms t) const noexcept {
    Pix p{make<Bias::kRound>(src_.y0, k, t), 0};
    if constexpr (kRow1) p.w1 = make<Bias::kRound>(src_.y1, k, t);
    return p;
  }
  Pix lone(int32_t k) const noexcept { return rounded(k, terms_of(k)); }

  // Samples k and k + 1, the first and second of one chroma pair.
  void pair(int32_t k, Pix& first, Pix& second) const noexcept {
    const ChromaTerms t = terms_of(k);
    first.w0 = make<Bias::kHigh>(src_.y0, k, t);
    second.w0 = make<Bias::kLow>(src_.y0, k + 1, t);
    if constexpr (kRow1) {
      first.w1 = make<Bias::kLow>(src_.y1, k, t);
      second.w1 = make<Bias::kHigh>(src_.y1, k + 1, t);
    } else {
      first.w1 = second.w1 = 0;
    }
  }

 private:
  // Luma sample k of row with the chroma terms t.
  template <Bias kB>
  Word make(const uint8_t* row, int32_t k, ChromaTerms t) const noexcept {
    return YuvQuantizer<Px>::template make<kB, Src::kFraction>(
        px_, static_cast<ptrdiff_t>(colors_.luma_to_rgb[Src::luma(row, k)]), t);
  }

  YuvSourceRows src_;
  const typename Src::Tables& colors_;
  Px px_;
};

// The samples of a row in order, s(0), s(1), ... (at most S of them): a lone first
// sample when the phase bit is set, then chroma pairs, then a lone last sample when
// the row has an odd end.
template <class Conv>
class SampleStream {
 public:
  using Pix = typename Conv::Pix;

  SampleStream(const Conv& conv, int32_t phase, int32_t s) noexcept : conv_(conv), s_(s) {
    if (phase && s > 0) {
      held_ = conv_.lone(0);
      have_held_ = true;
    }
  }

  Pix next() noexcept {
    if (have_held_) {
      have_held_ = false;
      ++k_;
      return held_;
    }
    if (k_ + 1 < s_) {
      Pix first;
      conv_.pair(k_, first, held_);
      have_held_ = true;
      ++k_;
      return first;
    }
    return conv_.lone(k_++);
  }

 private:
  const Conv& conv_;
  int32_t s_;
  int32_t k_ = 0;
  Pix held_{};
  bool have_held_ = false;
};

// The pixels shown at half position h (2k: s(k); 2k + 1: m(k), the packed average of
// s(k) and s(k + 1) in each row), for h that never decreases.
template <class Px, bool kRow1, class Stream>
class HalfPositionCursor {
 public:
  using Pix = typename Stream::Pix;

  HalfPositionCursor(Stream& stream, const Px& px) noexcept
      : stream_(stream), px_(px), a_(stream.next()) {}

  Pix at(int64_t h) noexcept {
    const int64_t k = h >> 1;
    while (ka_ < k) {
      a_ = have_b_ ? b_ : stream_.next();
      have_b_ = false;
      ++ka_;
    }
    if ((h & 1) == 0) return a_;
    if (!have_b_) {
      b_ = stream_.next();
      have_b_ = true;
    }
    Pix m{px_.average(a_.w0, b_.w0), 0};
    if constexpr (kRow1) m.w1 = px_.average(a_.w1, b_.w1);
    return m;
  }

 private:
  Stream& stream_;
  Px px_;
  Pix a_;    // s(ka_)
  Pix b_{};  // s(ka_ + 1) once read
  int64_t ka_ = 0;
  bool have_b_ = false;
};

// The destination rows of one call and what each position stores in them. Rows
// that are absent (compile-time flags) are neither computed nor written.
//   row0, row1: the pixels of the two luma rows;
//   mid:     avg(row0, row1);
//   between: avg(prev, row0), prev being the previous pair's row1.
// Values are formed at the first position of a run and stored again at every
// further position of it, so prev is read only where a run starts.
template <class Px, bool kRow1, bool kMid, bool kBetween>
struct RowSink {
  static_assert(kRow1 || !kMid, "mid_row is the average of the two rows");
  static constexpr bool kHasRow1 = kRow1;
  using Word = typename Px::Word;
  using Pix = SamplePixels<Word>;
  struct Vals {
    Word w0, w1, mid, between;
  };

  Px px;
  uint8_t* row0;
  uint8_t* row1;
  uint8_t* mid;
  uint8_t* between;
  const uint8_t* prev;

  Vals vals(ptrdiff_t j, Pix p) const noexcept {
    Vals v{p.w0, p.w1, 0, 0};
    if constexpr (kMid) v.mid = px.average(p.w0, p.w1);
    if constexpr (kBetween) v.between = px.average(Px::load(prev + j * Px::kBytes), p.w0);
    return v;
  }

  // The values of a SCALE_DOUBLE midpoint: each row's average of its two neighbours,
  // so mid and between average the already interpolated neighbour values.
  Vals average(const Vals& a, const Vals& b) const noexcept {
    Vals v{px.average(a.w0, b.w0), 0, 0, 0};
    if constexpr (kRow1) v.w1 = px.average(a.w1, b.w1);
    if constexpr (kMid) v.mid = px.average(a.mid, b.mid);
    if constexpr (kBetween) v.between = px.average(a.between, b.between);
    return v;
  }

  void put(ptrdiff_t j, const Vals& v) const noexcept {
    const ptrdiff_t o = j * Px::kBytes;
    Px::store(row0 + o, v.w0);
    if constexpr (kRow1) Px::store(row1 + o, v.w1);
    if constexpr (kMid) Px::store(mid + o, v.mid);
    if constexpr (kBetween) Px::store(between + o, v.between);
  }
};

// Stores the positions of a walk that steps at most one half position at a time,
// forming each run's values once.
template <class Walk, class Cursor, class Sink>
void emit_runs(Walk walk, int32_t d, Cursor& cursor, const Sink& sink) noexcept {
  int64_t shown = -1;
  typename Sink::Vals v{};
  for (int32_t j = 0; j < d; ++j) {
    const int64_t h = walk.next();
    if (h != shown) {
      shown = h;
      v = sink.vals(j, cursor.at(h));
    }
    sink.put(j, v);
  }
}

// ---- The five walkers. Each writes exactly D positions (2S for SCALE_DOUBLE) of
// every row its sink holds, and reads luma samples 0..S-1 and chroma samples
// c(0)..c(S-1) only.

// SCALE_SHRINK (D < S): every shown sample alone and rounded. Chroma terms are kept
// while consecutive shown samples share a chroma sample.
//   D 3 from S 4: s0 s1 s3, each rounded.
struct ShrinkWalker {
  template <class Px, bool kHue, class Src, class Sink>
  static void run(const YuvSourceRows& src, const ConvertTables& tables, int32_t d,
                  const Sink& sink) noexcept {
    const SampleConverter<Px, kHue, Sink::kHasRow1, Src> conv(src, tables);
    ShrinkWalk walk(d, src.s);
    int32_t cached = -1;
    ChromaTerms t{};
    for (int32_t j = 0; j < d; ++j) {
      const int32_t k = walk.next_sample();
      const int32_t c = (k + src.phase) >> 1;
      if (c != cached) {
        cached = c;
        t = conv.terms_at(c);
      }
      sink.put(j, sink.vals(j, conv.rounded(k, t)));
    }
  }
};

// SCALE_COPY (D = S): s0 s1 ... s(D - 1); a lone first sample when the phase bit is
// set, chroma pairs, a lone last sample when one is left.
//   Phase 1, D 4: lone s0 | pair s1 s2 | lone s3.
struct CopyWalker {
  template <class Px, bool kHue, class Src, class Sink>
  static void run(const YuvSourceRows& src, const ConvertTables& tables, int32_t d,
                  const Sink& sink) noexcept {
    const SampleConverter<Px, kHue, Sink::kHasRow1, Src> conv(src, tables);
    int32_t j = 0;
    if (src.phase && d > 0) {
      sink.put(0, sink.vals(0, conv.lone(0)));
      j = 1;
    }
    for (; j + 1 < d; j += 2) {
      typename Sink::Pix a, b;
      conv.pair(j, a, b);
      sink.put(j, sink.vals(j, a));
      sink.put(j + 1, sink.vals(j + 1, b));
    }
    if (j < d) sink.put(j, sink.vals(j, conv.lone(j)));
  }
};

// SCALE_DOUBLE (D = 2S, D ignored): s0 m0 s1 m1 ... s(S - 1) s(S - 1). A midpoint
// averages the values of its two neighbours in every row, interpolated rows included.
struct DoubleWalker {
  template <class Px, bool kHue, class Src, class Sink>
  static void run(const YuvSourceRows& src, const ConvertTables& tables, int32_t /*d*/,
                  const Sink& sink) noexcept {
    const int32_t s = src.s;
    if (s <= 0) return;
    using Conv = SampleConverter<Px, kHue, Sink::kHasRow1, Src>;
    const Conv conv(src, tables);
    SampleStream<Conv> stream(conv, src.phase, s);
    auto a = sink.vals(0, stream.next());
    ptrdiff_t j = 0;
    for (int32_t k = 0; k + 1 < s; ++k, j += 2) {
      sink.put(j, a);
      const auto b = sink.vals(j + 2, stream.next());
      sink.put(j + 1, sink.average(a, b));
      a = b;
    }
    sink.put(j, a);  // the last sample's run of two
    sink.put(j + 1, a);
  }
};

// SCALE_GROW and SCALE_GROW_WIDE: runs of samples (and, growing wide, midpoints)
// from the class's walk. A midpoint's interpolated rows average the two horizontally
// averaged pixels.
//   SCALE_GROW, D 5 from S 3: s0 s1 s1 s2 s2 (runs of 1, 2, 2 positions).
//   SCALE_GROW_WIDE, D 9 from S 4: s0 m0 s1 m1 s2 s2 m2 s3 s3.
template <class Walk>
struct RunWalker {
  template <class Px, bool kHue, class Src, class Sink>
  static void run(const YuvSourceRows& src, const ConvertTables& tables, int32_t d,
                  const Sink& sink) noexcept {
    if (d <= 0 || src.s <= 0) return;
    using Conv = SampleConverter<Px, kHue, Sink::kHasRow1, Src>;
    const Conv conv(src, tables);
    SampleStream<Conv> stream(conv, src.phase, src.s);
    HalfPositionCursor<Px, Sink::kHasRow1, SampleStream<Conv>> cursor(stream, sink.px);
    emit_runs(Walk(d, src.s, ((src.phase + src.s) & 1) != 0), d, cursor, sink);
  }
};
using GrowWalker = RunWalker<GrowWalk>;
using GrowWideWalker = RunWalker<GrowWideWalk>;

// Picks the sink for the rows that are present; the choice is made once per call.
template <class Walker, class Px, bool kHue, class Src>
void convert_pair_rows(uint8_t* row0, uint8_t* row1, int32_t d, const YuvSourceRows& src,
                       const ConvertTables& tables) noexcept {
  const Px px(tables.palette);
  if (row1) {
    Walker::template run<Px, kHue, Src>(
        src, tables, d, RowSink<Px, true, false, false>{px, row0, row1, nullptr, nullptr, nullptr});
  } else {
    Walker::template run<Px, kHue, Src>(
        src, tables, d,
        RowSink<Px, false, false, false>{px, row0, nullptr, nullptr, nullptr, nullptr});
  }
}

template <class Walker, class Px, bool kHue, class Src>
void convert_interp_rows(const uint8_t* prev, uint8_t* between, uint8_t* row0, uint8_t* mid,
                         uint8_t* row1, int32_t d, const YuvSourceRows& src,
                         const ConvertTables& tables) noexcept {
  const Px px(tables.palette);
  const bool lower = row1 && mid;
  const bool upper = between && prev;
  if (lower && upper) {
    Walker::template run<Px, kHue, Src>(
        src, tables, d, RowSink<Px, true, true, true>{px, row0, row1, mid, between, prev});
  } else if (lower) {
    Walker::template run<Px, kHue, Src>(
        src, tables, d, RowSink<Px, true, true, false>{px, row0, row1, mid, nullptr, nullptr});
  } else if (upper) {
    Walker::template run<Px, kHue, Src>(
        src, tables, d, RowSink<Px, false, false, true>{px, row0, nullptr, nullptr, between, prev});
  } else {
    Walker::template run<Px, kHue, Src>(
        src, tables, d,
        RowSink<Px, false, false, false>{px, row0, nullptr, nullptr, nullptr, nullptr});
  }
}

#define CK_YUV_DEFINE_PAIR(cls, Walker)                                                            \
  template <class Px, bool kHue, class Src>                                                        \
  void YuvRowKernels<Px, kHue, Src>::pair_##cls(CK_YUV_PAIR_ARGS) noexcept {                       \
    convert_pair_rows<Walker, Px, kHue, Src>(                                                      \
        dst_row0, dst_row1, d, {y_row0, y_row1, u_row, v_row, phase & 1, s}, tables);              \
  }                                                                                                \
  template <class Px, bool kHue, class Src>                                                        \
  void YuvRowKernels<Px, kHue, Src>::interp_##cls(CK_YUV_INTERP_ARGS) noexcept {                   \
    convert_interp_rows<Walker, Px, kHue, Src>(prev_row, between_row, dst_row0, mid_row, dst_row1, \
                                               d, {y_row0, y_row1, u_row, v_row, phase & 1, s},    \
                                               tables);                                            \
  }
CK_YUV_DEFINE_PAIR(shrink, ShrinkWalker)
CK_YUV_DEFINE_PAIR(grow, GrowWalker)
CK_YUV_DEFINE_PAIR(double, DoubleWalker)
CK_YUV_DEFINE_PAIR(grow_wide, GrowWideWalker)
#undef CK_YUV_DEFINE_PAIR

// SCALE_COPY members take no S: the row has D samples.
template <class Px, bool kHue, class Src>
void YuvRowKernels<Px, kHue, Src>::pair_copy(CK_YUV_PAIR_ARGS) noexcept {
  (void)s;
  convert_pair_rows<CopyWalker, Px, kHue, Src>(
      dst_row0, dst_row1, d, {y_row0, y_row1, u_row, v_row, phase & 1, d}, tables);
}
template <class Px, bool kHue, class Src>
void YuvRowKernels<Px, kHue, Src>::interp_copy(CK_YUV_INTERP_ARGS) noexcept {
  (void)s;
  convert_interp_rows<CopyWalker, Px, kHue, Src>(prev_row, between_row, dst_row0, mid_row, dst_row1,
                                                 d, {y_row0, y_row1, u_row, v_row, phase & 1, d},
                                                 tables);
}

}  // namespace ck
