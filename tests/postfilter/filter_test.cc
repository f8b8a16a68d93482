// The two plane filters against the reference model, their structural properties,
// rejected geometry, and running on several threads at once.
#include "postfilter/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chromakit.h"
#include "filter_model.h"
#include "postfilter/response.h"

namespace ck::test {
namespace {

using FilterFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, float);

struct Variant {
  const char* name;
  FilterFn fn;
  bool block_aware;
};
const Variant kVariants[] = {{"uniform", &FilterPlaneUniform, false},
                             {"block_aware", &FilterPlaneBlockAware, true}};

Samples random_samples(std::mt19937& rng, int32_t h, int32_t w, bool smooth) {
  Samples s{h, w, std::vector<uint8_t>(static_cast<size_t>(h) * w)};
  std::uniform_int_distribution<int32_t> any(0, 255), noise(-20, 20);
  const int32_t base = any(rng);
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t x = 0; x < w; ++x) {
      // Smooth planes: a slanted ramp with noise, so differences are mostly mid-sized.
      const int32_t v = smooth ? base + 3 * x - 2 * r + noise(rng) : any(rng);
      s.at(r, x) = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
  return s;
}

Samples flat_samples(int32_t h, int32_t w, uint8_t v) {
  return Samples{h, w, std::vector<uint8_t>(static_cast<size_t>(h) * w, v)};
}

// Runs one filter on a guarded copy of `s` and returns the result; fails the test on
// any byte written outside the samples.
Samples run_filter(const Variant& v, const Samples& s, int32_t pitch, float strength = 1.0f) {
  GuardedPlane plane(s.height, s.width, pitch);
  plane.fill(s);
  v.fn(plane.row0(), s.height, s.width, pitch, strength);
  EXPECT_EQ(plane.stray_writes(), 0u);
  return plane.read();
}

Samples model(const Variant& v, const Samples& s) {
  return model_filter(s, v.block_aware, response_uniform, response_block_edge);
}

void fill_table(std::mt19937& rng, int32_t* table, int32_t limit) {
  std::uniform_int_distribution<int32_t> entry(-limit, limit);
  for (int32_t d = -kResponseRange; d <= kResponseRange; ++d) table[d] = entry(rng);
}

// Both filters have made their first call (so their table builds are done) before
// a test sets tables; afterwards the built-in tables and a zero sharpness return.
class Filter : public ::testing::Test {
 protected:
  void SetUp() override { prime_filters(); }
  void TearDown() override { restore_builtin_state(); }
};

// Random planes, sizes, pitches (either sign, with slack) and tables against the
// model, for both filters. Heights and widths cluster around multiples of 8, so
// the block grid meets the last row and column in every phase. Table modes: the
// built-in tables, a SetSharpness table, random tables within kNarrowPeak, and
// random wide tables whose sums leave the clamp table's range.
TEST_F(Filter, MatchesModelOnRandomPlanes) {
  const int32_t heights[] = {16, 17, 23, 24, 25, 31, 32, 33, 39, 40, 41};
  const int32_t widths[] = {17, 18, 22, 23, 24, 25, 26, 31, 32, 33, 40, 41, 49, 57, 64, 65};
  const int32_t slacks[] = {0, 1, 3, 7, 16};
  for (int32_t seed = 0; seed < 160; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
    int32_t h = seed % 5 == 4 ? 16 + static_cast<int32_t>(rng() % 60) : pick(heights);
    int32_t w = seed % 5 == 3 ? 17 + static_cast<int32_t>(rng() % 300) : pick(widths);
    if (seed == 158) h = 16, w = kMaxFilterWidth;
    if (seed == 159) h = 17, w = kMaxFilterWidth - 1;
    const int32_t pitch = (w + pick(slacks)) * (rng() % 3 == 0 ? -1 : 1);
    const int32_t mode = seed % 4;
    switch (mode) {
      case 0:
        build_response_uniform(kUniformA, kUniformB, kUniformC);
        build_response_block_edge();
        break;
      case 1:
        set_sharpness(std::uniform_real_distribution<float>(-2.0f, 4.0f)(rng), 0);
        break;
      case 2:
        fill_table(rng, response_uniform, kNarrowPeak);
        fill_table(rng, response_block_edge, kNarrowPeak);
        break;
      case 3:
        fill_table(rng, response_uniform, 2000);
        fill_table(rng, response_block_edge, 400);
        response_uniform[rng() % 256] = kResponseLimit;
        response_block_edge[-static_cast<int32_t>(rng() % 256)] = -kResponseLimit;
        break;
    }
    const Samples input = random_samples(rng, h, w, seed % 3 == 1);
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(testing::Message() << v.name << " seed " << seed << " H " << h << " W " << w
                                      << " pitch " << pitch << " tables " << mode);
      EXPECT_TRUE(run_filter(v, input, pitch) == model(v, input));
    }
  }
}

