// The vector YUV-to-RGB converters of every scale class, written once over a level's
// block converter and row steps and included by each level's file inside its own
// namespace (ck::avx2, ck::avx512), so every level gets its own copy. The including
// file first defines the output policies Out32<Px, swap>, Out24, Out16<Px, green
// bits>, OutPalette and Out30 (AR30, from 10-bit samples) (each with Px, kBytes and a
// constructor from the tables), one or more term sources (each with kBlock, the pixels
// of a row per block, Source, the source policy of sources.h whose samples it reads,
// and a constructor from the tables: where the channel sums come from),
// convert_block<Out, Terms, kHue, kRow1, kRound>(out, terms, dst0, dst1, y0, y1, u, v)
// for a block starting at the first sample of a chroma pair (kRound: every pixel with
// the rounding bias instead of the pair's dither), RowSteps<Out> with average_rows,
// evens, expand and place, kVectorBytes, the width of the level's vectors (the walk's
// lanes are as wide: wider generic vectors compile to scalar compares), and
// kShrinkPays<Out>, whether SCALE_SHRINK converters, which convert every sample of a
// step, beat the plain ones, which convert only the shown samples, into layout Out.
// The converters step row pointers by the source's sample sizes and hand row ends to
// the plain converters of the same source. Standard headers and yuv_to_rgb/kernels.h
// must already be included: this file includes nothing.
//
// SCALE_COPY: the pairs after the last whole block are one more block ending with
// them (see last_block); a lone first or last pixel, and rows shorter than a block, go
// to the plain converter. SCALE_DOUBLE: see double_rows.

// ---- The units the positions of a scaled row show, kLanes positions at a time.
// The walks of positions.h step an error accumulator one position at a time; the
// unit of position j has the closed form floor((j step + c) / range), here formed
// for kLanes consecutive positions in vector lanes by adding the quotient and
// remainder of kLanes steps, then held to the walk's rule for its tail:
//   SCALE_GROW (range D, step S, c = D - 1 - D / 2): sample k; the tail of q
//     positions shows s(S - 1).
//   SCALE_GROW_WIDE (range D, step 2S, same c): half position h, at most 2(S - 1);
//     the tail shows 2(S - 1), or with an odd end h held within the last pair.
//   SCALE_SHRINK (range D, step S, c = S / 2 - S + D): sample k; position 0 shows
//     s(0), and position j >= 1 the first k with k D > (j - 1) S + S / 2, which is
//     floor(((j - 1) S + S / 2) / D) + 1 (ShrinkWalk's accumulator starts at S / 2
//     and loses D a sample, S a position).
// (With E = D / 2 the accumulator after j steps is E - j step + A range, 0 <= it <
// range, so the number A of moves is ceil((j step - E) / range).)
class UnitWalk {
 public:
  static constexpr int32_t kLanes = kVectorBytes / 4;

  static UnitWalk grow(int32_t d, int32_t s, bool odd_end) noexcept {
    const int64_t q = std::min<int64_t>((d - (d >> 1) + (odd_end ? int64_t{d} : 0)) / s, d);
    const uint32_t last = static_cast<uint32_t>(s - 1);
    return UnitWalk(d, s, d - q, last, last, d - 1 - (d >> 1));
  }
  // c may be negative, where position 0 does not follow the closed form: it is set
  // apart.
  static UnitWalk shrink(int32_t d, int32_t s) noexcept {
    UnitWalk w(d, s, d, static_cast<uint32_t>(s - 1), 0, (s >> 1) - int64_t{s} + d);
    w.first_ = true;
    return w;
  }
  static UnitWalk grow_wide(int32_t d, int32_t s, bool odd_end) noexcept {
    const int64_t q = std::min<int64_t>(
        (3 * int64_t{d} - (d >> 1) + (odd_end ? 2 * int64_t{d} : 0)) / (2 * int64_t{s}), d);
    const uint32_t last = 2 * (static_cast<uint32_t>(s) - 1);
    const uint32_t tail_lo = odd_end ? (last >= 2 ? last - 2 : 0) : last;
    return UnitWalk(d, 2 * int64_t{s}, d - q, last, tail_lo, d - 1 - (d >> 1));
  }

