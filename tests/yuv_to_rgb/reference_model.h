// A plain reference model of the YUV-to-RGB conversion, written from the rules one
// destination pixel at a time: which position shows which sample (closed-form
// walks), channel sums from the colour tables, clamping, bias, per-channel averages
// of unpacked pixels. No pairs, runs, copies or packed tricks. Reads the library's
// colour tables, palette and inverse map as its inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/format.h"
#include "yuv_to_rgb/sources.h"

namespace model {

using ck::PixelFormat;
using ck::ScaleClass;

int32_t bytes_of(PixelFormat f);

// Half positions shown by positions 0..d-1 of one axis (2k: sample k, 2k + 1: the
// midpoint of samples k and k + 1). odd_end: phase + s is odd. whole_walk: the
// vertical rule for two rows starting a chroma pair.
std::vector<int64_t> position_list(ScaleClass c, int32_t d, int32_t s, bool odd_end,
                                   bool whole_walk = false);
// The row list of a vertical class (with the two-row and one-row rules).
std::vector<int64_t> row_list(ScaleClass c, int32_t dy, int32_t sy, int32_t src_y);

// Source of one converter call. u and v point at chroma sample 0 of the row: for the
// interleaved layouts, two pointers into the one chroma row.
struct Rows {
  const uint8_t* y0;
  const uint8_t* y1;
  const uint8_t* u;
  const uint8_t* v;
  int32_t phase;
  int32_t s;
  ck::YuvSourceKind source = ck::SRC_PLANAR8;
};

// Sample values from their definitions: luma sample k of a row, chroma sample c.
uint32_t luma_value(ck::YuvSourceKind source, const uint8_t* row, int64_t k);
uint32_t chroma_value(ck::YuvSourceKind source, const uint8_t* p, int64_t c);

// A stored pixel as an unsigned word (the 24-bit layout as 0x00RRGGBB, the 8-bit one
// as the slot), with its byte serialisation.
uint32_t sample_pixel(PixelFormat f, bool hue, ScaleClass c, const Rows& in, int32_t row,
                      int32_t k);
uint32_t average(PixelFormat f, uint32_t a, uint32_t b);
void put(PixelFormat f, std::vector<uint8_t>& row, int64_t j, uint32_t w);
uint32_t get(PixelFormat f, const uint8_t* row, int64_t j);

// Expected rows of one converter call of class c writing d positions (2s for
// SCALE_DOUBLE). between is formed only when prev is non-null.
struct Output {
  std::vector<uint8_t> row0, row1, mid, between;
};
Output convert(PixelFormat f, bool hue, ScaleClass c, const Rows& in, int32_t d,
               const uint8_t* prev);

// Vertical average of two destination rows showing s(k) and s(k + 1): the interpolated
// row between them, with the run and SCALE_DOUBLE midpoint rules of the row's class.
std::vector<uint8_t> between_rows(PixelFormat f, ScaleClass c, const std::vector<int64_t>& list,
                                  const uint8_t* upper, const uint8_t* lower);

// A whole conversion: writes the expected destination rectangle into `surface`, the
// memory of the destination surface (dst describes it; its base is ignored and
// surface[0] is the lowest address). The source is three planes with a rectangle;
// both chroma planes step with u_pitch, v_pitch only locates the first V row. For the
// interleaved layouts u and u_pitch are the one chroma plane (pitches in bytes).
void convert_frame(PixelFormat f, bool hue, const SurfaceWindow& dst, const PlanarSource& src,
                   std::vector<uint8_t>& surface, ck::YuvSourceKind source = ck::SRC_PLANAR8);

}  // namespace model
