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

class ToolError : public std::runtime_error {
 public:
  ToolError(const std::string& subject, const std::string& problem, int status = kExitFailure)
      : std::runtime_error(subject.empty() ? problem : subject + ": " + problem), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// A bad command-line value: "option: problem", exit status 2.
inline ToolError usage_error(const std::string& option, const std::string& problem) {
  return ToolError(option, problem, kExitUsage);
}

}  // namespace tool
