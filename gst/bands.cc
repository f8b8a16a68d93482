// Runs the bands of a conversion on a GstSharedTaskPool. The calling thread waits for
// the pool's bands on a counter of its own rather than on the pool's handles, so the
// wait does not depend on how a pool implements joining; the band's fields and its
// output are handed over by the standard library's atomics and mutex, which the thread
// sanitizer sees (it cannot see inside GStreamer's queues).
#include "bands.h"

#include <algorithm>
#include <thread>

namespace ckgst {

BandRunner::~BandRunner() {
  if (pool_ != nullptr) {
    gst_task_pool_cleanup(pool_);
    gst_object_unref(pool_);
  }
}

void BandRunner::set_bands(int32_t bands) noexcept {
  bands_ = std::clamp(bands, 1, kMaxBands);
  if (bands_ == 1) return;  // a pool already started stays for later use
  if (pool_ == nullptr) {
    pool_ = gst_shared_task_pool_new();
    GError* error = nullptr;
    gst_shared_task_pool_set_max_threads(GST_SHARED_TASK_POOL(pool_), static_cast<guint>(bands_ - 1));
    gst_task_pool_prepare(pool_, &error);
    if (error != nullptr) {
      GST_WARNING("no task pool (%s): converting on one thread", error->message);
      g_error_free(error);
      gst_object_unref(pool_);
      pool_ = nullptr;
      bands_ = 1;
    }
    return;
  }
  gst_shared_task_pool_set_max_threads(GST_SHARED_TASK_POOL(pool_), static_cast<guint>(bands_ - 1));
}

void BandRunner::run_band(gpointer p) {
  Band* band = static_cast<Band*>(p);
  // Pairs with the release store in run() (made before the push, so it reads true at
  // once): the fields were written before it.
  while (!band->ready.load(std::memory_order_acquire)) std::this_thread::yield();
  band->job(band->data, band->index);
  BandRunner* self = band->owner;
  std::lock_guard<std::mutex> hold(self->lock_);
  if (--self->running_ == 0) self->done_.notify_one();
}

void BandRunner::run(void* runner, CkJobFn job, void* data, int32_t count) {
  BandRunner* self = static_cast<BandRunner*>(runner);
  const int32_t n = std::min(count, kMaxBands);
  int32_t pushed = 0;
  for (int32_t i = 1; i < count; ++i) {
    // Bands beyond the pool's slots, or that the pool refuses, run here.
    if (self->pool_ == nullptr || i >= n) {
      job(data, i);
      continue;
    }
    Band& band = self->band_[static_cast<size_t>(i)];
    band.ready.store(false, std::memory_order_relaxed);
    band.owner = self;
    band.job = job;
    band.data = data;
    band.index = i;
    band.ready.store(true, std::memory_order_release);
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      ++self->running_;
    }
    GError* error = nullptr;
    gpointer handle = gst_task_pool_push(self->pool_, run_band, &band, &error);
    if (error != nullptr) {
      g_error_free(error);
      if (handle != nullptr) gst_task_pool_dispose_handle(self->pool_, handle);
      {
        std::lock_guard<std::mutex> hold(self->lock_);
        --self->running_;
      }
      job(data, i);
      continue;
    }
    self->handle_[static_cast<size_t>(pushed++)] = handle;
  }
  if (count > 0) job(data, 0);
  {
    std::unique_lock<std::mutex> hold(self->lock_);
    self->done_.wait(hold, [self] { return self->running_ == 0; });
  }
  for (int32_t i = 0; i < pushed; ++i) {
    if (self->handle_[static_cast<size_t>(i)] != nullptr)
      gst_task_pool_dispose_handle(self->pool_, self->handle_[static_cast<size_t>(i)]);
  }
}

}  // namespace ckgst