  // The units of the next n positions into idx[0 .. n - 1], kGroup at a time from
  // one base (so the vectors of a group do not wait for each other); idx has room
  // for kGroup - 1 more. Groups wholly before the tail skip the tail's rule.
  void fill(uint32_t* idx, int32_t n) noexcept {
    const Lanes last = Lanes{} + last_, tail_lo = Lanes{} + tail_lo_;
    for (int32_t i = 0; i < n; i += kGroup) {
      const bool in_main = pos_ + static_cast<uint32_t>(kGroup) <= main_;
      for (int32_t v = 0; v < kVectors; ++v) {
        const Lanes r = r_ + dr_[v];
        Lanes unit = q_ + dq_[v] - __builtin_convertvector(r >= range_, Lanes);
        if (!in_main) {
          const Lanes pos = iota() + (pos_ + static_cast<uint32_t>(kLanes * v));
          const Lanes lo = __builtin_convertvector(pos >= main_, Lanes) & tail_lo;
          unit = unit < lo ? lo : unit;
        }
        unit = unit > last ? last : unit;
        std::memcpy(idx + i + kLanes * v, &unit, sizeof unit);
      }
      r_ += dr_[kVectors];
      const Lanes wrap = __builtin_convertvector(r_ >= range_, Lanes);
      r_ -= wrap & range_;
      q_ += dq_[kVectors] - wrap;
      pos_ += static_cast<uint32_t>(kGroup);
    }
    if (first_ && n > 0) {
      idx[0] = 0;
      first_ = false;
    }
  }

 private:
  using Lanes = uint32_t __attribute__((vector_size(4 * kLanes)));
  // 0, 1, 2, ... in the lanes: the first kLanes of sixteen.
  static_assert(kLanes == 8 || kLanes == 16);
  static Lanes iota() noexcept {
    static constexpr uint32_t kIota[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Lanes x;
    std::memcpy(&x, kIota, sizeof x);
    return x;
  }

  // Lane i of the base holds position i: q_ and r_ are the quotient and remainder
  // of i step + c. dq_[v] and dr_[v] are those of v kLanes steps. Everything else
  // is one number for all lanes, so set-up writes two vectors only.
  UnitWalk(int32_t d, int64_t step, int64_t main, uint32_t last, uint32_t tail_lo,
           int64_t c) noexcept
      : range_(static_cast<uint32_t>(d)),
        main_(static_cast<uint32_t>(main)),
        last_(last),
        tail_lo_(tail_lo) {
    // Quotient and remainder by d, stepped on without dividing again.
    struct Division {
      int64_t q, r;
      void add(const Division& x, int64_t d) noexcept {
        q += x.q;
        r += x.r;
        if (r >= d) {
          r -= d;
          ++q;
        }
      }
    };
    const Division one{step / d, step % d}, lanes{kLanes * step / d, kLanes * step % d};
    const int64_t c_q = c >= 0 ? c / d : -((d - 1 - c) / d);  // rounded down
    // Lane i: (c - c_q d) + i (step % d) is below 16 d < 2^35, so it, its quotient by
    // d (at most 15, and as a double never rounded up to the next integer: the gap
    // is at least 1/d, far above the rounding) and the remainder are exact in
    // doubles. Formed in vectors: lanes stored one at a time and then loaded whole
    // stall the load. (A negative c makes lane 0 wrap; a shrinking walk sets position
    // 0 apart.)
    using Reals = double __attribute__((vector_size(8 * kLanes)));
    using Ints = int32_t __attribute__((vector_size(4 * kLanes)));
    const Reals range = Reals{} + static_cast<double>(d);
    const Lanes lane = iota();
    const Reals t = __builtin_convertvector(lane, Reals) * static_cast<double>(one.r) +
                    static_cast<double>(c - c_q * d);
    const Ints quotient = __builtin_convertvector(t / range, Ints);
    const Reals rest = t - __builtin_convertvector(quotient, Reals) * range;
    q_ = __builtin_convertvector(quotient, Lanes) + lane * static_cast<uint32_t>(one.q) +
         static_cast<uint32_t>(c_q);
    r_ = __builtin_convertvector(__builtin_convertvector(rest, Ints), Lanes);
    Division vec{0, 0};
    for (int32_t v = 0; v <= kVectors; ++v) {
      dq_[v] = static_cast<uint32_t>(vec.q);
      dr_[v] = static_cast<uint32_t>(vec.r);
      vec.add(lanes, d);
    }
  }

  static constexpr int32_t kVectors = 4;
  Lanes q_, r_;
  uint32_t pos_ = 0, range_, main_, last_, tail_lo_;
  uint32_t dq_[kVectors + 1], dr_[kVectors + 1];
  bool first_ = false;  // position 0 of a shrinking walk is still to be filled

 public:
  static constexpr int32_t kGroup = kVectors * kLanes;
};

// The three classes the scaled rows serve.
enum class ScaledKind { kShrink, kGrow, kGrowWide };

// ---- The converters of one layout and family.
template <class Out, bool kHue, class Terms>
struct Converters {
  using Px = typename Out::Px;
  using Steps = RowSteps<Out>;
  using Src = typename Terms::Source;
  static constexpr ptrdiff_t kB = Out::kBytes;
  static constexpr ptrdiff_t kYB = Src::kLumaBytes;
  static constexpr ptrdiff_t kCB = Src::kChromaBytes;
  // Source samples per SCALE_DOUBLE step through the stack row.
  static constexpr int32_t kChunk = 256;
  // Destination positions whose units SCALE_GROW and SCALE_GROW_WIDE form at a time.
  static constexpr int32_t kOut = 256;

