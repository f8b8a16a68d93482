// The diagonal plane filter: smooths and sharpens an 8-bit plane in place through
// the response tables of postfilter/response.h.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace ck {

// Widest plane the filters accept: each call keeps two square rows of responses,
// each two rows of kMaxFilterWidth 32-bit values, on the caller's stack (64 KB).
inline constexpr int32_t kMaxFilterWidth = 4096;
// Narrowest accepted plane: 17 samples wide (at least 16 squares a row), 16 rows.
inline constexpr int32_t kMinFilterWidth = 17;
inline constexpr int32_t kMinFilterHeight = 16;

// True when the filters may touch the plane: non-null, width 17..4096, height at
// least 16, and rows that do not overlap (|pitch| >= width; a negative pitch is a
// bottom-up plane whose row 0 is the given pointer).
bool filter_geometry_ok(const uint8_t* plane, int32_t height, int32_t width,
                        int32_t pitch) noexcept;

// True when strength + `STRENGTH_OFFSET` lies strictly inside the off gate.
bool strength_switches_off(float strength) noexcept;

// Every interior sample (r, x) becomes
//   clamp(X + A(r-1, x) + B(r-1, x-1) - A(r, x-1) - B(r, x), 0, 255)
// from responses of the unfiltered plane; the border rows and columns stay. The
// uniform filter reads `response_uniform` for every square; the block-aware one
// reads `response_block_edge` for squares on the 8 x 8 grid lines. Both leave the
// plane unchanged for rejected geometry or a strength inside the gate, and build
// their tables on their first filtering call.
void filter_plane_uniform(const SharpnessTables& sharpness, uint8_t* plane, int32_t height,
                          int32_t width, int32_t pitch, float strength) noexcept;
void filter_plane_block_aware(const SharpnessTables& sharpness, uint8_t* plane, int32_t height,
                              int32_t width, int32_t pitch, float strength) noexcept;
// The default context's filters. Its first uniform filtering call installs the
// built-in response, replacing one an earlier SetSharpness built.
void filter_plane_uniform(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                          float strength) noexcept;
void filter_plane_block_aware(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                              float strength) noexcept;

}  // namespace ck
