// Worked examples of RGB to RGB conversion: the position and row walks, the 2x middle
// row, single-pixel transforms and averages, and the calls the vertical drivers make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace rgbtest {
namespace {

// Source pixel i has blue 4i (rgb32, raw copy), so a destination value v shows the
// half-step element v / 2: P(i) gives 2i, the average of P(i) and P(i + 1) gives 2i + 1.
struct WalkCase {
  bool vertical;
  int d, s;
  std::vector<uint32_t> elements;
};

TEST(Walks, PositionsAndRowsShowTheDocumentedElements) {
  const WalkCase cases[] = {
      {false, 3, 4, {0, 2, 6}},
      {false, 4, 10, {0, 4, 8, 14}},
      {false, 1, 9, {0}},
      {false, 5, 4, {0, 2, 4, 4, 6}},
      {false, 7, 4, {0, 2, 2, 4, 4, 6, 6}},
      {false, 2, 1, {0, 0}},
      {false, 4, 2, {0, 1, 2, 2}},
      {false, 13, 4, {0, 1, 1, 2, 2, 3, 4, 4, 5, 6, 6, 6, 6}},
      {false, 7, 3, {0, 1, 2, 3, 3, 4, 4}},
      {false, 10, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {true, 3, 4, {0, 2, 6}},
      {true, 4, 10, {0, 4, 8, 14}},
      {true, 5, 4, {0, 2, 4, 4, 6}},
      {true, 8, 4, {0, 1, 2, 3, 4, 5, 6, 6}},
      {true, 13, 4, {0, 1, 1, 2, 2, 3, 4, 4, 5, 6, 6, 6, 6}},
      {true, 10, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.vertical ? "rows " : "columns ") << c.d << " from " << c.s);
    std::vector<uint32_t> src(c.s), dst(c.d);
    for (int i = 0; i < c.s; ++i) src[i] = 4 * i;
    const int32_t dw = c.vertical ? 1 : c.d, dh = c.vertical ? c.d : 1;
    const int32_t sw = c.vertical ? 1 : c.s, sh = c.vertical ? c.s : 1;
    const SurfaceWindow d{dst.data(), dw, dh, 4 * dw, 0, 0, dw, dh};
    const SurfaceWindow s{src.data(), sw, sh, 4 * sw, 0, 0, sw, sh};
    ASSERT_EQ(rgb32_to_rgb32(d, s), 0);
    for (uint32_t& v : dst) v /= 2;
    EXPECT_EQ(dst, c.elements);
  }
}

// 4 x 4 from 2 x 2 rgb32: the middle row's odd positions average the middle pixels
// beside them (0, 0, 1, 1), not the rows above and below (which would give 0, 1, 1, 1).
TEST(Walks, DoubledMiddleRowAveragesItsOwnNeighbours) {
  uint32_t src[2][2] = {{0, 0}, {1, 3}};
  uint32_t dst[4][4];
  const SurfaceWindow d{dst, 4, 4, 16, 0, 0, 4, 4};
  const SurfaceWindow s{src, 2, 2, 8, 0, 0, 2, 2};
  ASSERT_EQ(rgb32_to_rgb32(d, s), 0);
  const uint32_t want[4][4] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {1, 2, 3, 3}, {1, 2, 3, 3}};
  for (int r = 0; r < 4; ++r) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(dst[r][j], want[r][j]) << "row " << r << " col " << j;
  }
}

// One row per case: source bytes of S pixels into D pixels, expected destination bytes.
struct PixelCase {
  const char* what;
  WindowConverterFn entry;
  int src_bpp, dst_bpp, s, d;
  std::vector<uint8_t> src, want;
};

