// One element's colour settings and the library calls that apply them: colour space,
// adjustments, sharpness. Builds on the public header.
#pragma once

#include <cstdint>

#include "chromakit.h"

namespace ckgst {

// Values in the library's terms: adjustments in [-1, 1] with 0 neutral, sharpness 0 off.
struct Adjustments {
  float brightness = 0.0f, contrast = 0.0f, saturation = 0.0f, hue = 0.0f;
  bool operator==(const Adjustments&) const = default;
  bool neutral() const noexcept { return *this == Adjustments{}; }
};

// H.273 matrix coefficients and the full-range flag.
struct ColorSpace {
  int32_t matrix = 6;  // BT.601
  int32_t range = 0;   // limited (studio)
  bool operator==(const ColorSpace&) const = default;
};

// How one conversion is shared out: bands of rows, run by run(runner, ...) (see
// CkConvertThreaded); one band converts on the calling thread.
struct Parallel {
  int32_t bands = 1;
  CkRunJobsFn run = nullptr;
  void* runner = nullptr;
};

// The settings of one element, in a library context of its own, and the conversions
// that read them. Settings change only between conversions, on the streaming thread.
class Settings {
 public:
  Settings() noexcept;
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool valid() const noexcept;
  // False, changing nothing, when the library does not know the colour space.
  bool set_color_space(ColorSpace cs) noexcept;
  void set_adjustments(const Adjustments& a) noexcept;
  void set_sharpness(float value) noexcept;

  // The registry's conversion of the pair with these settings, in bands as par says;
  // its status.
  int32_t convert(ColorFormatId dst_format, ColorFormatId src_format, SurfaceWindow dst,
                  SurfaceWindow src, const Parallel& par = {}) const noexcept;
  int32_t convert_planar(ColorFormatId dst_format, SurfaceWindow dst, PlanarSource src,
                         const Parallel& par = {}) const noexcept;
  bool sharpens() const noexcept { return sharpness_ != 0.0f; }
  // Sharpens an 8-bit plane in place (nothing when sharpness is 0).
  void sharpen(uint8_t* plane, int32_t width, int32_t height, int32_t pitch) const noexcept;

 private:
  CkContext* context_;
  float sharpness_ = 0.0f;
};

}  // namespace ckgst
