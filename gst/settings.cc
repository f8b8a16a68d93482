// Settings of one element, held in a library context of its own: conversions of
// different elements never share settings or tables, and run at once.
#include "settings.h"

namespace ckgst {

// Creation can fail and leave context_ null; every method checks for that, and valid() reports it.
Settings::Settings() noexcept : context_(CkContextCreate()) {}

Settings::~Settings() { CkContextDestroy(context_); }

bool Settings::valid() const noexcept { return context_ != nullptr; }

bool Settings::set_color_space(ColorSpace cs) noexcept {
  // The short-circuit keeps a null context from reaching the library; a nonzero library status
  // also gives false.
  return context_ != nullptr && CkSetColorSpace(context_, cs.matrix, cs.range) == 0;
}

void Settings::set_adjustments(const Adjustments& a) noexcept {
  if (context_ != nullptr) CkSetColorAdjustments(context_, a.brightness, a.contrast, a.saturation, a.hue);
}

void Settings::set_sharpness(float value) noexcept {
  // Stored before the null check, so sharpens() follows the property even without a context.
  sharpness_ = value;
  if (context_ != nullptr) CkSetSharpness(context_, value, 0);
}

int32_t Settings::convert(ColorFormatId dst_format, ColorFormatId src_format, SurfaceWindow dst,
                          SurfaceWindow src, const Parallel& par) const noexcept {
  if (context_ == nullptr) return -1;
  // Only two or more bands use the threaded call; zero, one or a negative count converts on the
  // calling thread.
  if (par.bands > 1)
    return CkConvertThreaded(context_, dst_format, src_format, dst, src, par.bands, par.run, par.runner);
  return CkConvert(context_, dst_format, src_format, dst, src);
}

int32_t Settings::convert_planar(ColorFormatId dst_format, SurfaceWindow dst, PlanarSource src,
                                 const Parallel& par) const noexcept {
  if (context_ == nullptr) return -1;
  if (par.bands > 1)
    return CkConvertPlanarThreaded(context_, dst_format, dst, src, par.bands, par.run, par.runner);
  return CkConvertPlanar(context_, dst_format, dst, src);
}

void Settings::sharpen(uint8_t* plane, int32_t width, int32_t height, int32_t pitch) const noexcept {
  // Sharpness 0 skips the filter, so neutral settings cost no pass over the plane.
  if (sharpness_ == 0.0f || context_ == nullptr) return;
  // Height is passed before width, in the library's argument order; the filter runs over the plane
  // in place.
  CkFilterPlaneUniform(context_, plane, height, width, pitch, 1.0f);
}

}  // namespace ckgst
