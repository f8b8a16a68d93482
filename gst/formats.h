// GStreamer raw-video formats that name one of the library's layouts, and the library
// layout of a frame of each. Builds on the public header and GStreamer's video library.
#pragma once

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>

#include "chromakit.h"

namespace ckgst {

// How a format's samples sit in memory.
enum class Shape {
  kPacked,    // one plane of whole pixels (RGB layouts, YUY2, UYVY)
  kPlanar,    // Y, U, V (and A) planes, chroma 2x2 subsampled
  kSemiPlanar // Y plane, then one interleaved U,V plane
};

struct Format {
  GstVideoFormat gst;
  ColorFormatId ck;
  Shape shape;
  int32_t bytes_per_pixel;  // of the first plane (YUV: of a luma sample, 2 for 10-bit)
  bool rgb;
};

// The format that GStreamer names gst, or nullptr when the library has no such layout.
const Format* find_format(GstVideoFormat gst) noexcept;
// Every format of the table, in table order, ending with a null entry.
const Format* const* all_formats() noexcept;

// One plane of a frame: which GStreamer component (or, for packed formats, plane 0),
// where it starts relative to the first plane, its pitch and extent.
struct PlaneGeometry {
  int32_t comp;
  ptrdiff_t offset;
  int32_t pitch;
  int32_t row_bytes;
  int32_t rows;
};

// The single-buffer layout the library's converters read and write: planes at fixed
// offsets from the luma plane. For 4:2:0 layouts the surface height is the picture
// height rounded up to even, as GStreamer lays them out.
struct Layout {
  int32_t planes;
  PlaneGeometry plane[4];
  int32_t surface_height;
  size_t bytes;
};

Layout library_layout(const Format& f, int32_t width, int32_t height, int32_t pitch) noexcept;
// The smallest pitch the library accepts for the first plane of a width-pixel row.
int32_t library_pitch(const Format& f, int32_t width) noexcept;

}  // namespace ckgst
