// Row converters and interpolators into 8-bit palette (Rgb8) from each of the five source layouts.
// Builds on the generic walks of walk.h.
#include "rgb_to_rgb/rows.h"

namespace ck {

#define CK_RGB_ROWS_INSTANTIATE(dst_name, Dst, src_name, Src) template struct RgbRows<Dst, Src>;
CK_RGB_SOURCES(CK_RGB_ROWS_INSTANTIATE, rgb8, Rgb8)
#undef CK_RGB_ROWS_INSTANTIATE

}  // namespace ck
