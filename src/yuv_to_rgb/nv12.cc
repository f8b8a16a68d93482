// The YUV-to-RGB row-pair converters of the interleaved 8-bit chroma sources (NV12 and
// NV21: which of the two chroma pointers is U is the dispatcher's choice). Instantiates
// the generic walkers of walk.h for every output layout, both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

#define CK_YUV_INSTANTIATE(name, Px)                            \
  template struct YuvRowKernels<Px, false, Interleaved8Source>; \
  template struct YuvRowKernels<Px, true, Interleaved8Source>;
CK_YUV_OUTPUTS(CK_YUV_INSTANTIATE)
#undef CK_YUV_INSTANTIATE

}  // namespace ck
