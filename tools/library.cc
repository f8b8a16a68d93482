// Converter lookup and optional entry points, through the exported interface.
// Builds on chromakit.h and the dynamic loader (symbol names of the shared library).
//
// The registry entries are looked up by their exported names in the loaded library
// while chromakit.h does not declare them yet, so the tool uses the registry as soon
// as the library has it; until then a table of the exported converters stands in.
#include "library.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

#include "frame.h"

namespace tool::lib {

namespace {

void* library_handle() {
  static void* handle = [] () -> void* {
    Dl_info info{};
    // Any exported function of the library names the file it was loaded from.
    if (dladdr(reinterpret_cast<void*>(&SetPalette), &info) == 0 || info.dli_fname == nullptr) {
      return nullptr;
    }
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }();
  return handle;
}

void* entry(const char* name) {
  void* h = library_handle();
  return h != nullptr ? dlsym(h, name) : nullptr;
}

template <class Fn>
Fn entry_as(const char* name) {
  return reinterpret_cast<Fn>(entry(name));
}

using GetConverterFn = ConverterFn (*)(ColorFormatId, ColorFormatId);
using EnumAllFn = int32_t (*)(ColorFormatId, void*, ConverterCallback, void*);
using GetByKindFn = int32_t (*)(int32_t, ColorFormatId);

// Until the library has its registry: the pairs it will list (sources in id order,
// targets ascending), each with its exported converter. Remove when GetConverter and
// EnumAllConverters are declared in chromakit.h.
struct ShimEntry {
  ColorFormatId source, target;
  ConverterFn fn;
};
template <class Fn>
ConverterFn as_generic(Fn fn) {
  return reinterpret_cast<ConverterFn>(fn);
}
#define CK_SHIM(src, dst, fn) ShimEntry{COLOR_FORMAT_##src, COLOR_FORMAT_##dst, as_generic(&fn)}
#define CK_SHIM_RGB_SOURCE(src, stem)                                                        \
  CK_SHIM(src, RGB32, stem##_to_rgb32), CK_SHIM(src, BGR32, stem##_to_bgr32),                \
      CK_SHIM(src, RGB24, stem##_to_rgb24), CK_SHIM(src, RGB565, stem##_to_rgb565),          \
      CK_SHIM(src, RGB555, stem##_to_rgb555), CK_SHIM(src, RGB8, stem##_to_rgb8),            \
      CK_SHIM(src, I420, stem##_to_yuv420)
const std::vector<ShimEntry>& shim_entries() {
  static const std::vector<ShimEntry> entries = {
      CK_SHIM_RGB_SOURCE(RGB32, rgb32),
      CK_SHIM_RGB_SOURCE(RGB24, rgb24),
      CK_SHIM_RGB_SOURCE(RGB565, rgb565),
      CK_SHIM_RGB_SOURCE(RGB555, rgb555),
      CK_SHIM_RGB_SOURCE(RGB8, rgb8),
      CK_SHIM(I420, RGB32, i420_to_rgb32), CK_SHIM(I420, BGR32, i420_to_bgr32),
      CK_SHIM(I420, RGB24, i420_to_rgb24), CK_SHIM(I420, RGB565, i420_to_rgb565),
      CK_SHIM(I420, RGB555, i420_to_rgb555), CK_SHIM(I420, RGB8, i420_to_rgb8),
      CK_SHIM(I420, I420, i420_to_i420), CK_SHIM(I420, YV12, i420_to_yv12),
      CK_SHIM(I420, YUY2, i420_to_yuy2), CK_SHIM(I420, UYVY, i420_to_uyvy),
      CK_SHIM(YV12, RGB32, yv12_to_rgb32), CK_SHIM(YV12, BGR32, yv12_to_bgr32),
      CK_SHIM(YV12, RGB24, yv12_to_rgb24), CK_SHIM(YV12, RGB565, yv12_to_rgb565),
      CK_SHIM(YV12, RGB555, yv12_to_rgb555), CK_SHIM(YV12, RGB8, yv12_to_rgb8),
      CK_SHIM(YV12, I420, yv12_to_i420), CK_SHIM(YV12, YV12, yv12_to_yv12),
      CK_SHIM(YV12, YUY2, yv12_to_yuy2),
      CK_SHIM(NV12, I420, nv12_to_i420),
      CK_SHIM(PADDED_UV, RGB32, padded_uv_to_rgb32), CK_SHIM(PADDED_UV, RGB24, padded_uv_to_rgb24),
      CK_SHIM(PADDED_UV, RGB565, padded_uv_to_rgb565), CK_SHIM(PADDED_UV, RGB8, padded_uv_to_rgb8),
      CK_SHIM(PLANES, RGB32, planes_to_rgb32), CK_SHIM(PLANES, BGR32, planes_to_bgr32),
      CK_SHIM(PLANES, RGB24, planes_to_rgb24), CK_SHIM(PLANES, RGB565, planes_to_rgb565),
      CK_SHIM(PLANES, RGB555, planes_to_rgb555), CK_SHIM(PLANES, RGB8, planes_to_rgb8),
      CK_SHIM(PLANES, YV12, planes_to_yv12), CK_SHIM(PLANES, YUY2, planes_to_yuy2),
      CK_SHIM(PLANES, UYVY, planes_to_uyvy),
      CK_SHIM(RGB32_BE, I420, rgb32_be_to_yuv420),
      CK_SHIM(RGB24_BE, I420, rgb24_be_to_yuv420),
      CK_SHIM(RGBA32, YUVA420, rgba32_to_yuva420),
  };
  return entries;
}
#undef CK_SHIM_RGB_SOURCE
#undef CK_SHIM

ConverterFn shim_find(ColorFormatId source, ColorFormatId target) {
  for (const auto& e : shim_entries()) {
    if (e.source == source && e.target == target) return e.fn;
  }
  return nullptr;
}

}  // namespace

bool has_registry() { return entry("GetConverter") != nullptr && entry("EnumAllConverters") != nullptr; }

ConverterFn find_converter(ColorFormatId source, ColorFormatId target) {
  if (auto get = entry_as<GetConverterFn>("GetConverter")) return get(source, target);
  return shim_find(source, target);
}

std::string converter_name(ConverterFn fn) {
  Dl_info info{};
  if (fn != nullptr && dladdr(reinterpret_cast<void*>(fn), &info) != 0 && info.dli_sname != nullptr) {
    return info.dli_sname;
  }
  return "(unnamed)";
}

std::vector<Conversion> all_conversions() {
  std::vector<Conversion> out;
  if (auto enum_all = entry_as<EnumAllFn>("EnumAllConverters")) {
    struct Context {
      std::vector<Conversion>* out;
      ColorFormatId source;
    };
    for (ColorFormatId s = 0; s <= 24; ++s) {
      Context ctx{&out, s};
      enum_all(s, &ctx,
               [](void* c, ColorFormatId target, ConverterFn fn) -> int32_t {
                 auto* cx = static_cast<Context*>(c);
                 cx->out->push_back({cx->source, target, fn});
                 return 0;
               },
               nullptr);
    }
    return out;
  }
  for (const auto& e : shim_entries()) out.push_back({e.source, e.target, e.fn});
  return out;
}

int32_t run_converter(ConverterFn fn, SurfaceWindow dst, SurfaceWindow src) {
  return reinterpret_cast<WindowConverterFn>(fn)(dst, src);
}


int32_t bits_per_pixel(ColorFormatId id) {
  if (auto f = entry_as<GetByKindFn>("GetConverterByKind")) return f(0, id);
  return 0;
}

}  // namespace tool::lib
