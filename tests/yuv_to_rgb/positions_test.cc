// The position lists of the five scale classes: the worked examples, an exhaustive
// comparison of the library's walks with the model's closed forms, and the
// SCALE_GROW_WIDE odd end that must finish on the last sample.
#include "yuv_to_rgb/positions.h"

#include <string>

#include "harness.h"
#include "reference_model.h"

namespace yuvtest {
namespace {

std::string names(const std::vector<int64_t>& list) {
  std::string out;
  for (int64_t h : list) {
    if (!out.empty()) out += ' ';
    out += h % 2 ? 'm' : 's';
    out += std::to_string(h / 2);
  }
  return out;
}

template <class Walk>
std::vector<int64_t> take(Walk walk, int32_t n) {
  std::vector<int64_t> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(walk.next());
  return out;
}

// The library's walk for one axis; whole_walk only matters for SCALE_GROW_WIDE.
std::vector<int64_t> library_list(ScaleClass c, int32_t d, int32_t s, bool odd_end,
                                  bool whole_walk = false) {
  switch (c) {
    case SCALE_SHRINK:
      return take(ShrinkWalk(d, s), d);
    case SCALE_COPY:
      return take(CopyWalk(), d);
    case SCALE_GROW:
      return take(GrowWalk(d, s, odd_end), d);
    case SCALE_DOUBLE:
      return take(DoubleWalk(s), d);
    case SCALE_GROW_WIDE:
      return take(GrowWideWalk(d, s, odd_end, whole_walk), d);
  }
  return {};
}

TEST(PositionLists, WorkedExamples) {
  struct Case {
    ScaleClass c;
    int32_t d, s, phase;
    bool whole_walk;
    const char* expected;
  };
  const Case cases[] = {
      {SCALE_SHRINK, 3, 4, 0, false, "s0 s1 s3"},
      {SCALE_SHRINK, 5, 8, 0, false, "s0 s1 s3 s5 s6"},
      {SCALE_SHRINK, 4, 16, 0, false, "s0 s3 s7 s11"},
      {SCALE_SHRINK, 1, 9, 1, false, "s0"},
      {SCALE_COPY, 3, 3, 1, false, "s0 s1 s2"},
      {SCALE_GROW, 4, 3, 0, false, "s0 s1 s2 s2"},
      {SCALE_GROW, 5, 3, 0, false, "s0 s1 s1 s2 s2"},
      {SCALE_GROW, 7, 4, 0, false, "s0 s1 s1 s2 s2 s3 s3"},
      {SCALE_DOUBLE, 8, 4, 1, false, "s0 m0 s1 m1 s2 m2 s3 s3"},
      {SCALE_DOUBLE, 2, 1, 0, false, "s0 s0"},
      {SCALE_GROW_WIDE, 9, 4, 0, false, "s0 m0 s1 m1 s2 s2 m2 s3 s3"},
      {SCALE_GROW_WIDE, 12, 4, 0, false, "s0 m0 m0 s1 m1 m1 s2 m2 m2 s3 s3 s3"},
      {SCALE_GROW_WIDE, 5, 1, 0, false, "s0 s0 s0 s0 s0"},
      {SCALE_GROW_WIDE, 4, 1, 1, false, "s0 s0 s0 s0"},
      {SCALE_GROW_WIDE, 8, 2, 0, true, "s0 s0 m0 m0 s1 s1 s1 s1"},
      // The odd-end tail goes on with the walk's step inside the last pair.
      {SCALE_GROW_WIDE, 7, 3, 0, false, "s0 m0 s1 m1 m1 s2 s2"},
      {SCALE_GROW_WIDE, 8, 3, 0, false, "s0 m0 s1 s1 m1 s2 s2 s2"},
  };
  for (const Case& c : cases) {
    const bool odd_end = (c.phase + c.s) % 2 == 1;
    EXPECT_EQ(names(library_list(c.c, c.d, c.s, odd_end, c.whole_walk)), c.expected)
        << class_name(c.c) << " D " << c.d << " S " << c.s << " phase " << c.phase;
    EXPECT_EQ(names(model::position_list(c.c, c.d, c.s, odd_end, c.whole_walk)), c.expected)
        << "model, " << class_name(c.c) << " D " << c.d << " S " << c.s;
  }
}

// The library's accumulator walks against the model's closed forms, for every class
// and every D, S up to 64 (and up to 8 S for SCALE_GROW_WIDE), both ends.
TEST(PositionLists, WalksMatchTheClosedFormsExhaustively) {
  for (int32_t s = 1; s <= 64; ++s) {
    for (int32_t d = 1; d <= 8 * s; ++d) {
      const ScaleClass c = classify_scale(d, s);
      if (c != SCALE_GROW_WIDE && d > 64) continue;
      for (bool odd_end : {false, true}) {
        for (bool whole : {false, true}) {
          if (whole && (c != SCALE_GROW_WIDE || s != 2 || odd_end)) continue;
          ASSERT_EQ(library_list(c, d, s, odd_end, whole),
                    model::position_list(c, d, s, odd_end, whole))
              << class_name(c) << " D " << d << " S " << s << " odd end " << odd_end;
        }
      }
    }
  }
}

// Every class but SCALE_SHRINK shows each sample (and each midpoint, where it has
// them) at least once, in order, and ends on the last sample; the drivers and the
// converters rely on it. The odd-end SCALE_GROW_WIDE tail stays within the last pair.
TEST(PositionLists, GrowingWalksShowEverySampleInOrderAndEndOnTheLast) {
  for (int32_t s = 1; s <= 80; ++s) {
    for (int32_t d = s + 1; d <= 12 * s + 5; ++d) {
      const ScaleClass c = classify_scale(d, s);
      for (bool odd_end : {false, true}) {
        const std::vector<int64_t> list = library_list(c, d, s, odd_end);
        const int64_t step = c == SCALE_GROW ? 2 : 1;
        ASSERT_EQ(list.front(), 0);
        ASSERT_EQ(list.back(), 2 * (s - 1)) << class_name(c) << " D " << d << " S " << s;
        for (size_t j = 1; j < list.size(); ++j) {
          ASSERT_TRUE(list[j] == list[j - 1] || list[j] == list[j - 1] + step)
              << class_name(c) << " D " << d << " S " << s << ": " << names(list);
        }
        if (c == SCALE_GROW_WIDE && odd_end && s >= 2) {
          const int64_t q = std::min<int64_t>((3 * d - d / 2 + 2 * d) / (2 * s), d);
          for (int64_t j = d - q; j < d; ++j)
            ASSERT_GE(list[size_t(j)], 2 * s - 4) << d << " " << s;
        }
      }
    }
  }
}

}  // namespace
}  // namespace yuvtest
