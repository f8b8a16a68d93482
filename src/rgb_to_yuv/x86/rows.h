// The vector RGB-to-YUV row pairs, written once over the compiler's generic vectors and
// included by each level's file inside its own namespace (ck::sse41, ck::avx2, ...), so
// every level gets its own copy of every function here. The including file first
// defines kVec (bytes per vector), includes vectors.h and defines `struct Isa`, the
// operations of its instruction set (see rows_sse41.cc). Standard headers and
// rgb_to_yuv.h must already be included: this file includes nothing else.
//
// 16-bit pixels (5-6-5, 5-5-5) load straight into those lanes and widen by shifts.
// A vector covers kVec pixels of a row; per pixel the channels sit in 16-bit lanes, two
// vectors ("halves") of kVec / 2 pixels each. Where the level shuffles bytes only within
// 128-bit lanes (Isa::kCrossLane false), each lane converts its own run of 16 pixels,
// lane l pixels 16 l .. 16 l + 15, half h of lane l pixels 16 l + 8 h .. 16 l + 8 h + 7,
// so the in-lane shuffles and packs keep pixel order (32-bit pixels at a level with two
// lanes take plain loads instead and hold runs of 4 pixels out of order, put back by
// the stores: see in_quad_order). Where the level permutes bytes across the whole
// vector (Isa::kCrossLane true), half h holds pixels h kVec / 2 ..
// (h + 1) kVec / 2 - 1 in order, each channel gathered by one two-source byte permute
// from the plain loads, and the stores put the packed bytes back in pixel order.
// The arithmetic is that of the context's 16-bit fixed-point forms (RgbYuvFixedPoint)
// where its tables have them, else of its 32-bit exact forms (RgbYuvExact); both
// reproduce every table entry they replace. A context whose tables have neither, and
// the pixels after the last whole vector, go to the plain row pair, so every byte
// equals the plain kernel's. Nothing outside the rows' width (and width / 2 chroma
// samples) is read or written.

// Byte offsets of red, green, blue (and alpha, or -1) in a source pixel of kBpp bytes.
template <PixelFormat kFmt, int32_t kBpp, int32_t kR, int32_t kG, int32_t kB, int32_t kA = -1>
struct Layout {
  static constexpr PixelFormat kFormat = kFmt;
  static constexpr int32_t kBytes = kBpp;
  static constexpr int32_t kRed = kR, kGreen = kG, kBlue = kB, kAlpha = kA;
  static constexpr bool kWords = false;
};
// 16-bit pixels, one per 16-bit lane as loaded: channels widened by plain shifts as the
// pixel policies do (5-6-5: r5 << 3, g6 << 2, b5 << 3; 5-5-5 likewise, bit 15 ignored).
template <PixelFormat kFmt>
struct WordLayout {
  static constexpr PixelFormat kFormat = kFmt;
  static constexpr int32_t kBytes = 2;
  static constexpr int32_t kAlpha = -1;
  static constexpr bool kWords = true;
  [[gnu::always_inline]] static void split(V16 w, V16& r, V16& g, V16& b) noexcept {
    if constexpr (kFmt == FMT_RGB565) {
      r = (w >> 8) & 0xF8;
      g = (w >> 3) & 0xFC;
    } else {
      r = (w >> 7) & 0xF8;
      g = (w >> 2) & 0xF8;
    }
    b = (w << 3) & 0xF8;
  }
};
using LayoutRgb32 = Layout<FMT_RGB32, 4, 2, 1, 0>;        // B G R spare
using LayoutRgba32 = Layout<FMT_RGB32, 4, 2, 1, 0, 3>;    // B G R A
using LayoutRgb24 = Layout<FMT_RGB24, 3, 2, 1, 0>;        // B G R
using LayoutRgb32Be = Layout<FMT_RGB32_BE, 4, 1, 2, 3>;  // spare R G B
using LayoutRgb24Be = Layout<FMT_RGB24_BE, 3, 0, 1, 2>;  // R G B
using LayoutRgb565 = WordLayout<FMT_RGB565>;
using LayoutRgb555 = WordLayout<FMT_RGB555>;

