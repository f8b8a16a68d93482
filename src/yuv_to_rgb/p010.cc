// The YUV-to-RGB row-pair converters of P010 (16-bit samples with the value in the high 10 bits,
// interleaved U, V). Instantiates the generic walkers of walk.h for every output layout and AR30,
// both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

#define CK_YUV_INSTANTIATE(name, Px)                    \
  template struct YuvRowKernels<Px, false, P010Source>; \
  template struct YuvRowKernels<Px, true, P010Source>;
CK_YUV_OUTPUTS(CK_YUV_INSTANTIATE)
CK_YUV_INSTANTIATE(ar30, Ar30)
#undef CK_YUV_INSTANTIATE

}  // namespace ck
