// FMT_RGB8 members of the YUV-to-RGB row-pair converters (palette slots through the inverse colour
// map). Instantiates the generic walkers of walk.h for one output layout, both families.
#include "yuv_to_rgb/walk.h"

namespace ck {

template struct YuvRowKernels<Rgb8, false>;
template struct YuvRowKernels<Rgb8, true>;

}  // namespace ck
