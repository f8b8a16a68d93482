// Runs the bands of a conversion on a GstSharedTaskPool. The calling thread waits for
// its helpers on a counter of its own rather than on the pool's handles, so the wait
// does not depend on how a pool implements joining; the batch and its output are
// handed over by the standard library's atomics and mutex, which the thread sanitizer
// sees (it cannot see inside GStreamer's queues).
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

void BandRunner::set_threads(int32_t threads) noexcept {
  threads_ = std::clamp(threads, 1, kMaxThreads);
  if (threads_ == 1) return;  // a pool already started stays for later use
  if (pool_ == nullptr) {
    pool_ = gst_shared_task_pool_new();
    GError* error = nullptr;
    gst_shared_task_pool_set_max_threads(GST_SHARED_TASK_POOL(pool_), static_cast<guint>(threads_ - 1));
    gst_task_pool_prepare(pool_, &error);
    if (error != nullptr) {
      GST_WARNING("no task pool (%s): converting on one thread", error->message);
      g_error_free(error);
      gst_object_unref(pool_);
      pool_ = nullptr;
      threads_ = 1;
    }
    return;
  }
  gst_shared_task_pool_set_max_threads(GST_SHARED_TASK_POOL(pool_), static_cast<guint>(threads_ - 1));
}

void BandRunner::run_helper(gpointer p) {
  Helper* helper = static_cast<Helper*>(p);
  // Pairs with the release store in run() (made before the push, so it reads true at
  // once): the batch was written before it.
  while (!helper->ready.load(std::memory_order_acquire)) std::this_thread::yield();
  BandRunner* self = helper->owner;
  self->shares_.take(helper->thread, self->job_, self->data_);
  std::lock_guard<std::mutex> hold(self->lock_);
  if (--self->running_ == 0) self->done_.notify_one();
}

void BandRunner::run(void* runner, CkJobFn job, void* data, int32_t count) {
  BandRunner* self = static_cast<BandRunner*>(runner);
  self->job_ = job;
  self->data_ = data;
  // A helper for every other thread while there are bands for it; a helper the pool
  // refuses leaves its share to the others.
  const int32_t helpers =
      self->pool_ == nullptr ? 0 : std::max(std::min(self->threads_, count) - 1, 0);
  self->shares_.start(count, helpers + 1);
  int32_t pushed = 0;
  for (int32_t i = 0; i < helpers; ++i) {
    Helper& helper = self->helper_[static_cast<size_t>(i)];
    helper.ready.store(false, std::memory_order_relaxed);
    helper.owner = self;
    helper.thread = i + 1;
    helper.ready.store(true, std::memory_order_release);
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      ++self->running_;
    }
    GError* error = nullptr;
    gpointer handle = gst_task_pool_push(self->pool_, run_helper, &helper, &error);
    if (error != nullptr) {
      g_error_free(error);
      if (handle != nullptr) gst_task_pool_dispose_handle(self->pool_, handle);
      std::lock_guard<std::mutex> hold(self->lock_);
      --self->running_;
      continue;
    }
    self->handle_[static_cast<size_t>(pushed++)] = handle;
  }
  self->shares_.take(0, job, data);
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
