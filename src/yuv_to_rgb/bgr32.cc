// FMT_BGR32 members of the YUV-to-RGB row-pair converters (32-bit words 0x00BBGGRR).
// Instantiates the generic walkers of walk.h for one output layout, both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

template struct YuvRowKernels<Bgr32, false>;
template struct YuvRowKernels<Bgr32, true>;

}  // namespace ck