// A flat plane stays flat, and the outer rows and columns never change, whatever
// the tables (wide odd tables here, which clamp almost every interior sample).
TEST_F(Filter, FlatPlanesAndBordersStay) {
  std::mt19937 rng(7);
  fill_table(rng, response_uniform, 500);
  fill_table(rng, response_block_edge, 500);
  for (int32_t* t : {response_uniform, response_block_edge}) {
    for (int32_t d = 1; d <= kResponseRange; ++d) t[-d] = -t[d];
    t[0] = 0;
  }
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    for (uint8_t value : {0, 1, 128, 255}) {
      const Samples flat = flat_samples(24, 33, value);
      EXPECT_TRUE(run_filter(v, flat, 40) == flat) << int(value);
    }
    for (auto [h, w] : {std::pair{16, 17}, {24, 25}, {37, 90}}) {
      const Samples input = random_samples(rng, h, w, false);
      const Samples out = run_filter(v, input, -w);
      for (int32_t r = 0; r < h; ++r) {
        EXPECT_EQ(out.at(r, 0), input.at(r, 0));
        EXPECT_EQ(out.at(r, w - 1), input.at(r, w - 1));
      }
      for (int32_t x = 0; x < w; ++x) {
        EXPECT_EQ(out.at(0, x), input.at(0, x));
        EXPECT_EQ(out.at(h - 1, x), input.at(h - 1, x));
      }
    }
  }
}

// One sample raised (or lowered) by d on a flat background: it moves by four
// responses to d, each interior diagonal neighbour by minus one, and nothing else
// moves. Off the grid both filters use `response_uniform`; on a block-grid row the
// block-aware filter uses `response_block_edge` for all four squares. The last
// interior sample of a plane with H and W - 1 multiples of 8 is filtered too.
TEST_F(Filter, SingleRaisedSample) {
  struct Case {
    int32_t background, d, r, x;
    bool block_aware;
    bool edge_table;  // all four squares use the block-edge table
  };
  constexpr int32_t kH = 24, kW = 33;
  const Case cases[] = {
      {60, 100, 4, 4, false, false},   {60, 100, 4, 4, true, false},
      {100, 9, 12, 20, false, false},  {100, 30, 12, 20, true, false},
      {128, 120, 5, 5, false, false},   // sum above 255: clamps to 255
      {128, -120, 5, 5, false, false},  // sum below 0: clamps to 0
      {60, 100, 8, 4, false, false},   {60, 100, 8, 4, true, true},
      {60, -55, 12, 16, true, true},  // block-edge sum below 0
      {100, 140, 16, 8, true, true},  // block-edge sum above 255
      {60, 100, 1, 8, true, true},     {60, 100, kH - 2, kW - 2, false, false},
  };
  for (const Case& c : cases) {
    const Variant& v = kVariants[c.block_aware];
    SCOPED_TRACE(testing::Message() << v.name << " background " << c.background << " d " << c.d
                                    << " at " << c.r << "," << c.x);
    Samples input = flat_samples(kH, kW, static_cast<uint8_t>(c.background));
    input.at(c.r, c.x) = static_cast<uint8_t>(c.background + c.d);
    const int32_t response = (c.edge_table ? response_block_edge : response_uniform)[c.d];
    const Samples out = run_filter(v, input, kW);
    Samples expected = input;
    expected.at(c.r, c.x) =
        static_cast<uint8_t>(std::clamp(c.background + c.d + 4 * response, 0, 255));
    for (auto [dr, dx] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}) {
      const int32_t r = c.r + dr, x = c.x + dx;
      if (r > 0 && r < kH - 1 && x > 0 && x < kW - 1) {
        expected.at(r, x) = static_cast<uint8_t>(std::clamp(c.background - response, 0, 255));
      }
    }
    EXPECT_TRUE(out == expected);
  }
  EXPECT_EQ(response_uniform[9], 0);  // the cases above include a zero response
  EXPECT_NE(response_uniform[100], response_block_edge[100]);
}