  // The length of the next step through the stack rows, of `left` samples still to
  // convert, given the longest step `most` (whose parity ends the step with a chroma
  // pair, so the next step starts on one): the rest when it fits, else `most`, one
  // block shorter when that would leave less than a block, so that the last step
  // ends in whole blocks.
  static int32_t step_length(int32_t left, int32_t most) noexcept {
    if (left <= most) return left;
    return left - most < Terms::kBlock ? most - Terms::kBlock : most;
  }

  template <bool kRow1>
  static int32_t blocks(const Out& out, const Terms& terms, uint8_t* dst0, uint8_t* dst1, int32_t j,
                        int32_t d, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, int32_t phase) noexcept {
    for (; j + Terms::kBlock <= d; j += Terms::kBlock) {
      const ptrdiff_t c = (j + phase) >> 1;
      convert_block<Out, Terms, kHue, kRow1>(out, terms, dst0 + j * kB,
                                             kRow1 ? dst1 + j * kB : nullptr, y0 + j * kYB,
                                             y1 + j * kYB, u + c * kCB, v + c * kCB);
    }
    return j;
  }
  // The block that ends at pixel `end` (a pair start), after the whole blocks: it
  // stores the pixels before the ones left again, with the same values. Kept out of
  // line so that the block loop compiles as it does without it.
  [[gnu::noinline]] static void last_block(uint8_t* dst0, uint8_t* dst1, int32_t end,
                                           const uint8_t* y0, const uint8_t* y1,
                                           const uint8_t* u, const uint8_t* v, int32_t phase,
                                           const ConvertTables& tables) noexcept {
    const Out out(tables);
    const Terms terms(tables);
    const int32_t j = end - Terms::kBlock;
    if (dst1) {
      blocks<true>(out, terms, dst0, dst1, j, end, y0, y1, u, v, phase);
    } else {
      blocks<false>(out, terms, dst0, nullptr, j, end, y0, y1, u, v, phase);
    }
  }

