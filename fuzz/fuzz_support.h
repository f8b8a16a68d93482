// Shared pieces of the fuzz harnesses: a reader for the fuzzer's bytes, buffers laid
// out exactly over the bytes a call may touch, with poisoned guards around and between
// those bytes, and the after-call checks. Builds on the public header and the
// library's internal vector-level hook.
//
// A harness describes each buffer of a call by the byte spans the documented rules let
// the call read and write, as offsets from the pointer it passes. The buffer holds
// exactly the range from the first to the last of those bytes, plus guard regions
// before and after; guards and the gaps between spans are poisoned, so AddressSanitizer
// reports any access to them. After the call every byte outside the writable spans
// (every byte at all after a rejection) must still hold its value from before.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chromakit.h"
#include "core/cpu.h"

namespace ckfuzz {

[[noreturn]] inline void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("chromakit fuzz: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

// The vector level the call runs at (core/cpu.h), from the input's last byte, so that
// every level the machine has sees every input; the harness still reads that byte as
// usual, so the inputs of the corpus keep their meaning.
inline void force_level(const uint8_t* data, size_t size) {
  ck::select_kernels(size == 0 ? ck::kCpuLevelCount - 1 : data[size - 1] % ck::kCpuLevelCount);
}

// The fuzzer's bytes, read front to back; reads past the end give zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() { return u32() | static_cast<uint64_t>(u32()) << 32; }
  float f32() {
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // 0..n - 1 (n at most 256).
  int32_t below(int32_t n) { return n <= 1 ? 0 : u8() % n; }
  bool chance(int32_t in_256) { return u8() < in_256; }

  // A rectangle length: usually 1..48; a high byte picks an edge value instead.
  int32_t length() {
    const uint8_t b = u8();
    if (b < 0xF0) return 1 + b % 48;
    static constexpr int32_t kEdges[16] = {
        0, -1, -7, INT32_MIN, INT32_MAX, 0x40000001, 65536, 65521, 97, 130, 2, 1, 3, 4, 5, -65536};
    return kEdges[b & 15];
  }
  // A rectangle origin: usually 0..7.
  int32_t origin() {
    const uint8_t b = u8();
    if (b < 0xF0) return b % 8;
    static constexpr int32_t kEdges[16] = {
        -1, -2, INT32_MIN, INT32_MAX, 0x7FFFFFF0, 0x40000000, 65535, 1,
        9,  13, 0,         2,         -65536,     0x3FFFFFFF, 17,    31};
    return kEdges[b & 15];
  }
  // How far a surface reaches past its rectangle: usually 0..2; sometimes short.
  int32_t slack() {
    const uint8_t b = u8();
    if (b < 0xE8) return b % 3;
    static constexpr int32_t kEdges[24] = {-1,        -2, -3, 5, 7, 16, 33, INT32_MAX,
                                           INT32_MIN, -1, 1,  4, 0, 8,  2,  64,
                                           -17,       1,  0,  0, 3, 6,  9,  11};
    return kEdges[b - 0xE8];
  }
  // A pitch for rows of row_bytes: usually the row rounded up to 4 plus 0..2 words,
  // sometimes negated, misaligned, shorter than the row, or an edge value.
  int32_t pitch(int64_t row_bytes) {
    const uint8_t b = u8();
    const int64_t fit = ((row_bytes + 3) & ~int64_t{3}) + 4 * (b % 3);
    int64_t p = fit;
    if (b >= 0x90 && b < 0xD0) {
      p = -fit;
    } else if (b >= 0xD0 && b < 0xE0) {
      p = fit + 1 + b % 3;  // not a multiple of 4
      if (b & 8) p = -p;
    } else if (b >= 0xE0 && b < 0xF0) {
      p = 4 * (b % 4);  // rows overlap (or pitch 0)
      if (b & 8) p = -p;
    } else if (b >= 0xF0) {
      static constexpr int32_t kEdges[16] = {0,
                                             4,
                                             -4,
                                             INT32_MIN,
                                             INT32_MAX - 3,
                                             -(INT32_MAX - 3),
                                             0x40000000,
                                             -0x40000000,
                                             65536,
                                             2,
                                             -2,
                                             1,
                                             8,
                                             -8,
                                             16384,
                                             3};
      p = kEdges[b & 15];
    }
    return saturate(p);
  }

  static int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Fills buffers with pixel data: a small generator seeded from the input, so that
// data costs the fuzzer eight bytes instead of a picture.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  void fill(uint8_t* p, size_t n) {
    while (n >= 8) {
      const uint64_t v = next();
      std::memcpy(p, &v, 8);
      p += 8;
      n -= 8;
    }
    const uint64_t v = next();
    std::memcpy(p, &v, n);
  }

 private:
  uint64_t s_;
};

// Bytes [offset, offset + length) counted from a buffer's base pointer.
struct Span {
  int64_t offset;
  int64_t length;
};

// A rectangle of bytes in one plane: `rows` rows of `bytes` bytes, the first starting
// `first` bytes from the base pointer and each next one `pitch` bytes further.
struct Area {
  int64_t first;
  int64_t pitch;
  int64_t rows;
  int64_t bytes;
};

// Limits on what one fuzz input may ask to allocate; a request beyond them is skipped.
inline constexpr int64_t kMaxRegionBytes = int64_t{6} << 20;
inline constexpr int64_t kMaxRows = int64_t{1} << 16;

// The spans of a set of areas; false when the set is too big to lay out.
inline bool spans_of(const std::vector<Area>& areas, std::vector<Span>& out) {
  int64_t rows = 0;
  for (const Area& a : areas) {
    if (a.rows < 0 || a.bytes < 0) return false;
    rows += a.rows;
    if (rows > kMaxRows) return false;
  }
  for (const Area& a : areas) {
    for (int64_t r = 0; r < a.rows; ++r) {
      if (a.bytes > 0) out.push_back({a.first + r * a.pitch, a.bytes});
    }
  }
  return true;
}

// Sorted, with overlapping and touching spans joined.
inline std::vector<Span> merged(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.offset < b.offset; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (!out.empty() && s.offset <= out.back().offset + out.back().length) {
      const int64_t end = std::max(out.back().offset + out.back().length, s.offset + s.length);
      out.back().length = end - out.back().offset;
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// One buffer of a call. The base pointer may lie outside the memory when the first
// touched byte is not the base (a bottom-up surface, a rectangle away from the top).
class Guarded {
 public:
  static constexpr int64_t kGuard = 64;
  static constexpr uintptr_t kLowestAddress = uintptr_t{1} << 16;
  static constexpr uintptr_t kHighestAddress = uintptr_t{1} << 47;

  Guarded() = default;
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() { disarm(); }

  // Lays the buffer over `readable` (which includes `writable`), with the base pointer
  // congruent to `misalign` modulo 16, and fills it from rng. An empty `readable`
  // gives a buffer that the call must not touch at all. False when too big.
  bool layout(const std::vector<Span>& readable, const std::vector<Span>& writable,
              uint32_t misalign, Rng& rng) {
    disarm();
    read_ = merged(readable);
    write_ = merged(writable);
    lo_ = read_.empty() ? 0 : read_.front().offset;
    int64_t hi = lo_;
    for (const Span& s : read_) hi = std::max(hi, s.offset + s.length);
    size_ = hi - lo_;
    if (size_ > kMaxRegionBytes) return false;
    mem_.assign(static_cast<size_t>(2 * kGuard + 16 + size_), 0);
    rng.fill(mem_.data(), mem_.size());
    // The region starts after the front guard, shifted so that the base lands on the
    // requested residue.
    const uintptr_t first = reinterpret_cast<uintptr_t>(mem_.data()) + kGuard;
    const uintptr_t want = (misalign + static_cast<uintptr_t>(lo_)) & 15;
    start_ = mem_.data() + kGuard + ((want - first) & 15);
    // A base pointer no real buffer could have (the offsets of a rectangle far from
    // its base would wrap the address space) is not a request a caller can make.
    const uintptr_t start = reinterpret_cast<uintptr_t>(start_);
    if ((lo_ > 0 && static_cast<uintptr_t>(lo_) > start - kLowestAddress) ||
        (lo_ < 0 && static_cast<uintptr_t>(-lo_) > kHighestAddress - start)) {
      return false;
    }
    before_ = mem_;
    return true;
  }

  // Takes the buffer's present content as its content before the call (after a
  // harness has written values of its own into it).
  void settle() { before_ = mem_; }

  // The pointer to pass: start minus the offset of the first touched byte, computed
  // on the integer address since it may lie outside the memory.
  void* base() const {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(start_) -
                                   static_cast<uintptr_t>(lo_));
  }

  // Poisons the guards and every gap between readable spans (AddressSanitizer marks
  // whole 8-byte granules, so a gap's last partial granule stays open; the content
  // check below covers it).
  void arm() {
    if (armed_) return;
    armed_ = true;
    uint8_t* region_end = start_ + size_;
    ASAN_POISON_MEMORY_REGION(mem_.data(), static_cast<size_t>(start_ - mem_.data()));
    for (size_t i = 1; i < read_.size(); ++i) {
      const int64_t gap = read_[i - 1].offset + read_[i - 1].length;
      ASAN_POISON_MEMORY_REGION(start_ + (gap - lo_), static_cast<size_t>(read_[i].offset - gap));
    }
    ASAN_POISON_MEMORY_REGION(region_end,
                              static_cast<size_t>(mem_.data() + mem_.size() - region_end));
  }

  void disarm() {
    if (!armed_) return;
    armed_ = false;
    ASAN_UNPOISON_MEMORY_REGION(mem_.data(), mem_.size());
  }

  // Every byte outside the writable spans (every byte when `everywhere`) still holds
  // its value from before the call.
  void expect_unchanged(const char* what, bool everywhere) {
    disarm();
    const int64_t origin = start_ - mem_.data();
    auto check = [&](int64_t a, int64_t b) {  // [a, b) relative to the region start
      for (int64_t i = a; i < b; ++i) {
        const size_t k = static_cast<size_t>(origin + i);
        if (mem_[k] != before_[k]) {
          fail("%s: byte at offset %lld from the first touchable byte changed (0x%02x -> 0x%02x)%s",
               what, static_cast<long long>(i), before_[k], mem_[k],
               everywhere ? " by a call that touches nothing" : ", outside the writable spans");
        }
      }
    };
    int64_t from = -origin;  // the front of the memory, guard included
    if (!everywhere) {
      for (const Span& s : write_) {
        check(from, s.offset - lo_);
        from = s.offset - lo_ + s.length;
      }
    }
    check(from, static_cast<int64_t>(mem_.size()) - origin);
  }

  uint8_t* start() const { return start_; }
  int64_t size() const { return size_; }

 private:
  std::vector<uint8_t> mem_;
  std::vector<uint8_t> before_;
  std::vector<Span> read_;
  std::vector<Span> write_;
  uint8_t* start_ = nullptr;
  int64_t lo_ = 0;
  int64_t size_ = 0;
  bool armed_ = false;
};

// The shared geometry rules of every converter: base and pitch multiples of 4 (and
// the base not null), sizes positive, origins not negative, the rectangle inside its
// surface. A window that breaks one of them is rejected by every converter whatever
// else it is given.
inline bool window_breaks_shared_rules(bool base_ok, int32_t width, int32_t height, int32_t pitch,
                                       int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!base_ok || (pitch & 3) != 0) return true;
  if (width < 1 || height < 1 || x < 0 || y < 0 || dx < 1 || dy < 1) return true;
  return static_cast<int64_t>(x) + dx > width || static_cast<int64_t>(y) + dy > height;
}

// Offset of a packed surface's top row from its base: a negative pitch marks a
// bottom-up surface whose base is its lowest address.
inline int64_t top_row(int32_t height, int32_t pitch) {
  return pitch < 0 ? static_cast<int64_t>(height - 1) * -static_cast<int64_t>(pitch) : 0;
}

// The rectangle of a packed surface with bpp bytes a pixel.
inline Area packed_area(const SurfaceWindow& w, int32_t bpp) {
  return {top_row(w.height, w.pitch) + static_cast<int64_t>(w.y) * w.pitch +
              static_cast<int64_t>(w.x) * bpp,
          w.pitch, w.dy, static_cast<int64_t>(w.dx) * bpp};
}

// The chroma samples a luma rectangle covers in a 4:2:0 plane whose rectangle row 0
// starts `plane` bytes from the base: rows y/2 .. (y+dy-1)/2 and columns x/2 ..
// (x+dx-1)/2, each sample `sample_bytes` wide. The first chroma row is `first_pitch`
// from the plane start per row; later rows step by `pitch` (the YUV-to-RGB path
// locates the first V row with the V pitch and steps it with the U pitch).
inline Area chroma_area(int64_t plane, int64_t first_pitch, int64_t pitch, int32_t x, int32_t y,
                        int32_t dx, int32_t dy, int32_t sample_bytes = 1) {
  const int64_t x0 = x / 2, x1 = (static_cast<int64_t>(x) + dx - 1) / 2;
  const int64_t y0 = y / 2, y1 = (static_cast<int64_t>(y) + dy - 1) / 2;
  return {plane + y0 * first_pitch + x0 * sample_bytes, pitch, y1 - y0 + 1,
          (x1 - x0 + 1) * sample_bytes};
}

}  // namespace ckfuzz
