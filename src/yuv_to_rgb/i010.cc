// The YUV-to-RGB row-pair converters of I010 (three 16-bit planes with the value in the low 10
// bits). Instantiates the generic walkers of walk.h for every output layout and AR30, both
// families.
#include "yuv_to_rgb/walk.h"

namespace ck {

#define CK_YUV_INSTANTIATE(name, Px)                    \
  template struct YuvRowKernels<Px, false, I010Source>; \
  template struct YuvRowKernels<Px, true, I010Source>;
CK_YUV_OUTPUTS(CK_YUV_INSTANTIATE)
CK_YUV_INSTANTIATE(ar30, Ar30)
#undef CK_YUV_INSTANTIATE

}  // namespace ck