// The 16 pixels of a lane arrive as kBpp loads of 16 bytes. Pixels 8 h .. 8 h + 7 of a
// channel at byte offset kOff lie in loads first_load(h) and the one after; the byte
// shuffle of load first_load(h) + k with channel_order(kOff, h, k) moves those of them it
// holds into 16-bit lanes (high bytes 0) and zeroes the rest, so OR-ing the two gives
// the channel. Example, 24-bit pixels, blue (offset 0), h = 1: pixels 8..15 sit at bytes
// 24, 27, .., 45 of the lane's 48, i.e. bytes 8, 11, 14 of load 1 and 1, 4, .., 13 of load 2.
template <int32_t kBpp>
constexpr int32_t first_load(int32_t h) noexcept {
  return 8 * h * kBpp / 16;
}
template <int32_t kBpp>
constexpr std::array<uint8_t, 16> channel_order(int32_t off, int32_t h, int32_t k) noexcept {
  std::array<uint8_t, 16> order{};
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t pos = (8 * h + i) * kBpp + off;
    order[2 * i] = pos / 16 == first_load<kBpp>(h) + k ? static_cast<uint8_t>(pos % 16) : 0x80;
    order[2 * i + 1] = 0x80;
  }
  return order;
}

template <int32_t kBpp, int32_t kOff, class I = Isa>
struct Channel {
  static constexpr std::array<uint8_t, 16> kOrder[2][2] = {
      {channel_order<kBpp>(kOff, 0, 0), channel_order<kBpp>(kOff, 0, 1)},
      {channel_order<kBpp>(kOff, 1, 0), channel_order<kBpp>(kOff, 1, 1)}};

  [[gnu::always_inline]] static void extract(V16 out[2], const V8* loads) noexcept {
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h) {
      const int32_t a = first_load<kBpp>(h);
      const V8 lo = I::shuffle(loads[a], I::broadcast_lane(kOrder[h][0].data()));
      const V8 hi = I::shuffle(loads[a + 1], I::broadcast_lane(kOrder[h][1].data()));
      out[h] = reinterpret_cast<V16>(lo | hi);
    }
  }
};

// 32-bit pixels at the in-lane levels: half h of a lane (8 pixels) lies in loads 2h
// (a, pixels 0..3 of the half) and 2h + 1 (b, pixels 4..7). Two byte shuffles of each
// load move two channels into 16-bit lanes at once: a to [blue 0..3 | green 0..3], b to
// [green 4..7 | blue 4..7], so blue is a's low and b's high 64 bits of each lane (a
// blend) and green a's high and b's low ones (a byte align); red comes from one
// shuffle of each into opposite halves, OR-ed. Seven operations for three channels
// where the 16-byte windows of Channel take nine.
template <int32_t kFirst, int32_t kSecond>
constexpr std::array<uint8_t, 16> two_channel_order() noexcept {
  std::array<uint8_t, 16> order{};
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t off = i < 4 ? kFirst : kSecond;
    order[2 * i] = off < 0 ? 0x80 : static_cast<uint8_t>(4 * (i % 4) + off);
    order[2 * i + 1] = 0x80;
  }
  return order;
}
// Where a lane holds two runs of 4 pixels that are not neighbours (levels whose lanes
// split a vector, Isa::kQuadLoads): plain loads of 8 pixels put pixels 0..3 and 4..7
// of each load in its two lanes, so half h holds pixels 16 h + 0..3 and 16 h + 8..11
// in lane 0, 16 h + 4..7 and 16 h + 12..15 in lane 1. Blocks stay neighbours; the
// stores put runs of 4 back in order (Isa::store_quads, store_chroma_quads). Saves the
// lane inserts of two 16-byte loads per vector.
template <class Lay, class I = Isa>
constexpr bool in_quad_order() noexcept {
  if constexpr (Lay::kWords || I::kCrossLane) {
    return false;
  } else {
    return Lay::kBytes == 4 && I::kQuadLoads;
  }
}

