// SSE2 rows of the packed 4:2:2 output, byte-identical to the plain rows. Built
// where the compiler targets SSE2 (always on x86-64); CK_YUV_TO_YUV_SSE2 says so.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#define CK_YUV_TO_YUV_SSE2 1
#else
#define CK_YUV_TO_YUV_SSE2 0
#endif

#if CK_YUV_TO_YUV_SSE2
namespace ck::sse2 {

// Same contract as yuy2_row_accelerated / uyvy_row_accelerated: 2 * (width / 2)
// pixels out, width luma bytes and width / 2 bytes of each chroma row read, no more.
void yuy2_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept;
void uyvy_row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
              int32_t width) noexcept;

}  // namespace ck::sse2
#endif