// Every response moves value between two samples of the same colour of a
// checkerboard, so with no clamping and flat outer two rings (no response touches a
// border sample) each colour's sum is unchanged.
TEST_F(Filter, ConservesCheckerboardSums) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> inner(100, 155);  // +-4 x 25 stays in 0..255
  auto odd_table = [&](int32_t* t) {
    std::uniform_int_distribution<int32_t> entry(-25, 25);
    for (int32_t d = 1; d <= kResponseRange; ++d) t[-d] = -(t[d] = entry(rng));
    t[0] = 0;
  };
  for (int32_t pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      odd_table(response_uniform);
      odd_table(response_block_edge);
    } else {
      // Default uniform table (peak 25) with the block-edge table limited to match.
      for (int32_t d = -kResponseRange; d <= kResponseRange; ++d)
        response_block_edge[d] = std::clamp(response_block_edge[d], -25, 25);
    }
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(testing::Message() << v.name << " pass " << pass);
      const int32_t h = 29, w = 43;
      Samples input = flat_samples(h, w, 128);
      for (int32_t r = 2; r < h - 2; ++r)
        for (int32_t x = 2; x < w - 2; ++x) input.at(r, x) = static_cast<uint8_t>(inner(rng));
      const Samples out = run_filter(v, input, w + 5);
      int64_t sums_in[2] = {0, 0}, sums_out[2] = {0, 0};
      for (int32_t r = 0; r < h; ++r) {
        for (int32_t x = 0; x < w; ++x) {
          sums_in[(r + x) & 1] += input.at(r, x);
          sums_out[(r + x) & 1] += out.at(r, x);
        }
      }
      EXPECT_EQ(sums_in[0], sums_out[0]);
      EXPECT_EQ(sums_in[1], sums_out[1]);
      EXPECT_FALSE(out == input);
    }
  }
}

// With `response_uniform` all zero (its state before the first FilterPlaneUniform
// or SetSharpness), the block-aware filter moves only samples that touch a
// block-edge square: rows 1, 7, 8, 9, 15, 16, 17, ... or columns 7, 8, 9, 15, ...
TEST_F(Filter, BlockAwareWithZeroUniformTableTouchesOnlyGridSamples) {
  response_uniform_storage.fill(0);
  std::mt19937 rng(3);
  const Samples input = random_samples(rng, 41, 50, false);
  const Samples out = run_filter(kVariants[1], input, 50);
  auto on_grid = [](int32_t i) { return i % 8 == 7 || i % 8 == 0 || i % 8 == 1; };
  int32_t moved_on_grid = 0;
  for (int32_t r = 0; r < input.height; ++r) {
    for (int32_t x = 0; x < input.width; ++x) {
      const bool touches = r == 1 || on_grid(r) || (x >= 7 && on_grid(x));
      if (!touches) {
        EXPECT_EQ(out.at(r, x), input.at(r, x)) << r << "," << x;
      } else {
        moved_on_grid += out.at(r, x) != input.at(r, x);
      }
    }
  }
  EXPECT_GT(moved_on_grid, 200);
  // The uniform filter with the same zero table changes nothing.
  EXPECT_TRUE(run_filter(kVariants[0], input, 50) == input);
}

