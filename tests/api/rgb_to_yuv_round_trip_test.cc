// A natural-looking picture through RGB24 -> I420 -> RGB24 with the public entries:
// studio-range quantisation and 2 x 2 chroma averaging lose little on smooth content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chromakit.h"

namespace {

// Smooth shading in each channel with a few soft-edged shapes, rows padded to 4 bytes.
std::vector<uint8_t> natural_picture(int32_t w, int32_t h, int32_t pitch) {
  // Each row takes pitch bytes; any bytes past 3 * w in a row are never written and stay zero.
  std::vector<uint8_t> rgb(size_t(pitch) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double fx = double(x) / w, fy = double(y) / h;
      const double disc = std::hypot(fx - 0.35, fy - 0.45) < 0.2 ? 1.0 : 0.0;
      const double r = 40 + 150 * fx + 50 * std::sin(6 * fy) + 40 * disc;
      const double g = 60 + 120 * fy + 30 * std::cos(5 * fx + 2 * fy);
      const double b = 200 - 140 * fx * fy + 30 * std::sin(9 * fx) - 60 * disc;
      uint8_t* p = &rgb[size_t(y) * pitch + size_t(x) * 3];
      // Pixels are stored blue, green, red. The clamp must come before the cast because red can
      // reach 40 + 150 + 50 + 40 = 280 inside the disc. The cast then truncates the fraction.
      p[0] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    }
  }
  return rgb;
}

TEST(RgbToYuvRoundTrip, Rgb24ThroughI420KeepsThePicture) {
  const int32_t w = 320, h = 240, pitch = 3 * w;
  // Neutral adjustments mean the round trip measures only quantisation and chroma averaging. The
  // chroma mode is saved here and put back once both conversions are done.
  SetColorAdjustments(0, 0, 0, 0);
  const int32_t saved_mode = SetRgbToYuvChromaMode(0);
  const std::vector<uint8_t> original = natural_picture(w, h, pitch);
  // I420 is a full luma plane plus two quarter-size chroma planes: 320 * 240 * 3 / 2 = 115200
  // bytes.
  std::vector<uint8_t> yuv(size_t(w) * h * 3 / 2);
  ASSERT_EQ(Rgb24ToI420Frame(yuv.data(), original.data(), w, h, 0), 0);

  std::vector<uint8_t> back(original.size());
  // The RGB window uses the padded RGB pitch, and the I420 window uses the luma width as its
  // pitch. Both cover the whole frame from the origin.
  const SurfaceWindow dst{back.data(), w, h, pitch, 0, 0, w, h};
  const SurfaceWindow src{yuv.data(), w, h, w, 0, 0, w, h};
  ASSERT_EQ(i420_to_rgb24(dst, src), 0);
  SetRgbToYuvChromaMode(saved_mode);

  // Indexing by i % 3 picks out blue, green and red only because pitch equals 3 * w, so rows have
  // no padding bytes.
  double squared = 0, bias[3] = {0, 0, 0};
  for (size_t i = 0; i < original.size(); ++i) {
    const double d = double(back[i]) - original[i];
    squared += d * d;
    bias[i % 3] += d;
  }
  const double mse = squared / double(original.size());
  // For example, an MSE of 10 gives 10 * log10(6502.5) ≈ 38.1 dB, so the bound below needs an MSE
  // under about 10.3.
  const double psnr = 10 * std::log10(255.0 * 255.0 / mse);
  RecordProperty("psnr_db", std::to_string(psnr));
  EXPECT_GT(psnr, 38.0);
  const char* names[3] = {"bias_blue", "bias_green", "bias_red"};
  for (int32_t c = 0; c < 3; ++c) {
    // The signed mean over all w * h pixels catches a steady shift in one channel that a good PSNR
    // could still hide.
    const double mean = bias[c] / (w * h);
    RecordProperty(names[c], std::to_string(mean));
    EXPECT_LT(std::abs(mean), 1.0) << names[c];  // no channel drifts
  }
}

}  // namespace