  static void pair_copy(CK_YUV_PAIR_ARGS) noexcept {
    (void)s;
    constexpr YuvRowPairConverter plain = &YuvRowKernels<Px, kHue, Src>::pair_copy;
    if (d <= 0) return;
    phase &= 1;
    const Out out(tables);
    const Terms terms(tables);
    int32_t j = 0;
    if (phase) {  // a lone first pixel
      plain(dst_row0, dst_row1, 1, y_row0, y_row1, u_row, v_row, 1, 1, tables);
      j = 1;
    }
    // From here on pixel j is the first of a chroma pair, sample (j + phase) / 2.
    const int32_t pairs_end = j + ((d - j) & ~1);
    const bool whole_block = pairs_end - j >= Terms::kBlock;
    j = dst_row1 ? blocks<true>(out, terms, dst_row0, dst_row1, j, d, y_row0, y_row1, u_row, v_row,
                                phase)
                 : blocks<false>(out, terms, dst_row0, nullptr, j, d, y_row0, y_row1, u_row, v_row,
                                 phase);
    if (j < pairs_end && whole_block) {
      // The pairs after the whole blocks, by one more block ending with them. A lone
      // last sample stays plain: it is rounded rather than dithered.
      last_block(dst_row0, dst_row1, pairs_end, y_row0, y_row1, u_row, v_row, phase, tables);
      j = pairs_end;
    }
    if (j < d) {
      const ptrdiff_t c = (j + phase) >> 1;
      plain(dst_row0 + j * kB, dst_row1 ? dst_row1 + j * kB : nullptr, d - j, y_row0 + j * kYB,
            y_row1 + j * kYB, u_row + c * kCB, v_row + c * kCB, 0, d - j, tables);
    }
  }

  // SCALE_DOUBLE rows through short stack rows: samples are converted a step at a time
  // (steps end with a chroma pair, so no pair is split), and every destination row is
  // written once, each sample followed by the average of it and the next sample. The
  // last sample of a step waits in slot 0 for the next step's first; the row's last
  // sample is followed by itself. Mid and between values are formed at the samples,
  // so their midpoints average the already averaged neighbours, as in the plain walker.
  static void double_rows(const uint8_t* prev, uint8_t* between, uint8_t* row0, uint8_t* mid,
                          uint8_t* row1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                          const uint8_t* v, int32_t phase, int32_t s,
                          const ConvertTables& tables) noexcept {
    if (s <= 0) return;
    phase &= 1;
    const Out out(tables);
    constexpr size_t kRowBytes = (kChunk + 1) * kB;
    alignas(64) uint8_t w0[kRowBytes], w1[kRowBytes], m[kRowBytes], b[kRowBytes], e[kRowBytes];
    int32_t slot = 0;  // 1 when slot 0 holds the previous step's last sample
    for (int32_t k0 = 0; k0 < s;) {
      const int32_t part = (k0 + phase) & 1;
      const int32_t n = step_length(s - k0, kChunk - part);
      const ptrdiff_t c = (k0 + phase) >> 1;
      pair_copy(w0 + slot * kB, row1 ? w1 + slot * kB : nullptr, n, y0 + k0 * kYB, y1 + k0 * kYB,
                u + c * kCB, v + c * kCB, part, n, tables);
      const int64_t first = k0 - slot;  // the sample in slot 0
      const int32_t total = slot + n;
      if (mid) Steps::average_rows(out, m, w0, w1, total);
      if (between) {
        Steps::evens(e, prev + 2 * first * kB, total);
        Steps::average_rows(out, b, e, w0, total);
      }
      const int32_t count = total - 1;  // samples written whole in this step
      const ptrdiff_t at = 2 * first * kB;
      Steps::expand(out, row0 + at, w0, w0 + kB, count);
      if (row1) Steps::expand(out, row1 + at, w1, w1 + kB, count);
      if (mid) Steps::expand(out, mid + at, m, m + kB, count);
      if (between) Steps::expand(out, between + at, b, b + kB, count);
      if (k0 + n == s) {
        // The row's last sample, shown twice (a copy: a palette average of a slot with
        // itself need not be that slot).
        const ptrdiff_t end = at + 2 * count * kB;
        auto twice = [&](uint8_t* row, const uint8_t* buf) {
          std::memcpy(row + end, buf + count * kB, kB);
          std::memcpy(row + end + kB, buf + count * kB, kB);
        };
        twice(row0, w0);
        if (row1) twice(row1, w1);
        if (mid) twice(mid, m);
        if (between) twice(between, b);
      } else {
        std::memcpy(w0, w0 + count * kB, kB);
        if (row1) std::memcpy(w1, w1 + count * kB, kB);
      }
      slot = 1;
      k0 += n;
    }
  }

