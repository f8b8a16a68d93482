// A plain pool of threads that runs the bands of one conversion (CkConvertThreaded's
// CkRunJobsFn): the reference job runner of the command-line tool and the benchmarks.
// The library owns no threads; a player or server passes its own pool instead.
//
// A pool of n threads starts n - 1 workers once; each batch is shared out between the
// workers and the calling thread as job_shares.h says, and the caller returns when
// every job is done. Waking a sleeping thread takes tens of microseconds on a busy
// machine, a good part of a 1080p frame's conversion, so a conversion is cut into a
// few bands per thread (bands()). Workers and the caller also spin a little before
// they sleep, so that back-to-back frames (a transcode, a benchmark) hand over without
// a wake-up.
// Header-only, standard library only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "chromakit.h"
#include "job_shares.h"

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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shares_.start(count, size_);  // no worker is taking jobs between batches
      job_ = job;
      data_ = data;
      busy_.store(static_cast<int32_t>(workers_.size()), std::memory_order_relaxed);
      batch_.store(batch_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    wake_.notify_all();
    shares_.take(0, job, data);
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

  void work(int32_t t) {
    uint64_t seen = 0;
    for (;;) {
      CkJobFn job;
      void* data;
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
      }
      shares_.take(t, job, data);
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
  JobShares shares_;  // the batch's shares, written under mutex_ between batches
  std::atomic<int32_t> busy_{0};
  std::atomic<uint64_t> batch_{0};
  std::atomic<bool> stop_{false};
  CkJobFn job_ = nullptr;
  void* data_ = nullptr;
};

}  // namespace tool
