// The dispatcher's rejections, the three one-buffer layouts of the entry functions,
// the fast paths against the dispatcher, ConvertFrameFast's codes, and conversions on
// several threads at once.
#include <thread>

#include "frames.h"
#include "yuv_to_rgb/kernels.h"

namespace yuvtest {
namespace {

// Every rejection rule, one field broken at a time, against an accepted request: the
// result is -1 and the destination (guards included) is untouched.
TEST(Dispatcher, RejectsBadGeometryWithoutTouchingTheDestination) {
  // Each test adds its own offset to the base seed, so the tests draw separate random streams.
  Rng rng(base_seed() + 10);
  const Picture pic = Picture::random(rng, 16, 12);
  // Each case carries a label for the trace and a function that breaks at most one field of an
  // accepted request.
  struct Case {
    const char* what;
    void (*breaks)(SurfaceWindow&, PlanarSource&);
  };
  // The first entry must stay the do-nothing case, because the loop below decides acceptance by
  // comparing each case's function with cases[0].breaks.
  const Case cases[] = {
      {"accepted", [](SurfaceWindow&, PlanarSource&) {}},
      {"dst base not a multiple of 4",
       [](SurfaceWindow& d, PlanarSource&) { d.base = static_cast<uint8_t*>(d.base) + 2; }},
      {"dst pitch not a multiple of 4", [](SurfaceWindow& d, PlanarSource&) { d.pitch -= 2; }},
      {"luma base not a multiple of 4", [](SurfaceWindow&, PlanarSource& s) { s.luma += 1; }},
      {"luma pitch not a multiple of 4",
       [](SurfaceWindow&, PlanarSource& s) { s.luma_pitch += 2; }},
      {"dst width 0", [](SurfaceWindow& d, PlanarSource&) { d.width = 0; }},
      {"dst height negative", [](SurfaceWindow& d, PlanarSource&) { d.height = -1; }},
      {"src width 0", [](SurfaceWindow&, PlanarSource& s) { s.width = 0; }},
      {"src height 0", [](SurfaceWindow&, PlanarSource& s) { s.height = 0; }},
      {"dst x negative", [](SurfaceWindow& d, PlanarSource&) { d.x = -1; }},
      {"dst y negative", [](SurfaceWindow& d, PlanarSource&) { d.y = -1; }},
      {"dst dx 0", [](SurfaceWindow& d, PlanarSource&) { d.dx = 0; }},
      {"dst dy negative", [](SurfaceWindow& d, PlanarSource&) { d.dy = -2; }},
      {"src x negative", [](SurfaceWindow&, PlanarSource& s) { s.x = -1; }},
      {"src y negative", [](SurfaceWindow&, PlanarSource& s) { s.y = -2; }},
      {"src dx 0", [](SurfaceWindow&, PlanarSource& s) { s.dx = 0; }},
      {"src dy 0", [](SurfaceWindow&, PlanarSource& s) { s.dy = 0; }},
      {"dst x + dx past the width",
       [](SurfaceWindow& d, PlanarSource&) { d.x = d.width - d.dx + 1; }},
      {"dst y + dy past the height",
       [](SurfaceWindow& d, PlanarSource&) { d.y = d.height - d.dy + 1; }},
      {"src x + dx past the width",
       [](SurfaceWindow&, PlanarSource& s) { s.x = s.width - s.dx + 1; }},
      {"src y + dy past the height",
       [](SurfaceWindow&, PlanarSource& s) { s.y = s.height - s.dy + 1; }},
      {"x + dx wraps in 32 bits", [](SurfaceWindow& d, PlanarSource&) { d.x = INT32_MAX; }},
      {"luma pitch negative",
       [](SurfaceWindow&, PlanarSource& s) { s.luma_pitch = -s.luma_pitch; }},
      {"u pitch 0", [](SurfaceWindow&, PlanarSource& s) { s.u_pitch = 0; }},
      {"v pitch negative", [](SurfaceWindow&, PlanarSource& s) { s.v_pitch = -s.v_pitch; }},
      {"null dst base", [](SurfaceWindow& d, PlanarSource&) { d.base = nullptr; }},
      {"null luma plane", [](SurfaceWindow&, PlanarSource& s) { s.luma = nullptr; }},
      {"null u plane", [](SurfaceWindow&, PlanarSource& s) { s.u = nullptr; }},
      {"null v plane", [](SurfaceWindow&, PlanarSource& s) { s.v = nullptr; }},
  };
  // With the 9x7 window at (1,2) on a 12x10 surface, "dst x + dx past the width" sets x to 12 - 9
  // + 1 = 4, so 4 + 9 = 13 overruns by one; the source 11x9 at (3,1) of 16x12 likewise moves to x
  // = 6, reaching 17.
  for (PixelFormat f : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format_name(f)) + ": " + c.what);
      // One slack word and a random row order give a pitch that is a multiple of 4 but wider than
      // the row; for RGB32 that is (48 / 4 + 1) * 4 = 52 bytes, negated when bottom-up.
      Surface dst(f, 12, 10, 1, rng.coin());
      SurfaceWindow window = dst.window(1, 2, 9, 7);
      PlanarSource src = pic.planes(3, 1, 11, 9);
      c.breaks(window, src);
      // Only the first case leaves the request valid; every other one must be refused.
      const bool accepted = c.breaks == cases[0].breaks;
      EXPECT_EQ(planes_entry(f)(window, src), accepted ? 0 : -1);
      // A refused request must leave every byte at the sentinel with the guards intact, while the
      // accepted one must have written something.
      EXPECT_EQ(dst.untouched(), !accepted);
    }
  }
  // A 16-bit surface of odd width has a pitch that is only a multiple of 2.
  Surface odd(FMT_RGB565, 7, 4, 0, false);
  SurfaceWindow window = odd.window(0, 0, 7, 4);
  // The Surface rounds the 14-byte row up to a 16-byte pitch; forcing it back to 14 isolates the
  // pitch rule, since the base and every other field stay valid.
  window.pitch = 14;
  EXPECT_EQ(planes_to_rgb565(window, pic.planes(0, 0, 7, 4)), -1);
  EXPECT_TRUE(odd.untouched());
}