template <class Lay, class I = Isa>
struct QuadChannels {
  using Order = std::array<uint8_t, 16>;
  static constexpr Order kBlueGreen = two_channel_order<Lay::kBlue, Lay::kGreen>();
  static constexpr Order kGreenBlue = two_channel_order<Lay::kGreen, Lay::kBlue>();
  static constexpr Order kRedLow = two_channel_order<Lay::kRed, -1>();
  static constexpr Order kRedHigh = two_channel_order<-1, Lay::kRed>();

  [[gnu::always_inline]] static void extract(V16 r[2], V16 g[2], V16 b[2],
                                             const V8* loads) noexcept {
    const V8 blue_green = I::broadcast_lane(kBlueGreen.data());
    const V8 green_blue = I::broadcast_lane(kGreenBlue.data());
    const V8 red_low = I::broadcast_lane(kRedLow.data());
    const V8 red_high = I::broadcast_lane(kRedHigh.data());
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h) {
      const V8 a = I::shuffle(loads[2 * h], blue_green);
      const V8 c = I::shuffle(loads[2 * h + 1], green_blue);
      b[h] = reinterpret_cast<V16>(I::blend_high64(a, c));
      g[h] = reinterpret_cast<V16>(I::align64(c, a));
      r[h] = reinterpret_cast<V16>(I::shuffle(loads[2 * h], red_low) |
                                   I::shuffle(loads[2 * h + 1], red_high));
    }
  }
};

// Cross-lane levels: half h of a channel at byte offset kOff comes from loads
// cross_first(h) and the one after (2 kVec bytes); word i takes the byte of pixel
// h kVec / 2 + i from them, its high byte is zeroed by the permute's mask.
// Example, AVX-512, 24-bit pixels, half 1: pixels 32..63 are bytes 96..191, loads 1 and
// 2 (bytes 64..191), so word i takes byte 32 + 3 i + kOff of the pair.
template <int32_t kBpp>
constexpr int32_t cross_first(int32_t h) noexcept {
  return h * (kVec / 2) * kBpp / kVec;
}
template <int32_t kBpp>
constexpr std::array<uint8_t, kVec> cross_order(int32_t off, int32_t h) noexcept {
  std::array<uint8_t, kVec> order{};
  for (int32_t i = 0; i < kVec / 2; ++i) {
    const int32_t pos = (h * (kVec / 2) + i) * kBpp + off - kVec * cross_first<kBpp>(h);
    order[2 * i] = static_cast<uint8_t>(pos);
    order[2 * i + 1] = 0;
  }
  return order;
}
// (Isa as a template parameter, so that levels without these operations never name them.)
template <int32_t kBpp, int32_t kOff, class I = Isa>
struct CrossChannel {
  alignas(kVec) static constexpr std::array<uint8_t, kVec> kOrder[2] = {
      cross_order<kBpp>(kOff, 0), cross_order<kBpp>(kOff, 1)};

  [[gnu::always_inline]] static void extract(V16 out[2], const V8* loads) noexcept {
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h) {
      const int32_t a = cross_first<kBpp>(h);
      out[h] = reinterpret_cast<V16>(
          I::permute_low_bytes(loads[a], loads[a + 1], I::load(kOrder[h].data())));
    }
  }
};

// The channels of kVec pixels at src, as the level lays them out (see the top).
template <class Lay, class I = Isa>
struct Channels {
  V16 r[2], g[2], b[2];
  V8 loads[Lay::kBytes];

