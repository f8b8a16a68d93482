// chromakit: the command line of the chromakit library (demo, convert, formats, info).
// Builds on CLI11 for parsing; every command is in its own file.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "error.h"
#include "output.h"

namespace {

// average, top or bottom, or a mode number; numbers other than 0..2 go to the library
// as they are (it rejects the conversion).
int parse_chroma_mode(const std::string& text) {
  // Names are matched exactly, case included, before the text is tried as a number.
  if (text == "average") return 0;
  if (text == "top") return 1;
  if (text == "bottom") return 2;
  // std::stoi throws when there is no leading number or the number is beyond int range, and both
  // cases fall through to the usage error. So does trailing text such as "1x", where used stops
  // short of the end.
  try {
    size_t used = 0;
    const int mode = std::stoi(text, &used);
    if (used == text.size()) return mode;
  } catch (const std::exception&) {
  }
  throw tool::usage_error("--chroma-mode",
                          "'" + text + "' is not average, top or bottom (0, 1, 2)");
}

// A finite number, and within [low, high] when they are given: "nan" and "inf" are
// refused, which a plain range check lets through.
CLI::Validator finite_number(double low = -HUGE_VAL, double high = HUGE_VAL) {
  // The check runs on the option's text before CLI11 converts it. A non-empty return is the error
  // CLI11 reports, and an empty one accepts the value. The final empty string is the validator's
  // description, so help shows nothing extra.
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so an end pointer short of the
        // terminator means trailing text. An empty string also leaves end on '\0', hence the
        // separate empty test.
        if (text.empty() || *end != '\0' || !std::isfinite(v))
          return "'" + text + "' is not a number";
        // With the default bounds of minus and plus HUGE_VAL every finite value passes. With -1
        // and 1, "1.5" gives "'1.5' is not in -1 to 1".
        if (v < low || v > high) {
          char range[64];
          std::snprintf(range, sizeof range, "%g to %g", low, high);
          return "'" + text + "' is not in " + range;
        }
        return "";
      },
      "");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "chromakit: convert and scale video pictures with the chromakit library.\n"
      "Start with `chromakit demo`; `chromakit formats` lists what the library converts."};
  // Exactly one subcommand must be given, so one of the tests after parsing always matches.
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every command");

  tool::DemoOptions demo;
  CLI::App* demo_cmd = app.add_subcommand(
      "demo",
      "Convert a built-in test picture through every RGB output layout and scale; write PNGs "
      "and a labelled contact sheet, print a table of timings and PSNR");
  demo_cmd->add_option("--out", demo.out_dir, "Output folder")->capture_default_str();
  demo_cmd->add_option("--size", demo.size, "Size of the test picture, WxH")->capture_default_str();
  // The range bounds only a value that is given; without the option, demo.threads keeps its
  // default.
  demo_cmd
      ->add_option("--threads", demo.threads,
                   "Threads each conversion runs on, in bands (default: the cores available)")
      ->check(CLI::Range(1, 1024));

  tool::ConvertOptions conv;
  std::string chroma_mode;
  float sharpen = 0;
  CLI::App* convert_cmd = app.add_subcommand(
      "convert",
      "Convert IN to OUT. IN: PNG, JPEG, Y4M (8-bit 4:2:0), video (MP4, MKV, WebM, AVI ... with "
      "8-bit 4:2:0 frames), or raw frames with --size and --format. OUT by extension: .png (one "
      "file per frame; a field such as %04d numbers them, else -0001, -0002 ... go before .png), "
      ".y4m, anything else raw (format from --to or the extension, e.g. .rgb565; .yuv is i420)");
  convert_cmd->add_option("IN", conv.input, "Input file")->required();
  convert_cmd->add_option("OUT", conv.output, "Output file or PNG name pattern")->required();
  convert_cmd->add_option("--to", conv.to, "Output format (see `chromakit formats`)");
  convert_cmd->add_option("--format", conv.format, "Format of a raw input");
  convert_cmd->add_option("--size", conv.size, "Size of a raw input, WxH");
  convert_cmd->add_option("--scale", conv.scale, "Output size, WxH (RGB outputs scale directly)");
  convert_cmd->add_option("--crop", conv.crop, "Source rectangle X,Y,W,H");
  // adjust holds brightness, contrast, saturation and hue at indices 0 to 3. Each is bounded to
  // -1..1, and nan or infinite values are refused.
  convert_cmd->add_option("--brightness", conv.request.adjust[0], "Brightness, -1..1")
      ->check(finite_number(-1, 1));
  convert_cmd->add_option("--contrast", conv.request.adjust[1], "Contrast, -1..1")
      ->check(finite_number(-1, 1));
  convert_cmd->add_option("--saturation", conv.request.adjust[2], "Saturation, -1..1")
      ->check(finite_number(-1, 1));
  convert_cmd->add_option("--hue", conv.request.adjust[3], "Hue, -1..1 (-135..135 degrees)")
      ->check(finite_number(-1, 1));
  // The option objects are kept so the code after parsing can tell whether the user gave them.
  // Otherwise the request's own defaults stand.
  CLI::Option* chroma_opt = convert_cmd->add_option(
      "--chroma-mode", chroma_mode,
      "RGB to YUV chroma from the 2x2 average, the top row or the bottom row: average|top|bottom");
  CLI::Option* sharpen_opt =
      convert_cmd->add_option("--sharpen", sharpen, "Run the luma post-filter with this strength")
          ->check(finite_number());
  convert_cmd
      ->add_option("--matrix", conv.request.matrix,
                   "Colour matrix of the YUV pictures read or written: 601|709|2020|auto (auto: "
                   "what the input says, else BT.709 from 1280 wide or 720 high up, BT.601 below)")
      ->check(CLI::IsMember({"601", "709", "2020", "auto"}))
      ->capture_default_str();
  convert_cmd
      ->add_option("--range", conv.request.range,
                   "Range of the YUV samples: limited|full|auto (auto: what the input says, e.g. "
                   "Y4M XCOLORRANGE or a JPEG's full range, else limited)")
      ->check(CLI::IsMember({"limited", "full", "auto"}))
      ->capture_default_str();
  convert_cmd->add_option(
      "--palette", conv.palette,
      "Palette for 8-bit pixels: cube (a colour cube, used when this is not given), default (the "
      "library's built-in palette), or a file: a GIMP .gpl palette, or one colour a line as "
      "'R G B' or '#RRGGBB' (at most 256)");
  convert_cmd->add_option("--start", conv.start,
                          "Start at a frame number (12, counting from 0) or a time (2.5s, 1:30, "
                          "0:01:02.5)");
  convert_cmd->add_option("--frames", conv.frames, "Write at most N frames");
  convert_cmd->add_option("--every", conv.every, "Keep every K-th frame (from --start)");
  convert_cmd
      ->add_option("--threads", conv.request.threads,
                   "Threads each conversion runs on, in bands (default: the cores available)")
      ->check(CLI::Range(1, 1024));
  convert_cmd->add_flag("-q,--quiet", conv.quiet, "No summary and no progress bar");

  tool::InfoOptions info;
  CLI::App* info_cmd = app.add_subcommand("info", "Show what the tool sees in a file");
  info_cmd->add_option("FILE", info.file, "File to inspect")->required();
  info_cmd->add_option("--format", info.format, "Format of a raw file");
  info_cmd->add_option("--size", info.size, "Size of a raw file, WxH");

  CLI::App* formats_cmd =
      app.add_subcommand("formats", "List the formats and the library's converter registry");

  // CallForHelp and CallForAllHelp derive from ParseError, so they must be caught first. app.exit
  // prints the help and returns its status.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Any other parse error prints one line and ends with the usage status before any command
    // runs.
    std::fprintf(stderr, "chromakit: %s (see chromakit --help)\n", e.what());
    return tool::kExitUsage;
  }

  // Installed only after parsing succeeds, just before a command runs.
  tool::install_interrupt_cleanup();
  try {
    if (*demo_cmd) return tool::run_demo(demo);
    if (*convert_cmd) {
      // The mode is parsed here, inside the try, so a bad value's usage error reaches the handlers
      // below.
      if (*chroma_opt) conv.request.chroma_mode = parse_chroma_mode(chroma_mode);
      if (*sharpen_opt) conv.request.sharpen = sharpen;
      return tool::run_convert(conv);
    }
    if (*info_cmd) return tool::run_info(info);
    if (*formats_cmd) return tool::run_formats();
  } catch (const tool::ToolError& e) {
    std::fprintf(stderr, "chromakit: %s\n", e.what());
    return e.status();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chromakit: %s\n", e.what());
    return tool::kExitFailure;
  }
  return 0;
}
