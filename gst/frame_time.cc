// The time one stretch of a pipeline spends on each frame: from a buffer's arrival at
// the sink pad of the element named "first" to the push from the src pad of the element
// named "last" (or of "first" again). Builds on GStreamer's pad probes; gst/bench.sh
// uses it to time a converter without the rest of the pipeline.
//
// Usage: ck_gst_frame_time [SKIP] 'PIPELINE'   (gst-launch-1.0 syntax)
// Prints "frames N cpu MS wall MS": medians per frame over every frame after the first
// SKIP (default 5, which pay for buffer pools and first touches). cpu is the streaming
// thread's CPU time (work on other threads, such as a task pool's, is not in it); wall
// is the clock's time, which waiting for a busy machine's cores inflates.
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The stretch's times. Both probes run on the one streaming thread that carries a
// buffer through the stretch, one frame after the other.
struct Times {
  double cpu_start = 0, wall_start = 0;
  bool started = false;
  std::vector<double> cpu, wall;
};

GstPadProbeReturn on_arrival(GstPad*, GstPadProbeInfo*, gpointer data) {
  Times& t = *static_cast<Times*>(data);
  t.cpu_start = seconds(CLOCK_THREAD_CPUTIME_ID);
  t.wall_start = seconds(CLOCK_MONOTONIC);
  t.started = true;
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn on_departure(GstPad*, GstPadProbeInfo*, gpointer data) {
  Times& t = *static_cast<Times*>(data);
  if (!t.started) return GST_PAD_PROBE_OK;
  t.cpu.push_back(seconds(CLOCK_THREAD_CPUTIME_ID) - t.cpu_start);
  t.wall.push_back(seconds(CLOCK_MONOTONIC) - t.wall_start);
  t.started = false;
  return GST_PAD_PROBE_OK;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2] * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s [SKIP] 'PIPELINE with elements named first (and last)'\n", argv[0]);
    return 2;
  }
  const size_t skip = argc == 3 ? std::strtoul(argv[1], nullptr, 10) : 5;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(argv[argc - 1], &error);
  if (pipeline == nullptr || error != nullptr) {
    std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "no pipeline");
    return 1;
  }
  GstElement* first = gst_bin_get_by_name(GST_BIN(pipeline), "first");
  GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
  if (first == nullptr) {
    std::fprintf(stderr, "no element named first\n");
    return 1;
  }
  if (last == nullptr) last = GST_ELEMENT(gst_object_ref(first));
  Times times;
  GstPad* in = gst_element_get_static_pad(first, "sink");
  GstPad* out = gst_element_get_static_pad(last, "src");
  gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, on_arrival, &times, nullptr);
  gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, on_departure, &times, nullptr);

  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* msg =
      gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  int status = 0;
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
    GError* e = nullptr;
    gst_message_parse_error(msg, &e, nullptr);
    std::fprintf(stderr, "%s: %s\n", GST_OBJECT_NAME(GST_MESSAGE_SRC(msg)), e->message);
    g_error_free(e);
    status = 1;
  }
  gst_message_unref(msg);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(in);
  gst_object_unref(out);
  gst_object_unref(first);
  gst_object_unref(last);
  gst_object_unref(pipeline);
  if (status != 0) return status;
  if (times.cpu.size() <= skip) {
    std::fprintf(stderr, "only %zu frames timed\n", times.cpu.size());
    return 1;
  }
  times.cpu.erase(times.cpu.begin(), times.cpu.begin() + static_cast<ptrdiff_t>(skip));
  times.wall.erase(times.wall.begin(), times.wall.begin() + static_cast<ptrdiff_t>(skip));
  std::printf("frames %zu cpu %.4f wall %.4f\n", times.cpu.size(), median_ms(times.cpu), median_ms(times.wall));
  return 0;
}
