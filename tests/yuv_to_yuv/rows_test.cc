// The accelerated rows of every vector level (the portable rows at the plain level)
// against the plain rows: packed 4:2:2 rows and chroma splits of every length up to
// 300 and a few long ones, on random data at random (unaligned) addresses, with guard
// bytes around the outputs and inputs allocated to exactly the bytes a row may read.
// Byte-table rows (with and without hue terms) against their rule. Then NV12 -> I420
// with overlapping destination rows, whose bytes depend on the order of the writes, at
// every level.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/context_entries.h"
#include "core/setup.h"
#include "harness.h"
#include "model/cpu_levels.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::test {
namespace {

constexpr size_t kGuard = 64;

std::vector<int32_t> lengths() {
  std::vector<int32_t> out;
  for (int32_t n = 1; n <= 300; ++n) out.push_back(n);
  for (int32_t n : {1919, 1920, 4095}) out.push_back(n);
  return out;
}

struct RowCase {
  std::string name;
  PackedRow plain;
  PackedRow fast;
};
std::vector<RowCase> row_cases() {
  std::vector<RowCase> cases;
  for (const uint32_t level : ckmodel::available_levels()) {
    const YuvRowKernels& k = yuv_row_kernels(level);
    cases.push_back({"yuy2 " + ckmodel::level_name(level), &yuy2_row, k.yuy2});
    cases.push_back({"uyvy " + ckmodel::level_name(level), &uyvy_row, k.uyvy});
  }
  return cases;
}

TEST(PackedRows, AcceleratedRowsMatchThePlainLoop) {
  std::mt19937 rng(7);
  for (const RowCase& rc : row_cases()) {
    for (const int32_t width : lengths()) {
      SCOPED_TRACE(::testing::Message() << rc.name << " width " << width);
      // Each input starts at a random offset and ends exactly at its allocation's end.
      const size_t pairs = static_cast<size_t>(width / 2);
      const size_t oy = rng() % 64, ou = rng() % 64, ov = rng() % 64, od = kGuard + rng() % 64;
      const std::vector<uint8_t> y = random_bytes(oy + static_cast<size_t>(width), rng);
      const std::vector<uint8_t> u = random_bytes(ou + pairs, rng);
      const std::vector<uint8_t> v = random_bytes(ov + pairs, rng);
      std::vector<uint8_t> want = random_bytes(od + 4 * pairs + kGuard, rng);
      std::vector<uint8_t> got = want;
      rc.plain(y.data() + oy, u.data() + ou, v.data() + ov, want.data() + od, width);
      rc.fast(y.data() + oy, u.data() + ou, v.data() + ov, got.data() + od, width);
      ASSERT_EQ(want, got);
    }
  }
}

TEST(SplitRows, AcceleratedSplitsMatchThePlainLoop) {
  std::mt19937 rng(11);
  for (const uint32_t level : ckmodel::available_levels()) {
    const SplitRow fast = yuv_row_kernels(level).split_uv;
    for (const int32_t n : lengths()) {
      SCOPED_TRACE(::testing::Message() << ckmodel::level_name(level) << " samples " << n);
      const size_t len = static_cast<size_t>(n);
      const size_t oi = rng() % 64, ou = kGuard + rng() % 64, ov = kGuard + rng() % 64;
      const std::vector<uint8_t> uv = random_bytes(oi + 2 * len, rng);
      std::vector<uint8_t> want = random_bytes(ou + len + kGuard + ov + len + kGuard, rng);
      std::vector<uint8_t> got = want;
      auto run = [&](SplitRow split, std::vector<uint8_t>& out) {
        split(uv.data() + oi, out.data() + ou, out.data() + ou + len + kGuard + ov, n);
      };
      run(&split_uv_row, want);
      run(fast, got);
      ASSERT_EQ(want, got);
    }
  }
}

// Byte-table rows of every level against the rule itself: out = table[in], and with hue
// out = clamp(direct[a] + cross[b], 0, 255) over random 16-bit terms whose sums reach
// past both ends.
TEST(TableRows, EveryLevelMatchesTheRule) {
  std::mt19937 rng(17);
  std::vector<uint8_t> table = random_bytes(256, rng);
  HueTerms terms{};
  int16_t direct[256], cross[256];
  for (int32_t i = 0; i < 256; ++i) cross[i] = static_cast<int16_t>(static_cast<int32_t>(rng() % 700) - 350);
  for (int32_t i = 0; i < 256; ++i) {
    direct[i] = static_cast<int16_t>(static_cast<int32_t>(rng() % 1400) - 500);
    if (i % 37 == 0) direct[i] = static_cast<int16_t>(255 - cross[(i + 1) % 256]);
    const auto d = static_cast<uint16_t>(direct[i]), c = static_cast<uint16_t>(cross[i]);
    terms.direct_low[i] = static_cast<uint8_t>(d);
    terms.direct_high[i] = static_cast<uint8_t>(d >> 8);
    terms.cross_low[i] = static_cast<uint8_t>(c);
    terms.cross_high[i] = static_cast<uint8_t>(c >> 8);
  }
  for (const uint32_t level : ckmodel::available_levels()) {
    const YuvRowKernels& k = yuv_row_kernels(level);
    for (const int32_t n : lengths()) {
      SCOPED_TRACE(::testing::Message() << ckmodel::level_name(level) << " samples " << n);
      const size_t len = static_cast<size_t>(n), oa = rng() % 64, ob = rng() % 64;
      std::vector<uint8_t> a = random_bytes(oa + len, rng), b = random_bytes(ob + len, rng);
      for (size_t c = 0; c + 1 < len; c += 37) {  // sums of exactly 255
        a[oa + c] = static_cast<uint8_t>(c % 256 / 37 * 37);
        b[ob + c] = static_cast<uint8_t>((a[oa + c] + 1) % 256);
      }
      std::vector<uint8_t> want(kGuard + len + kGuard, 0x5A), mapped = want;
      for (size_t c = 0; c < len; ++c) {
        const int32_t sum = direct[a[oa + c]] + cross[b[ob + c]];
        want[kGuard + c] = static_cast<uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
        mapped[kGuard + c] = table[a[oa + c]];
      }
      std::vector<uint8_t> got(want.size(), 0x5A), got_mapped = got;
      k.map(table.data(), a.data() + oa, got_mapped.data() + kGuard, n);
      ASSERT_EQ(mapped, got_mapped);
      if (k.hue != nullptr) {  // levels without hue rows keep the sample loop
        k.hue(terms, a.data() + oa, b.data() + ob, got.data() + kGuard, n);
        ASSERT_EQ(want, got);
      }
    }
  }
}

// A destination pitch below the row width makes rows share bytes and, with two rows,
// the U row run into the V row: the last write wins, so every level must write in the
// plain order (U and V sample by sample).
TEST(SplitRows, OverlappingDestinationRowsMatchThePlainLevel) {
  ensure_setup();
  std::mt19937 rng(13);
  for (const int32_t width : {200, 264, 1032}) {
    const int32_t height = 2, src_pitch = width, dst_pitch = width / 2 + 4;
    const std::vector<uint8_t> src =
        random_bytes(static_cast<size_t>(src_pitch) * (height + height / 2), rng);
    const std::vector<uint8_t> start =
        random_bytes(static_cast<size_t>(dst_pitch) * height * 2 + 2 * kGuard, rng);
    auto convert = [&](uint32_t level) {
      const ckmodel::ScopedLevel scope(level);
      std::vector<uint8_t> out = start;
      const SurfaceWindow s{const_cast<uint8_t*>(src.data()), width, height, src_pitch,
                            0,  0,      width,  height};
      const SurfaceWindow d{out.data() + kGuard, width, height, dst_pitch, 0, 0, width, height};
      EXPECT_EQ(with_context::nv12_to_i420(default_tables(), d, s), 0);
      return out;
    };
    const std::vector<uint8_t> want = convert(CPU_PLAIN);
    for (const uint32_t level : ckmodel::vector_levels()) {
      SCOPED_TRACE(::testing::Message() << ckmodel::level_name(level) << " width " << width);
      EXPECT_EQ(want, convert(level));
    }
  }
}

}  // namespace
}  // namespace ck::test
