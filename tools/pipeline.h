// Plans and runs a conversion as a chain of library converters (found through the
// registry) and a few tool steps: exact crops, the luma post-filter and dropping
// alpha. Scaling and colour adjustments each happen once, on a converter that can
// do them; the chain is the shortest that does everything asked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chromakit.h"
#include "frame.h"
#include "job_pool.h"

namespace tool {

struct Request {
  ColorFormatId target = COLOR_FORMAT_RGB24;
  std::optional<std::array<int32_t, 2>> scale;  // width, height
  std::optional<std::array<int32_t, 4>> crop;   // x, y, width, height
  std::array<float, 4> adjust{};                // brightness, contrast, saturation, hue
  std::optional<int32_t> chroma_mode;
  std::optional<float> sharpen;
  std::string matrix = "auto", range = "auto";  // --matrix, --range
  int32_t threads = 0;  // --threads: each conversion in bands on this many (0: every core)
  bool adjusting() const { return adjust != std::array<float, 4>{}; }
};

// What an input says about its YUV samples: the colour matrix and the range. The tool
// hands every input's description to the conversion step here, in one place.
struct ColorDescription {
  std::string matrix;       // "bt601", "bt709", "bt2020" ...; empty when the input is silent
  bool full_range = false;  // full range (0..255) rather than studio range
  std::string transfer;     // "PQ" or "HLG" for HDR video (not tone-mapped); empty otherwise
};

// The colour space conversions run in: an H.273 matrix id and range (CK_MATRIX_...,
// CK_RANGE_...), with the words that say it.
struct ColorSpace {
  int32_t matrix = CK_MATRIX_BT601;
  int32_t range = CK_RANGE_LIMITED;
  std::string describe() const;  // "BT.709 limited range"
};

// The colour space for YUV pictures of w x h described by `input`, from the --matrix
// (601|709|2020|auto) and --range (limited|full|auto) choices. `auto` takes what the
// input says; a matrix the input does not name is BT.709 from 1280 wide or 720 high up
// and BT.601 below, as players assume. A matrix the input names but the library does
// not convert is said on `note` (empty otherwise) and replaced by the size rule.
// Throws a usage error for any other choice.
ColorSpace choose_color_space(const ColorDescription& input, const std::string& matrix_choice,
                              const std::string& range_choice, int32_t w, int32_t h,
                              std::string* note);

struct Step {
  enum Kind { kConvert, kCropCopy, kSharpen, kDropAlpha } kind = kConvert;
  ColorFormatId source = 0, target = 0;
  ConverterFn fn = nullptr;
  std::string name;      // converter name, or what the tool step does
  bool scales = false;   // the step produces the requested size
  bool adjusts = false;  // the step applies the colour adjustments
  bool crops = false;    // the step reads the crop rectangle (a converter re-siting chroma)
};

struct Plan {
  std::vector<Step> steps;
  int32_t width = 0, height = 0;  // of the result
  std::string describe() const;   // "i420_to_rgb565 (scaled, adjusted)" -> ...
  bool uses_rgb8() const;
};

// Finds the chain for a source of the given format and size, or throws naming
// `subject` when the library cannot do it (for example a converter not built yet).
Plan plan_conversion(ColorFormatId source, int32_t width, int32_t height, const Request& request,
                     const std::string& subject);

// Runs a plan on frames through two contexts of its own, cloned from the library's
// default context when the runner is made (so they have the palette installed then): a
// neutral one, and one with the request's colour adjustments for the step that applies
// them, so a chain may hold several converters out of YUV without rebuilding tables per
// frame. Every conversion involving YUV uses the runner's colour space, and runs as
// bands on the runner's pool of request.threads threads.
class Runner {
 public:
  Runner(Plan plan, Request request, std::string subject);
  // The colour space of the YUV pictures read or written (BT.601 limited range until set).
  void set_color_space(const ColorSpace& space);
  // Converts one frame; the result stays valid until the next call.
  const Frame& run(const Frame& input);
  const Plan& plan() const { return plan_; }

 private:
  Plan plan_;
  Request request_;
  std::string subject_;
  std::vector<Frame> frames_;
  Frame extended_;  // the source of an odd-origin crop, extended past its edges
  struct ContextFree {
    void operator()(CkContext* c) const { CkContextDestroy(c); }
  };
  std::unique_ptr<CkContext, ContextFree> context_;   // neutral adjustments
  std::unique_ptr<CkContext, ContextFree> adjusted_;  // the request's adjustments
  std::unique_ptr<JobPool> pool_;
  bool warned_filter_ = false;
};

}  // namespace tool