// The one-buffer layouts find their planes as the picture formats lay them out:
// each window entry gives exactly what the planes entry gives for those planes.
TEST(Dispatcher, OneBufferLayoutsFindTheirPlanes) {
  ScopedPalette palette;
  Rng rng(base_seed() + 11);
  constexpr int32_t kW = 20, kH = 11, kP = 20;  // H p = 220, a quarter of it 55
  // 512 bytes cover each layout. The padded V plane lies farthest out: it starts at 16 * 20 + 10 =
  // 330, and its six chroma rows of pitch 20 end by byte 440.
  const std::vector<uint8_t> buffer = rng.bytes(512);
  const uint8_t* base = buffer.data();
  using WindowEntry = int32_t (*)(SurfaceWindow, SurfaceWindow);
  struct Case {
    WindowEntry entry;
    PixelFormat f;
    const uint8_t *u, *v;
    int32_t chroma_pitch;
  };
  // I420 puts U straight after the 11 luma rows, at byte 220, and V one quarter-plane later, at
  // 275.
  const uint8_t* i420_u = base + kH * kP;
  const uint8_t* i420_v = i420_u + (kH * kP) / 4;
  // The padded layout places chroma after 16 luma rows, at byte 320 rather than 220.
  const uint8_t* padded_u = base + 16 * kP;  // 11 rows padded to 16
  // I420 and YV12 chroma rows step by half the luma pitch (10), while padded rows step by the full
  // 20 and hold U and V side by side.
  const Case cases[] = {
      {&i420_to_rgb32, FMT_RGB32, i420_u, i420_v, kP / 2},
      {&i420_to_bgr32, FMT_BGR32, i420_u, i420_v, kP / 2},
      {&i420_to_rgb24, FMT_RGB24, i420_u, i420_v, kP / 2},
      {&i420_to_rgb565, FMT_RGB565, i420_u, i420_v, kP / 2},
      {&i420_to_rgb555, FMT_RGB555, i420_u, i420_v, kP / 2},
      {&i420_to_rgb8, FMT_RGB8, i420_u, i420_v, kP / 2},
      // YV12: V right after luma, U after V.
      {&yv12_to_rgb32, FMT_RGB32, i420_v, i420_u, kP / 2},
      {&yv12_to_bgr32, FMT_BGR32, i420_v, i420_u, kP / 2},
      {&yv12_to_rgb24, FMT_RGB24, i420_v, i420_u, kP / 2},
      {&yv12_to_rgb565, FMT_RGB565, i420_v, i420_u, kP / 2},
      {&yv12_to_rgb555, FMT_RGB555, i420_v, i420_u, kP / 2},
      {&yv12_to_rgb8, FMT_RGB8, i420_v, i420_u, kP / 2},
      // Padded: rows of pitch p holding U, then V from byte p / 2.
      {&padded_uv_to_rgb32, FMT_RGB32, padded_u, padded_u + kP / 2, kP},
      {&padded_uv_to_rgb24, FMT_RGB24, padded_u, padded_u + kP / 2, kP},
      {&padded_uv_to_rgb565, FMT_RGB565, padded_u, padded_u + kP / 2, kP},
      {&padded_uv_to_rgb8, FMT_RGB8, padded_u, padded_u + kP / 2, kP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_name(c.f));
    // Odd origin, a stretch on each axis.
    const SurfaceWindow src_window{const_cast<uint8_t*>(base), kW, kH, kP, 3, 1, 15, 9};
    // The planes are built from the same pointers the window entry is expected to derive, so any
    // mismatch in where it finds U, V or their pitch changes the output.
    const PlanarSource planes{base,           c.u, c.v, kW, kH, kP, c.chroma_pitch,
                              c.chroma_pitch, 3,   1,   15, 9};
    Surface via_window(c.f, 24, 14, 0, false), via_planes(c.f, 24, 14, 0, false);
    // The destination is 22x13 from a 15x9 source, so both axes take the scaling path rather than
    // a copy.
    ASSERT_EQ(c.entry(via_window.window(1, 1, 22, 13), src_window), 0);
    ASSERT_EQ(planes_entry(c.f)(via_planes.window(1, 1, 22, 13), planes), 0);
    EXPECT_EQ(via_window.pixels(), via_planes.pixels());
    // Checking against the model too keeps the two entries from agreeing on a shared wrong answer.
    EXPECT_TRUE(via_planes.matches_model(c.f, false, planes));
  }
}

