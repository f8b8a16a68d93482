// The bands of one conversion on GStreamer's task pool: the library splits a frame into
// bands of rows and hands them to run(). The calling (streaming) thread is thread 0
// and up to threads - 1 helpers on a shared task pool of the element's own are
// threads 1 and on, sharing the bands out as tools/job_shares.h says. A frame is cut
// into a few bands per thread, so a helper that starts late (a pool thread wakes in
// tens of microseconds on a busy machine) costs one band of its share, not the share.
// Builds on GStreamer's task pool.
#pragma once

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "chromakit.h"
#include "job_shares.h"

namespace ckgst {

class BandRunner {
 public:
  // The most threads that convert one frame.
  static constexpr int32_t kMaxThreads = 64;
  // Bands per thread when there are several.
  static constexpr int32_t kBandsPerThread = 4;

  BandRunner() noexcept = default;
  ~BandRunner();
  BandRunner(const BandRunner&) = delete;
  BandRunner& operator=(const BandRunner&) = delete;

  // Threads per conversion from now on (1..kMaxThreads; 1 converts on the calling
  // thread alone). Starts or resizes the task pool; only between conversions. When
  // the pool cannot start, everything runs on the calling thread.
  void set_threads(int32_t threads) noexcept;
  int32_t threads() const noexcept { return threads_; }
  // The bands to cut one conversion into.
  int32_t bands() const noexcept { return threads_ == 1 ? 1 : threads_ * kBandsPerThread; }

  // A CkRunJobsFn: runs job(data, i) for every i in 0..count-1 and returns when all
  // have returned. runner is a BandRunner.
  static void run(void* runner, CkJobFn job, void* data, int32_t count);

 private:
  // One helper handed to the pool. The pool's queue carries only its address; the
  // batch is published by the release store of ready, which the pool thread acquires
  // before it reads the batch (the sanitizer cannot see inside GStreamer's queues).
  struct Helper {
    std::atomic<bool> ready{false};
    BandRunner* owner = nullptr;
    int32_t thread = 0;
  };
  static void run_helper(gpointer helper);

  GstTaskPool* pool_ = nullptr;
  int32_t threads_ = 1;
  // The batch being run, written only while no helper runs.
  CkJobFn job_ = nullptr;
  void* data_ = nullptr;
  tool::JobShares shares_;
  std::array<Helper, kMaxThreads> helper_{};
  std::array<gpointer, kMaxThreads> handle_{};
  // Helpers pushed to the pool and not finished yet, under lock_.
  std::mutex lock_;
  std::condition_variable done_;
  int32_t running_ = 0;
};

}  // namespace ckgst
