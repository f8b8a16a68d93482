// Test pictures for the YUV-to-YUV converters: sources allocated to their exact size
// (so the address sanitizer sees any read past them), destinations inside guard
// bytes, and the table of the eleven converters with what the model expects of each.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "chromakit.h"
#include "model.h"

namespace ck::test {

using model::DstKind;
using model::Rule;
using model::SrcKind;

struct ConverterCase {
  const char* name;
  SrcKind src;
  DstKind dst;
  Rule rule;
  WindowConverterFn window_fn;  // set for window sources
  PlanarConverterFn planar_fn;  // set for planes_to_*
};

inline const ConverterCase kConverters[] = {
    {"i420_to_i420", SrcKind::kI420, DstKind::kI420, Rule::kAdjustResite, i420_to_i420, nullptr},
    {"yv12_to_i420", SrcKind::kYv12, DstKind::kI420, Rule::kCopyResite, yv12_to_i420, nullptr},
    {"i420_to_yv12", SrcKind::kI420, DstKind::kYv12, Rule::kAdjustEven, i420_to_yv12, nullptr},
    {"yv12_to_yv12", SrcKind::kYv12, DstKind::kYv12, Rule::kAdjustEven, yv12_to_yv12, nullptr},
    {"planes_to_yv12", SrcKind::kPlanes, DstKind::kYv12, Rule::kAdjustEven, nullptr,
     planes_to_yv12},
    {"nv12_to_i420", SrcKind::kNv12, DstKind::kI420, Rule::kSplitEven, nv12_to_i420, nullptr},
    {"i420_to_yuy2", SrcKind::kI420, DstKind::kYuy2, Rule::kPacked, i420_to_yuy2, nullptr},
    {"yv12_to_yuy2", SrcKind::kYv12, DstKind::kYuy2, Rule::kPacked, yv12_to_yuy2, nullptr},
    {"planes_to_yuy2", SrcKind::kPlanes, DstKind::kYuy2, Rule::kPacked, nullptr,
     planes_to_yuy2},
    {"i420_to_uyvy", SrcKind::kI420, DstKind::kUyvy, Rule::kPacked, i420_to_uyvy, nullptr},
    {"planes_to_uyvy", SrcKind::kPlanes, DstKind::kUyvy, Rule::kPacked, nullptr,
     planes_to_uyvy},
};

inline void PrintTo(const ConverterCase& c, std::ostream* os) { *os << c.name; }

inline bool is_packed(DstKind k) { return k == DstKind::kYuy2 || k == DstKind::kUyvy; }

inline int32_t round_up4(int32_t v) { return (v + 3) & ~3; }

inline std::vector<uint8_t> random_bytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A source picture. Window kinds live in one buffer (luma, then the chroma planes of
// the layout); planes get one buffer each. Every buffer is exactly as large as the
// layout makes it, so reading past a plane's last row leaves the allocation.
struct SourcePicture {
  std::vector<uint8_t> whole, luma, u, v;
  model::Source src{};

  // width x height luma samples with the given luma pitch (and, for planes, chroma
  // pitches); the rectangle is set by the caller afterwards.
  SourcePicture(SrcKind kind, int32_t width, int32_t height, int32_t pitch, int32_t u_pitch,
                int32_t v_pitch, std::mt19937& rng) {
    src.kind = kind;
    const size_t plane = static_cast<size_t>(height) * static_cast<size_t>(pitch);
    const size_t chroma_rows = static_cast<size_t>(height + 1) / 2;
    switch (kind) {
      case SrcKind::kI420:
      case SrcKind::kYv12:
        // The second chroma plane starts a quarter plane after the first, so an odd
        // height leaves its last chroma row a quarter pitch short: add that.
        whole = random_bytes(plane + 2 * (plane / 4) + (height % 2 ? pitch / 4 : 0), rng);
        break;
      case SrcKind::kNv12:
        whole = random_bytes(plane + static_cast<size_t>(height / 2) * pitch, rng);
        break;
      case SrcKind::kPlanes:
        luma = random_bytes(plane, rng);
        u = random_bytes(chroma_rows * static_cast<size_t>(u_pitch), rng);
        v = random_bytes(chroma_rows * static_cast<size_t>(v_pitch), rng);
        src.planes = {luma.data(), u.data(), v.data(), width, height, pitch, u_pitch, v_pitch,
                      0, 0, width, height};
        break;
    }
    if (kind != SrcKind::kPlanes) src.window = {whole.data(), width, height, pitch, 0, 0, width,
                                                height};
  }

  void set_rect(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    src.window.x = src.planes.x = x;
    src.window.y = src.planes.y = y;
    src.window.dx = src.planes.dx = dx;
    src.window.dy = src.planes.dy = dy;
  }
};

// A destination buffer between two runs of guard bytes; every byte starts random, so
// a sample the converter fails to write is unlikely to hold the right value.
struct GuardedDest {
  static constexpr size_t kGuard = 64;
  std::vector<uint8_t> bytes;
  SurfaceWindow window{};

  // Bytes a destination of this kind needs for height rows of |pitch|.
  static size_t body_size(DstKind kind, int32_t height, int32_t pitch) {
    const size_t plane = static_cast<size_t>(height) * static_cast<size_t>(pitch < 0 ? -pitch
                                                                                      : pitch);
    return is_packed(kind) ? plane : plane + 2 * (plane / 4);
  }

  GuardedDest(DstKind kind, int32_t width, int32_t height, int32_t pitch, std::mt19937& rng)
      : bytes(random_bytes(kGuard + body_size(kind, height, pitch) + kGuard, rng)) {
    window = {bytes.data() + kGuard, width, height, pitch, 0, 0, width, height};
  }

  // The same window pointed at another buffer of the same shape (the model's copy).
  SurfaceWindow window_in(std::vector<uint8_t>& other) const {
    SurfaceWindow w = window;
    w.base = other.data() + kGuard;
    return w;
  }
};

// First differing byte, reported with its offset from the start of the guarded body.
inline ::testing::AssertionResult same_bytes(const std::vector<uint8_t>& expected,
                                            const std::vector<uint8_t>& actual) {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return ::testing::AssertionFailure()
             << "byte " << static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(GuardedDest::kGuard)
             << " of the destination: expected " << int{expected[i]} << ", got "
             << int{actual[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

inline int32_t call(const ConverterCase& c, const SurfaceWindow& dst, const model::Source& s) {
  return c.planar_fn != nullptr ? c.planar_fn(dst, s.planes) : c.window_fn(dst, s.window);
}

}  // namespace ck::test
