// The default context and the set-up of a context's tables.
#include "core/context.h"

#include "color/adjust.h"
#include "color/palette.h"
#include "color/space.h"
#include "core/tables.h"

namespace ck {

Context default_context_storage{};

void init_context(Context& ctx) noexcept {
  ctx.space = kDefaultColorSpace;
  install_default_palette(ctx.tables.palette);
  ctx.color_tables_built = 0;
  set_color_adjustments(ctx, 0, 0, 0, 0);
  build_rgb_to_yuv_tables(ctx.tables.rgb_yuv, ctx.space);
  ctx.tables.rgb_yuv.chroma_mode = 0;
  ctx.tables.sharpness = {};
}

}  // namespace ck