  [[gnu::always_inline]] explicit Channels(const uint8_t* src) noexcept {
    if constexpr (Lay::kWords) {
      // Half h: 16 l + 8 h .. in lane l (16 bytes at 32 l + 16 h), or h kVec / 2 .. in
      // order across the vector.
#pragma GCC unroll 2
      for (int32_t h = 0; h < 2; ++h) {
        V8 w;
        if constexpr (I::kCrossLane) {
          w = I::load(src + kVec * h);
        } else {
          w = I::load_lanes(src + 16 * h, 32);
        }
        Lay::split(reinterpret_cast<V16>(w), r[h], g[h], b[h]);
      }
    } else if constexpr (I::kCrossLane) {
#pragma GCC unroll 4
      for (int32_t j = 0; j < Lay::kBytes; ++j) loads[j] = I::load(src + kVec * j);
      CrossChannel<Lay::kBytes, Lay::kRed>::extract(r, loads);
      CrossChannel<Lay::kBytes, Lay::kGreen>::extract(g, loads);
      CrossChannel<Lay::kBytes, Lay::kBlue>::extract(b, loads);
    } else {
      constexpr int32_t kLaneBytes = 16 * Lay::kBytes;
#pragma GCC unroll 4
      for (int32_t j = 0; j < Lay::kBytes; ++j) {
        if constexpr (in_quad_order<Lay, I>()) {
          loads[j] = I::load(src + kVec * j);
        } else {
          loads[j] = I::load_lanes(src + 16 * j, kLaneBytes);
        }
      }
      if constexpr (Lay::kBytes == 4) {
        QuadChannels<Lay>::extract(r, g, b, loads);
      } else {
        Channel<Lay::kBytes, Lay::kRed>::extract(r, loads);
        Channel<Lay::kBytes, Lay::kGreen>::extract(g, loads);
        Channel<Lay::kBytes, Lay::kBlue>::extract(b, loads);
      }
    }
  }
  [[gnu::always_inline]] void alpha(V16 a[2]) const noexcept {
    if constexpr (I::kCrossLane) {
      CrossChannel<Lay::kBytes, Lay::kAlpha>::extract(a, loads);
    } else {
      Channel<Lay::kBytes, Lay::kAlpha>::extract(a, loads);
    }
  }
};

// Stores the bytes of two halves of 16-bit samples (kVec of them) in pixel order.
template <class Lay, class I = Isa>
[[gnu::always_inline]] inline void store_samples(uint8_t* p, V16 lo, V16 hi) noexcept {
  if constexpr (I::kCrossLane) {
    I::store_in_order(p, I::pack_u8(lo, hi));
  } else if constexpr (in_quad_order<Lay, I>()) {
    I::store_quads(p, I::pack_u8(lo, hi));
  } else {
    I::store(p, I::pack_u8(lo, hi));
  }
}

// Stores block indices packed as pack_u8(cb samples, cr samples): kVec / 2 to each.
template <class Lay, class I = Isa>
[[gnu::always_inline]] inline void store_chroma(V8 packed, uint8_t* cb, uint8_t* cr) noexcept {
  if constexpr (I::kCrossLane) {
    I::store_chroma(packed, cb, cr);
  } else if constexpr (in_quad_order<Lay, I>()) {
    I::store_chroma_quads(packed, cb, cr);
  } else {
    I::store_halves(packed, cb, cr);
  }
}

