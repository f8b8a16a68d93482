// Test fixtures for RGB to RGB conversion: exactly-sized surfaces with guard bytes,
// random geometry per scale class, the thirty entry functions and a test palette.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "color/palette.h"
#include "core/pixel.h"
#include "model.h"
#include "rgb_to_rgb/rgb_to_rgb.h"

namespace rgbtest {

struct Pair {
  int dst, src;
  WindowConverterFn entry;
  const char* name;
};

#define CK_TEST_PAIR(dst_name, Dst, src_name, Src) \
  Pair{ck::Dst::kFormat, ck::Src::kFormat, &src_name##_to_##dst_name, #src_name "_to_" #dst_name},
inline const std::vector<Pair> kPairs{CK_RGB_TO_RGB_PAIRS(CK_TEST_PAIR)};
#undef CK_TEST_PAIR

// A surface whose buffer is exactly as long as its rows need (the last row in memory
// ends at the buffer's end), filled with random bytes. Everything outside the
// rectangle's pixels acts as guard bytes: tests compare the whole buffer.
struct Surface {
  std::vector<uint8_t> mem;
  SurfaceWindow w{};
  int bpp = 0;
  ptrdiff_t top = 0;  // offset of the surface's top row in mem

  uint8_t* at(int col, int row) {
    return mem.data() + top + static_cast<ptrdiff_t>(row) * w.pitch +
           static_cast<ptrdiff_t>(col) * bpp;
  }
  // Pixel (j, r) of the rectangle.
  uint8_t* rect(int j, int r) { return at(w.x + j, w.y + r); }
};

inline Surface make_surface(std::mt19937& rng, int bpp, int dx, int dy, bool bottom_up) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Surface s;
  s.bpp = bpp;
  s.w.x = pick(0, 5);
  s.w.y = pick(0, 3);
  s.w.dx = dx;
  s.w.dy = dy;
  s.w.width = s.w.x + dx + pick(0, 2);
  s.w.height = s.w.y + dy + pick(0, 2);
  const int row = s.w.width * bpp;
  const int pitch = ((row + 3) & ~3) + 4 * pick(0, 2);
  s.mem.resize(static_cast<size_t>(pitch) * (s.w.height - 1) + row);
  for (auto& b : s.mem) b = static_cast<uint8_t>(rng());
  s.w.base = s.mem.data();
  s.w.pitch = bottom_up ? -pitch : pitch;
  s.top = bottom_up ? static_cast<ptrdiff_t>(pitch) * (s.w.height - 1) : 0;
  return s;
}

// Destination and source lengths of one axis for a scale class, small and odd
// lengths included.
inline std::pair<int, int> lengths_for(std::mt19937& rng, int cls) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int s = 0;
  switch (cls) {
    case model::SHRINK:
      s = pick(2, 40);
      return {pick(1, s - 1), s};
    case model::COPY:
      s = pick(1, 40);
      return {s, s};
    case model::GROW:
      s = pick(2, 30);
      return {pick(s + 1, 2 * s - 1), s};
    case model::DOUBLE:
      s = pick(1, 24);
      return {2 * s, s};
    default:
      s = pick(1, 10);
      return {pick(2 * s + 1, 2 * s + 40), s};
  }
}

// The first byte where two buffers differ, as text, or "" when they are equal.
inline std::string first_difference(const std::vector<uint8_t>& got,
                                    const std::vector<uint8_t>& want) {
  for (size_t k = 0; k < want.size(); ++k) {
    if (got[k] != want[k]) {
      return "byte " + std::to_string(k) + " of " + std::to_string(want.size()) + ": got " +
             std::to_string(got[k]) + ", want " + std::to_string(want[k]);
    }
  }
  return "";
}

// Base seed of the random cases; CK_RGB_TEST_SEED replays a printed seed.
inline uint32_t base_seed() {
  const char* env = std::getenv("CK_RGB_TEST_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 0)) : 0x5EED0005u;
}

// A palette with empty slots (they read as white) and repeated colours, so that
// 8-bit raw copies and averages can be told apart from remapping.
inline void install_test_palette() {
  std::mt19937 rng(77);
  std::vector<uint32_t> colors, slots;
  for (uint32_t slot = 0; slot < 256; ++slot) {
    if (slot % 7 == 3) continue;  // left empty
    const uint32_t c = slot % 5 == 1 && !colors.empty() ? colors[colors.size() / 2] : rng();
    colors.push_back(c | 0x5A000000u);  // flags byte is ignored
    slots.push_back(slot);
  }
  ck::set_palette(static_cast<int32_t>(colors.size()), colors.data(), slots.data());
}

}  // namespace rgbtest
