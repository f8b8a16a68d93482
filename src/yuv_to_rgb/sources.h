// How the YUV-to-RGB converters read their source: luma sample k of a row, the U and V
// values of chroma sample c, and the colour tables those values index. A converter gets
// a luma row pointer and one pointer each for U and V at chroma sample 0 of the row; an
// interleaved chroma row is passed as two pointers one sample apart, so NV12 and NV21
// differ only in which of the two is U. Builds on core/context.h; holds no state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/context.h"

namespace ck {

// The source layouts the YUV-to-RGB conversion reads, in the order of the converter
// tables.
enum YuvSourceKind : int32_t {
  SRC_PLANAR8 = 0,  // three 8-bit planes (I420, YV12, padded chroma, separate planes)
  SRC_NV12 = 1,     // 8-bit luma plane, interleaved U, V plane
  SRC_NV21 = 2,     // 8-bit luma plane, interleaved V, U plane
  SRC_P010 = 3,     // 16-bit little-endian samples, value in the high 10 bits, U, V interleaved
  SRC_I010 = 4,     // three 16-bit little-endian planes, value in the low 10 bits
};
inline constexpr int32_t kYuvSourceCount = 5;

inline uint32_t load_le16(const uint8_t* p) noexcept {
  uint16_t v;
  std::memcpy(&v, p, 2);  // the library is little-endian only (see core/pixel.h)
  return v;
}

// Every source policy also gives the byte distance between neighbouring luma samples
// (kLumaBytes) and between neighbouring samples of one chroma plane (kChromaBytes), so
// converters that walk a row in blocks can step their pointers, and for 16-bit samples
// the shift that brings the value down (kValueShift; a value still above 1023 after it
// reads as 1023).

// One byte a sample, chroma samples one byte apart.
struct Planar8Source {
  using Tables = YuvRgbTables;
  static constexpr int32_t kFraction = 0;  // table entries are whole 8-bit steps
  static constexpr ptrdiff_t kLumaBytes = 1;
  static constexpr ptrdiff_t kChromaBytes = 1;
  static uint32_t luma(const uint8_t* row, int32_t k) noexcept { return row[k]; }
  static uint32_t chroma(const uint8_t* p, int32_t c) noexcept { return p[c]; }
  static const Tables& colors(const ConvertTables& t) noexcept { return t.yuv_rgb; }
};

// One byte a sample, chroma samples two bytes apart (U and V alternate).
struct Interleaved8Source : Planar8Source {
  static constexpr ptrdiff_t kChromaBytes = 2;
  static uint32_t chroma(const uint8_t* p, int32_t c) noexcept { return p[2 * c]; }
};

// 16-bit samples through the 10-bit fixed-point tables.
struct Deep16Source {
  using Tables = DeepYuvRgbTables;
  static constexpr int32_t kFraction = kDeepFraction;
  static constexpr ptrdiff_t kLumaBytes = 2;
  static constexpr ptrdiff_t kChromaBytes = 2;
  static constexpr int32_t kValueShift = 0;
  static const Tables& colors(const ConvertTables& t) noexcept { return t.yuv_rgb_deep; }
};

// P010: the value is the high 10 bits; the low 6 bits are ignored. U and V alternate.
struct P010Source : Deep16Source {
  static constexpr ptrdiff_t kChromaBytes = 4;
  static constexpr int32_t kValueShift = 6;
  static uint32_t luma(const uint8_t* row, int32_t k) noexcept {
    return load_le16(row + 2 * k) >> kValueShift;
  }
  static uint32_t chroma(const uint8_t* p, int32_t c) noexcept {
    return load_le16(p + 4 * c) >> kValueShift;
  }
};

// I010: the value is the low 10 bits; a sample above 1023 reads as 1023.
struct I010Source : Deep16Source {
  static uint32_t luma(const uint8_t* row, int32_t k) noexcept {
    return std::min<uint32_t>(load_le16(row + 2 * k), kDeepSampleCount - 1);
  }
  static uint32_t chroma(const uint8_t* p, int32_t c) noexcept {
    return std::min<uint32_t>(load_le16(p + 2 * c), kDeepSampleCount - 1);
  }
};

}  // namespace ck