inline V16 splat(int16_t v) noexcept { return V16{} + v; }
inline V32 splat32(int32_t v) noexcept { return V32{} + v; }
template <class V>
inline V clamp(V v, V lo, V hi) noexcept {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

// The whole-step formulas (RgbYuvFixedPoint) as vectors, in 16-bit lanes: a channel's
// weight is one rounding multiply-high, plus the correction at white when kWhiteFix.
template <bool kWhiteFix>
struct WholeSteps {
  static constexpr bool kModeAtRunTime = false;
  V16 weight[3], white_fix[3], white;
  V16 luma_mul, luma_add;
  V16 mul[2], add[2], lo[2], hi[2];  // Cb, Cr

  explicit WholeSteps(const RgbYuvTables& t) noexcept {
    const RgbYuvFixedPoint& f = t.fixed;
    for (int32_t c = 0; c < 3; ++c) {
      weight[c] = splat(f.weight[c]);
      white_fix[c] = splat(f.white_fix[c]);
    }
    white = splat(255);
    luma_mul = splat(f.luma_mul);
    luma_add = splat(f.luma_add);
    mul[0] = splat(f.cb_mul);
    add[0] = splat(f.cb_add);
    lo[0] = splat(f.cb_lo);
    hi[0] = splat(f.cb_hi);
    mul[1] = splat(f.cr_mul);
    add[1] = splat(f.cr_add);
    lo[1] = splat(f.cr_lo);
    hi[1] = splat(f.cr_hi);
  }
  // The weighted sum l and luma y of channels in 16-bit lanes; the channels stay in
  // the steps of l.
  [[gnu::always_inline]] void luma(V16& r, V16& g, V16& b, V16& l, V16& y) const noexcept {
    l = Isa::mulhrs(r, weight[0]) + Isa::mulhrs(g, weight[1]) + Isa::mulhrs(b, weight[2]);
    if constexpr (kWhiteFix) {
      l += ((r == white) & white_fix[0]) + ((g == white) & white_fix[1]) +
           ((b == white) & white_fix[2]);
    }
    y = Isa::mulhrs(l, luma_mul) + luma_add;
  }
  // Component c (0 Cb, 1 Cr) of block indices in 32-bit lanes, two vectors in order.
  [[gnu::always_inline]] V16 chroma(const V32 index[2], int32_t c) const noexcept {
    return clamp(Isa::mulhrs(Isa::pack_s32(index[0], index[1]), mul[c]) + add[c], lo[c], hi[c]);
  }
};

// The exact forms (RgbYuvExact) as vectors, in 32-bit lanes: each table is the ratio
// rounded with ties up and with ties down, keeping the even one.
struct ExactTerm {
  V32 mul, up_add, down_add, add, lo, hi;
  int32_t shift;

  ExactTerm() noexcept = default;
  explicit ExactTerm(const RgbYuvExactTerm& e) noexcept
      : mul(splat32(e.mul)), up_add(splat32(e.up_add)), down_add(splat32(e.down_add)),
        add(splat32(e.add)), lo(splat32(e.lo)), hi(splat32(e.hi)), shift(e.shift) {}

  template <bool kClamped>
  [[gnu::always_inline]] V32 operator()(V32 x) const noexcept {
    const V32 p = x * mul;
    const V32 up = (p + up_add) >> shift;
    const V32 down = (p + down_add) >> shift;
    // At a tie down is up - 1: an odd up steps down to it; elsewhere the two agree.
    const V32 v = up - ((up ^ down) & up & 1) + add;
    return kClamped ? clamp(v, lo, hi) : v;
  }
};
struct ExactSteps {
  static constexpr bool kModeAtRunTime = true;
  ExactTerm weight[3], luma_term, chroma_term[2];
  V32 white_fix[3], white;
  int32_t shift;  // of each channel, into the steps of the weighted sum

  explicit ExactSteps(const RgbYuvTables& t) noexcept {
    const RgbYuvExact& e = t.exact;
    for (int32_t c = 0; c < 3; ++c) {
      weight[c] = ExactTerm(e.weight[c]);
      white_fix[c] = splat32(e.white_fix[c]);
    }
    white = splat32(255);
    luma_term = ExactTerm(e.luma);
    chroma_term[0] = ExactTerm(e.cb);
    chroma_term[1] = ExactTerm(e.cr);
    shift = t.luma_shift;
  }
  [[gnu::always_inline]] V32 sum(V32 r, V32 g, V32 b) const noexcept {
    return weight[0].operator()<false>(r) + weight[1].operator()<false>(g) +
           weight[2].operator()<false>(b) + ((r == white) & white_fix[0]) +
           ((g == white) & white_fix[1]) + ((b == white) & white_fix[2]);
  }
  [[gnu::always_inline]] void luma(V16& r, V16& g, V16& b, V16& l, V16& y) const noexcept {
    const V32 l_lo = sum(Isa::widen_lo(r), Isa::widen_lo(g), Isa::widen_lo(b));
    const V32 l_hi = sum(Isa::widen_hi(r), Isa::widen_hi(g), Isa::widen_hi(b));
    l = Isa::pack_s32(l_lo, l_hi);
    y = Isa::pack_s32(luma_term.operator()<true>(l_lo), luma_term.operator()<true>(l_hi));
    r <<= shift;
    b <<= shift;
  }
  [[gnu::always_inline]] V16 chroma(const V32 index[2], int32_t c) const noexcept {
    return Isa::pack_s32(chroma_term[c].operator()<true>(index[0]),
                         chroma_term[c].operator()<true>(index[1]));
  }
};

// Red minus L and blue minus L (in the steps of L) of a row's kVec pixels, two halves
// of 8 per lane.
struct Differences {
  V16 r[2], b[2];
};

// Converts kVec pixels of one row: luma (and alpha) stored, differences returned.
template <class Lay, class Math>
[[gnu::always_inline]] inline Differences luma_row(const uint8_t* src, uint8_t* luma,
                                                   uint8_t* alpha, const Math& k) noexcept {
  Channels<Lay> c(src);
  Differences d;
  V16 y[2];
#pragma GCC unroll 2
  for (int32_t h = 0; h < 2; ++h) {
    V16 l;
    k.luma(c.r[h], c.g[h], c.b[h], l, y[h]);
    d.r[h] = c.r[h] - l;
    d.b[h] = c.b[h] - l;
  }
  store_samples<Lay>(luma, y[0], y[1]);
  if constexpr (Lay::kAlpha >= 0) {
    V16 a[2];
    c.alpha(a);
    store_samples<Lay>(alpha, a[0], a[1]);
  }
  return d;
}

// The chroma index of each block from the sums of its pixels' differences: the sum of
// two adjacent 16-bit lanes, divided by 2^shift rounding down or toward zero.
template <ChromaRounding kRound>
[[gnu::always_inline]] inline void block_index(const V16 sums[2], V32 blocks[2],
                                               int32_t shift) noexcept {
#pragma GCC unroll 2
  for (int32_t h = 0; h < 2; ++h) {
    V32 s = Isa::pair_sum(sums[h]);
    if constexpr (kRound == ChromaRounding::kTruncate) s += (s >> 31) & ((1 << shift) - 1);
    blocks[h] = s >> shift;
  }
}

// Converts whole vectors of a row pair from pixel 0 and returns how many pixels that was.
// The chroma mode is kMode, or run_mode where Math takes it at run time (one body for
// all three modes: its arithmetic outweighs the choice, and it saves instances).
template <class Lay, ChromaMode kMode, ChromaRounding kRound, class Math>
int32_t rows(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr, uint8_t* alpha0,
             uint8_t* alpha1, const uint8_t* src0, const uint8_t* src1, int32_t width,
             const RgbYuvTables& t, ChromaMode run_mode) noexcept {
  const ChromaMode mode = Math::kModeAtRunTime ? run_mode : kMode;
  const int32_t shift = mode == CHROMA_AVERAGE_2X2 ? 2 : 1;
  const Math k(t);
  int32_t i = 0;
  for (; i + kVec <= width; i += kVec) {
    const ptrdiff_t at = i;
    const ptrdiff_t src_at = at * Lay::kBytes;
    uint8_t* const a0 = Lay::kAlpha >= 0 ? alpha0 + at : nullptr;
    uint8_t* const a1 = Lay::kAlpha >= 0 ? alpha1 + at : nullptr;
    const Differences d0 = luma_row<Lay>(src0 + src_at, luma0 + at, a0, k);
    const Differences d1 = luma_row<Lay>(src1 + src_at, luma1 + at, a1, k);
    V16 sr[2], sb[2];
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h) {
      if (mode == CHROMA_TOP_ROW) {
        sr[h] = d0.r[h];
        sb[h] = d0.b[h];
      } else if (mode == CHROMA_BOTTOM_ROW) {
        sr[h] = d1.r[h];
        sb[h] = d1.b[h];
      } else {
        sr[h] = d0.r[h] + d1.r[h];
        sb[h] = d0.b[h] + d1.b[h];
      }
    }
    V32 ib[2], ir[2];
    block_index<kRound>(sb, ib, shift);
    block_index<kRound>(sr, ir, shift);
    store_chroma<Lay>(Isa::pack_u8(k.chroma(ib, 0), k.chroma(ir, 1)), cb + at / 2, cr + at / 2);
  }
  return i;
}

