// The vertical drivers with recording converters: the calls of the worked examples
// (lone rows, aligned pairs, interpolation, null thrown-away rows) and, for every
// small geometry, which source row or midpoint each destination row ends up showing.
#include <string>

#include "harness.h"
#include "reference_model.h"
#include "yuv_to_rgb/kernels.h"

namespace yuvtest {
namespace {

constexpr int32_t kD = 3;  // destination pixels, 32-bit
constexpr ptrdiff_t kPitch = 16;
constexpr ptrdiff_t kLumaPitch = 8;
constexpr ptrdiff_t kChromaPitch = 4;

// What the fake converters see. They write into every row they are given a label
// byte, 1 + the half position the row shows, and record the call.
struct Recorder {
  uint8_t* rows;  // destination row 0
  const uint8_t* luma;
  const uint8_t* chroma;
  std::string calls;
};
Recorder rec;

// A letter and a number, appended in place: GCC 12 at -O3 warns falsely (-Wrestrict)
// on `"literal" + std::string`.
std::string tag(char letter, int64_t n) {
  std::string s(1, letter);
  s += std::to_string(n);
  return s;
}

std::string row_name(const uint8_t* p) { return p ? tag('D', (p - rec.rows) / kPitch) : "-"; }
int64_t luma_row(const uint8_t* p) { return (p - rec.luma) / kLumaPitch; }
void label(uint8_t* row, int64_t h) {
  if (row) std::fill(row, row + kD * 4, static_cast<uint8_t>(h + 1));
}

void fake_pair(uint8_t* r0, uint8_t* r1, int32_t d, const uint8_t* y0, const uint8_t* y1,
               const uint8_t* u, const uint8_t* /*v*/, int32_t /*phase*/, int32_t /*s*/,
               const ck::ConvertTables& /*tables*/) noexcept {
  EXPECT_EQ(d, kD);
  const int64_t k = luma_row(y0);
  const std::string c = " c" + std::to_string((u - rec.chroma) / kChromaPitch);
  if (r1) {
    EXPECT_EQ(luma_row(y1), k + 1);
    rec.calls += "pair " + row_name(r0) + " " + row_name(r1) + " y" + std::to_string(k) + c + "; ";
  } else {
    EXPECT_EQ(y1, y0);  // a lone row passes its luma row twice
    rec.calls += "lone " + row_name(r0) + " y" + std::to_string(k) + c + "; ";
  }
  label(r0, 2 * k);
  label(r1, 2 * k + 2);
}

void fake_interp(const uint8_t* prev, uint8_t* between, uint8_t* r0, uint8_t* mid, uint8_t* r1,
                 int32_t d, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                 const uint8_t* /*v*/, int32_t /*phase*/, int32_t /*s*/,
                 const ck::ConvertTables& /*tables*/) noexcept {
  EXPECT_EQ(d, kD);
  const int64_t k = luma_row(y0);
  EXPECT_EQ(luma_row(y1), r1 ? k + 1 : k);
  rec.calls += "interp " + row_name(prev) + " " + row_name(between) + " " + row_name(r0) + " " +
               row_name(mid) + " " + row_name(r1) + " y" + std::to_string(k) + " c" +
               std::to_string((u - rec.chroma) / kChromaPitch) + "; ";
  label(between, 2 * k - 1);
  label(r0, 2 * k);
  label(mid, 2 * k + 1);
  label(r1, 2 * k + 2);
}

// Runs the driver of class c over DY x kD pixels from SY source rows starting at
// src_y, with one guard row above and below. Returns the shown rows as "s0 m0 ...",
// or "?" for a row left unwritten; fails if a guard row was written.
std::string run_driver(ScaleClass c, int32_t dy, int32_t sy, int32_t src_y) {
  std::vector<uint8_t> dst(size_t(dy + 2) * kPitch, 0);
  std::vector<uint8_t> luma(size_t(sy) * kLumaPitch), chroma(size_t(sy / 2 + 2) * kChromaPitch);
  rec = {dst.data() + kPitch, luma.data(), chroma.data(), ""};
  yuv_rgb_vertical_drivers[c](rec.rows, kD, dy, kPitch, 4, luma.data(), chroma.data(),
                              chroma.data(), 0, src_y, kD, sy, kLumaPitch, kChromaPitch, &fake_pair,
                              &fake_interp, ck::default_tables(), ck::kAllRows);
  for (int32_t i = 0; i < kPitch; ++i) {
    EXPECT_EQ(dst[size_t(i)], 0) << "row above written";
    EXPECT_EQ(dst[size_t((dy + 1) * kPitch + i)], 0) << "row below written";
  }
  std::string shown;
  for (int32_t r = 0; r < dy; ++r) {
    const uint8_t* row = rec.rows + r * kPitch;
    const int32_t h = row[0] - 1;
    const bool uniform = std::all_of(row, row + kD * 4, [&](uint8_t b) { return b == row[0]; });
    const std::string name = !uniform ? std::string("!")
                             : h < 0  ? std::string("?")
                                      : tag(h % 2 ? 'm' : 's', h / 2);
    if (r) shown += ' ';
    shown += name;
  }
  return shown;
}

std::string names(const std::vector<int64_t>& list) {
  std::string out;
  for (int64_t h : list)
  {
    if (!out.empty()) out += ' ';
    out += tag(h % 2 ? 'm' : 's', h / 2);
  }
  return out;
}

TEST(VerticalDrivers, WorkedExamples) {
  struct Case {
    ScaleClass c;
    int32_t dy, sy, src_y;
    const char* rows;
    const char* calls;
  };
  const Case cases[] = {
      {SCALE_SHRINK, 3, 4, 0, "s0 s1 s3", "pair D0 D1 y0 c0; lone D2 y3 c1; "},
      {SCALE_SHRINK, 3, 4, 1, "s0 s1 s3", "lone D0 y0 c0; lone D1 y1 c1; lone D2 y3 c2; "},
      {SCALE_SHRINK, 4, 5, 1, "s0 s1 s2 s4", "lone D0 y0 c0; pair D1 D2 y1 c1; lone D3 y4 c2; "},
      {SCALE_COPY, 4, 4, 1, "s0 s1 s2 s3", "lone D0 y0 c0; pair D1 D2 y1 c1; lone D3 y3 c2; "},
      {SCALE_COPY, 3, 3, 0, "s0 s1 s2", "pair D0 D1 y0 c0; lone D2 y2 c1; "},
      {SCALE_GROW, 5, 3, 0, "s0 s1 s1 s2 s2", "pair D0 D1 y0 c0; lone D3 y2 c1; "},
      {SCALE_GROW, 5, 3, 1, "s0 s1 s1 s2 s2", "lone D0 y0 c0; pair D1 D3 y1 c1; "},
      {SCALE_DOUBLE, 8, 4, 0, "s0 m0 s1 m1 s2 m2 s3 s3",
       "interp - - D0 D1 D2 y0 c0; interp D2 D3 D4 D5 D6 y2 c1; "},
      {SCALE_DOUBLE, 2, 1, 0, "s0 s0", "lone D0 y0 c0; "},
      {SCALE_DOUBLE, 6, 3, 1, "s0 m0 s1 m1 s2 s2", "lone D0 y0 c0; interp D0 D1 D2 D3 D4 y1 c1; "},
      {SCALE_DOUBLE, 6, 3, 0, "s0 m0 s1 m1 s2 s2",
       "interp - - D0 D1 D2 y0 c0; interp D2 D3 D4 - - y2 c1; "},
      {SCALE_GROW_WIDE, 9, 4, 0, "s0 m0 s1 m1 s2 s2 m2 s3 s3",
       "interp - - D0 D1 D2 y0 c0; interp D2 D3 D4 D6 D7 y2 c1; "},
      {SCALE_GROW_WIDE, 8, 2, 0, "s0 s0 m0 m0 s1 s1 s1 s1", "interp - - D0 D2 D4 y0 c0; "},
      {SCALE_GROW_WIDE, 5, 1, 1, "s0 s0 s0 s0 s0", "lone D0 y0 c0; "},
      // Odd ends: the last row is interpolated alone, under its midpoint row.
      {SCALE_GROW_WIDE, 7, 3, 0, "s0 m0 s1 m1 m1 s2 s2",
       "interp - - D0 D1 D2 y0 c0; interp D2 D3 D5 - - y2 c1; "},
      {SCALE_GROW_WIDE, 5, 2, 1, "s0 m0 s1 s1 s1", "lone D0 y0 c0; interp D0 D1 D2 - - y1 c1; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(class_name(c.c)) + " DY " + std::to_string(c.dy) + " SY " +
                 std::to_string(c.sy) + " src_y " + std::to_string(c.src_y));
    EXPECT_EQ(run_driver(c.c, c.dy, c.sy, c.src_y), c.rows);
    EXPECT_EQ(rec.calls, c.calls);
  }
}

// Every destination row is written once the driver returns, shows what the row list
// says, and the odd-end SCALE_GROW_WIDE rectangle ends on the last source row.
TEST(VerticalDrivers, RowsFollowTheRowListForEverySmallGeometry) {
  for (int32_t sy = 1; sy <= 24; ++sy) {
    for (int32_t dy = 1; dy <= 7 * sy + 3; ++dy) {
      const ScaleClass c = classify_scale(dy, sy);
      for (int32_t src_y = 0; src_y < 2; ++src_y) {
        const std::string want = names(model::row_list(c, dy, sy, src_y));
        ASSERT_EQ(run_driver(c, dy, sy, src_y), want)
            << class_name(c) << " DY " << dy << " SY " << sy << " src_y " << src_y << ": "
            << rec.calls;
        if (c != SCALE_SHRINK) {
          ASSERT_EQ(want.substr(want.rfind(' ') + 1), tag('s', sy - 1));
        }
      }
    }
  }
}

}  // namespace
}  // namespace yuvtest