TEST(Pixels, TransformsAndAveragesKeepTheDocumentedBits) {
  // clang-format off
  const PixelCase cases[] = {
      {"5-6-5 all ones widens without replication", rgb565_to_rgb32, 2, 4, 1, 1,
       {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8, 0x00}},
      {"5-5-5 spare bit alone is black", rgb555_to_rgb32, 2, 4, 1, 1,
       {0x00, 0x80}, {0, 0, 0, 0}},
      {"rgb32 raw copy keeps bits 24-31", rgb32_to_rgb32, 4, 4, 1, 1,
       {0x56, 0x34, 0x12, 0xFF}, {0x56, 0x34, 0x12, 0xFF}},
      {"bgr32 exchanges red and blue and clears bits 24-31", rgb32_to_bgr32, 4, 4, 1, 1,
       {0x56, 0x34, 0x12, 0xFF}, {0x12, 0x34, 0x56, 0x00}},
      {"rgb32 average of spare bytes 255 and 15 is 15", rgb32_to_rgb32, 4, 4, 2, 4,
       {0, 0, 0, 0xFF, 0, 0, 0, 0x0F},
       {0, 0, 0, 0xFF, 0, 0, 0, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0, 0x0F}},
      {"5-6-5 average of red and black has red 15", rgb565_to_rgb565, 2, 2, 2, 4,
       {0x00, 0xF8, 0x00, 0x00}, {0x00, 0xF8, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00}},
      {"5-5-5 average keeps a spare bit both have", rgb555_to_rgb555, 2, 2, 2, 4,
       {0x1F, 0x80, 0x01, 0x80}, {0x1F, 0x80, 0x10, 0x80, 0x01, 0x80, 0x01, 0x80}},
      {"5-5-5 into 5-6-5 shifts green left by one", rgb555_to_rgb565, 2, 2, 1, 1,
       {0xFF, 0x7F}, {0xDF, 0xFF}},
      {"5-6-5 into 5-5-5 drops the lowest green bit", rgb565_to_rgb555, 2, 2, 1, 1,
       {0xFF, 0xFF}, {0xFF, 0x7F}},
      {"24-bit bytes B G R", rgb24_to_rgb32, 3, 4, 1, 1,
       {0x11, 0x22, 0x33}, {0x11, 0x22, 0x33, 0x00}},
      {"32-bit narrows to 5-6-5 by truncation", rgb32_to_rgb565, 4, 2, 1, 1,
       {0x07, 0x03, 0xFF, 0xFF}, {0x00, 0xF8}},
  };
  // clang-format on
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> src(c.src), dst(c.want.size() + 4, 0xEE);
    // Pitches rounded up to a multiple of 4; one row each.
    const SurfaceWindow d{dst.data(), c.d, 1, (c.d * c.dst_bpp + 3) & ~3, 0, 0, c.d, 1};
    const SurfaceWindow s{src.data(), c.s, 1, (c.s * c.src_bpp + 3) & ~3, 0, 0, c.s, 1};
    ASSERT_EQ(c.entry(d, s), 0);
    EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + c.want.size()), c.want);
    EXPECT_EQ(dst[c.want.size()], 0xEE) << "wrote past the row";
  }
}

// 8-bit into 8-bit copies slots as they are, even when two slots hold one colour; the
// pixel between two slots at 2x comes from the inverse map.
TEST(Pixels, PaletteSlotsCopyUnchangedAndAverageThroughTheMap) {
  std::vector<uint32_t> colors(256), slots(256);
  for (uint32_t k = 0; k < 256; ++k) {
    colors[k] = k < 128 ? 0x00000000u : 0x00FFFFFFu;  // black in 0..127, white in 128..255
    slots[k] = k;
  }
  ck::set_palette(256, colors.data(), slots.data());
  uint8_t src[4] = {5, 200, 0, 0};
  uint8_t dst[4] = {};
  const SurfaceWindow s{src, 2, 1, 4, 0, 0, 2, 1};
  const SurfaceWindow d1{dst, 2, 1, 4, 0, 0, 2, 1};
  ASSERT_EQ(rgb8_to_rgb8(d1, s), 0);
  EXPECT_EQ(dst[0], 5);
  EXPECT_EQ(dst[1], 200);
  const SurfaceWindow d2{dst, 4, 1, 4, 0, 0, 4, 1};
  ASSERT_EQ(rgb8_to_rgb8(d2, s), 0);
  // Mean of black and white is (127, 127, 127), cell (7, 7, 7) at (112, 112, 112): nearer
  // to black, and the first black entry is slot 0.
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{5, 0, 200, 200}));
  install_test_palette();
}

