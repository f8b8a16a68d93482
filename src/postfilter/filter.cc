// Drivers of the two plane filters: geometry and strength checks, first-call table
// builds, and the walk over square rows. Builds on postfilter/walk.h.
#include "postfilter/filter.h"

#include <algorithm>
#include <cstddef>

#include "postfilter/response.h"
#include "postfilter/walk.h"

namespace ck {

bool filter_geometry_ok(const uint8_t* plane, int32_t height, int32_t width,
                        int32_t pitch) noexcept {
  if (plane == nullptr) return false;
  if (width < kMinFilterWidth || width > kMaxFilterWidth || height < kMinFilterHeight) return false;
  // Overlapping rows would feed filtered samples back into later responses.
  const int64_t magnitude = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
  return magnitude >= width;
}

bool strength_switches_off(float strength) noexcept {
  const double s = static_cast<double>(strength) + STRENGTH_OFFSET;
  return STRENGTH_GATE_LOW < s && s < STRENGTH_GATE_HIGH;
}

namespace {

// Walks square rows 0..H - 2 and updates rows 1..H - 2. Worked order for H = 4:
// square row 0; square row 1 with row 1; square row 2 with row 2. The two square
// rows alternate between `sets[0]` and `sets[1]`, which live on this call's stack,
// so calls on different planes may run at the same time. Writes only samples
// 1..W - 2 of rows 1..H - 2.
template <class Grid, bool kWide>
void filter_plane(const Grid& grid, uint8_t* plane, int32_t height, int32_t width,
                  ptrdiff_t pitch) noexcept {
  SquareRow sets[2];
  const int32_t squares = width - 1;

  {
    const uint8_t* top = plane;
    const uint8_t* bottom = plane + pitch;
    SquareRow& first = sets[0];
    grid.for_each_span(0, squares, [&](int32_t j0, int32_t j1, const int32_t* table) {
      square_span(top, bottom, first, j0, j1, table);
    });
  }

  for (int32_t r = 1; r <= height - 2; ++r) {
    uint8_t* row = plane + r * pitch;
    const uint8_t* below = row + pitch;
    const SquareRow& prev = sets[(r - 1) & 1];
    SquareRow& cur = sets[r & 1];
    grid.for_each_span(r, squares, [&](int32_t j0, int32_t j1, const int32_t* table) {
      if (j0 == 0) {
        square_span(row, below, cur, 0, 1, table);
        j0 = 1;
      }
      update_span<kWide>(row, below, prev, cur, j0, j1, table);
    });
  }
}

// `filter_clip` is the same for both filters; whichever filters first builds it.
void ensure_filter_clip() noexcept {
  static const bool built = (init_filter_clip(), true);
  (void)built;
}

template <class Grid>
void filter_plane_checked(const Grid& grid, uint8_t* plane, int32_t height, int32_t width,
                          int32_t pitch, int32_t peak) noexcept {
  if (peak > kNarrowPeak) {
    filter_plane<Grid, true>(grid, plane, height, width, pitch);
  } else {
    filter_plane<Grid, false>(grid, plane, height, width, pitch);
  }
}

const int32_t* uniform_of(const SharpnessTables& sharpness) noexcept {
  return &sharpness.uniform[kResponseRange];
}

}  // namespace

void filter_plane_uniform(const SharpnessTables& sharpness, uint8_t* plane, int32_t height,
                          int32_t width, int32_t pitch, float strength) noexcept {
  if (!filter_geometry_ok(plane, height, width, pitch) || strength_switches_off(strength)) return;
  ensure_filter_clip();
  const UniformGrid grid{uniform_of(sharpness)};
  filter_plane_checked(grid, plane, height, width, pitch, response_peak(grid.uniform));
}

void filter_plane_block_aware(const SharpnessTables& sharpness, uint8_t* plane, int32_t height,
                              int32_t width, int32_t pitch, float strength) noexcept {
  if (!filter_geometry_ok(plane, height, width, pitch) || strength_switches_off(strength)) return;
  static const bool built = (build_response_block_edge(), true);
  (void)built;
  ensure_filter_clip();
  const BlockGrid grid{uniform_of(sharpness)};
  const int32_t peak = std::max(response_peak(grid.uniform), response_peak(response_block_edge));
  filter_plane_checked(grid, plane, height, width, pitch, peak);
}

void filter_plane_uniform(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                          float strength) noexcept {
  if (!filter_geometry_ok(plane, height, width, pitch) || strength_switches_off(strength)) return;
  // The default context's first filtering call installs the built-in response
  // (replacing one set by SetSharpness). A function-local static is built exactly
  // once, and threads making the first call together wait for it.
  static const bool built = (build_response_uniform(kUniformA, kUniformB, kUniformC), true);
  (void)built;
  filter_plane_uniform(default_context().tables.sharpness, plane, height, width, pitch, strength);
}

void filter_plane_block_aware(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                              float strength) noexcept {
  filter_plane_block_aware(default_context().tables.sharpness, plane, height, width, pitch,
                           strength);
}

}  // namespace ck
