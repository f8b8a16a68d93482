// Concurrent conversions: several threads convert different pictures through every
// registry converter, the frame entries and both plane filters at once, with the
// settings held still, and every result must equal the single-threaded one. Runs in
// the normal suites and in a ThreadSanitizer build (make test), which reports any
// shared writable memory two conversions touch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chromakit.h"
#include "job_pool.h"
#include "robustness/pictures.h"

namespace cktest {
namespace {

constexpr int32_t kThreads = 4;
constexpr int32_t kRounds = 3;

// One conversion: a destination picture as it is before the call, the call itself
// (which reads only shared, never-written sources), and the single-threaded result.
struct Job {
  std::string name;
  Picture before;
  std::function<int32_t(Picture&)> run;
  std::vector<std::vector<uint8_t>> expected;
};

// Destination rectangle sizes for the scaling families, one per scale class: copy,
// shrink, grow, double and grow-wide on both axes, from a 20 x 14 source rectangle.
constexpr int32_t kScaled[5][2] = {{20, 14}, {13, 9}, {29, 19}, {40, 28}, {47, 33}};

// Every job, each over its own pictures. Sources are shared by all threads.
std::vector<Job> make_jobs(std::vector<std::unique_ptr<Picture>>& sources) {
  std::vector<Job> jobs;
  uint32_t seed = 100;
  int32_t n = 0;
  for (const RegistryPair& pair : registry_pairs()) {
    const int32_t* size = unscaled(pair) ? kScaled[0] : kScaled[n++ % 5];
    // Odd origins everywhere: the unscaled families trim both rectangles onto the
    // destination's chroma grid, the others start on the second half of a chroma pair.
    sources.push_back(std::make_unique<Picture>(pair.source, 24, 18, seed++));
    Picture* src = sources.back().get();
    jobs.push_back({"format " + std::to_string(pair.source) + " -> " + std::to_string(pair.target),
                    Picture(pair.target, size[0] + 3, size[1] + 3, seed++),
                    [pair, src, size](Picture& dst) {
                      return convert(pair, dst.window(1, 1, size[0], size[1]), *src, 1, 1, 20, 14);
                    },
                    {}});
  }
  // The fast frame paths, 1x and doubled, from three planes.
  struct Frame {
    const char* name;
    ColorFormatId target;
    int32_t code, bpp;
  };
  for (const Frame f :
       {Frame{"rgb24", COLOR_FORMAT_RGB24, 7, 3}, Frame{"rgb565", COLOR_FORMAT_RGB565, 8, 2},
        Frame{"rgb555", COLOR_FORMAT_RGB555, 9, 2}, Frame{"rgb32", COLOR_FORMAT_RGB32, 0, 4}}) {
    for (int32_t doubled : {0, 1}) {
      sources.push_back(std::make_unique<Picture>(COLOR_FORMAT_PLANES, 20, 14, seed++));
      Picture* src = sources.back().get();
      jobs.push_back({std::string("frame ") + f.name + (doubled ? " 2x" : " 1x"),
                      Picture(f.target, 20 << doubled, 14 << doubled, seed++),
                      [f, src, doubled](Picture& dst) {
                        const PlanarSource p = src->planes();
                        const SurfaceWindow d = dst.window();
                        return f.code == 0
                                   ? ConvertFrameRgb32Fast(p.luma, p.u, p.v, p.luma_pitch, d.base,
                                                           20, 14, d.pitch / f.bpp, 0, doubled)
                                   : ConvertFrameFast(p.luma, p.u, p.v, p.luma_pitch, d.base, 20,
                                                      14, d.pitch / f.bpp, f.code, doubled);
                      },
                      {}});
    }
  }
  // The two whole-picture RGB24 entries.
  for (bool to_i420 : {false, true}) {
    sources.push_back(std::make_unique<Picture>(COLOR_FORMAT_RGB24, 20, 14, seed++));
    Picture* src = sources.back().get();
    jobs.push_back({to_i420 ? "Rgb24ToI420Frame" : "Rgb24ToRgb32Frame",
                    Picture(to_i420 ? COLOR_FORMAT_I420 : COLOR_FORMAT_RGB32, 20, 14, seed++),
                    [src, to_i420](Picture& dst) {
                      return to_i420 ? Rgb24ToI420Frame(dst.base(0), src->base(0), 20, 14, 0)
                                     : Rgb24ToRgb32Frame(dst.base(0), src->base(0), 0, 0, 20, 14);
                    },
                    {}});
  }
  // Both filters, in place on planes of their own (8-bit pictures, pitch 40).
  for (bool uniform : {false, true}) {
    jobs.push_back({uniform ? "FilterPlaneUniform" : "FilterPlaneBlockAware",
                    Picture(COLOR_FORMAT_RGB8, 40, 24, seed++),
                    [uniform](Picture& plane) {
                      (uniform ? FilterPlaneUniform : FilterPlaneBlockAware)(plane.base(0), 24, 40,
                                                                             40, 1.0f);
                      return 0;
                    },
                    {}});
  }
  return jobs;
}

// Each thread runs every job kRounds times in its own order, on its own copies of the
// destinations, and counts results that differ from the single-threaded ones.
void run_concurrently(const std::vector<Job>& jobs) {
  std::vector<std::thread> threads;
  std::vector<int32_t> mismatches(kThreads, 0);
  std::vector<std::string> first_mismatch(kThreads);
  std::atomic<int32_t> ready{0};
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();  // start together
      for (int32_t round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < jobs.size(); ++k) {
          // Threads walk the jobs from different starting points and directions, so
          // that different conversions overlap in time.
          const size_t i =
              (t & 1) ? (k * 7 + t * 13) % jobs.size() : (jobs.size() - 1 - k + t) % jobs.size();
          Picture dst = jobs[i].before;
          const int32_t result = jobs[i].run(dst);
          if (result != 0 || dst.memory() != jobs[i].expected) {
            if (mismatches[t]++ == 0) first_mismatch[t] = jobs[i].name;
          }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int32_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t << ", first in " << first_mismatch[t];
  }
}

// Settings held still during each phase: first neutral colours with chroma mode 1 and
// a small palette; then every colour adjustment active (the hue family of the
// YUV-to-RGB converters), chroma mode 2 and a different sharpness.
TEST(Threads, ConcurrentConversionsMatchSingleThreaded) {
  std::vector<std::unique_ptr<Picture>> sources;
  std::vector<Job> jobs = make_jobs(sources);
  // The process's first FilterPlaneUniform call resets the sharpness to the built-in
  // strength, which is a settings change: make it before anything else.
  std::vector<uint8_t> warm_up(17 * 16, 50);
  FilterPlaneUniform(warm_up.data(), 16, 17, 17, 1.0f);
  const uint32_t colors[6] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
  const uint32_t slots[6] = {0, 255, 10, 20, 30, 128};
  SetPalette(6, colors, slots);
  for (int32_t phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase == 0 ? "neutral settings" : "every adjustment active");
    if (phase == 0) {
      SetColorAdjustments(0, 0, 0, 0);
      SetRgbToYuvChromaMode(1);
      SetSharpness(0.5f, 0);
    } else {
      SetColorAdjustments(0.2f, -0.3f, 0.4f, 0.5f);
      SetRgbToYuvChromaMode(2);
      SetSharpness(-0.25f, 0);
    }
    // Single-threaded results first.
    for (Job& job : jobs) {
      Picture dst = job.before;
      ASSERT_EQ(0, job.run(dst)) << job.name;
      job.expected = dst.memory();
      ASSERT_NE(job.expected, job.before.memory()) << job.name << " wrote nothing";
    }
    run_concurrently(jobs);
  }
  SetColorAdjustments(0, 0, 0, 0);
  SetRgbToYuvChromaMode(0);
}

// Contexts with different colour spaces, adjustments, palettes, chroma modes and
// sharpness convert every registry pair and filter at once, each thread through all of
// them, while one more thread keeps changing, cloning and destroying a context of its
// own: every result equals the single-threaded one.
TEST(Threads, ContextsWithDifferentSettingsDoNotInterfere) {
  struct Setting {
    int32_t matrix, range;
    float adjust[4];
    int32_t chroma_mode;
    float sharpness;
  };
  const Setting settings[] = {
      {CK_MATRIX_BT601, CK_RANGE_LIMITED, {0, 0, 0, 0}, 0, 0.0f},
      {CK_MATRIX_BT709, CK_RANGE_FULL, {0.2f, -0.3f, 0.4f, 0.5f}, 1, 0.5f},
      {CK_MATRIX_BT2020_NCL, CK_RANGE_LIMITED, {-0.4f, 0.6f, -0.2f, 0.0f}, 2, -0.25f},
      {CK_MATRIX_SMPTE240M, CK_RANGE_FULL, {0.0f, 0.0f, 0.8f, -0.7f}, 0, 1.5f}};
  std::vector<CkContext*> contexts;
  uint32_t colors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0, 0};
  const uint32_t slots[8] = {0, 255, 10, 20, 30, 128, 77, 78};
  for (const Setting& s : settings) {
    CkContext* ctx = CkContextCreate();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(CkSetColorSpace(ctx, s.matrix, s.range), 0);
    CkSetColorAdjustments(ctx, s.adjust[0], s.adjust[1], s.adjust[2], s.adjust[3]);
    CkSetRgbToYuvChromaMode(ctx, s.chroma_mode);
    CkSetSharpness(ctx, s.sharpness, 0);
    colors[6] += 0x203040;
    colors[7] += 0x405020;
    CkSetPalette(ctx, 8, colors, slots);
    contexts.push_back(ctx);
  }

