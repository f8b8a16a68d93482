// The converter registry: which targets each public format converts to, the entry
// function for each pair, and four lists of format properties.
#include "api/registry.h"

#include "core/context_entries.h"
#include "core/setup.h"

namespace ck {

namespace {

// Stores a typed exported converter as the generic ConverterFn. The pointer must be cast back to
// its own type before any call.
template <class Fn>
ConverterFn as_generic(Fn* fn) noexcept {
  return reinterpret_cast<ConverterFn>(fn);
}
// Stores the context-taking form the same way. The real type it holds depends on the list it sits
// in, so converter_for in the context entries casts it back by source kind. An entry moved between
// source lists would be called through the wrong type.
template <class Fn>
ContextConverterFn as_generic_context(Fn* fn) noexcept {
  return reinterpret_cast<ContextConverterFn>(fn);
}

// Each entry pairs the exported function with the function of the same name in with_context. Every
// pair listed therefore needs both forms under one name.
#define CK_ENTRY_OF(target, fn) \
  { target, as_generic(&fn), as_generic_context(&with_context::fn) }
// This is the terminator. Every loop below stops at a COLOR_FORMAT_END target, so its null
// pointers are never returned and any entry placed after it is never seen.
#define CK_LIST_END \
  { COLOR_FORMAT_END, nullptr, nullptr }

// Each list holds its targets in ascending id order.
const RegistryEntry rgb32_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, rgb32_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, rgb32_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, rgb32_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, rgb32_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, rgb32_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, rgb32_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, rgb32_to_yuv420),   CK_LIST_END};
const RegistryEntry rgb24_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, rgb24_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, rgb24_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, rgb24_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, rgb24_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, rgb24_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, rgb24_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, rgb24_to_yuv420),   CK_LIST_END};
const RegistryEntry rgb565_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, rgb565_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, rgb565_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, rgb565_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, rgb565_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, rgb565_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, rgb565_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, rgb565_to_yuv420),   CK_LIST_END};
const RegistryEntry rgb555_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, rgb555_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, rgb555_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, rgb555_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, rgb555_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, rgb555_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, rgb555_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, rgb555_to_yuv420),   CK_LIST_END};
const RegistryEntry rgb8_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, rgb8_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, rgb8_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, rgb8_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, rgb8_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, rgb8_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, rgb8_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, rgb8_to_yuv420),   CK_LIST_END};
// At ten targets this is the longest list. A ListTargetFormats buffer with room for ten ids
// therefore receives the whole list for any source.
const RegistryEntry i420_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, i420_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, i420_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, i420_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, i420_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, i420_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, i420_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, i420_to_i420),     CK_ENTRY_OF(COLOR_FORMAT_YV12, i420_to_yv12),
    CK_ENTRY_OF(COLOR_FORMAT_YUY2, i420_to_yuy2),     CK_ENTRY_OF(COLOR_FORMAT_UYVY, i420_to_uyvy),
    CK_LIST_END};
const RegistryEntry yv12_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, yv12_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, yv12_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, yv12_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, yv12_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, yv12_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, yv12_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, yv12_to_i420),     CK_ENTRY_OF(COLOR_FORMAT_YV12, yv12_to_yv12),
    CK_ENTRY_OF(COLOR_FORMAT_YUY2, yv12_to_yuy2),     CK_LIST_END};
const RegistryEntry nv12_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, nv12_to_rgb32), CK_ENTRY_OF(COLOR_FORMAT_BGR32, nv12_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, nv12_to_rgb24), CK_ENTRY_OF(COLOR_FORMAT_RGB565, nv12_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, nv12_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, nv12_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_I420, nv12_to_i420),
    CK_LIST_END};
// Only four targets are listed for this source, with no BGR32 or RGB555. find_entry returns null
// for those pairs, and CkConvert reports CK_E_NO_CONVERTER.
const RegistryEntry padded_uv_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, padded_uv_to_rgb32), CK_ENTRY_OF(COLOR_FORMAT_RGB24, padded_uv_to_rgb24),
    CK_ENTRY_OF(COLOR_FORMAT_RGB565, padded_uv_to_rgb565), CK_ENTRY_OF(COLOR_FORMAT_RGB8, padded_uv_to_rgb8),
    CK_LIST_END};
