// The eleven YUV-to-YUV converter entry functions: each derives the source planes by
// its layout and calls its core. Builds on planar.cc and packed.cc.
#include "chromakit.h"
#include "core/format.h"
#include "core/setup.h"
#include "yuv_to_yuv/yuv_to_yuv.h"

namespace {

PlanarSource planes_of(const SurfaceWindow& src, ck::PlanarLayout layout) noexcept {
  return ck::planar_from_window(src, layout);
}

}  // namespace

extern "C" {

int32_t CK_ENTRY i420_to_i420(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_planar(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_I420));
}

int32_t CK_ENTRY yv12_to_i420(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::copy_yuv420_planar(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_YV12));
}

int32_t CK_ENTRY i420_to_yv12(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yv12(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_I420));
}

int32_t CK_ENTRY yv12_to_yv12(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yv12(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_YV12));
}

int32_t CK_ENTRY planes_to_yv12(SurfaceWindow dst, PlanarSource src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yv12(ck::default_tables(), dst, src);
}

int32_t CK_ENTRY nv12_to_i420(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_nv12_to_i420(ck::default_tables(), dst, src);
}

int32_t CK_ENTRY i420_to_yuy2(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yuy2(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_I420));
}

int32_t CK_ENTRY yv12_to_yuy2(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yuy2(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_YV12));
}

int32_t CK_ENTRY planes_to_yuy2(SurfaceWindow dst, PlanarSource src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_yuy2(ck::default_tables(), dst, src);
}

int32_t CK_ENTRY i420_to_uyvy(SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_uyvy(ck::default_tables(), dst, planes_of(src, ck::LAYOUT_I420));
}

int32_t CK_ENTRY planes_to_uyvy(SurfaceWindow dst, PlanarSource src) {
  ck::ensure_setup();
  return ck::convert_yuv420_to_uyvy(ck::default_tables(), dst, src);
}

}  // extern "C"
