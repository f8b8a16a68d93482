// The converter registry and the format property lists behind the exported
// registry queries.
#pragma once

#include <array>
#include <cstdint>

#include "chromakit.h"

namespace ck {

// Public format ids run 0..24; COLOR_FORMAT_END (14) ends every list.
inline constexpr int32_t kColorFormatIdCount = 25;

// A pair's exported entry function and its context-taking form (a
// with_context::PlanarFn for COLOR_FORMAT_PLANES sources, a with_context::WindowFn
// otherwise), both stored as generic function pointers.
using ContextConverterFn = void (*)();
struct RegistryEntry {
  ColorFormatId target;
  ConverterFn converter;
  ContextConverterFn with_context;
};

struct KindEntry {
  ColorFormatId target;
  int32_t value;
};

// Kinds 0, 1, 3 and 4, each a list ended by COLOR_FORMAT_END, held by value.
// Room for every format id that can have a value (21) plus the end entry.
struct KindLists {
  KindEntry lists[4][22];
};

constexpr int32_t fourcc(char a, char b, char c, char d) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) |
                              static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Indexed by source id; null where a source has no conversions.
extern const RegistryEntry* const converter_registry[kColorFormatIdCount];
extern const KindLists kind_lists;

int32_t list_target_formats(ColorFormatId source, int32_t* ids_out, uint32_t* count_inout) noexcept;
ConverterFn get_converter(ColorFormatId source, ColorFormatId target) noexcept;
// The registry entry of a pair, or null when the registry does not list it.
const RegistryEntry* find_entry(ColorFormatId source, ColorFormatId target) noexcept;
int32_t get_converter_by_kind(int32_t kind, ColorFormatId target) noexcept;
int32_t enum_converters(ColorFormatId source, uint32_t mask, void* context,
                        ConverterCallback callback) noexcept;

}  // namespace ck
