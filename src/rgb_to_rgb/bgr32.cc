// Row converters and interpolators into 32-bit red-blue exchanged (Bgr32) from each of
// the five source layouts.
#include "rgb_to_rgb/rows.h"

namespace ck {

#define CK_RGB_ROWS_INSTANTIATE(dst_name, Dst, src_name, Src) template struct RgbRows<Dst, Src>;
CK_RGB_SOURCES(CK_RGB_ROWS_INSTANTIATE, bgr32, Bgr32)
#undef CK_RGB_ROWS_INSTANTIATE

}  // namespace ck
