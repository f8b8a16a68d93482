// Exported entries of the post-processing subsystem: the sharpness setting and the
// two plane filters. Each runs the library set-up, then the internal routine.
#include "chromakit.h"
#include "core/setup.h"
#include "postfilter/filter.h"
#include "postfilter/response.h"

extern "C" {

int32_t CK_API SetSharpness(float value, int32_t flag) {
  ck::ensure_setup();
  return ck::set_sharpness(value, flag);
}

// Its declaration in chromakit.h carries the default visibility (an attribute after
// "float*" would bind to the pointer type), so the definition names only the
// calling convention.
float* CK_CALL GetSharpness(float* value_out, int16_t* flag_out) {
  ck::ensure_setup();
  return ck::get_sharpness(value_out, flag_out);
}

void CK_API FilterPlaneBlockAware(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                                  float strength) {
  ck::ensure_setup();
  ck::filter_plane_block_aware(plane, height, width, pitch, strength);
}

void CK_API FilterPlaneUniform(uint8_t* plane, int32_t height, int32_t width, int32_t pitch,
                               float strength) {
  ck::ensure_setup();
  ck::filter_plane_uniform(plane, height, width, pitch, strength);
}

}  // extern "C"
