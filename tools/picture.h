// The built-in test picture, the bitmap font that labels the contact sheet, and MD5
// digests of conversion results.
#pragma once

#include <cstdint>
#include <string>

#include "image_io.h"

namespace tool {

// Synthesises the test picture at any size: colour bars, a luma ramp, chroma ramps, a
// zone plate, fine diagonal detail and skin tones. Nothing is read from files.
RgbImage make_test_picture(int32_t width, int32_t height);

// Draws text with a 5 x 7 bitmap font, each font pixel `scale` x `scale` picture
// pixels, top-left corner at (x, y); clipped to the image. Lower case is drawn as upper
// case; characters without a glyph as a hollow box. Returns the width drawn.
int32_t draw_text(RgbImage& image, int32_t x, int32_t y, const std::string& text, int32_t scale,
                  const uint8_t rgb[3]);
int32_t text_width(const std::string& text, int32_t scale);
inline constexpr int32_t kGlyphHeight = 7;

// MD5 (RFC 1321) of a byte string, as 32 lower-case hexadecimal digits.
std::string md5_hex(const uint8_t* data, size_t size);

}  // namespace tool
