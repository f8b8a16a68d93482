// The palette average of two slots (as the plain 8-bit pixel policy forms it): the
// inverse map's slot for the mean colour, each channel truncated to its 4-bit cell.
// Included by each level's file inside its own namespace, so no level shares a copy
// with plain code; core/context.h must already be included.

inline uint8_t palette_average(const Palette& palette, uint8_t a, uint8_t b) noexcept {
  const uint32_t ca = palette.rgb[a], cb = palette.rgb[b];
  const uint32_t r = ((ca & 0xFF) + (cb & 0xFF)) >> 5;
  const uint32_t g = (((ca >> 8) & 0xFF) + ((cb >> 8) & 0xFF)) >> 5;
  const uint32_t bl = (((ca >> 16) & 0xFF) + ((cb >> 16) & 0xFF)) >> 5;
  return palette.inverse_map[r << 8 | g << 4 | bl];
}
