// The AR30 quantization shared by the plain and vector converters: a 10-bit-table
// channel sum clamped to 0..255 8-bit steps and scaled onto 0..1023, rounded once to
// nearest. Builds on core/context.h (the tables' fraction bits); holds constants only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/context.h"

namespace ck {

// White, 255 whole steps in 1/2^kDeepFraction steps: 65280.
inline constexpr int32_t kAr30White = 255 << kDeepFraction;

// A clamped sum v in 0..65280 becomes floor((1023 v + 32640) / 65280), half a step
// rounding up. Every term shares the factor 3, so that is floor(n / 21760) with
// n = 341 v + 10880, which is floor(m / 85) with m = n >> 8 (21760 = 256 * 85), at most
// 86997: taken as (m M) >> 22 with M = ceil(2^22 / 85) = 49345. M 85 exceeds 2^22 by 21,
// and 21 m < 2^22, so the product never crosses to the next quotient, and m M stays
// below 2^32, so it fits a 32-bit lane. A test compares every v with the divide.
inline constexpr uint32_t kAr30Scale = 341;
inline constexpr uint32_t kAr30Half = 10880;
inline constexpr uint32_t kAr30Mul = 49345;

// The vector converters take the sum saturated to 16 bits instead, v in 0..65535 (from
// 65281 up it stands for white), and work in 16-bit lanes: since 1023 / 65280 is
// (1 + 1/340) / 64 and 10880 = 32 * 340, the code is floor((v + floor(v / 340) + 32) / 64),
// with floor(v / 340) = (v M) >> 24 for the same M, which is also ceil(2^24 / 340)
// (M 340 exceeds 2^24 by 84, and 84 v < 2^24). Both additions saturate at 65535, which
// still shifts down to 1023: from 65281 up, v + floor(v / 340) + 32 is at least 65505.
// A test compares every v with the divide.
inline constexpr uint16_t kAr30Round = 32;

inline constexpr uint32_t ten_bit_of_saturated(uint32_t v) noexcept {
  const uint32_t q = ((v * kAr30Mul) >> 16) >> 8;
  const uint32_t s = std::min<uint32_t>(std::min<uint32_t>(v + q, 65535) + kAr30Round, 65535);
  return s >> 6;
}

// The packed average mask of 2-10-10-10: the top bit of each field cleared.
inline constexpr uint32_t kAr30AverageMask = 0x1FF7FDFF;

inline constexpr uint32_t ten_bit_of_clamped(uint32_t v) noexcept {
  return (((v * kAr30Scale + kAr30Half) >> 8) * kAr30Mul) >> 22;
}

static_assert(uint64_t{(kAr30Scale * 65280 + kAr30Half) >> 8} * kAr30Mul < (uint64_t{1} << 32),
              "the product of white fits a 32-bit lane");

}  // namespace ck