  std::vector<std::unique_ptr<Picture>> sources;
  std::vector<Job> jobs;
  uint32_t seed = 500;
  int32_t n = 0;
  for (size_t c = 0; c < contexts.size(); ++c) {
    CkContext* ctx = contexts[c];
    const std::string tag = " in context " + std::to_string(c);
    for (const RegistryPair& pair : registry_pairs()) {
      const int32_t* size = unscaled(pair) ? kScaled[0] : kScaled[n++ % 5];
      sources.push_back(std::make_unique<Picture>(pair.source, 24, 18, seed++));
      Picture* src = sources.back().get();
      jobs.push_back(
          {"format " + std::to_string(pair.source) + " -> " + std::to_string(pair.target) + tag,
           Picture(pair.target, size[0] + 3, size[1] + 3, seed++),
           [pair, src, size, ctx](Picture& dst) {
             const SurfaceWindow d = dst.window(1, 1, size[0], size[1]);
             if (pair.source == COLOR_FORMAT_PLANES) {
               PlanarSource ps = src->planes();
               ps.x = ps.y = 1;
               ps.dx = 20;
               ps.dy = 14;
               return CkConvertPlanar(ctx, pair.target, d, ps);
             }
             return CkConvert(ctx, pair.target, pair.source, d, src->window(1, 1, 20, 14));
           },
           {}});
    }
    for (bool uniform : {false, true}) {
      jobs.push_back({(uniform ? "CkFilterPlaneUniform" : "CkFilterPlaneBlockAware") + tag,
                      Picture(COLOR_FORMAT_RGB8, 40, 24, seed++),
                      [uniform, ctx](Picture& plane) {
                        (uniform ? CkFilterPlaneUniform : CkFilterPlaneBlockAware)(
                            ctx, plane.base(0), 24, 40, 40, 1.0f);
                        return 0;
                      },
                      {}});
    }
  }
  for (Job& job : jobs) {
    Picture dst = job.before;
    ASSERT_EQ(0, job.run(dst)) << job.name;
    job.expected = dst.memory();
  }

