// The block loop of the gathered scaled rows (GatheredRows in each level's file),
// written once and included by each level's file inside its own namespace, as rows.h
// is, so that every level gets its own copy. Standard headers must already be
// included: this file includes nothing.
//
// Blocks whose positions advance by a whole even number of samples every few blocks
// (kBlock P S a multiple of D, as at exactly 3/4 or 2/3) repeat their gathers, shifted
// by that number: those of the first P blocks are kept and reused, up to kMostBlocks
// of them.
template <int32_t kBlock>
struct GatherPeriod {
  static constexpr int64_t kMostBlocks = 8;
  int64_t blocks = 0, units = 0;  // blocks 0: the gathers do not repeat soon enough

  static GatherPeriod of(int32_t d, int32_t s) noexcept {
    const int64_t span = kBlock * int64_t{s}, g = std::gcd(span, int64_t{d});
    GatherPeriod p{d / g, span / g};
    if (p.units & 1) {  // the chroma samples' parity alternates: two periods
      p.blocks *= 2;
      p.units *= 2;
    }
    return p.blocks <= kMostBlocks ? p : GatherPeriod{};
  }
};

// Calls block(j, g, n) for each block of a row of d positions: j its first position, n
// its positions (1..kBlock) and g its gathers. Those come from the level's walk, one
// block at a time (walk.next fills a Units with the block's units, gather_of makes the
// gathers from them), or, for the blocks of a repeating row before `closed`, where
// every position follows the walk's closed form, from the first period's gathers moved
// on by the samples of the periods between (shifted(g, samples)). walk.skip(periods,
// blocks, units) moves the walk on by whole periods.
template <int32_t kBlock, class Units, class Gather, class Walk, class GatherOf, class Shifted,
          class Block>
[[gnu::always_inline]] inline void gathered_blocks(int32_t d, int32_t s, int64_t closed, Walk& walk,
                                                   GatherOf&& gather_of, Shifted&& shifted,
                                                   Block&& block) noexcept {
  using Period = GatherPeriod<kBlock>;
  const Period period = Period::of(d, s);
  Gather kept[Period::kMostBlocks];
  int64_t walked = 0;     // blocks the walk has stepped over
  int64_t in_period = 0;  // block b is block in_period of period b / P, whose
  uint32_t shift = 0;     // gathers are those of the first period moved on by shift
  for (int32_t j = 0; j < d; j += kBlock) {
    const int64_t b = j / kBlock;
    Gather g;
    if (period.blocks > 0 && b >= period.blocks && int64_t{j} + kBlock <= closed) {
      g = shifted(kept[in_period], shift);
    } else {
      // The walk's own block: the first period's, or one past the closed form.
      if (walked < b) {
        const int64_t periods = period.blocks > 0 ? (b - walked) / period.blocks : 0;
        walk.skip(periods, period.blocks, period.units);
        walked += periods * period.blocks;
        for (Units skipped; walked < b; ++walked) walk.next(skipped);
      }
      Units units;
      walk.next(units);
      ++walked;
      g = gather_of(units);
      if (b < period.blocks) kept[b] = g;
    }
    if (++in_period == period.blocks) {
      in_period = 0;
      shift += static_cast<uint32_t>(period.units);
    }
    block(j, g, std::min(d - j, kBlock));
  }
}
