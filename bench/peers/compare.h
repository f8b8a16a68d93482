// The side-by-side benchmark cases: each conversion of ours next to the nearest
// call of each peer and a memory copy of the same destination bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ckbench {

// One benchmark of a group: "ours", "floor", "libyuv", "swscale", or a peer with
// another setting ("libyuv-bilinear", ...). call names what it runs.
struct SideInfo {
  std::string label;
  std::string call;
};

// One conversion at one size. Benchmarks are named id/size/label.
struct GroupInfo {
  std::string id;     // e.g. i420_to_rgb32_1x
  std::string title;  // e.g. I420 -> RGB32 1:1
  std::string size;   // destination size, e.g. 1920x1080
  std::string source_size;
  int64_t dst_pixels = 0;
  std::vector<SideInfo> sides;
  // Sides that run on several threads: timed by wall-clock time, summarised apart.
  bool threaded = false;
};

struct RgbPicture;

// The cases convert this photograph (fitted to each size) instead of the synthetic
// landscape; call before register_comparisons. source_picture_name says which it is.
void use_photograph(RgbPicture photo);
std::string source_picture_name();

// Registers every case with Google Benchmark; call once before running.
void register_comparisons();
const std::vector<GroupInfo>& comparison_groups();

// Times each peer's I420 -> 32-bit conversion with its instruction sets limited
// level by level, and prints which level it runs: the evidence behind the flags.
void print_peer_simd_probe(std::FILE* out);

}  // namespace ckbench