  std::atomic<bool> stop{false};
  std::thread churn([&stop] {
    CkContext* own = CkContextCreate();
    for (int32_t i = 0; !stop.load(); ++i) {
      CkSetColorAdjustments(own, 0.01f * static_cast<float>(i % 100), 0.5f, -0.5f, 0.3f);
      CkSetColorSpace(own, (i & 1) ? CK_MATRIX_BT709 : CK_MATRIX_BT2020_NCL, i & 1);
      CkSetSharpness(own, 0.1f * static_cast<float>(i % 7), 0);
      CkContext* copy = CkContextClone(own);
      CkSetRgbToYuvChromaMode(copy, i % 3);
      CkContextDestroy(copy);
    }
    CkContextDestroy(own);
  });
  run_concurrently(jobs);
  stop.store(true);
  churn.join();
  for (CkContext* ctx : contexts) CkContextDestroy(ctx);
}

// The bands of one conversion on threads of their own, writing neighbouring rows of one
// destination at once: every registry pair and scale class, with hue, gives the bytes
// of one whole call (and, under ThreadSanitizer, no band touches another's rows).
void run_on_threads(void* /*pool*/, CkJobFn job, void* data, int32_t count) {
  std::vector<std::thread> threads;
  for (int32_t i = 0; i < count; ++i) threads.emplace_back(job, data, i);
  for (std::thread& t : threads) t.join();
}

