// main of chromakit_bench: runs every registered benchmark (the side-by-side cases
// and the other bench/*.cc files), then prints a summary of nanoseconds per
// destination pixel and the ratio of ours to each peer and to the memory-copy floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "compare.h"
#include "core/cpu.h"
#include "peers.h"
#include "picture.h"

namespace {

using ckbench::GroupInfo;

// Median CPU time per benchmark name, in nanoseconds; the console shows only the
// medians when there are repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      if (!r.error_occurred) {
        const double scale = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        for (const bool real : {false, true}) {
          const double ns =
              (real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) * scale;
          Entry& e = (real ? wall_ : times_)[r.run_name.function_name];
          if (aggregate) {
            e.median = ns;
          } else {
            e.sum += ns;
            ++e.count;
          }
        }
        const auto c = r.counters.find("speedup");
        if (c != r.counters.end()) {
          Entry& e = speedups_[r.run_name.function_name];
          if (aggregate) {
            e.median = c->second.value;
          } else {
            e.sum += c->second.value;
            ++e.count;
          }
        }
      }
      shown.push_back(r);
    }
    // With repetitions, only the median is shown (with random interleaving each
    // repetition arrives in a call of its own, the aggregates in a later one).
    std::vector<Run> kept;
    for (const Run& r : shown)
      if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1) kept.push_back(r);
    shown.swap(kept);
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    print_summary(stdout);
  }

 private:
  struct Entry {
    double median = -1, sum = 0;
    int count = 0;
    double ns() const { return median >= 0 ? median : (count ? sum / count : -1); }
  };

  // CPU time per destination pixel; wall-clock time for the threaded groups.
  double ns_per_px(const GroupInfo& g, const std::string& label) const {
    const auto& times = g.threaded ? wall_ : times_;
    const auto it = times.find(g.id + "/" + g.size + "/" + label);
    if (it == times.end() || it->second.ns() < 0) return -1;
    return it->second.ns() / static_cast<double>(g.dst_pixels);
  }

  static std::string cell(double v, const char* fmt = "%.3f") {
    if (v < 0) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
  }
  static std::string ratio(double ours, double other) {
    return ours < 0 || other <= 0 ? "n/a" : cell(ours / other, "%.2f");
  }

  void print_summary(std::FILE* out) const {
    const auto& groups = ckbench::comparison_groups();
    bool any = false;
    for (const GroupInfo& g : groups) {
      any |= ns_per_px(g, "floor") >= 0 || (g.threaded && ns_per_px(g, "ours") >= 0);
    }
    if (!any) return;
    std::fprintf(out,
                 "\n## Speed: ns per destination pixel (median CPU time), and ours / other "
                 "(above 1: ours is slower)\n\nSource picture: %s\n\n",
                 ckbench::source_picture_name().c_str());
    std::fprintf(out,
                 "| Conversion | Destination (source) | ours | libyuv | swscale | memcpy floor "
                 "| ours/libyuv | ours/swscale | ours/floor |\n");
    std::fprintf(out, "|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const GroupInfo& g : groups) {
      if (g.threaded) continue;
      const double ours = ns_per_px(g, "ours"), floor = ns_per_px(g, "floor");
      const double yuv = ns_per_px(g, "libyuv"), sws = ns_per_px(g, "swscale");
      if (floor < 0 && ours < 0) continue;
      const std::string size =
          g.size == g.source_size ? g.size : g.size + " (" + g.source_size + ")";
      std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", g.title.c_str(),
                   size.c_str(), cell(ours).c_str(), cell(yuv).c_str(), cell(sws).c_str(),
                   cell(floor).c_str(), ratio(ours, yuv).c_str(), ratio(ours, sws).c_str(),
                   ratio(ours, floor).c_str());
    }
    print_threads(out, groups);
    std::string others;
    for (const GroupInfo& g : groups) {
      if (g.threaded) continue;
      for (const auto& side : g.sides) {
        if (side.label == "ours" || side.label == "floor" || side.label == "libyuv" ||
            side.label == "swscale")
          continue;
        const double v = ns_per_px(g, side.label);
        if (v < 0) continue;
        others += "| " + g.title + " | " + g.size + " | " + side.label + " | " + cell(v) + " | " +
                  ratio(ns_per_px(g, "ours"), v) + " |\n";
      }
    }
    if (!others.empty()) {
      std::fprintf(out, "\n## Peers with another filter or setting\n\n");
      std::fprintf(out, "| Conversion | Destination | peer, setting | ns/px | ours/this |\n");
      std::fprintf(out, "|---|---|---|---:|---:|\n%s", others.c_str());
    }
    std::fprintf(out, "\n## What each side calls\n\n");
    std::string last;
    for (const GroupInfo& g : groups) {
      if (g.title == last || (ns_per_px(g, "floor") < 0 && ns_per_px(g, "ours") < 0)) continue;
      last = g.title;
      std::fprintf(out, "- %s:", g.title.c_str());
      const char* sep = " ";
      for (const auto& side : g.sides) {
        std::fprintf(out, "%s%s: %s", sep, side.label.c_str(), side.call.c_str());
        sep = "; ";
      }
      std::fprintf(out, "\n");
    }
  }

  // One conversion on one and on two threads: ours as bands, swscale with its slice
  // threads; wall-clock medians. "paired" is the speed-up from one benchmark that times
  // the one-thread and two-thread calls in turn, frame by frame, so that the host's
  // changes of speed state fall on both alike. "bands / whole" is the time of the
  // 2-thread case's bands run in turn on one thread over the whole call's: the work
  // banding adds. The floors copy the destination's bytes on one thread and in the same
  // bands on two: how near each case runs to what memory allows.
  void print_threads(std::FILE* out, const std::vector<GroupInfo>& groups) const {
    std::string rows;
    for (const GroupInfo& g : groups) {
      if (!g.threaded) continue;
      const double o1 = ns_per_px(g, "ours"), o2 = ns_per_px(g, "ours-2t");
      const double s1 = ns_per_px(g, "swscale"), s2 = ns_per_px(g, "swscale-2t");
      const double o2b = ns_per_px(g, "ours-bands-1t");
      const auto paired = speedups_.find(g.id + "/" + g.size + "/ours-paired");
      const double op = paired == speedups_.end() ? -1 : paired->second.ns();
      const auto floor_paired = speedups_.find(g.id + "/" + g.size + "/floor-paired");
      const double fp = floor_paired == speedups_.end() ? -1 : floor_paired->second.ns();
      const double f1 = ns_per_px(g, "floor"), f2 = ns_per_px(g, "floor-2t");
      if (o1 < 0 && s1 < 0) continue;
      const std::string size =
          g.size == g.source_size ? g.size : g.size + " (" + g.source_size + ")";
      rows += "| " + g.title + " | " + size + " | " + cell(o1) + " | " + cell(o2) + " | " +
              ratio(o1, o2) + " | " + cell(op, "%.2f") + " | " + ratio(o2b, o1) + " | " + cell(s1) +
              " | " + cell(s2) + " | " + ratio(s1, s2) + " | " + ratio(o2, s2) + " | " + cell(f1) +
              " | " + cell(f2) + " | " + cell(fp, "%.2f") + " | " + ratio(o1, f1) + " | " +
              ratio(o2, f2) + " |\n";
    }
    if (rows.empty()) return;
    std::fprintf(
        out,
        "\n## One frame on two threads: ns per destination pixel (median wall-clock "
        "time); speed-up = 1 thread / 2 threads\n\n"
        "| Conversion | Destination (source) | ours 1t | ours 2t | ours speed-up "
        "| ours speed-up, paired | bands / whole, 1t | swscale 1t | swscale 2t | swscale speed-up "
        "| ours 2t / swscale 2t | floor 1t | floor 2t | floor speed-up, paired "
        "| ours / floor, 1t "
        "| ours / floor, 2t |\n"
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n%s",
        rows.c_str());
  }

  std::map<std::string, Entry> times_;  // CPU time
  std::map<std::string, Entry> wall_;   // wall-clock time
  std::map<std::string, Entry> speedups_;  // the paired sides' speed-up counters
};