  static void pair_double(CK_YUV_PAIR_ARGS) noexcept {
    (void)d;
    double_rows(nullptr, nullptr, dst_row0, nullptr, dst_row1, y_row0, y_row1, u_row, v_row, phase,
                s, tables);
  }

  static void interp_copy(CK_YUV_INTERP_ARGS) noexcept {
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    pair_copy(dst_row0, lower ? dst_row1 : nullptr, d, y_row0, y_row1, u_row, v_row, phase, s,
              tables);
    const Out out(tables);
    if (lower) Steps::average_rows(out, mid_row, dst_row0, dst_row1, d);
    if (upper) Steps::average_rows(out, between_row, prev_row, dst_row0, d);
  }

  static void interp_double(CK_YUV_INTERP_ARGS) noexcept {
    (void)d;
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    double_rows(upper ? prev_row : nullptr, upper ? between_row : nullptr, dst_row0,
                lower ? mid_row : nullptr, lower ? dst_row1 : nullptr, y_row0, y_row1, u_row, v_row,
                phase, s, tables);
  }

  // SCALE_GROW, SCALE_GROW_WIDE and SCALE_SHRINK rows through short stack rows, as
  // double_rows steps: a step converts the next kChunk samples (steps end with a
  // chroma pair, so every sample takes the bias the plain walker gives it; shrinking,
  // each sample alone with the rounding bias, as the plain walker converts every
  // sample it shows), growing wide makes them a half-position row s m s ... s, and
  // the positions whose units (samples, or half positions growing wide) the step
  // holds are placed from it. The last sample of a step waits in slot 0 for the next
  // step's midpoint. Mid values average the two rows' values of each unit, and
  // between values the previous row at the run's first position with row 0, as the
  // plain walker forms them.
  template <ScaledKind kKind>
  static void scaled_rows(const uint8_t* prev, uint8_t* between, uint8_t* row0, uint8_t* mid,
                          uint8_t* row1, int32_t d, const uint8_t* y0, const uint8_t* y1,
                          const uint8_t* u, const uint8_t* v, int32_t phase, int32_t s,
                          const ConvertTables& tables) noexcept {
    if (d <= 0 || s <= 0) return;
    phase &= 1;
    const Out out(tables);
    const bool odd_end = ((phase + s) & 1) != 0;
    constexpr bool kWide = kKind == ScaledKind::kGrowWide;
    constexpr bool kShrink = kKind == ScaledKind::kShrink;
    UnitWalk walk = kShrink ? UnitWalk::shrink(d, s)
                    : kWide ? UnitWalk::grow_wide(d, s, odd_end)
                            : UnitWalk::grow(d, s, odd_end);
    // The waiting sample, a step, a lone first sample; shrinking, a whole block past
    // them (rounded_piece).
    constexpr int32_t kSlots = kChunk + 2 + (kShrink ? Terms::kBlock : 0);
    constexpr int32_t kUnits = kWide ? 2 * kSlots : kSlots;
    constexpr size_t kPad = 128;  // vector placement may load a whole window past the end
    // Shrinking, a step's blocks start kLead bytes into w0 and w1, a whole number of
    // pixels and of 64-byte lines, so that their stores are aligned; the waiting and
    // lone first samples go just before. (Growing measured no faster so.)
    constexpr int32_t kLead = !kShrink ? 0 : kB == 3 ? 192 : 64;
    const Terms terms(tables);
    alignas(64) uint8_t w0[kLead + kSlots * kB + kPad], w1[kLead + kSlots * kB + kPad];
    alignas(64) uint8_t h0[kWide ? kUnits * kB + kPad : 1], h1[kWide ? kUnits * kB + kPad : 1];
    alignas(64) uint8_t m[kUnits * kB + kPad], e[kOut * kB];
    alignas(64) uint32_t idx[kOut + UnitWalk::kGroup];
    int32_t filled = 0, at = 0;  // units of positions j0 .. j0 + filled - 1 in idx; next: at
    int32_t j0 = 0;
    uint32_t run_unit = ~uint32_t{0};  // the unit of the run the between values follow
    uint8_t run_prev[4] = {};          // prev at that run's first position
    int32_t slot = 0;                  // 1 when slot 0 holds the previous step's last sample
    for (int32_t k0 = 0; k0 < s && j0 + at < d;) {
      // A lone first sample and then whole blocks: kChunk + 1 samples.
      const int32_t part = (k0 + phase) & 1;
      const int32_t n = step_length(s - k0, kChunk + part);
      const ptrdiff_t c = (k0 + phase) >> 1;
      // The table of units from k0 - slot on starts at u0 (u1 for row 1); sample k0 + i
      // is at s0 + i kB (s1).
      const ptrdiff_t first = kShrink ? kLead - (part + slot) * kB : 0;
      uint8_t* u0 = w0 + first;
      uint8_t* u1 = w1 + first;
      uint8_t* s0 = u0 + slot * kB;
      uint8_t* s1 = u1 + slot * kB;
      if constexpr (kShrink) {
        rounded_piece(out, terms, s0, row1 ? s1 : nullptr, n, y0 + k0 * kYB, y1 + k0 * kYB,
                      u + c * kCB, v + c * kCB, part, tables);
      } else {
        pair_copy(s0, row1 ? s1 : nullptr, n, y0 + k0 * kYB, y1 + k0 * kYB, u + c * kCB,
                  v + c * kCB, part, n, tables);
      }
      const int32_t total = slot + n;  // samples k0 - slot .. k0 + n - 1
      const uint8_t* t0 = u0;
      const uint8_t* t1 = u1;
      int32_t units = total;
      uint32_t base = static_cast<uint32_t>(k0 - slot);
      uint32_t top = static_cast<uint32_t>(k0 + n - 1);  // the highest unit held
      if constexpr (kWide) {
        auto halves = [&](uint8_t* h, const uint8_t* w) {
          Steps::expand(out, h, w, w + kB, total - 1);
          std::memcpy(h + 2 * (total - 1) * kB, w + (total - 1) * kB, kB);
        };
        halves(h0, u0);
        if (row1) halves(h1, u1);
        t0 = h0;
        t1 = h1;
        units = 2 * total - 1;
        base *= 2;
        top *= 2;
      }
      if (mid) Steps::average_rows(out, m, t0, t1, units);
      // Every position left when the row's last sample is held.
      const uint32_t limit = k0 + n == s ? ~uint32_t{0} : top;
      for (;;) {
        if (at == filled) {
          j0 += filled;
          at = 0;
          filled = d - j0 < kOut ? d - j0 : kOut;
          if (filled == 0) break;
          walk.fill(idx, filled);
        }
        const int32_t from = at;
        at = kShrink ? units_up_to(idx, at, filled, limit)
                     : static_cast<int32_t>(std::upper_bound(idx + at, idx + filled, limit) - idx);
        const int32_t count = at - from;
        if (count > 0) {
          const ptrdiff_t o = static_cast<ptrdiff_t>(j0 + from) * kB;
          const uint32_t* units_at = idx + from;
          uint8_t* dsts[3] = {row0 + o};
          const uint8_t* tables_of[3] = {t0};
          int32_t rows = 1;
          if (row1) {
            dsts[rows] = row1 + o;
            tables_of[rows++] = t1;
          }
          if (mid) {
            dsts[rows] = mid + o;
            tables_of[rows++] = m;
          }
          Steps::place(out, rows, dsts, tables_of, units_at, count, base);
          if (between) {
            for (int32_t i = 0; i < count; ++i) {
              if (units_at[i] != run_unit) {
                run_unit = units_at[i];
                std::memcpy(run_prev, prev + o + i * kB, kB);
              }
              std::memcpy(e + i * kB, run_prev, kB);
            }
            Steps::average_rows(out, between + o, e, row0 + o, count);
          }
        }
        if (at < filled) break;  // the next position needs the next step
      }
      // The next step starts on a chroma pair (part 0).
      uint8_t* wait0 = kShrink ? w0 + kLead - kB : w0;
      uint8_t* wait1 = kShrink ? w1 + kLead - kB : w1;
      std::memcpy(wait0, u0 + (total - 1) * kB, kB);
      if (row1) std::memcpy(wait1, u1 + (total - 1) * kB, kB);
      slot = 1;
      k0 += n;
    }
  }