// Recording fakes for the vertical drivers. Destination rows hold one 32-bit label:
// the converter writes 2i for source row i, the interpolator 2i into the new row and
// 2i - 1 into the middle row, so each row ends up naming the element it shows.
namespace fake {
std::vector<std::string> calls;
uint8_t* dst_start;
const uint8_t* src_start;
int32_t dst_pitch, src_pitch;
std::vector<int> source_uses;

int dst_index(const uint8_t* row) { return static_cast<int>((row - dst_start) / dst_pitch); }
int src_index(const uint8_t* row) {
  const int i = static_cast<int>((row - src_start) / src_pitch);
  ++source_uses.at(i);
  return i;
}
void label(uint8_t* row, uint32_t v) { std::memcpy(row, &v, 4); }
uint32_t label_of(const uint8_t* row) {
  uint32_t v;
  std::memcpy(&v, row, 4);
  return v;
}

void convert(uint8_t* dst, int32_t, const uint8_t* src, int32_t,
             const ck::ConvertTables&) noexcept {
  const int i = src_index(src);
  std::ostringstream call;
  call << "c" << dst_index(dst) << "<" << i;
  calls.push_back(call.str());
  label(dst, 2 * i);
}
void interpolate(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t, const uint8_t* src,
                 int32_t, const ck::ConvertTables&) noexcept {
  const int i = src_index(src);
  std::ostringstream call;
  call << "i" << dst_index(prev) << "," << dst_index(mid) << "," << dst_index(next) << "<" << i;
  calls.push_back(call.str());
  EXPECT_EQ(label_of(prev), 2u * (i - 1)) << "previous row shows the source row above";
  label(mid, 2 * i - 1);
  label(next, 2 * i);
}
}  // namespace fake

// Runs the driver of the class of d from s rows; returns the row labels.
std::vector<uint32_t> run_driver(int d, int s, bool bottom_up) {
  std::vector<uint32_t> rows(d, 0xDEADu);
  std::vector<uint32_t> src(s);
  fake::calls.clear();
  fake::source_uses.assign(s, 0);
  fake::dst_pitch = bottom_up ? -4 : 4;
  fake::src_pitch = bottom_up ? -4 : 4;
  fake::dst_start = reinterpret_cast<uint8_t*>(bottom_up ? &rows[d - 1] : &rows[0]);
  fake::src_start = reinterpret_cast<const uint8_t*>(bottom_up ? &src[s - 1] : &src[0]);
  ck::rgb_vertical_drivers[model::class_of(d, s)](
      fake::dst_start, 1, d, fake::dst_pitch, 4, fake::src_start, 1, s, fake::src_pitch, 4,
      &fake::convert, &fake::interpolate, ck::default_tables(), ck::kAllRows);
  if (bottom_up) std::reverse(rows.begin(), rows.end());
  return rows;
}

TEST(Drivers, RowsShowTheWalkAndConvertEachSourceRowOnce) {
  for (int bottom_up = 0; bottom_up < 2; ++bottom_up) {
    for (int s = 1; s <= 40; ++s) {
      for (int d = 1; d <= 100; ++d) {
        SCOPED_TRACE(testing::Message()
                     << d << " rows from " << s << (bottom_up ? " bottom-up" : ""));
        const std::vector<uint32_t> rows = run_driver(d, s, bottom_up);
        std::vector<uint32_t> want;
        for (const model::Element& e : model::walk(d, s)) want.push_back(2 * e.i + e.half);
        ASSERT_EQ(rows, want);
        for (int i = 0; i < s; ++i) ASSERT_LE(fake::source_uses[i], 1) << "source row " << i;
      }
    }
  }
}

// Calls as c<row><<source> and i<prev>,<mid>,<new><<source>.
TEST(Drivers, CallSequencesOfTheWorkedExamples) {
  struct Case {
    int d, s;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {3, 4, {"c0<0", "c1<1", "c2<3"}},
      {5, 4, {"c0<0", "c1<1", "c2<2", "c4<3"}},
      {8, 4, {"c0<0", "i0,1,2<1", "i2,3,4<2", "i4,5,6<3"}},
      {13, 4, {"c0<0", "i0,1,3<1", "i4,5,6<2", "i7,8,9<3"}},
      {10, 1, {"c0<0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " rows from " << c.s);
    run_driver(c.d, c.s, false);
    EXPECT_EQ(fake::calls, c.calls);
  }
}

}  // namespace
}  // namespace rgbtest
