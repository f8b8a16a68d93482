// The accelerated packed rows (vector and portable) against the plain rows, for every
// width 2..64, on random data at random (unaligned) addresses, with guard bytes after
// the output and inputs allocated to exactly the bytes a row may read.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "harness.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace ck::test {
namespace {

struct RowCase {
  const char* name;
  PackedRow plain;
  PackedRow fast;
};
const RowCase kRows[] = {
    {"yuy2_accelerated", &yuy2_row, &yuy2_row_accelerated},
    {"uyvy_accelerated", &uyvy_row, &uyvy_row_accelerated},
    {"yuy2_portable", &yuy2_row, &portable::yuy2_row},
    {"uyvy_portable", &uyvy_row, &portable::uyvy_row},
};

TEST(PackedRows, AcceleratedRowsMatchThePlainLoop) {
  std::mt19937 rng(7);
  constexpr size_t kGuard = 32;
  for (const RowCase& rc : kRows) {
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