  // The first i >= at with idx[i] > limit, or filled (idx never decreases): by whole
  // runs of 16 first, whose branch is foreseen until the last, then one at a time.
  static int32_t units_up_to(const uint32_t* idx, int32_t at, int32_t filled,
                             uint32_t limit) noexcept {
    while (filled - at >= 16 && idx[at + 15] <= limit) at += 16;
    while (at < filled && idx[at] <= limit) ++at;
    return at;
  }

  // Samples 0 .. n - 1 of a piece of a row into the short stack rows w0 (and w1),
  // each alone with the rounding bias: whole blocks by the block converter, the
  // samples after the last one as one more block read from a copy of them (w0 and w1
  // have room for a whole block past sample n), and a lone first sample (part 1) by
  // the plain SCALE_SHRINK converter with D = S, which shows every sample.
  static void rounded_piece(const Out& out, const Terms& terms, uint8_t* w0, uint8_t* w1,
                            int32_t n, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                            const uint8_t* v, int32_t part, const ConvertTables& tables) noexcept {
    constexpr int32_t kN = Terms::kBlock;
    auto block = [&](int32_t j, const uint8_t* by0, const uint8_t* by1, const uint8_t* bu,
                     const uint8_t* bv) {
      if (w1) {
        convert_block<Out, Terms, kHue, true, true>(out, terms, w0 + j * kB, w1 + j * kB, by0,
                                                    by1, bu, bv);
      } else {
        convert_block<Out, Terms, kHue, false, true>(out, terms, w0 + j * kB, nullptr, by0, by1,
                                                     bu, bv);
      }
    };
    int32_t j = 0;
    if (part && n > 0) {
      YuvRowKernels<Px, kHue, Src>::pair_shrink(w0, w1, 1, y0, y1, u, v, 1, 1, tables);
      j = 1;
    }
    for (; j + kN <= n; j += kN) {
      const ptrdiff_t c = (j + part) >> 1;
      block(j, y0 + j * kYB, y1 + j * kYB, u + c * kCB, v + c * kCB);
    }
    const int32_t rest = n - j;
    if (rest <= 0) return;
    // The rest, at most kN - 1 samples, copied into a block of zeros: luma rows, and
    // the chroma samples of both planes, or the interleaved row from its lower pointer
    // (U and V keep their distance).
    const ptrdiff_t c = (j + part) >> 1;
    const size_t luma = static_cast<size_t>(rest) * kYB;
    const size_t chroma = static_cast<size_t>((rest + 1) >> 1) * kCB;
    alignas(64) uint8_t by0[kN * kYB] = {}, by1[kN * kYB] = {};
    alignas(64) uint8_t bc0[kN / 2 * kCB] = {}, bc1[kN / 2 * kCB] = {};
    std::memcpy(by0, y0 + j * kYB, luma);
    if (w1) std::memcpy(by1, y1 + j * kYB, luma);
    const uint8_t* cu = u + c * kCB;
    const uint8_t* cv = v + c * kCB;
    if constexpr (kCB == kYB) {  // two planes
      std::memcpy(bc0, cu, chroma);
      std::memcpy(bc1, cv, chroma);
      block(j, by0, by1, bc0, bc1);
    } else {  // one interleaved row: U and V one sample apart
      const uint8_t* lower = cu < cv ? cu : cv;
      std::memcpy(bc0, lower, chroma);
      block(j, by0, by1, bc0 + (cu - lower), bc0 + (cv - lower));
    }
  }

