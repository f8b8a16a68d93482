// A plain pool of threads that runs the bands of one conversion (CkConvertThreaded's
// CkRunJobsFn): the reference job runner of the command-line tool and the benchmarks.
// The library owns no threads; a player or server passes its own pool instead.
//
// A pool of n threads starts n - 1 workers once; each batch is shared out between the
// workers and the calling thread, which returns when every job is done. Thread t
// first takes the jobs of its own share (t / n to (t + 1) / n of the batch, in order),
// then helps with what is left from the batch's end backwards. So each thread writes
// the same rows frame after frame while they stay in its core's caches: when the rows
// of a frame changed cores every frame, a 1080p conversion on two cores took half as
// long again as on one. Waking a sleeping thread takes tens of microseconds on a busy
// machine, a good part of a 1080p frame's conversion, so a conversion is cut into a
// few bands per thread (bands()): a worker that starts late costs one band of its
// share, which another thread takes. Workers and the caller also spin a little before
// they sleep, so that back-to-back frames (a transcode, a benchmark) hand over without
// a wake-up.
// Header-only, standard library only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chromakit.h"

namespace tool {

class JobPool {
 public:
  // threads < 1 means the cores available.
  explicit JobPool(int32_t threads) : size_(threads >= 1 ? threads : cores()) {
    for (int32_t i = 1; i < size_; ++i) workers_.emplace_back([this, i] { work(i); });
  }
  ~JobPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  int32_t size() const { return size_; }

  // The bands to cut one conversion into on this pool: kBandsPerThread per thread.
  static constexpr int32_t kBandsPerThread = 4;
  int32_t bands() const { return size_ == 1 ? 1 : size_ * kBandsPerThread; }

  static int32_t cores() {
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  }

  // The CkRunJobsFn: pool is a JobPool*.
  static void run_jobs(void* pool, CkJobFn job, void* data, int32_t count) {
    static_cast<JobPool*>(pool)->run(job, data, count);
  }

  // Calls job(data, i) for i in 0..count-1 on the pool's threads and this one.
  void run(CkJobFn job, void* data, int32_t count) {
    if (workers_.empty() || count <= 1) {
      for (int32_t i = 0; i < count; ++i) job(data, i);
      return;
    }
    uint64_t batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // No worker is inside take_jobs between batches, so the claims can be replaced.
      if (count > claims_size_) {
        claims_ = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(count));
        claims_size_ = count;
      }
      job_ = job;
      data_ = data;
      count_ = count;
      busy_.store(static_cast<int32_t>(workers_.size()), std::memory_order_relaxed);
      batch = batch_.load(std::memory_order_relaxed) + 1;
      batch_.store(batch, std::memory_order_release);
    }
    wake_.notify_all();
    take_jobs(0, batch, job, data, count);
    if (spin_until([this] { return busy_.load(std::memory_order_acquire) == 0; })) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
  }

 private:
  // How long a thread polls before it sleeps.
  static constexpr std::chrono::microseconds kSpin{200};

  // Polls ready() for up to kSpin; true when it became true.
  template <class Ready>
  static bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int32_t n = 0;; ++n) {
      if (ready()) return true;
      if ((n & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::yield();
    }
  }

  // Job i of batch, unless another thread has it. A claim holds the number of the
  // batch that made it, so the claims need no clearing between batches.
  bool claim(int32_t i, uint64_t batch) {
    std::atomic<uint64_t>& c = claims_[static_cast<size_t>(i)];
    return c.load(std::memory_order_relaxed) != batch &&
           c.exchange(batch, std::memory_order_relaxed) != batch;
  }

  // Thread t's share of the batch, then what is left from the end backwards.
  void take_jobs(int32_t t, uint64_t batch, CkJobFn job, void* data, int32_t count) {
    const auto first = static_cast<int32_t>(int64_t{count} * t / size_);
    const auto end = static_cast<int32_t>(int64_t{count} * (t + 1) / size_);
    for (int32_t i = first; i < end; ++i) {
      if (claim(i, batch)) job(data, i);
    }
    for (int32_t i = count - 1; i >= 0; --i) {
      if (claim(i, batch)) job(data, i);
    }
  }

  void work(int32_t t) {
    uint64_t seen = 0;
    for (;;) {
      CkJobFn job;
      void* data;
      int32_t count;
      spin_until([&] {
        return stop_.load(std::memory_order_relaxed) ||
               batch_.load(std::memory_order_acquire) != seen;
      });
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] {
          return stop_.load(std::memory_order_relaxed) ||
                 batch_.load(std::memory_order_relaxed) != seen;
        });
        if (stop_.load(std::memory_order_relaxed)) return;
        seen = batch_.load(std::memory_order_relaxed);
        job = job_;
        data = data_;
        count = count_;
      }
      take_jobs(t, seen, job, data, count);
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(mutex_);  // the caller tests busy_ under it
        done_.notify_one();
      }
    }
  }

  int32_t size_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::unique_ptr<std::atomic<uint64_t>[]> claims_;  // one per job, of the batch that took it
  int32_t claims_size_ = 0;
  std::atomic<int32_t> busy_{0};
  std::atomic<uint64_t> batch_{0};
  std::atomic<bool> stop_{false};
  CkJobFn job_ = nullptr;
  void* data_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace tool