// Both chroma planes step with the U pitch; the V pitch only locates the first V row.
TEST(Dispatcher, VPitchOnlyLocatesTheFirstVRow) {
  Rng rng(base_seed() + 12);
  Picture pic = Picture::random(rng, 16, 12);
  // V gets 64 spare bytes, so locating the first V row with the wider pitch stays inside the
  // plane. With y at 5 that row is chroma row 2, which sits 18 bytes further out.
  pic.v = rng.bytes(pic.v.size() + 64);
  PlanarSource src = pic.planes(2, 5, 12, 7);
  // An extra 9 bytes per row means any row stepped by v_pitch would land on different random
  // samples than one stepped by u_pitch.
  src.v_pitch = src.u_pitch + 9;
  Surface dst(FMT_RGB32, 12, 7, 0, false);
  ASSERT_EQ(planes_to_rgb32(dst.window(0, 0, 12, 7), src), 0);
  // This passes only if the converter treats v_pitch exactly as the model does for this source.
  EXPECT_TRUE(dst.matches_model(FMT_RGB32, false, src));
}

// ---- Fast paths.

struct FastCase {
  PixelFormat f;
  // Codes 7, 8 and 9 select RGB24, RGB565 and RGB555, as the table below and the code test show.
  int32_t code;  // ConvertFrameFast format code; 0 for ConvertFrameRgb32Fast
};
constexpr FastCase kFastCases[] = {
    {FMT_RGB32, 0}, {FMT_RGB24, 7}, {FMT_RGB565, 8}, {FMT_RGB555, 9}};

int32_t convert_fast(const FastCase& c, const Picture& pic, void* dst, int32_t pitch_px,
                     int32_t doubled) {
  if (c.code == 0) {
    // 12345 goes where ConvertFrameFast takes its format code. AgreeWithTheDispatcher still
    // expects RGB32 output from it.
    return ConvertFrameRgb32Fast(pic.y.data(), pic.u.data(), pic.v.data(), pic.y_pitch, dst,
                                 pic.width, pic.height, pitch_px, 12345, doubled);
  }
  return ConvertFrameFast(pic.y.data(), pic.u.data(), pic.v.data(), pic.y_pitch, dst, pic.width,
                          pic.height, pitch_px, c.code, doubled);
}

