// The tool's subcommands. Each returns the process exit status and reports problems
// by throwing ToolError.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pipeline.h"
#include "pixels.h"

namespace tool {

struct ConvertOptions {
  std::string input, output;
  std::optional<std::string> to, format, size, scale, crop, palette, start;
  std::optional<int64_t> frames;  // at most this many frames
  int64_t every = 1;              // every K-th frame from the start
  Request request;
  bool quiet = false;
};

struct DemoOptions {
  std::string out_dir = "out/demo";
  std::string size = "352x288";
  int32_t threads = 0;  // bands of each conversion on this many threads (0: every core)
};

struct InfoOptions {
  std::string file;
  std::optional<std::string> format, size;
};

int run_convert(ConvertOptions& options);
int run_demo(const DemoOptions& options);
int run_info(const InfoOptions& options);
int run_formats();

// Option parsing shared by the commands; each throws a usage error naming the option.
std::array<int32_t, 2> parse_size(const std::string& text, const std::string& option);
std::array<int32_t, 4> parse_rect(const std::string& text, const std::string& option);

// Installs a palette for 8-bit pixels: "cube" (AddColorCube on an empty list), a
// palette file, or "default" (the library's built-in palette, read back). Returns what
// the tool now knows about the colours.
ToolPalette install_palette(const std::string& choice);

// Checks a --palette value before any output exists: cube, default or a readable file.
void check_palette_choice(const std::string& choice);

// The palette in force in the library, read back through rgb8_to_rgb32 (unknown when
// the library lacks that conversion).
ToolPalette read_installed_palette();

}  // namespace tool