// Geometry the filters reject, and strengths inside the off gate, leave every byte
// of the buffer as it was; the smallest accepted planes are filtered.
TEST_F(Filter, RejectsBadGeometryAndGatedStrength) {
  struct Case {
    const char* what;
    int32_t h, w, pitch;
    float strength;
    bool null_plane;
    bool filters;
  };
  const Case cases[] = {
      {"height 15", 15, 40, 40, 1.0f, false, false},
      {"height 0", 0, 40, 40, 1.0f, false, false},
      {"width 16", 20, 16, 16, 1.0f, false, false},
      {"width -5", 20, -5, 40, 1.0f, false, false},
      {"width 4097", 16, kMaxFilterWidth + 1, kMaxFilterWidth + 1, 1.0f, false, false},
      {"pitch 0", 20, 40, 0, 1.0f, false, false},
      {"pitch below width", 20, 40, 39, 1.0f, false, false},
      {"negative pitch below width", 20, 40, -39, 1.0f, false, false},
      {"null plane", 20, 40, 40, 1.0f, true, false},
      {"strength 0", 20, 40, 40, 0.0f, false, false},
      {"strength -0", 20, 40, 40, -0.0f, false, false},
      {"strength inside gate", 20, 40, 40, 0.0009f, false, false},
      {"negative strength inside gate", 20, 40, 40, -0.0009f, false, false},
      {"strength just outside gate", 20, 40, 40, 0.001f, false, true},
      {"negative strength", 20, 40, 40, -3.0f, false, true},
      {"smallest plane", 16, 17, 17, 1.0f, false, true},
      {"negative pitch", 16, 17, -20, 1.0f, false, true},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(testing::Message() << v.name << ": " << c.what);
      const int32_t h = std::max(c.h, 1), w = std::max(c.w, 1);
      GuardedPlane plane(h, w, c.pitch == 0 ? w : c.pitch);
      const Samples input = random_samples(rng, h, w, true);
      plane.fill(input);
      const std::vector<uint8_t> before = plane.bytes();
      v.fn(c.null_plane ? nullptr : plane.row0(), c.h, c.w, c.pitch, c.strength);
      if (c.filters) {
        EXPECT_TRUE(plane.read() == model(v, input));
        EXPECT_FALSE(plane.read() == input);
        EXPECT_EQ(plane.stray_writes(), 0u);
      } else {
        EXPECT_TRUE(plane.bytes() == before);
      }
    }
  }
}

// The working rows belong to each call, so the same filter may run on several
// planes at once.
TEST_F(Filter, ConcurrentCallsOnSeparatePlanes) {
  constexpr int32_t kThreads = 4, kRounds = 6, kH = 64, kW = 257;
  for (const Variant& v : kVariants) {
    std::vector<Samples> inputs, outputs(kThreads);
    for (int32_t t = 0; t < kThreads; ++t) {
      std::mt19937 rng(100 + t);
      inputs.push_back(random_samples(rng, kH, kW, t % 2 == 0));
    }
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int32_t round = 0; round < kRounds; ++round) {
          Samples s = inputs[t];
          v.fn(s.v.data(), kH, kW, kW, 1.0f);
          if (round == 0)
            outputs[t] = s;
          else if (!(s == outputs[t]))
            outputs[t].v.clear();
        }
      });
    }
    for (auto& th : threads) th.join();
    for (int32_t t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(outputs[t] == model(v, inputs[t])) << v.name << " thread " << t;
    }
  }
}

}  // namespace
}  // namespace ck::test
