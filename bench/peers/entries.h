// Our converter entry functions as the side-by-side suite reaches them: weak
// references, so the suite builds and runs while some conversions are not in the
// library yet (a missing one is null and its rows show as "n/a").
#pragma once

#include <cstdint>

#include "chromakit.h"

#define CK_BENCH_WEAK __attribute__((weak))

extern "C" {
int32_t i420_to_rgb32(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i420_to_rgb24(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i420_to_rgb565(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i420_to_rgb555(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t rgb24_to_yuv420(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t rgb32_to_yuv420(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i420_to_yuy2(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i420_to_uyvy(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t nv12_to_i420(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t nv12_to_rgb32(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t p010_to_rgb32(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t i010_to_ar30(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t rgb32_to_rgb565(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t rgb32_to_rgb32(SurfaceWindow dst, SurfaceWindow src) CK_BENCH_WEAK;
int32_t CkConvert(const CkContext* ctx, int32_t dst_format, int32_t src_format, SurfaceWindow dst,
                  SurfaceWindow src) CK_BENCH_WEAK;
int32_t CkConvertThreaded(const CkContext* ctx, int32_t dst_format, int32_t src_format,
                          SurfaceWindow dst, SurfaceWindow src, int32_t threads,
                          CkRunJobsFn run_jobs, void* pool) CK_BENCH_WEAK;
}

namespace ckbench {

using Entry = int32_t (*)(SurfaceWindow, SurfaceWindow);

}  // namespace ckbench
