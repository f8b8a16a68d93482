// The exported context entries: creating, cloning and destroying contexts, the colour
// space, CkConvert through the registry's context-taking forms, and its banded and
// threaded forms. (The other setters sit beside their process-wide forms.) A null
// context is the default context.
#include "core/context.h"

#include <atomic>
#include <new>
#include <type_traits>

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

// The context-taking form of a registry pair for a source kind, or null when the
// registry lists no such pair (CkConvert's rule: COLOR_FORMAT_PLANES sources only
// through the planar form).
template <class Source>
auto converter_for(int32_t src_format, int32_t dst_format) noexcept {
  constexpr bool kPlanar = std::is_same_v<Source, PlanarSource>;
  using Fn = std::conditional_t<kPlanar, ck::with_context::PlanarFn, ck::with_context::WindowFn>;
  const ck::RegistryEntry* e = ck::find_entry(src_format, dst_format);
  if (e == nullptr || (src_format == COLOR_FORMAT_PLANES) != kPlanar) return Fn{nullptr};
  return reinterpret_cast<Fn>(e->with_context);
}

template <class Source>
int32_t convert_band(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                     const SurfaceWindow& dst, const Source& src, ck::RowBand band) noexcept {
  ck::ensure_setup();
  if (!ck::band_valid(band)) return -1;
  const auto fn = converter_for<Source>(src_format, dst_format);
  if (fn == nullptr) return CK_E_NO_CONVERTER;
  return fn(resolve(ctx).tables, dst, src, band);
}

// One threaded conversion, held on the caller's stack while its bands run.
template <class Source>
struct BandBatch {
  const CkContext* ctx;
  int32_t dst_format, src_format;
  SurfaceWindow dst;
  Source src;
  int32_t count;
  std::atomic<int32_t> result{0};  // the first failing band's result, or 0

  static void run(void* data, int32_t index) {
    auto* b = static_cast<BandBatch*>(data);
    if (index < 0 || index >= b->count) return;
    const int32_t r = convert_band(b->ctx, b->dst_format, b->src_format, b->dst, b->src,
                                   ck::RowBand{index, b->count});
    int32_t none = 0;
    if (r != 0) b->result.compare_exchange_strong(none, r, std::memory_order_relaxed);
  }
};

template <class Source>
int32_t convert_threaded(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                         const SurfaceWindow& dst, const Source& src, int32_t threads,
                         CkRunJobsFn run_jobs, void* pool) noexcept {
  ck::ensure_setup();
  if (threads < 1) return -1;
  if (converter_for<Source>(src_format, dst_format) == nullptr) return CK_E_NO_CONVERTER;
  // No more bands than row pairs: further ones would be empty. (Any count gives the same
  // bytes; a rectangle that is rejected is rejected by every band.)
  const int32_t pairs = dst.dy >= 2 ? dst.dy / 2 + (dst.dy & 1) : 1;
  const int32_t bands = threads < pairs ? threads : pairs;
  BandBatch<Source> batch{ctx, dst_format, src_format, dst, src, bands};
  if (run_jobs == nullptr) {
    for (int32_t i = 0; i < bands; ++i) BandBatch<Source>::run(&batch, i);
  } else {
    run_jobs(pool, &BandBatch<Source>::run, &batch, bands);
  }
  return batch.result.load(std::memory_order_relaxed);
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
  return convert_band(ctx, dst_format, src_format, dst, src, ck::kWholePicture);
}

int32_t CK_API CkConvertPlanar(const CkContext* ctx, int32_t dst_format, SurfaceWindow dst,
                               PlanarSource src) {
  return convert_band(ctx, dst_format, COLOR_FORMAT_PLANES, dst, src, ck::kWholePicture);
}

int32_t CK_API CkConvertSlice(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                              SurfaceWindow dst, SurfaceWindow src, int32_t index,
                              int32_t count) {
  return convert_band(ctx, dst_format, src_format, dst, src, ck::RowBand{index, count});
}

int32_t CK_API CkConvertPlanarSlice(const CkContext* ctx, int32_t dst_format, SurfaceWindow dst,
                                    PlanarSource src, int32_t index, int32_t count) {
  return convert_band(ctx, dst_format, COLOR_FORMAT_PLANES, dst, src, ck::RowBand{index, count});
}

int32_t CK_API CkConvertThreaded(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                                 SurfaceWindow dst, SurfaceWindow src, int32_t threads,
                                 CkRunJobsFn run_jobs, void* pool) {
  return convert_threaded(ctx, dst_format, src_format, dst, src, threads, run_jobs, pool);
}

int32_t CK_API CkConvertPlanarThreaded(const CkContext* ctx, int32_t dst_format,
                                       SurfaceWindow dst, PlanarSource src, int32_t threads,
                                       CkRunJobsFn run_jobs, void* pool) {
  return convert_threaded(ctx, dst_format, COLOR_FORMAT_PLANES, dst, src, threads, run_jobs,
                          pool);
}

}  // extern "C"
