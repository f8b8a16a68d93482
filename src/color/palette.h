// The 8-bit palette path: the installed palette, the 4096-cell inverse colour map
// that turns a colour into a palette slot with one read, and the squared-distance table.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

namespace ck {

// A palette word: byte 0 red, byte 1 green, byte 2 blue, byte 3 flags (ignored).
inline constexpr uint32_t kPaletteColorMask = 0x00FFFFFF;
inline constexpr uint32_t PALETTE_SLOT_EMPTY = 0xFFFFFFFF;  // reads as white

// The default context's palette: slot to colour, read by conversions from 8-bit
// pixels and by 8-bit averages (the default palette until the first SetPalette), and
// the inverse colour map. Cell (r4, g4, b4) stands for the colour (16 r4, 16 g4,
// 16 b4), its low corner.
inline constexpr std::array<uint32_t, 256>& palette_rgb =
    default_context_storage.tables.palette.rgb;
inline constexpr std::array<uint8_t, 4096>& inverse_color_map =
    default_context_storage.tables.palette.inverse_map;

// d * d for d = -255..255, indexed by the signed difference of two channels.
extern std::array<int32_t, 511> squares_storage;
inline constexpr const int32_t* squares_table = &squares_storage[255];

inline constexpr int32_t inverse_map_cell(uint32_t r, uint32_t g, uint32_t b) noexcept {
  return static_cast<int32_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// Built-in palette behind the inverse map until a caller installs one.
extern const std::array<uint32_t, 256> default_palette;
extern const std::array<uint32_t, 256> default_palette_slots;

int32_t add_color_cube(int32_t count, uint32_t* entries) noexcept;
// Installs colors[i] in slot slots[i] and rebuilds the inverse map; returns count.
// With count below 1 or null arrays nothing changes.
int32_t set_palette(Palette& palette, int32_t count, const uint32_t* colors,
                    const uint32_t* slots) noexcept;
int32_t set_palette(int32_t count, const uint32_t* colors, const uint32_t* slots) noexcept;
void store_palette(Palette& palette, int32_t count, const uint32_t* colors,
                   const uint32_t* slots) noexcept;
void build_inverse_color_map(Palette& palette, int32_t count, const uint32_t* colors,
                             const uint32_t* slots) noexcept;
// The squared-distance table (once per process).
void init_squares_table() noexcept;
// The built-in palette, colours and map.
void install_default_palette(Palette& palette) noexcept;
// The squares and the built-in palette of the default context.
void init_palette_tables() noexcept;

}  // namespace ck