// A whole picture through the fast path and through the dispatcher (same bytes,
// same geometry) gives the same destination memory, byte for byte.
TEST(FastPaths, AgreeWithTheDispatcher) {
  Rng rng(base_seed() + 13);
  for (bool hue : {false, true}) {
    // The fourth value is nonzero only on the hue pass, which matches the hue flag later given to
    // matches_model.
    ScopedColor color(0.2f, 0.3f, -0.2f, hue ? 0.3f : 0.0f);
    for (const FastCase& c : kFastCases) {
      for (int32_t doubled : {0, 1}) {
        for (int32_t i = 0; i < 12; ++i) {
          const int32_t w = rng.uniform(1, 37), h = rng.uniform(1, 15);
          // Fast pitches make the chroma pitch half the luma pitch, as the fast paths step it.
          const Picture pic = Picture::random(rng, w, h, true);
          const int32_t b = model::bytes_of(c.f);
          // d and rows are the destination size, twice the picture on each axis when doubled.
          const int32_t d = doubled ? 2 * w : w, rows = doubled ? 2 * h : h;
          // pitch_px counts pixels. For RGB24 with d = 5, 5, 6 and 7 give 15, 18 and 21 bytes, so
          // the loop stops at 8 (24 bytes).
          int32_t pitch_px = d + rng.uniform(0, 3);
          while (pitch_px * b % 4 != 0) ++pitch_px;  // the dispatcher needs 4-byte pitches
          const bool bottom_up = rng.coin();
          SCOPED_TRACE(std::string(format_name(c.f)) + " " + std::to_string(w) + "x" +
                       std::to_string(h) + (doubled ? " 2x" : " 1x") +
                       (bottom_up ? " bottom-up" : "") + (hue ? " hue" : ""));
          // Using pitch_px as the surface width makes the Surface pitch exactly pitch_px * b
          // bytes, because that product is already a multiple of 4; both surfaces then share the
          // fast path's layout.
          Surface fast(c.f, pitch_px, rows, 0, bottom_up),
              general(c.f, pitch_px, rows, 0, bottom_up);
          // The fast path gets the same base as the window with a signed pitch. Only the low 16
          // bits of the flag count, so 0x30001 means doubled and 0x30000 means 1:1.
          ASSERT_EQ(convert_fast(c, pic, fast.memory(), bottom_up ? -pitch_px : pitch_px,
                                 doubled ? 0x30001 : 0x30000),
                    0);
          const PlanarSource src = pic.planes(0, 0, w, h);
          ASSERT_EQ(planes_entry(c.f)(general.window(0, 0, d, rows), src), 0);
          // Whole memory is compared, so slack bytes the fast path might write also have to match
          // the dispatcher's sentinels.
          ASSERT_EQ(fast.pixels(), general.pixels());
          ASSERT_TRUE(general.matches_model(c.f, hue, src));
        }
      }
    }
  }
}

// An odd luma pitch steps the chroma planes by its half rounded down.
TEST(FastPaths, OddLumaPitchStepsChromaByTheTruncatedHalf) {
  Rng rng(base_seed() + 14);
  Picture pic = Picture::random(rng, 9, 6);
  pic.y_pitch = 13;
  pic.uv_pitch = 6;
  // The planes are exactly sized: 6 luma rows of 13, then 3 chroma rows of 6.
  pic.y = rng.bytes(6 * 13);
  pic.u = rng.bytes(3 * 6);
  // Stepping chroma by 7 would start the third row at byte 14 and read byte 18, one past the
  // 18-byte plane, which the sanitizer reports.
  pic.v = rng.bytes(3 * 6);
  for (const FastCase& c : kFastCases) {
    Surface dst(c.f, 20, 12, 0, true);
    // A 9x6 picture doubled fills 18x12, inside 20-pixel rows; the negative pitch runs the surface
    // bottom-up.
    ASSERT_EQ(convert_fast(c, pic, dst.memory(), -20, 1), 0);
    // The returned window is unused; the call only records the 18x12 window that matches_model
    // compares against.
    dst.window(0, 0, 18, 12);
    EXPECT_TRUE(dst.matches_model(c.f, false, pic.planes(0, 0, 9, 6))) << format_name(c.f);
  }
}

