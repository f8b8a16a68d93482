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
  std::optional<std::string> to, format, size, scale, crop, palette;
  Request request;
  bool quiet = false;
};

struct DemoOptions {
  std::string out_dir = "out/demo";
  std::string size = "352x288";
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

// Installs a palette for 8-bit pixels: "cube" (AddColorCube on an empty list) or a
// palette file. Returns what the tool now knows about the colours.
ToolPalette install_palette(const std::string& choice);

}  // namespace tool