template <class Lay, ChromaMode kMode, ChromaRounding kRound>
int32_t vector_part(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr, uint8_t* alpha0,
                    uint8_t* alpha1, const uint8_t* src0, const uint8_t* src1, int32_t width,
                    const RgbYuvTables& t) noexcept {
  auto run = [&]<class Math>() {
    constexpr ChromaMode kBody = Math::kModeAtRunTime ? CHROMA_AVERAGE_2X2 : kMode;
    return rows<Lay, kBody, kRound, Math>(luma0, luma1, cb, cr, alpha0, alpha1, src0, src1,
                                          width, t, kMode);
  };
  // The 16-bit whole-step forms where the tables have them (the default colour space);
  // the exact 32-bit forms for the others where the level has them; the plain row pair
  // for anything else.
  if (t.fixed.usable && t.fixed.channel_shift == 0) {
    return t.fixed.has_white_fix ? run.template operator()<WholeSteps<true>>()
                                 : run.template operator()<WholeSteps<false>>();
  }
  if constexpr (Isa::kExactForms) {
    if (t.exact.usable) return run.template operator()<ExactSteps>();
  }
  return 0;
}

// The RgbToYuvRowPair of a layout: whole vectors here, the rest by the plain row pair.
template <class Lay, ChromaMode kMode>
int32_t row_pair(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr, const uint8_t* src0,
                 const uint8_t* src1, int32_t width, const ConvertTables& tables) noexcept {
  const int32_t done = vector_part<Lay, kMode, ChromaRounding::kFloor>(
      luma0, luma1, cb, cr, nullptr, nullptr, src0, src1, width, tables.rgb_yuv);
  if (done < width) {
    const ptrdiff_t at = done;
    rgb_to_yuv_row_pairs[Lay::kFormat][kMode](luma0 + at, luma1 + at, cb + at / 2, cr + at / 2,
                                              src0 + at * Lay::kBytes, src1 + at * Lay::kBytes,
                                              width - done, tables);
  }
  return 0;
}