TEST(Threads, BandsOfOneConversionOnSeveralThreads) {
  CkContext* ctx = CkContextCreate();
  ASSERT_NE(ctx, nullptr);
  CkSetColorAdjustments(ctx, 0.1f, 0.2f, -0.3f, 0.4f);
  uint32_t seed = 900;
  int32_t n = 0;
  for (const RegistryPair& pair : registry_pairs()) {
    for (int32_t k = 0; k < (unscaled(pair) ? 1 : 5); ++k) {
      const int32_t* size = unscaled(pair) ? kScaled[0] : kScaled[(n++ + k) % 5];
      Picture src(pair.source, 24, 18, seed++);
      const Picture before(pair.target, size[0] + 3, size[1] + 3, seed++);
      const SurfaceWindow sw = src.window(1, 1, 20, 14);
      PlanarSource ps = src.planes();
      ps.x = ps.y = 1;
      ps.dx = 20;
      ps.dy = 14;
      auto convert = [&](Picture& dst, int32_t threads) {
        const SurfaceWindow d = dst.window(1, 1, size[0], size[1]);
        if (pair.source == COLOR_FORMAT_PLANES) {
          return threads == 0 ? CkConvertPlanar(ctx, pair.target, d, ps)
                              : CkConvertPlanarThreaded(ctx, pair.target, d, ps, threads,
                                                        &run_on_threads, nullptr);
        }
        return threads == 0 ? CkConvert(ctx, pair.target, pair.source, d, sw)
                            : CkConvertThreaded(ctx, pair.target, pair.source, d, sw, threads,
                                                &run_on_threads, nullptr);
      };
      Picture whole = before;
      ASSERT_EQ(convert(whole, 0), 0);
      for (int32_t threads : {2, 3, 5}) {
        Picture dst = before;
        EXPECT_EQ(convert(dst, threads), 0);
        EXPECT_TRUE(dst.memory() == whole.memory())
            << "format " << pair.source << " -> " << pair.target << ", " << size[0] << "x"
            << size[1] << ", " << threads << " threads";
      }
    }
  }
  CkContextDestroy(ctx);
}

// The tool's job pool: every job of every batch runs exactly once, whether batches
// follow each other at once (the threads still spinning) or after a pause longer than
// the spin (the threads asleep), with fewer and more jobs than threads; and the bands
// it runs add up to the whole conversion.
TEST(Threads, JobPoolRunsEveryJobOnce) {
  struct Batch {
    std::atomic<int32_t> runs[16];
    static void job(void* data, int32_t index) {
      static_cast<Batch*>(data)->runs[index].fetch_add(1, std::memory_order_relaxed);
    }
  };
  for (int32_t threads : {1, 2, 3}) {
    tool::JobPool pool(threads);
    EXPECT_EQ(pool.bands(), threads == 1 ? 1 : threads * tool::JobPool::kBandsPerThread);
    for (int32_t round = 0; round < 60; ++round) {
      const int32_t count = round % 16 + 1;
      Batch batch;
      for (auto& r : batch.runs) r.store(0);
      if (round % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      tool::JobPool::run_jobs(&pool, &Batch::job, &batch, count);
      for (int32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(batch.runs[i].load(), i < count ? 1 : 0)
            << threads << " threads, job " << i << " of " << count;
      }
    }
  }
  Picture src(COLOR_FORMAT_I420, 64, 48, 7);
  const Picture before(COLOR_FORMAT_RGB32, 100, 75, 8);
  Picture whole = before;
  ASSERT_EQ(CkConvert(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, whole.window(),
                      src.window()),
            0);
  tool::JobPool pool(2);
  for (int32_t round = 0; round < 3; ++round) {
    Picture dst = before;
    ASSERT_EQ(CkConvertThreaded(nullptr, COLOR_FORMAT_RGB32, COLOR_FORMAT_I420, dst.window(),
                                src.window(), pool.bands(), &tool::JobPool::run_jobs, &pool),
              0);
    EXPECT_TRUE(dst.memory() == whole.memory()) << "round " << round;
  }
}

}  // namespace
}  // namespace cktest