bool has_flag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// Whether the run includes side-by-side cases: no filter, or a filter that matches
// one of their names (the filter is a regular expression, as Google Benchmark reads it;
// a leading '-' negates it).
bool runs_comparisons(int argc, char** argv) {
  const char* prefix = "--benchmark_filter=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) continue;
    std::string filter = argv[i] + std::strlen(prefix);
    const bool negated = !filter.empty() && filter[0] == '-';
    if (negated) filter.erase(0, 1);
    std::regex re;
    try {
      re = std::regex(filter);
    } catch (const std::regex_error&) {
      return false;  // Google Benchmark reports the bad filter itself
    }
    for (const GroupInfo& g : ckbench::comparison_groups())
      for (const auto& side : g.sides)
        if (std::regex_search(g.id + "/" + g.size + "/" + side.label, re) != negated) return true;
    return false;
  }
  return true;
}

// --picture=PATH: the side-by-side cases convert this photograph, or the largest
// picture in this directory, instead of the synthetic landscape. Removed from args.
bool choose_photograph(std::vector<char*>& args) {
  const char* prefix = "--picture=";
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (std::strncmp(*it, prefix, std::strlen(prefix)) != 0) continue;
    const std::string path = *it + std::strlen(prefix);
    args.erase(it);
    ckbench::RgbPicture best;
    for (const std::string& file : ckbench::picture_files(path)) {
      ckbench::RgbPicture pic;
      std::string error;
      if (!ckbench::read_picture(file, pic, error)) {
        std::fprintf(stderr, "chromakit_bench: %s\n", error.c_str());
        return false;
      }
      if (static_cast<int64_t>(pic.w) * pic.h > static_cast<int64_t>(best.w) * best.h)
        best = std::move(pic);
    }
    if (best.w == 0) {
      std::fprintf(stderr, "chromakit_bench: no picture in %s\n", path.c_str());
      return false;
    }
    ckbench::use_photograph(std::move(best));
    return true;
  }
  return true;
}

}  // namespace

