// Dispatcher checks of RGB to RGB conversion: every geometry rejection, the report for
// a pair without routines, the whole-picture RGB24 entry and 64-bit row addressing.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace rgbtest {
namespace {

// A valid 8 x 6 rgb32 destination and 6 x 5 rgb565 source, each with a 4 x 3 rectangle.
struct Request {
  std::vector<uint8_t> dst_mem = std::vector<uint8_t>(8 * 4 * 6, 0xAB);
  std::vector<uint8_t> src_mem = std::vector<uint8_t>(12 * 5, 0xCD);
  SurfaceWindow dst{dst_mem.data(), 8, 6, 32, 1, 2, 4, 3};
  SurfaceWindow src{src_mem.data(), 6, 5, 12, 2, 1, 4, 3};
};

TEST(Dispatch, RejectsBadGeometryWithoutTouchingEitherBuffer) {
  struct Case {
    const char* what;
    std::function<void(Request&)> change;
  };
  const Case cases[] = {
      {"null destination base", [](Request& q) { q.dst.base = nullptr; }},
      {"null source base", [](Request& q) { q.src.base = nullptr; }},
      {"destination base off by 2", [](Request& q) { q.dst.base = q.dst_mem.data() + 2; }},
      {"source base off by 1", [](Request& q) { q.src.base = q.src_mem.data() + 1; }},
      {"destination pitch 30", [](Request& q) { q.dst.pitch = 30; }},
      {"source pitch -14", [](Request& q) { q.src.pitch = -14; }},
      {"destination width 0", [](Request& q) { q.dst.width = 0; }},
      {"source height -1", [](Request& q) { q.src.height = -1; }},
      {"destination x -1", [](Request& q) { q.dst.x = -1; }},
      {"source y -1", [](Request& q) { q.src.y = -1; }},
      {"destination rectangle width 0", [](Request& q) { q.dst.dx = 0; }},
      {"source rectangle height 0", [](Request& q) { q.src.dy = 0; }},
      {"destination one column past the edge", [](Request& q) { q.dst.x = 5; }},
      {"source one row past the edge", [](Request& q) { q.src.y = 3; }},
      {"x + width wraps in 32 bits", [](Request& q) { q.dst.x = INT32_MAX - 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request q;
    c.change(q);
    const std::vector<uint8_t> dst_before = q.dst_mem, src_before = q.src_mem;
    EXPECT_EQ(rgb565_to_rgb32(q.dst, q.src), -1);
    EXPECT_EQ(q.dst_mem, dst_before);
    EXPECT_EQ(q.src_mem, src_before);
  }
}

TEST(Dispatch, AcceptsRectanglesOnTheEdgeAndNegativePitches) {
  Request q;
  q.dst.x = 4;  // ends exactly at the right edge
  q.src.y = 2;  // ends exactly at the bottom edge
  EXPECT_EQ(rgb565_to_rgb32(q.dst, q.src), 0);
  q.dst.pitch = -32;
  q.src.pitch = -12;
  EXPECT_EQ(rgb565_to_rgb32(q.dst, q.src), 0);
}

// A format pair without routines is reported on standard error, returns 1 and writes
// nothing; bad geometry is still reported as -1 first.
TEST(Dispatch, ReportsAPairWithoutRoutinesAndWritesNothing) {
  const std::pair<int32_t, int32_t> pairs[] = {{ck::FMT_RGB32, ck::FMT_BGR32},
                                               {ck::FMT_RGB565, 5},
                                               {5, ck::FMT_RGB24},
                                               {ck::FMT_RGB32, 7},
                                               {-1, ck::FMT_RGB32}};
  for (const auto& [dst_format, src_format] : pairs) {
    SCOPED_TRACE(testing::Message() << dst_format << " from " << src_format);
    Request q;
    const std::vector<uint8_t> dst_before = q.dst_mem;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ck::convert_rgb_to_rgb(ck::default_tables(), dst_format, q.dst, src_format, q.src),
              1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("driver != nullptr && converter != nullptr && interpolator != nullptr"),
              std::string::npos)
        << report;
    EXPECT_EQ(q.dst_mem, dst_before);

    q.dst.dx = 0;
    EXPECT_EQ(ck::convert_rgb_to_rgb(ck::default_tables(), dst_format, q.dst, src_format, q.src),
              -1);
  }
}

// Width 3: source rows (3 x 3 rounded up) and destination rows (4 x 3) are both 12
// bytes apart.
TEST(Dispatch, Rgb24FrameUsesPaddedSourceRows) {
  std::vector<uint8_t> src(24);
  for (size_t k = 0; k < src.size(); ++k) src[k] = static_cast<uint8_t>(k + 1);
  std::vector<uint32_t> dst(6, 0xDEADBEEF);
  ASSERT_EQ(Rgb24ToRgb32Frame(dst.data(), src.data(), 0, 0, 3, 2), 0);
  const std::vector<uint32_t> want{0x030201, 0x060504, 0x090807, 0x0F0E0D, 0x121110, 0x151413};
  EXPECT_EQ(dst, want);

  EXPECT_EQ(Rgb24ToRgb32Frame(nullptr, src.data(), 0, 0, 3, 2), -1);
  EXPECT_EQ(Rgb24ToRgb32Frame(dst.data(), src.data(), 0, 0, 0, 2), -1);
  EXPECT_EQ(Rgb24ToRgb32Frame(dst.data(), src.data(), 0, 0, INT32_MAX / 2, 1), -1);
}

// Rows 2^31 - 4 bytes apart: a row offset of y x pitch passes 2^32, which 32-bit
// arithmetic would wrap. Only the touched pages of the reservation are backed.
TEST(Dispatch, RowAddressesAreComputedIn64Bits) {
  const int32_t pitch = INT32_MAX - 3;
  const size_t span = 2 * static_cast<size_t>(pitch) + 64;
  void* mem = mmap(nullptr, span, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mem == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GB of address space";
  auto* base = static_cast<uint8_t*>(mem);
  uint32_t src[3] = {0x111111, 0x222222, 0x333333};
  for (const int32_t sign : {1, -1}) {
    SCOPED_TRACE(sign);
    const SurfaceWindow d{base, 2, 3, sign * pitch, 1, 0, 1, 3};
    const SurfaceWindow s{src, 1, 3, 4, 0, 0, 1, 3};
    ASSERT_EQ(rgb32_to_rgb32(d, s), 0);
    for (int r = 0; r < 3; ++r) {
      const uint8_t* row = base + static_cast<ptrdiff_t>(sign > 0 ? r : 2 - r) * pitch;
      uint32_t v;
      std::memcpy(&v, row + 4, 4);
      EXPECT_EQ(v, src[r]) << "row " << r;
    }
  }
  munmap(mem, span);
}

}  // namespace
}  // namespace rgbtest
