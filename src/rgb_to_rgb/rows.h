// The row converters and row interpolators of one (destination, source) pair, one of
// each per horizontal scale class. Builds on the walks of walk.h; each destination
// layout's <format>.cc instantiates its five pairs.
#pragma once

#include <cstdint>

#include "core/pixel.h"
#include "rgb_to_rgb/rgb_to_rgb.h"
#include "rgb_to_rgb/walk.h"

namespace ck {

// Holds one pair's ten routines as static functions, so that tables.cc can store their addresses
// in its converter and interpolator tables, listed in the order shrink, copy, grow, double,
// grow_wide.
template <class Dst, class Src>
struct RgbRows {
  // For D < S, the walk skips source pixels with an error term: D 2 from S 5 starts err at 2, puts
  // P0, steps to i 2 (err 0, then -2, then 3) and puts P2.
  static void convert_shrink(uint8_t* dst, int32_t dst_width, const uint8_t* src, int32_t src_width,
                             const ConvertTables& tables) noexcept;
  // For D = S; a raw pair is written with a single memcpy of D pixels.
  static void convert_copy(uint8_t* dst, int32_t dst_width, const uint8_t* src, int32_t src_width,
                           const ConvertTables& tables) noexcept;
  // For S < D < 2S: D 3 from S 2 starts err at 1 and gives P0 P1 P1, because the third position
  // leaves err at 0 and repeats.
  static void convert_grow(uint8_t* dst, int32_t dst_width, const uint8_t* src, int32_t src_width,
                           const ConvertTables& tables) noexcept;
  // src_width alone sets the extent here, and the walk writes 2 * src_width pixels; dst_width is
  // not read.
  static void convert_double(uint8_t* dst, int32_t dst_width, const uint8_t* src, int32_t src_width,
                             const ConvertTables& tables) noexcept;
  // For D > 2S: D 5 from S 2 has step 4, tail 2 and body 3, and gives P0 avg(P0,P1) P1 P1 P1.
  static void convert_grow_wide(uint8_t* dst, int32_t dst_width, const uint8_t* src,
                                int32_t src_width, const ConvertTables& tables) noexcept;

  // Every position is put separately, so each middle value averages prev at that same position.
  static void interp_shrink(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t dst_width,
                            const uint8_t* src, int32_t src_width,
                            const ConvertTables& tables) noexcept;
  // Raw pairs still walk pixel by pixel here, because the memcpy path is taken only when the
  // writer has no middle row.
  static void interp_copy(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t dst_width,
                          const uint8_t* src, int32_t src_width,
                          const ConvertTables& tables) noexcept;
  // A repeated position reuses the middle value of its run's first position, so prev is read only
  // where a new source pixel starts.
  static void interp_grow(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t dst_width,
                          const uint8_t* src, int32_t src_width,
                          const ConvertTables& tables) noexcept;
  // Middle values at odd positions average the two even middles beside them, so prev is read only
  // at even positions.
  static void interp_double(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t dst_width,
                            const uint8_t* src, int32_t src_width,
                            const ConvertTables& tables) noexcept;
  // Each fill run reads prev once, at its first position, and stores that one middle value across
  // the whole run.
  static void interp_grow_wide(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t dst_width,
                               const uint8_t* src, int32_t src_width,
                               const ConvertTables& tables) noexcept;

 private:
  // The palette is handed to the walk, which builds the pair's PixelTransform from it.
  template <ScaleClass kClass>
  static void convert(uint8_t* dst, int32_t d, const uint8_t* src, int32_t s,
                      const ConvertTables& tables) noexcept {
    walk_row<Dst, Src, kClass>(tables.palette, RowWriter<Dst>{dst}, src, d, s);
  }
  // The writer's Dst, built from the same palette, computes the middle averages.
  template <ScaleClass kClass>
  static void interpolate(const uint8_t* prev, uint8_t* mid, uint8_t* next, int32_t d,
                          const uint8_t* src, int32_t s, const ConvertTables& tables) noexcept {
    walk_row<Dst, Src, kClass>(tables.palette,
                               RowPairWriter<Dst>{Dst(tables.palette), prev, mid, next}, src, d, s);
  }
};

// Each expansion defines one public converter and one public interpolator by forwarding to the
// private templates with that class constant.
#define CK_RGB_ROW_BODIES(cls, CLASS)                                                              \
  template <class Dst, class Src>                                                                  \
  void RgbRows<Dst, Src>::convert_##cls(uint8_t* dst, int32_t dst_width, const uint8_t* src,       \
                                        int32_t src_width, const ConvertTables& tables) noexcept { \
    convert<CLASS>(dst, dst_width, src, src_width, tables);                                        \
  }                                                                                                \
  template <class Dst, class Src>                                                                  \
  void RgbRows<Dst, Src>::interp_##cls(const uint8_t* prev, uint8_t* mid, uint8_t* next,           \
                                       int32_t dst_width, const uint8_t* src, int32_t src_width,   \
                                       const ConvertTables& tables) noexcept {                     \
    interpolate<CLASS>(prev, mid, next, dst_width, src, src_width, tables);                        \
  }
CK_RGB_ROW_BODIES(shrink, SCALE_SHRINK)
CK_RGB_ROW_BODIES(copy, SCALE_COPY)
CK_RGB_ROW_BODIES(grow, SCALE_GROW)
CK_RGB_ROW_BODIES(double, SCALE_DOUBLE)
CK_RGB_ROW_BODIES(grow_wide, SCALE_GROW_WIDE)
#undef CK_RGB_ROW_BODIES

// Each pair is instantiated once, in its destination layout's file.
#define CK_RGB_ROWS_EXTERN(dst_name, Dst, src_name, Src) extern template struct RgbRows<Dst, Src>;
CK_RGB_TO_RGB_PAIRS(CK_RGB_ROWS_EXTERN)
#undef CK_RGB_ROWS_EXTERN

}  // namespace ck