TEST(FastPaths, FormatCodesAndFlagsUseTheirLow16Bits) {
  Rng rng(base_seed() + 15);
  const Picture pic = Picture::random(rng, 6, 4, true);
  // Codes other than 7, 8, 9 return code - 7 and write nothing.
  for (const auto& [code, result] : std::vector<std::pair<int32_t, int32_t>>{
           {6, -1}, {10, 3}, {0, -7}, {0xFFFF, -8}, {0x7FFF, 0x7FFF - 7}, {0x10006, -1}}) {
    // A 6x4 picture doubled fills this 12x8 surface exactly, so any write would be seen.
    Surface dst(FMT_RGB24, 12, 8, 0, false);
    EXPECT_EQ(ConvertFrameFast(pic.y.data(), pic.u.data(), pic.v.data(), pic.y_pitch, dst.memory(),
                               6, 4, 12, code, 1),
              result)
        << code;
    EXPECT_TRUE(dst.untouched()) << code;
  }
  // 0x10007 is code 7; a doubled flag of 0x10000 means 1:1.
  Surface once(FMT_RGB24, 8, 4, 0, false);
  EXPECT_EQ(ConvertFrameFast(pic.y.data(), pic.u.data(), pic.v.data(), pic.y_pitch, once.memory(),
                             6, 4, 8, 0x10007, 0x10000),
            0);
  once.window(0, 0, 6, 4);
  EXPECT_TRUE(once.matches_model(FMT_RGB24, false, pic.planes(0, 0, 6, 4)));
  // Null planes or destination, and empty pictures, convert nothing.
  for (int32_t i = 0; i < 6; ++i) {
    Surface dst(FMT_RGB565, 12, 8, 0, false);
    const uint8_t* y = i == 0 ? nullptr : pic.y.data();
    const uint8_t* u = i == 1 ? nullptr : pic.u.data();
    const uint8_t* v = i == 2 ? nullptr : pic.v.data();
    void* out = i == 3 ? nullptr : dst.memory();
    // The cases null y, u, v and the destination in turn, then use width 0 and height -4; each
    // returns 0 with nothing written.
    EXPECT_EQ(
        ConvertFrameFast(y, u, v, pic.y_pitch, out, i == 4 ? 0 : 6, i == 5 ? -4 : 4, 12, 8, 1), 0);
    EXPECT_TRUE(dst.untouched()) << i;
  }
}

// Several threads converting different pictures at once produce the same bytes as
// one thread converting them one after another.
TEST(Concurrency, ThreadsConvertingDifferentPicturesAgreeWithOneThread) {
  // The palette and color settings are applied before any thread starts and stay fixed until the
  // test ends, so every run sees the same state.
  ScopedPalette palette;
  ScopedColor color(0.1f, 0.2f, 0.3f, 0.4f);
  struct Job {
    PixelFormat f;
    Picture pic;
    int32_t dx, dy;
    bool fast;
  };
  Rng rng(base_seed() + 16);
  std::vector<Job> jobs;
  for (int32_t i = 0; i < 8; ++i) {
    const PixelFormat f = kFormats[i % 6];
    const int32_t w = 34 + 2 * i, h = 21 - i;  // even widths: whole-word pitches when doubled
    Picture pic = Picture::random(rng, w, h, true);
    // Jobs 0, 3 and 6 use a fast path unless their format has none; fast jobs get a doubled
    // destination, the others an arbitrary size scaled from the inset source.
    const bool fast = i % 3 == 0 && f != FMT_BGR32 && f != FMT_RGB8;
    jobs.push_back({f, std::move(pic), fast ? 2 * w : 50 + 7 * i, fast ? 2 * h : 40 - 3 * i, fast});
  }
  auto run = [](const Job& job) {
    Surface dst(job.f, job.dx, job.dy, 0, false);
    const Picture& p = job.pic;
    if (job.f == FMT_RGB32 && job.fast) {
      ConvertFrameRgb32Fast(p.y.data(), p.u.data(), p.v.data(), p.y_pitch, dst.memory(), p.width,
                            p.height, job.dx, 0, 1);
    } else if (job.fast) {
      ConvertFrameFast(p.y.data(), p.u.data(), p.v.data(), p.y_pitch, dst.memory(), p.width,
                       p.height, job.dx,
                       job.f == FMT_RGB24    ? 7
                       : job.f == FMT_RGB565 ? 8
                                             : 9,
                       1);
    } else {
      planes_entry(job.f)(dst.window(0, 0, job.dx, job.dy),
                          p.planes(1, 1, p.width - 1, p.height - 1));
    }
    // Return codes are not checked; only the bytes are compared.
    return dst.pixels();
  };
  std::vector<std::vector<uint8_t>> alone;
  // The single-threaded results are computed first and serve as the expected bytes.
  for (const Job& job : jobs) alone.push_back(run(job));
  std::vector<std::vector<std::vector<uint8_t>>> together(jobs.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < jobs.size(); ++t) {
    // Each thread writes only its own together[t] and only reads jobs, so the shared vectors need
    // no locking.
    threads.emplace_back([&, t] {
      for (int32_t round = 0; round < 4; ++round) together[t].push_back(run(jobs[t]));
    });
  }
  // All threads are joined before any result is read.
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < jobs.size(); ++t) {
    for (const auto& result : together[t]) EXPECT_EQ(result, alone[t]) << "job " << t;
  }
}

}  // namespace
}  // namespace yuvtest