  // SCALE_SHRINK to below a third converts more samples than it shows: the plain
  // converters convert only the shown ones.
  static bool shrinks_far(int32_t d, int32_t s) noexcept { return int64_t{d} * 3 < s; }

  static void pair_shrink(CK_YUV_PAIR_ARGS) noexcept {
    if (shrinks_far(d, s)) {
      YuvRowKernels<Px, kHue, Src>::pair_shrink(dst_row0, dst_row1, d, y_row0, y_row1, u_row,
                                                v_row, phase, s, tables);
      return;
    }
    scaled_rows<ScaledKind::kShrink>(nullptr, nullptr, dst_row0, nullptr, dst_row1, d, y_row0,
                                     y_row1, u_row, v_row, phase, s, tables);
  }
  static void pair_grow(CK_YUV_PAIR_ARGS) noexcept {
    scaled_rows<ScaledKind::kGrow>(nullptr, nullptr, dst_row0, nullptr, dst_row1, d, y_row0, y_row1,
                                   u_row, v_row, phase, s, tables);
  }
  static void pair_grow_wide(CK_YUV_PAIR_ARGS) noexcept {
    scaled_rows<ScaledKind::kGrowWide>(nullptr, nullptr, dst_row0, nullptr, dst_row1, d, y_row0,
                                       y_row1, u_row, v_row, phase, s, tables);
  }
  template <ScaledKind kKind>
  static void interp_scaled(CK_YUV_INTERP_ARGS) noexcept {
    if (kKind == ScaledKind::kShrink && shrinks_far(d, s)) {
      YuvRowKernels<Px, kHue, Src>::interp_shrink(prev_row, between_row, dst_row0, mid_row,
                                                  dst_row1, d, y_row0, y_row1, u_row, v_row, phase,
                                                  s, tables);
      return;
    }
    const bool lower = dst_row1 && mid_row;
    const bool upper = between_row && prev_row;
    scaled_rows<kKind>(upper ? prev_row : nullptr, upper ? between_row : nullptr, dst_row0,
                       lower ? mid_row : nullptr, lower ? dst_row1 : nullptr, d, y_row0, y_row1,
                       u_row, v_row, phase, s, tables);
  }

