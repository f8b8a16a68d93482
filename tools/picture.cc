// The synthesised test picture. Every region is a closed-form function of the pixel
// position, so any size works and nothing ships as a file.
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tool {

namespace {

void put(RgbImage& img, int32_t x, int32_t y, double r, double g, double b) {
  uint8_t* p = img.at(x, y);
  p[0] = static_cast<uint8_t>(std::clamp(std::lround(r), 0L, 255L));
  p[1] = static_cast<uint8_t>(std::clamp(std::lround(g), 0L, 255L));
  p[2] = static_cast<uint8_t>(std::clamp(std::lround(b), 0L, 255L));
}

// Studio-range BT.601 YCbCr to RGB, for the chroma ramps (which are defined in YUV).
void put_ycbcr(RgbImage& img, int32_t x, int32_t y, double yy, double cb, double cr) {
  const double l = (yy - 16) * 255.0 / 219.0;
  const double u = (cb - 128) * 255.0 / 224.0, v = (cr - 128) * 255.0 / 224.0;
  put(img, x, y, l + 1.402 * v, l - 0.344136 * u - 0.714136 * v, l + 1.772 * u);
}

}  // namespace

RgbImage make_test_picture(int32_t width, int32_t height) {
  RgbImage img(width, height);
  // Bands from the top: bars 30%, luma ramp 10%, chroma ramps 15%, detail 45%.
  const int32_t bars_end = height * 30 / 100;
  const int32_t ramp_end = height * 40 / 100;
  const int32_t chroma_end = height * 55 / 100;
  // 75% colour bars: white, yellow, cyan, green, magenta, red, blue, black.
  static const double kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                     {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
  // Skin tones from light to dark.
  static const double kSkin[6][3] = {{255, 224, 196}, {234, 192, 160}, {224, 172, 105},
                                     {198, 134, 66},  {141, 85, 36},   {92, 51, 23}};
  const int32_t third = width / 3;
  const double cx = third / 2.0, cy = chroma_end + (height - chroma_end) / 2.0;
  const double radius = std::max(1.0, std::min(third, height - chroma_end) / 2.0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (y < bars_end) {
        const auto& c = kBars[std::min(7, x * 8 / width)];
        put(img, x, y, c[0], c[1], c[2]);
      } else if (y < ramp_end) {
        const double v = width > 1 ? 255.0 * x / (width - 1) : 0;
        put(img, x, y, v, v, v);
      } else if (y < chroma_end) {
        // Upper half: Cb ramp; lower half: Cr ramp; mid-grey luma.
        const double t = width > 1 ? 16 + 224.0 * x / (width - 1) : 128;
        if (y < (ramp_end + chroma_end) / 2) {
          put_ycbcr(img, x, y, 126, t, 128);
        } else {
          put_ycbcr(img, x, y, 126, 128, t);
        }
      } else if (x < third) {
        // Zone plate: a circular chirp whose frequency reaches half the sampling rate
        // at the edge of the circle.
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double v =
            127.5 + 127.5 * std::cos(std::numbers::pi * (dx * dx + dy * dy) / (2 * radius));
        put(img, x, y, v, v, v);
      } else if (x < 2 * third) {
        // Fine diagonal detail: one-pixel stripes both ways, and a thin red diagonal.
        const int32_t lx = x - third, ly = y - chroma_end;
        double v = 0;
        if (ly < (height - chroma_end) / 2) {
          v = ((lx + ly) & 1) ? 235 : 20;  // finest 45-degree stripes
        } else {
          v = ((lx - ly) & 2) ? 235 : 20;  // two-pixel stripes the other way
        }
        if (((lx + 2 * ly) % 23) == 0) {
          put(img, x, y, 220, 30, 30);
        } else {
          put(img, x, y, v, v, v);
        }
      } else {
        const int32_t lx = x - 2 * third, ly = y - chroma_end;
        const int32_t col = std::min(2, lx * 3 / std::max(1, width - 2 * third));
        const int32_t row = ly * 2 / std::max(1, height - chroma_end);
        const auto& c = kSkin[std::min(5, row * 3 + col)];
        put(img, x, y, c[0], c[1], c[2]);
      }
    }
  }
  return img;
}

}  // namespace tool
