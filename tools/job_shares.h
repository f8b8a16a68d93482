// How the jobs of one batch (the bands of one conversion) are shared out between n
// threads: thread t first takes the jobs of its own share (t / n to (t + 1) / n of
// the batch, in order), then helps with what is left from the batch's end backwards.
// So each thread writes the same rows frame after frame while they stay in its core's
// caches, and a thread that starts late costs one job of its share, which another
// thread takes. Used by the tool's job pool and by the GStreamer element's band
// runner. Header-only, standard library only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "chromakit.h"

namespace tool {

class JobShares {
 public:
  // A new batch of count jobs for threads threads. Only while no thread is in take();
  // the caller publishes the batch to the other threads (a release store, a mutex).
  void start(int32_t count, int32_t threads) {
    if (count > size_) {
      claims_ = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(count));
      size_ = count;
    }
    count_ = count;
    threads_ = threads;
    ++batch_;
  }

  // Thread t's share of the batch, then what is left from the end backwards.
  void take(int32_t t, CkJobFn job, void* data) noexcept {
    const auto first = static_cast<int32_t>(int64_t{count_} * t / threads_);
    const auto end = static_cast<int32_t>(int64_t{count_} * (t + 1) / threads_);
    for (int32_t i = first; i < end; ++i) {
      if (claim(i)) job(data, i);
    }
    for (int32_t i = count_ - 1; i >= 0; --i) {
      if (claim(i)) job(data, i);
    }
  }

 private:
  // Job i of the batch, unless another thread has it. A claim holds the number of the
  // batch that made it, so the claims need no clearing between batches.
  bool claim(int32_t i) noexcept {
    std::atomic<uint64_t>& c = claims_[static_cast<size_t>(i)];
    return c.load(std::memory_order_relaxed) != batch_ &&
           c.exchange(batch_, std::memory_order_relaxed) != batch_;
  }

  std::unique_ptr<std::atomic<uint64_t>[]> claims_;
  int32_t size_ = 0;
  int32_t count_ = 0;
  int32_t threads_ = 1;
  uint64_t batch_ = 0;  // from 1
};

}  // namespace tool
