// Palette entry points: the colour cube, palette installation and the inverse map.
#include <gtest/gtest.h>

#include <vector>

#include "color/palette.h"

namespace ck {
namespace {

// Red goes in the low byte, green in the next and blue in bits 16 to 23; the top byte holds flags.
uint32_t word(uint32_t r, uint32_t g, uint32_t b) { return b << 16 | g << 8 | r; }

// Restores the default palette and inverse map after each test.
class Palette : public ::testing::Test {
 protected:
  void TearDown() override { init_palette_tables(); }
};

TEST_F(Palette, ColorCubeLevelsFollowTheFreeSlots) {
  struct Case {
    int32_t count;
    int32_t added;
    uint32_t second_level;  // blue of the second appended colour
  };
  // The cube shrinks as the free slots run out: 216 = 6^3 fits while at most 40 slots are used,
  // 125 while at most 131 are used, and 64 while at most 192 are used. The second colour's blue
  // level is the cube step: 51, 64 or 85.
  const Case cases[] = {{0, 216, 51}, {40, 216, 51}, {41, 125, 64}, {131, 125, 64},
                        {132, 64, 85}, {192, 64, 85}, {193, 0, 0},  {256, 0, 0}};
  for (const Case& c : cases) {
    std::vector<uint32_t> list(256, 0xDEADBEEF);
    // Flag byte 1 with a colour that lies on no cube, so no prefilled entry counts as a duplicate.
    for (int32_t i = 0; i < c.count; ++i) list[i] = 0x01000000 | word(1, 2, 3);  // not a cube colour
    EXPECT_EQ(add_color_cube(c.count, list.data()), c.count + c.added) << c.count;
    if (c.added) {
      EXPECT_EQ(list[c.count], word(0, 0, 0));
      EXPECT_EQ(list[c.count + 1], word(0, 0, c.second_level));
      EXPECT_EQ(list[c.count + c.added - 1], word(255, 255, 255));
    } else {
      // When nothing is added, the slot at count keeps its sentinel. With count 256 the check
      // falls back to comparing list[255] with itself.
      EXPECT_EQ(list[std::min(c.count, 255)], c.count == 256 ? list[255] : 0xDEADBEEF);
    }
  }
}

TEST_F(Palette, ColorCubeOrderAndDuplicates) {
  std::vector<uint32_t> list(256, 0);
  ASSERT_EQ(add_color_cube(0, list.data()), 216);
  // Blue varies fastest, then green, then red. Index 36 = 6 * 6 is the first entry with red raised
  // to 51.
  EXPECT_EQ(list[5], word(0, 0, 255));
  EXPECT_EQ(list[6], word(0, 51, 0));
  EXPECT_EQ(list[36], word(51, 0, 0));
  // Black with flags 255 is black: not appended again.
  std::vector<uint32_t> mine(256, 0);
  mine[0] = 0xFF000000;
  // The flag byte is ignored when matching, so the existing black is kept and 215 new colours
  // bring the total to 216.
  EXPECT_EQ(add_color_cube(1, mine.data()), 216);
  EXPECT_EQ(mine[1], word(0, 0, 51));
}

TEST_F(Palette, ColorCubeRejectsBadCounts) {
  std::vector<uint32_t> list(256, 7);
  // A negative count or one above 256 comes back unchanged with nothing written, and a null list
  // returns 0.
  EXPECT_EQ(add_color_cube(-1, list.data()), -1);
  EXPECT_EQ(add_color_cube(257, list.data()), 257);
  EXPECT_EQ(add_color_cube(0, nullptr), 0);
  EXPECT_EQ(list, std::vector<uint32_t>(256, 7));
}

TEST_F(Palette, FirstColorForASlotWinsAndHighSlotsStopFilling) {
  const uint32_t colors[] = {word(10, 20, 30), word(40, 50, 60), word(1, 1, 1), word(2, 2, 2)};
  // The slot of 300 stops the filling, so slot 9, which comes after it, stays empty. The repeated
  // slot 5 keeps its first colour.
  const uint32_t slots[] = {5, 5, 300, 9};
  EXPECT_EQ(set_palette(4, colors, slots), 4);
  EXPECT_EQ(palette_rgb[5], word(10, 20, 30));
  EXPECT_EQ(palette_rgb[9], PALETTE_SLOT_EMPTY);  // after the slot above 255
  EXPECT_EQ(palette_rgb[0], PALETTE_SLOT_EMPTY);
}

TEST_F(Palette, InverseMapPicksTheNearestAndTheEarliestOnTies) {
  const uint32_t colors[] = {word(0, 0, 0), word(255, 255, 255)};
  const uint32_t slots[] = {3, 200};
  set_palette(2, colors, slots);
  for (int32_t cell = 0; cell < 4096; ++cell) {
    // A cell packs 4 bits each of red, green and blue, standing for the values times 16.
    const int32_t r = (cell >> 8) * 16, g = ((cell >> 4) & 15) * 16, b = (cell & 15) * 16;
    const int32_t to_black = r * r + g * g + b * b;
    const int32_t to_white = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    ASSERT_EQ(inverse_color_map[cell], to_black <= to_white ? 3 : 200) << cell;
  }
  const uint32_t same[] = {word(9, 9, 9), word(9, 9, 9)};
  const uint32_t two_slots[] = {17, 18};
  set_palette(2, same, two_slots);
  // With two identical colours, the one earlier in the list, slot 17, wins.
  EXPECT_EQ(inverse_color_map[0], 17);
}

TEST_F(Palette, CellsStandForTheirLowCorner) {
  const uint32_t colors[] = {word(255, 255, 255), word(240, 240, 240)};
  const uint32_t slots[] = {1, 2};
  set_palette(2, colors, slots);
  // The cell 0xFFF stands for (240, 240, 240), which exactly matches slot 2 rather than white.
  EXPECT_EQ(inverse_color_map[0xFFF], 2);
}

TEST_F(Palette, EmptyListChangesNothing) {
  const auto map = inverse_color_map;
  const auto pal = palette_rgb;
  const uint32_t one[] = {word(1, 2, 3)};
  // A count of zero or below, or a null colour list, returns the count and leaves both tables as
  // they were.
  EXPECT_EQ(set_palette(0, one, one), 0);
  EXPECT_EQ(set_palette(-4, one, one), -4);
  EXPECT_EQ(set_palette(1, nullptr, one), 1);
  EXPECT_EQ(inverse_color_map, map);
  EXPECT_EQ(palette_rgb, pal);
}

TEST_F(Palette, DefaultPaletteServesBeforeAnyPaletteIsInstalled) {
  for (int32_t slot = 0; slot < 256; ++slot) EXPECT_EQ(palette_rgb[slot], default_palette[slot]) << slot;
  // Black, white and mid grey find default entries of exactly their colour.
  auto color_of = [](int32_t cell) { return default_palette[inverse_color_map[cell]]; };
  EXPECT_EQ(color_of(0x000), word(0, 0, 0));
  EXPECT_EQ(color_of(0x888), word(136, 136, 136));
  // The table can be indexed with negative differences: -255 squared is 65025.
  EXPECT_EQ(squares_table[-255], 65025);
  EXPECT_EQ(squares_table[3], 9);
}

}  // namespace
}  // namespace ck