// converter_for only accepts COLOR_FORMAT_PLANES sources through the planar form. The with_context
// functions here are reached through CkConvertPlanar and its slice and threaded forms, never
// through CkConvert. No I420 target is listed.
const RegistryEntry planes_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, planes_to_rgb32),   CK_ENTRY_OF(COLOR_FORMAT_BGR32, planes_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, planes_to_rgb24),   CK_ENTRY_OF(COLOR_FORMAT_RGB565, planes_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, planes_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, planes_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_YV12, planes_to_yv12),     CK_ENTRY_OF(COLOR_FORMAT_YUY2, planes_to_yuy2),
    CK_ENTRY_OF(COLOR_FORMAT_UYVY, planes_to_uyvy),     CK_LIST_END};
// This list, and the next two, holds a single target. ListTargetFormats and the enumerations yield
// exactly one id for these sources.
const RegistryEntry rgb32_be_list[] = {CK_ENTRY_OF(COLOR_FORMAT_I420, rgb32_be_to_yuv420), CK_LIST_END};
const RegistryEntry rgb24_be_list[] = {CK_ENTRY_OF(COLOR_FORMAT_I420, rgb24_be_to_yuv420), CK_LIST_END};
const RegistryEntry rgba32_list[] = {CK_ENTRY_OF(COLOR_FORMAT_YUVA420, rgba32_to_yuva420), CK_LIST_END};
const RegistryEntry nv21_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, nv21_to_rgb32), CK_ENTRY_OF(COLOR_FORMAT_BGR32, nv21_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, nv21_to_rgb24), CK_ENTRY_OF(COLOR_FORMAT_RGB565, nv21_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, nv21_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, nv21_to_rgb8),
    CK_LIST_END};
const RegistryEntry p010_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, p010_to_rgb32), CK_ENTRY_OF(COLOR_FORMAT_BGR32, p010_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, p010_to_rgb24), CK_ENTRY_OF(COLOR_FORMAT_RGB565, p010_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, p010_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, p010_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_AR30, p010_to_ar30),
    CK_LIST_END};
const RegistryEntry i010_list[] = {
    CK_ENTRY_OF(COLOR_FORMAT_RGB32, i010_to_rgb32), CK_ENTRY_OF(COLOR_FORMAT_BGR32, i010_to_bgr32),
    CK_ENTRY_OF(COLOR_FORMAT_RGB24, i010_to_rgb24), CK_ENTRY_OF(COLOR_FORMAT_RGB565, i010_to_rgb565),
    CK_ENTRY_OF(COLOR_FORMAT_RGB555, i010_to_rgb555), CK_ENTRY_OF(COLOR_FORMAT_RGB8, i010_to_rgb8),
    CK_ENTRY_OF(COLOR_FORMAT_AR30, i010_to_ar30),
    CK_LIST_END};

#undef CK_ENTRY_OF
#undef CK_LIST_END

}  // namespace

// Slot i serves source id i, so a list placed in the wrong slot would answer for another source.
// Null slots (1, 8, 9, 14, 17 and 21 to 24) make every query report nothing. Slot 14 is
// COLOR_FORMAT_END's own id.
const RegistryEntry* const converter_registry[kColorFormatIdCount] = {
    rgb32_list,   nullptr,        rgb24_list,  rgb565_list,   rgb555_list, rgb8_list,
    i420_list,    yv12_list,      nullptr,     nullptr,       nv12_list,   padded_uv_list,
    planes_list,  rgb32_be_list,  nullptr,     rgb24_be_list, rgba32_list, nullptr,
    nv21_list,    p010_list,      i010_list,   nullptr,       nullptr,     nullptr,
    nullptr};

