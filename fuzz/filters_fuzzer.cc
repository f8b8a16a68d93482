// Fuzzes both plane filters and the sharpness setting that shapes them: fuzzer-chosen
// plane size, signed, short and unaligned pitches, pointer placement, strength (any
// float, NaN included), sharpness value and flag, and sample data.
//
// A filter touches rows 0 .. H-1 of W samples, row r at plane + r * pitch, and writes
// only rows 1 .. H-2, samples 1 .. W-2. It filters only a non-null plane with
// 17 <= W <= 4096, H >= 16 and |pitch| >= W; anything else it leaves untouched.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"

namespace ckfuzz {
namespace {

int32_t choose_height(Input& in) {
  const uint8_t b = in.u8();
  if (b < 0xF0) return 16 + b % 24;
  static constexpr int32_t kEdges[16] = {15, 0, -1, INT32_MIN, INT32_MAX, 16, 17, 1,
                                         2,  3, 64, 100,       -16,       8,  24, 40};
  return kEdges[b & 15];
}

int32_t choose_width(Input& in) {
  const uint8_t b = in.u8();
  if (b < 0xE0) return 17 + b % 40;
  static constexpr int32_t kEdges[32] = {4096,      4097,      4095, 16,   17,   18,   0,     -1,
                                         INT32_MIN, INT32_MAX, 1,    2,    24,   25,   33,    4088,
                                         4089,      4090,      2048, 2049, 1024, 8192, 65536, -4096,
                                         23,        31,        32,   63,   64,   65,   127,   255};
  return kEdges[b & 31];
}

float choose_strength(Input& in) {
  const uint8_t b = in.u8();
  if (b < 0xC0) return (static_cast<int32_t>(b) - 96) / 256.0f;  // around the off gate
  return in.f32();  // any bits: NaN, infinities, huge values
}

void filter_one(Input& in) {
  const bool uniform = in.u8() & 1;
  if (in.chance(48)) {
    const float value = in.chance(128) ? (static_cast<int32_t>(in.u8()) - 128) / 16.0f : in.f32();
    SetSharpness(value, in.i32());
  }
  const int32_t height = choose_height(in);
  const int32_t width = choose_width(in);
  const int32_t pitch = in.pitch(width);
  const float strength = choose_strength(in);
  const uint32_t misalign = in.u8() & 15;
  const bool null = in.chance(3);
  Rng rng(in.u64());

  const int64_t magnitude = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
  const bool filters = !null && width >= 17 && width <= 4096 && height >= 16 && magnitude >= width;
  std::vector<Span> readable, writable;
  if (filters) {
    if (!spans_of({{0, pitch, height, width}}, readable)) return;
    if (!spans_of({{pitch + 1, pitch, height - 2, width - 2}}, writable)) return;
  }
  Guarded plane;
  if (!plane.layout(readable, writable, misalign, rng)) return;
  uint8_t* p = null ? nullptr : static_cast<uint8_t*>(plane.base());
  if (std::getenv("CKFUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "%s H %d W %d pitch %d strength %a\n",
                 uniform ? "FilterPlaneUniform" : "FilterPlaneBlockAware", height, width, pitch,
                 static_cast<double>(strength));
  }
  plane.arm();
  if (uniform) {
    FilterPlaneUniform(p, height, width, pitch, strength);
  } else {
    FilterPlaneBlockAware(p, height, width, pitch, strength);
  }
  plane.expect_unchanged("plane", !filters);
}

}  // namespace
}  // namespace ckfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ckfuzz::Input in(data, size);
  ckfuzz::filter_one(in);
  return 0;
}
