// The bands of one conversion on GStreamer's task pool: the library splits a frame into
// bands of rows and hands them to run(); band 0 runs on the calling (streaming) thread,
// the others on a shared task pool of the element's own. Builds on GStreamer's task pool.
#pragma once

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "chromakit.h"

namespace ckgst {

class BandRunner {
 public:
  // The most bands one conversion is cut into.
  static constexpr int32_t kMaxBands = 64;

  BandRunner() noexcept = default;
  ~BandRunner();
  BandRunner(const BandRunner&) = delete;
  BandRunner& operator=(const BandRunner&) = delete;

  // Bands per conversion from now on (1..kMaxBands; 1 converts on the calling thread
  // alone). Starts or resizes the task pool; only between conversions. When the pool
  // cannot start, every band runs on the calling thread.
  void set_bands(int32_t bands) noexcept;
  int32_t bands() const noexcept { return bands_; }

  // A CkRunJobsFn: runs job(data, i) for every i in 0..count-1 and returns when all
  // have returned. runner is a BandRunner.
  static void run(void* runner, CkJobFn job, void* data, int32_t count);

 private:
  // One band handed to the pool. The pool's queue carries only its address; the
  // fields are published by the release store of ready, which the pool thread
  // acquires before reading them.
  struct Band {
    std::atomic<bool> ready{false};
    BandRunner* owner = nullptr;
    CkJobFn job = nullptr;
    void* data = nullptr;
    int32_t index = 0;
  };
  static void run_band(gpointer band);

  GstTaskPool* pool_ = nullptr;
  int32_t bands_ = 1;
  std::array<Band, kMaxBands> band_{};
  std::array<gpointer, kMaxBands> handle_{};
  // Bands pushed to the pool and not finished yet, under lock_.
  std::mutex lock_;
  std::condition_variable done_;
  int32_t running_ = 0;
};

}  // namespace ckgst