// Property lists, stored in the registry's own data so that every kind has a list.
const KindLists kind_lists = {{
    // Kind 0: bits per pixel (4:2:0 planar 12, packed 4:2:2 16, 4:2:0 with alpha 20,
    // 16-bit 4:2:0 24).
    {{COLOR_FORMAT_RGB32, 32}, {COLOR_FORMAT_BGR32, 32}, {COLOR_FORMAT_RGB24, 24},
      {COLOR_FORMAT_RGB565, 16}, {COLOR_FORMAT_RGB555, 16}, {COLOR_FORMAT_RGB8, 8},
      {COLOR_FORMAT_I420, 12}, {COLOR_FORMAT_YV12, 12}, {COLOR_FORMAT_YUY2, 16},
      {COLOR_FORMAT_UYVY, 16}, {COLOR_FORMAT_NV12, 12}, {COLOR_FORMAT_PADDED_UV, 12},
      {COLOR_FORMAT_PLANES, 12}, {COLOR_FORMAT_RGB32_BE, 32}, {COLOR_FORMAT_RGB24_BE, 24},
      {COLOR_FORMAT_RGBA32, 32}, {COLOR_FORMAT_YUVA420, 20}, {COLOR_FORMAT_NV21, 12},
      {COLOR_FORMAT_P010, 24}, {COLOR_FORMAT_I010, 24}, {COLOR_FORMAT_AR30, 32},
      {COLOR_FORMAT_END, 0}},
    // Kind 1: little-endian FourCC of the YUV layouts that have one.
    {{COLOR_FORMAT_I420, fourcc('I', '4', '2', '0')}, {COLOR_FORMAT_YV12, fourcc('Y', 'V', '1', '2')},
      {COLOR_FORMAT_YUY2, fourcc('Y', 'U', 'Y', '2')}, {COLOR_FORMAT_UYVY, fourcc('U', 'Y', 'V', 'Y')},
      {COLOR_FORMAT_NV12, fourcc('N', 'V', '1', '2')}, {COLOR_FORMAT_NV21, fourcc('N', 'V', '2', '1')},
      {COLOR_FORMAT_P010, fourcc('P', '0', '1', '0')}, {COLOR_FORMAT_I010, fourcc('I', '0', '1', '0')},
      {COLOR_FORMAT_AR30, fourcc('A', 'R', '3', '0')}, {COLOR_FORMAT_END, 0}},
    // Kind 3: bytes per sample of the first (or only) plane.
    {{COLOR_FORMAT_RGB32, 4}, {COLOR_FORMAT_BGR32, 4}, {COLOR_FORMAT_RGB24, 3},
      {COLOR_FORMAT_RGB565, 2}, {COLOR_FORMAT_RGB555, 2}, {COLOR_FORMAT_RGB8, 1},
      {COLOR_FORMAT_I420, 1}, {COLOR_FORMAT_YV12, 1}, {COLOR_FORMAT_YUY2, 2},
      {COLOR_FORMAT_UYVY, 2}, {COLOR_FORMAT_NV12, 1}, {COLOR_FORMAT_PADDED_UV, 1},
      {COLOR_FORMAT_PLANES, 1}, {COLOR_FORMAT_RGB32_BE, 4}, {COLOR_FORMAT_RGB24_BE, 3},
      {COLOR_FORMAT_RGBA32, 4}, {COLOR_FORMAT_YUVA420, 1}, {COLOR_FORMAT_NV21, 1},
      {COLOR_FORMAT_P010, 2}, {COLOR_FORMAT_I010, 2}, {COLOR_FORMAT_AR30, 4},
      {COLOR_FORMAT_END, 0}},
    // Kind 4: number of planes (NV12: luma and one interleaved chroma plane).
    {{COLOR_FORMAT_RGB32, 1}, {COLOR_FORMAT_BGR32, 1}, {COLOR_FORMAT_RGB24, 1},
      {COLOR_FORMAT_RGB565, 1}, {COLOR_FORMAT_RGB555, 1}, {COLOR_FORMAT_RGB8, 1},
      {COLOR_FORMAT_I420, 3}, {COLOR_FORMAT_YV12, 3}, {COLOR_FORMAT_YUY2, 1},
      {COLOR_FORMAT_UYVY, 1}, {COLOR_FORMAT_NV12, 2}, {COLOR_FORMAT_PADDED_UV, 3},
      {COLOR_FORMAT_PLANES, 3}, {COLOR_FORMAT_RGB32_BE, 1}, {COLOR_FORMAT_RGB24_BE, 1},
      {COLOR_FORMAT_RGBA32, 1}, {COLOR_FORMAT_YUVA420, 4}, {COLOR_FORMAT_NV21, 2},
      {COLOR_FORMAT_P010, 2}, {COLOR_FORMAT_I010, 3}, {COLOR_FORMAT_AR30, 1},
      {COLOR_FORMAT_END, 0}},
}};

namespace {

// This bound keeps every index into converter_registry inside its 25 slots. Negative ids and ids
// of 25 or more are rejected before any lookup.
bool is_format_id(ColorFormatId id) noexcept { return id >= 0 && id < kColorFormatIdCount; }

// The kinds are numbered 0, 1, 3 and 4 over four stored lists, so kind 3 reads lists[2] and kind 4
// reads lists[3]. Kind 2 and every other number get null.
const KindEntry* kind_list(int32_t kind) noexcept {
  switch (kind) {
    case 0: return kind_lists.lists[0];
    case 1: return kind_lists.lists[1];
    case 3: return kind_lists.lists[2];
    case 4: return kind_lists.lists[3];
    default: return nullptr;
  }
}

}  // namespace

