// Converter lookup through the library's registry, and converter names.
// Builds on chromakit.h and the dynamic loader (symbol names of the shared library).
#include "library.h"

#include <dlfcn.h>

namespace tool::lib {

ConverterFn find_converter(ColorFormatId source, ColorFormatId target) {
  return GetConverter(source, target);
}

std::string converter_name(ConverterFn fn) {
  // The registry hands out exported functions, so the library's dynamic symbol table
  // names them.
  Dl_info info{};
  if (fn != nullptr && dladdr(reinterpret_cast<void*>(fn), &info) != 0 &&
      info.dli_sname != nullptr) {
    return info.dli_sname;
  }
  return "(unnamed)";
}

std::vector<Conversion> all_conversions() {
  struct Context {
    std::vector<Conversion>* out;
    ColorFormatId source;
  };
  std::vector<Conversion> out;
  for (ColorFormatId s = 0; s <= 24; ++s) {
    Context ctx{&out, s};
    EnumAllConverters(
        s, &ctx,
        [](void* c, ColorFormatId target, ConverterFn fn) -> int32_t {
          auto* cx = static_cast<Context*>(c);
          cx->out->push_back({cx->source, target, fn});
          return 0;
        },
        nullptr);
  }
  return out;
}

int32_t run_converter(ConverterFn fn, SurfaceWindow dst, SurfaceWindow src) {
  return reinterpret_cast<WindowConverterFn>(fn)(dst, src);
}

int32_t bits_per_pixel(ColorFormatId id) { return GetConverterByKind(0, id); }

}  // namespace tool::lib
