// The exported context entries: creating, cloning and destroying contexts, the colour
// space, and CkConvert through the registry's context-taking forms. (The other
// setters sit beside their process-wide forms.) A null context is the default context.
#include "core/context.h"

#include <new>

#include "api/registry.h"
#include "chromakit.h"
#include "color/adjust.h"
#include "core/context_entries.h"
#include "core/context_handle.h"
#include "core/setup.h"
#include "postfilter/response.h"

namespace {

using ck::resolve;

// What CkContextCreate copies: a context as set-up builds it, with the built-in
// uniform response. Built once, by the first caller; later callers wait for it.
const ck::Context& initial_context() noexcept {
  static const ck::Context* const initial = [] {
    static ck::Context c{};
    ck::init_context(c);
    ck::build_response_uniform(c.tables.sharpness.uniform, ck::kUniformA, ck::kUniformB,
                               ck::kUniformC);
    return &c;
  }();
  return *initial;
}

CkContext* copy_of(const ck::Context& from) noexcept {
  auto* ctx = new (std::nothrow) CkContext;
  if (ctx != nullptr) ctx->c = from;
  return ctx;
}

}  // namespace

extern "C" {

CkContext* CK_CALL CkContextCreate(void) {
  ck::ensure_setup();
  return copy_of(initial_context());
}

CkContext* CK_CALL CkContextClone(const CkContext* ctx) {
  ck::ensure_setup();
  return copy_of(resolve(ctx));
}

void CK_API CkContextDestroy(CkContext* ctx) { delete ctx; }

int32_t CK_API CkSetColorSpace(CkContext* ctx, int32_t matrix, int32_t range) {
  ck::ensure_setup();
  return ck::set_color_space(resolve(ctx), matrix, range);
}

int32_t CK_API CkGetColorSpace(const CkContext* ctx, int32_t* matrix, int32_t* range) {
  ck::ensure_setup();
  const ck::ColorSpace& space = resolve(ctx).space;
  if (matrix != nullptr) *matrix = space.matrix;
  if (range != nullptr) *range = space.range;
  return 0;
}

int32_t CK_API CkConvert(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                         SurfaceWindow dst, SurfaceWindow src) {
  ck::ensure_setup();
  const ck::RegistryEntry* e = ck::find_entry(src_format, dst_format);
  if (e == nullptr || src_format == COLOR_FORMAT_PLANES) return CK_E_NO_CONVERTER;
  const auto fn = reinterpret_cast<ck::with_context::WindowFn>(e->with_context);
  return fn(resolve(ctx).tables, dst, src);
}

int32_t CK_API CkConvertPlanar(const CkContext* ctx, int32_t dst_format, SurfaceWindow dst,
                               PlanarSource src) {
  ck::ensure_setup();
  const ck::RegistryEntry* e = ck::find_entry(COLOR_FORMAT_PLANES, dst_format);
  if (e == nullptr) return CK_E_NO_CONVERTER;
  const auto fn = reinterpret_cast<ck::with_context::PlanarFn>(e->with_context);
  return fn(resolve(ctx).tables, dst, src);
}

}  // extern "C"
