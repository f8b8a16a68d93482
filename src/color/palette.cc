// Palette entries and the inverse colour map: AddColorCube, SetPalette and the
// default palette that serves 8-bit output before any palette is installed.
#include "color/palette.h"

#include <cmath>

namespace ck {

std::array<int32_t, 511> squares_storage{};

namespace {

constexpr uint32_t palette_word(uint32_t r, uint32_t g, uint32_t b) noexcept {
  return b << 16 | g << 8 | r;
}

constexpr uint32_t level(int32_t i, int32_t levels) noexcept {
  // Evenly spread levels 0..255, rounded to nearest: round(255 i / (levels - 1)).
  return static_cast<uint32_t>((255 * i * 2 + (levels - 1)) / (2 * (levels - 1)));
}

// The default palette: slots 0..239 hold a 6 x 8 x 5 cube (red, green, blue levels,
// red outermost), slots 240..255 a 16-step grey ramp 0, 17, ..., 255. Green gets the
// most levels because the eye resolves it best and blue the fewest for the same
// reason reversed; the grey ramp serves the neutral areas that fill most video
// frames, where a cube alone has only a few greys.
constexpr std::array<uint32_t, 256> make_default_palette() noexcept {
  std::array<uint32_t, 256> p{};
  int32_t n = 0;
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t g = 0; g < 8; ++g)
      for (int32_t b = 0; b < 5; ++b) p[n++] = palette_word(level(r, 6), level(g, 8), level(b, 5));
  for (uint32_t k = 0; k < 16; ++k) p[n++] = palette_word(17 * k, 17 * k, 17 * k);
  return p;
}

constexpr std::array<uint32_t, 256> make_identity_slots() noexcept {
  std::array<uint32_t, 256> s{};
  for (uint32_t i = 0; i < 256; ++i) s[i] = i;
  return s;
}

}  // namespace

const std::array<uint32_t, 256> default_palette = make_default_palette();
const std::array<uint32_t, 256> default_palette_slots = make_identity_slots();

int32_t add_color_cube(int32_t count, uint32_t* entries) noexcept {
  // A count outside the list, or no list, is a caller error: nothing changes.
  if (entries == nullptr || count < 0 || count > 256) return count;
  const int32_t free_slots = 256 - count;
  int32_t step;
  if (free_slots >= 216) {
    step = 51;  // 6 levels, 216 colours
  } else if (free_slots >= 125) {
    step = 64;  // 5 levels, 125 colours
  } else if (free_slots >= 64) {
    step = 85;  // 4 levels, 64 colours
  } else {
    return count;
  }
  const int32_t original = count;
  for (int32_t r = 0; r <= 256; r += step) {
    for (int32_t g = 0; g <= 256; g += step) {
      for (int32_t b = 0; b <= 256; b += step) {
        // The top level, 256, is stored as 255.
        const uint32_t word = palette_word(static_cast<uint32_t>(r == 256 ? 255 : r),
                                           static_cast<uint32_t>(g == 256 ? 255 : g),
                                           static_cast<uint32_t>(b == 256 ? 255 : b));
        bool present = false;
        for (int32_t i = 0; i < original && !present; ++i) {
          present = (entries[i] & kPaletteColorMask) == word;
        }
        if (!present) entries[count++] = word;
      }
    }
  }
  return count;
}

void store_palette(Palette& palette, int32_t count, const uint32_t* colors,
                   const uint32_t* slots) noexcept {
  palette.rgb.fill(PALETTE_SLOT_EMPTY);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = slots[i];
    if (s > 255) break;
    const uint32_t c = colors[i] & kPaletteColorMask;
    if (palette.rgb[s] == PALETTE_SLOT_EMPTY || palette.rgb[s] == c) palette.rgb[s] = c;
  }
}

void build_inverse_color_map(Palette& palette, int32_t count, const uint32_t* colors,
                             const uint32_t* slots) noexcept {
  for (int32_t cell = 0; cell < 4096; ++cell) {
    const int32_t r0 = (cell >> 8) * 16;
    const int32_t g0 = ((cell >> 4) & 15) * 16;
    const int32_t b0 = (cell & 15) * 16;
    int32_t best = 0;
    uint32_t best_distance = 0xFFFFFFFF;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t r = static_cast<int32_t>(colors[i] & 0xFF);
      const int32_t g = static_cast<int32_t>((colors[i] >> 8) & 0xFF);
      const int32_t b = static_cast<int32_t>((colors[i] >> 16) & 0xFF);
      const auto distance = static_cast<uint32_t>(squares_table[r0 - r] + squares_table[g0 - g] +
                                                  squares_table[b0 - b]);
      // Strictly smaller only: ties go to the earlier entry.
      if (i == 0 || distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    palette.inverse_map[cell] = static_cast<uint8_t>(slots[best] & 0xFF);
  }
}

int32_t set_palette(Palette& palette, int32_t count, const uint32_t* colors,
                    const uint32_t* slots) noexcept {
  // An empty list or missing arrays leave the installed palette as it is.
  if (count <= 0 || colors == nullptr || slots == nullptr) return count;
  store_palette(palette, count, colors, slots);
  build_inverse_color_map(palette, count, colors, slots);
  return count;
}

int32_t set_palette(int32_t count, const uint32_t* colors, const uint32_t* slots) noexcept {
  return set_palette(default_context().tables.palette, count, colors, slots);
}

// The default palette is installed whole, colours and map, so that 8-bit output
// before any SetPalette averages real colours (an all-zero palette would turn every
// interpolated pixel black) and 8-bit sources read the colours the map was built from.
void install_default_palette(Palette& palette) noexcept {
  store_palette(palette, 256, default_palette.data(), default_palette_slots.data());
  build_inverse_color_map(palette, 256, default_palette.data(), default_palette_slots.data());
}

void init_squares_table() noexcept {
  for (int32_t d = -255; d <= 255; ++d) squares_storage[d + 255] = d * d;
}

void init_palette_tables() noexcept {
  init_squares_table();
  install_default_palette(default_context().tables.palette);
}

}  // namespace ck