// The RgbaToYuvaRowPair likewise.
template <ChromaMode kMode>
int32_t rgba_row_pair(uint8_t* luma0, uint8_t* luma1, uint8_t* cb, uint8_t* cr, uint8_t* alpha0,
                      uint8_t* alpha1, const uint8_t* src0, const uint8_t* src1, int32_t width,
                      const ConvertTables& tables) noexcept {
  const int32_t done = vector_part<LayoutRgba32, kMode, ChromaRounding::kTruncate>(
      luma0, luma1, cb, cr, alpha0, alpha1, src0, src1, width, tables.rgb_yuv);
  if (done < width) {
    const ptrdiff_t at = done;
    rgba_to_yuva_row_pairs[kMode](luma0 + at, luma1 + at, cb + at / 2, cr + at / 2, alpha0 + at,
                                  alpha1 + at, src0 + 4 * at, src1 + 4 * at, width - done, tables);
  }
  return 0;
}

template <class Lay>
void override_layout(RgbToYuvRowPairTable& t) noexcept {
  t[Lay::kFormat] = {&row_pair<Lay, CHROMA_AVERAGE_2X2>, &row_pair<Lay, CHROMA_TOP_ROW>,
                     &row_pair<Lay, CHROMA_BOTTOM_ROW>};
}

// Fills the slots these row pairs serve.
inline void override_rows(RgbToYuvKernels& k) noexcept {
  override_layout<LayoutRgb32>(k.planar);
  override_layout<LayoutRgb24>(k.planar);
  override_layout<LayoutRgb32Be>(k.planar);
  override_layout<LayoutRgb24Be>(k.planar);
  override_layout<LayoutRgb565>(k.planar);
  override_layout<LayoutRgb555>(k.planar);
  k.alpha = {&rgba_row_pair<CHROMA_AVERAGE_2X2>, &rgba_row_pair<CHROMA_TOP_ROW>,
             &rgba_row_pair<CHROMA_BOTTOM_ROW>};
}
