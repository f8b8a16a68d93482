// The tool's view of the chromakit shared library: converters by (source, target),
// and their names.
// Everything goes through the exported interface of chromakit.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chromakit.h"

namespace tool::lib {

// The converter for a pair, or null when the library has none.
ConverterFn find_converter(ColorFormatId source, ColorFormatId target);

// The exported name of a converter, read from the library's symbol table.
std::string converter_name(ConverterFn fn);

struct Conversion {
  ColorFormatId source;
  ColorFormatId target;
  ConverterFn fn;
};
// Every conversion the library offers, sources in id order, targets in list order.
std::vector<Conversion> all_conversions();

// Calls a converter whose source is a SurfaceWindow (every source id but
// COLOR_FORMAT_PLANES; the tool never holds three separate planes).
int32_t run_converter(ConverterFn fn, SurfaceWindow dst, SurfaceWindow src);

// Bits per pixel of a format from the library's property list, or 0 when unknown.
int32_t bits_per_pixel(ColorFormatId id);

}  // namespace tool::lib