  // Fills this layout's and family's slots of source layout `kind`.
  static void install(YuvRgbKernels& k, YuvSourceKind kind, int32_t output) noexcept {
    YuvPairByClass& pair =
        kind == SRC_PLANAR8 ? k.pair[kHue][output] : k.source_pair[kind - 1][kHue][output];
    YuvInterpByClass& interp =
        kind == SRC_PLANAR8 ? k.interp[kHue][output] : k.source_interp[kind - 1][kHue][output];
    pair[SCALE_COPY] = &pair_copy;
    pair[SCALE_DOUBLE] = &pair_double;
    pair[SCALE_GROW] = &pair_grow;
    pair[SCALE_GROW_WIDE] = &pair_grow_wide;
    interp[SCALE_COPY] = &interp_copy;
    interp[SCALE_DOUBLE] = &interp_double;
    interp[SCALE_GROW] = &interp_scaled<ScaledKind::kGrow>;
    interp[SCALE_GROW_WIDE] = &interp_scaled<ScaledKind::kGrowWide>;
    if constexpr (kShrinkPays<Out>) {
      pair[SCALE_SHRINK] = &pair_shrink;
      interp[SCALE_SHRINK] = &interp_scaled<ScaledKind::kShrink>;
    }
  }
};

// The output index of a layout's slots: its format index, or AR30's.
template <class Out>
constexpr int32_t output_index() {
  if constexpr (std::is_same_v<typename Out::Px, Ar30>) {
    return kYuvAr30Output;
  } else {
    return Out::Px::kFormat;
  }
}

template <class Terms, class Out>
void install_layout(YuvRgbKernels& k, YuvSourceKind kind) noexcept {
  constexpr int32_t output = output_index<Out>();
  Converters<Out, false, Terms>::install(k, kind, output);
  Converters<Out, true, Terms>::install(k, kind, output);
}

// Fills the vector slots of every layout and both families of source layout `kind`
// (AR30 too from 10-bit samples) with converters whose sums come from Terms.
template <class Terms>
void install_layouts(YuvRgbKernels& k, YuvSourceKind kind = SRC_PLANAR8) noexcept {
  install_layout<Terms, Out32<Rgb32, false>>(k, kind);
  install_layout<Terms, Out32<Bgr32, true>>(k, kind);
  install_layout<Terms, Out24>(k, kind);
  install_layout<Terms, Out16<Rgb565, 6>>(k, kind);
  install_layout<Terms, Out16<Rgb555, 5>>(k, kind);
  install_layout<Terms, OutPalette>(k, kind);
  if constexpr (Terms::Source::kFraction > 0) install_layout<Terms, Out30>(k, kind);
}
