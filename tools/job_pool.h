// A plain pool of threads that runs the bands of one conversion (CkConvertThreaded's
// CkRunJobsFn): the reference job runner of the command-line tool and the benchmarks.
// The library owns no threads; a player or server passes its own pool instead.
//
// A pool of n threads starts n - 1 workers once; each batch is shared out by a counter
// between the workers and the calling thread, which returns when every job is done.
// Header-only, standard library only.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "chromakit.h"

namespace tool {

class JobPool {
 public:
  // threads < 1 means the cores available.
  explicit JobPool(int32_t threads) : size_(threads >= 1 ? threads : cores()) {
    for (int32_t i = 1; i < size_; ++i) workers_.emplace_back([this] { work(); });
  }
  ~JobPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  int32_t size() const { return size_; }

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
      job_ = job;
      data_ = data;
      count_ = count;
      next_.store(0);
      busy_ = static_cast<int32_t>(workers_.size());
      ++batch_;
    }
    wake_.notify_all();
    take_jobs(job, data, count);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
  }

 private:
  void take_jobs(CkJobFn job, void* data, int32_t count) {
    for (int32_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job(data, i);
  }

  void work() {
    uint64_t seen = 0;
    for (;;) {
      CkJobFn job;
      void* data;
      int32_t count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || batch_ != seen; });
        if (stop_) return;
        seen = batch_;
        job = job_;
        data = data_;
        count = count_;
      }
      take_jobs(job, data, count);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
      }
    }
  }

  int32_t size_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<int32_t> next_{0};
  CkJobFn job_ = nullptr;
  void* data_ = nullptr;
  int32_t count_ = 0;
  int32_t busy_ = 0;
  uint64_t batch_ = 0;
  bool stop_ = false;
};

}  // namespace tool
