// Exported entries of the post-processing subsystem: the sharpness setting and the
// two plane filters. Each runs the library set-up, then the internal routine.
#include "chromakit.h"
#include "core/context_handle.h"
#include "core/setup.h"
#include "postfilter/filter.h"
#include "postfilter/response.h"

extern "C" {

int32_t CK_API CkSetSharpness(CkContext* ctx, float value, int32_t flag) {
  ck::ensure_setup();
  return ck::set_sharpness(ck::resolve(ctx).tables.sharpness, value, flag);
}

float* CK_CALL CkGetSharpness(const CkContext* ctx, float* value_out, int16_t* flag_out) {
  ck::ensure_setup();
  return ck::get_sharpness(ck::resolve(ctx).tables.sharpness, value_out, flag_out);
}

void CK_API CkFilterPlaneUniform(const CkContext* ctx, uint8_t* plane, int32_t height,
                                 int32_t width, int32_t pitch, float strength) {
  ck::ensure_setup();
  if (ctx == nullptr) {
    ck::filter_plane_uniform(plane, height, width, pitch, strength);
  } else {
    ck::filter_plane_uniform(ctx->c.tables.sharpness, plane, height, width, pitch, strength);
  }
}

void CK_API CkFilterPlaneBlockAware(const CkContext* ctx, uint8_t* plane, int32_t height,
                                    int32_t width, int32_t pitch, float strength) {
  ck::ensure_setup();
  ck::filter_plane_block_aware(ck::resolve(ctx).tables.sharpness, plane, height, width, pitch,
                               strength);
}

int32_t CK_API SetSharpness(float value, int32_t flag) {
  return CkSetSharpness(nullptr, value, flag);
}

// Its declaration in chromakit.h carries the default visibility (an attribute after
// "float*" would bind to the pointer type), so the definition names only the
// calling convention.
float* CK_CALL GetSharpness(float* value_out, int16_t* flag_out) {
  return CkGetSharpness(nullptr, value_out, flag_out);
}

void CK_API FilterPlaneBlockAware(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                                  float strength) {
  CkFilterPlaneBlockAware(nullptr, plane, height, width, pitch, strength);
}

void CK_API FilterPlaneUniform(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                               float strength) {
  CkFilterPlaneUniform(nullptr, plane, height, width, pitch, strength);
}

}  // extern "C"
