// FMT_RGB555 members of the YUV-to-RGB row-pair converters (16-bit words, dithered to 5-5-5).
// Instantiates the generic walkers of walk.h for one output layout, both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

template struct YuvRowKernels<Rgb555, false>;
template struct YuvRowKernels<Rgb555, true>;

}  // namespace ck
