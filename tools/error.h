// Errors of the command-line tool: one line naming the file (or option) and the
// problem, and the exit status the tool ends with.
#pragma once

#include <stdexcept>
#include <string>

namespace tool {

// Exit statuses. Usage errors (bad option values, unknown format names) differ from
// errors found in the data or reported by the library.
inline constexpr int kExitFailure = 1;  // unreadable, malformed or rejected input
inline constexpr int kExitUsage = 2;    // bad command line

// Control characters (a NUL or a line break read from a file) shown as \xNN, so that a
// message stays one whole line.
inline std::string printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

class ToolError : public std::runtime_error {
 public:
  ToolError(const std::string& subject, const std::string& problem, int status = kExitFailure)
      : std::runtime_error(printable(subject.empty() ? problem : subject + ": " + problem)),
        status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// A bad command-line value: "option: problem", exit status 2.
inline ToolError usage_error(const std::string& option, const std::string& problem) {
  return ToolError(option, problem, kExitUsage);
}

}  // namespace tool
