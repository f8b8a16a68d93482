// FMT_RGB24 members of the YUV-to-RGB row-pair converters (bytes blue, green, red).
// Instantiates the generic walkers of walk.h for one output layout, both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

template struct YuvRowKernels<Rgb24, false>;
template struct YuvRowKernels<Rgb24, true>;

}  // namespace ck
