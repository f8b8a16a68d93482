// Settings of one element applied through the library's process-wide settings: each
// conversion takes a process-wide lock, installs this element's settings and converts,
// so that elements with different settings never see each other's.
#include "settings.h"

#include <cmath>
#include <mutex>

namespace ckgst {

namespace {

std::mutex& library_lock() {
  static std::mutex lock;
  return lock;
}

// The first filtering call of the process installs the built-in response; one call on
// a small plane here makes later SetSharpness calls stick.
void prime_filter() {
  static const bool primed = [] {
    uint8_t plane[16 * 17] = {};
    FilterPlaneUniform(plane, 16, 17, 17, 1.0f);
    return true;
  }();
  (void)primed;
}

}  // namespace

Settings::Settings() noexcept = default;
Settings::~Settings() = default;

bool Settings::valid() const noexcept { return true; }

bool Settings::set_color_space(ColorSpace cs) noexcept {
  // Only BT.601 studio range until per-stream colour spaces exist.
  if (!((cs.matrix == 5 || cs.matrix == 6) && cs.range == 0)) return false;
  color_space_ = cs;
  return true;
}

void Settings::set_adjustments(const Adjustments& a) noexcept { adjustments_ = a; }

void Settings::set_sharpness(float value) noexcept { sharpness_ = value; }

int32_t Settings::convert(ColorFormatId dst_format, ColorFormatId src_format, SurfaceWindow dst,
                          SurfaceWindow src) const noexcept {
  const ConverterFn fn = GetConverter(src_format, dst_format);
  if (fn == nullptr) return -2;
  std::lock_guard<std::mutex> hold(library_lock());
  SetColorAdjustments(adjustments_.brightness, adjustments_.contrast, adjustments_.saturation,
                      adjustments_.hue);
  return reinterpret_cast<WindowConverterFn>(fn)(dst, src);
}

int32_t Settings::convert_planar(ColorFormatId dst_format, SurfaceWindow dst,
                                 PlanarSource src) const noexcept {
  const ConverterFn fn = GetConverter(COLOR_FORMAT_PLANES, dst_format);
  if (fn == nullptr) return -2;
  std::lock_guard<std::mutex> hold(library_lock());
  SetColorAdjustments(adjustments_.brightness, adjustments_.contrast, adjustments_.saturation,
                      adjustments_.hue);
  return reinterpret_cast<PlanarConverterFn>(fn)(dst, src);
}

void Settings::sharpen(uint8_t* plane, int32_t width, int32_t height, int32_t pitch) const noexcept {
  if (sharpness_ == 0.0f) return;
  std::lock_guard<std::mutex> hold(library_lock());
  prime_filter();
  SetSharpness(sharpness_, 0);
  FilterPlaneUniform(plane, height, width, pitch, 1.0f);
}

}  // namespace ckgst
