// The accelerated packed rows of every vector level (the portable rows at the plain
// level) against the plain rows, for every width 2..64, on random data at random (unaligned) addresses, with guard bytes after
// the output and inputs allocated to exactly the bytes a row may read.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "model/cpu_levels.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::test {
namespace {

struct RowCase {
  std::string name;
  PackedRow plain;
  PackedRow fast;
};
std::vector<RowCase> row_cases() {
  std::vector<RowCase> cases;
  for (const uint32_t level : ckmodel::available_levels()) {
    const PackedRowKernels& k = packed_row_kernels(level);
    cases.push_back({"yuy2 " + ckmodel::level_name(level), &yuy2_row, k.yuy2});
    cases.push_back({"uyvy " + ckmodel::level_name(level), &uyvy_row, k.uyvy});
  }
  return cases;
}

TEST(PackedRows, AcceleratedRowsMatchThePlainLoop) {
  std::mt19937 rng(7);
  constexpr size_t kGuard = 32;
  for (const RowCase& rc : row_cases()) {
    for (int32_t width = 2; width <= 64; ++width) {
      for (int32_t trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(::testing::Message() << rc.name << " width " << width << " trial " << trial);
        // Each input starts at a random offset and ends exactly at its allocation's end.
        const size_t pairs = static_cast<size_t>(width / 2);
        const size_t oy = rng() % 16, ou = rng() % 16, ov = rng() % 16, od = rng() % 16;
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
}

}  // namespace
}  // namespace ck::test