// Copies at most *count_inout target ids, in list order, and writes back how many were copied. A
// short buffer truncates with no error. Example: source I420 with *count_inout 4 receives RGB32,
// BGR32, RGB24 and RGB565, and the count stays 4. A valid source with a null slot gives count 0
// and still returns CK_S_OK.
int32_t list_target_formats(ColorFormatId source, int32_t* ids_out, uint32_t* count_inout) noexcept {
  if (!is_format_id(source) || ids_out == nullptr || count_inout == nullptr) return CK_E_FAIL;
  uint32_t copied = 0;
  const RegistryEntry* e = converter_registry[source];
  // The null test on e covers sources whose slot holds no list.
  for (; e != nullptr && e->target != COLOR_FORMAT_END && copied < *count_inout; ++e) {
    ids_out[copied++] = e->target;
  }
  *count_inout = copied;
  return CK_S_OK;
}

// This is a linear scan that returns the first matching entry; it does not rely on the ascending
// order. An out-of-range source or target returns null before any index is taken.
const RegistryEntry* find_entry(ColorFormatId source, ColorFormatId target) noexcept {
  if (!is_format_id(source) || !is_format_id(target)) return nullptr;
  for (const RegistryEntry* e = converter_registry[source]; e != nullptr && e->target != COLOR_FORMAT_END; ++e) {
    if (e->target == target) return e;
  }
  return nullptr;
}

// Returns only the exported form. The context-taking form is read from the entry that find_entry
// returns.
ConverterFn get_converter(ColorFormatId source, ColorFormatId target) noexcept {
  const RegistryEntry* e = find_entry(source, target);
  return e != nullptr ? e->converter : nullptr;
}

// Returns the stored value for target in that kind's list, or 0. Example: kind 0 with I420 gives
// 12, and kind 3 with NV12 gives 1. Kind 1 with RGB32 gives 0 because that list holds only the
// FourCC layouts. No stored value is 0, so 0 means no value.
int32_t get_converter_by_kind(int32_t kind, ColorFormatId target) noexcept {
  for (const KindEntry* e = kind_list(kind); e != nullptr && e->target != COLOR_FORMAT_END; ++e) {
    if (e->target == target) return e->value;
  }
  return 0;
}

// Offers each listed target whose mask bit is set to the callback, together with the exported
// converter, in list order.
int32_t enum_converters(ColorFormatId source, uint32_t mask, void* context,
                        ConverterCallback callback) noexcept {
  if (!is_format_id(source) || callback == nullptr) return 0;
  for (const RegistryEntry* e = converter_registry[source]; e != nullptr && e->target != COLOR_FORMAT_END; ++e) {
    // Target ids are below 25, so e->target & 31 is the id itself and each target has its own bit.
    // A mask of 1u << 6 passes only target id 6.
    if ((mask >> (e->target & 31)) & 1) {
      // The first nonzero callback result stops the walk and returns 1. A result of 0 means either
      // every selected target was offered, or the source or callback was rejected; the two cases
      // cannot be told apart.
      if (callback(context, e->target, e->converter) != 0) return 1;
    }
  }
  return 0;
}

}  // namespace ck

extern "C" {

// Runs no set-up before reading the lists, unlike GetConverter and the enumerations.
int32_t CK_API ListTargetFormats(ColorFormatId source, int32_t* ids_out, uint32_t* count_inout) {
  return ck::list_target_formats(source, ids_out, count_inout);
}

ConverterFn CK_API GetConverter(ColorFormatId source, ColorFormatId target) {
  ck::ensure_setup();
  return ck::get_converter(source, target);
}

// Returns a property value from the kind lists, not a function pointer. It runs no set-up first.
int32_t CK_API GetConverterByKind(int32_t kind, ColorFormatId target) {
  return ck::get_converter_by_kind(kind, target);
}

// The reserved argument is ignored. Set-up runs before any converter is handed to the callback.
int32_t CK_API EnumConverters(ColorFormatId source, uint32_t mask, void* context,
                              ConverterCallback callback, void* reserved) {
  (void)reserved;
  ck::ensure_setup();
  return ck::enum_converters(source, mask, context, callback);
}

// This is the same walk with all 32 mask bits set, so every listed target reaches the callback.
int32_t CK_API EnumAllConverters(ColorFormatId source, void* context, ConverterCallback callback,
                                 void* reserved) {
  (void)reserved;
  ck::ensure_setup();
  return ck::enum_converters(source, 0xFFFFFFFFu, context, callback);
}

}  // extern "C"