// --ck_level=NAME (plain, sse2, sse4.1, avx2, avx512) runs chromakit with the kernels
// of that level, or of the highest the machine has below it; the flag is removed
// before Google Benchmark reads the rest.
std::vector<char*> take_level_flag(int argc, char** argv) {
  std::vector<char*> rest;
  const char* prefix = "--ck_level=";
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      const char* name = argv[i] + std::strlen(prefix);
      uint32_t level = ck::kCpuLevelCount;
      for (uint32_t l = 0; l < ck::kCpuLevelCount; ++l)
        if (std::strcmp(name, ck::cpu_level_name(l)) == 0) level = l;
      if (level == ck::kCpuLevelCount) {
        std::fprintf(stderr, "unknown level '%s'\n", name);
        std::exit(1);
      }
      ck::select_kernels(level);
    } else {
      rest.push_back(argv[i]);
    }
  }
  return rest;
}

int main(int argc, char** argv) {
  // Defaults for a noisy shared machine: five repetitions of each benchmark in random
  // order, summarised by their median. Flags given on the command line win.
  std::vector<char*> given = take_level_flag(argc, argv);
  if (!choose_photograph(given)) return 2;
  argc = static_cast<int>(given.size());
  argv = given.data();
  std::vector<char*> args = given;
  static char reps[] = "--benchmark_repetitions=5";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!has_flag(argc, argv, "--benchmark_repetitions")) args.push_back(reps);
  if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  benchmark::AddCustomContext("date", date);
  benchmark::AddCustomContext("cpu_model", ckbench::cpu_model());
  benchmark::AddCustomContext("libyuv", ckbench::libyuv_summary());
  benchmark::AddCustomContext("swscale", ckbench::swscale_summary());
  benchmark::AddCustomContext("source_picture", ckbench::source_picture_name());
#ifndef CK_BENCH_BUILD_INFO
#define CK_BENCH_BUILD_INFO "unknown compiler"
#endif
  benchmark::AddCustomContext("chromakit",
                              "this tree, " CK_BENCH_BUILD_INFO
                              ", no -march flags (x86-64 baseline); every side on one thread");
  benchmark::AddCustomContext("chromakit_kernels", ck::cpu_level_name(ck::cpu_level()));

  ckbench::register_comparisons();
  if (!has_flag(argc, argv, "--benchmark_list_tests") && runs_comparisons(argc, argv)) {
    ckbench::print_peer_simd_probe(stdout);
    std::fflush(stdout);
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
