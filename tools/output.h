// Output files that appear complete or not at all: data goes to a temporary file
// beside the target and is renamed over it only when everything is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tool {

class OutputFile {
 public:
  // Creates the temporary file; throws naming `path` when it cannot.
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  void write(const void* data, size_t size);  // throws on a short write
  // Flushes, closes and renames onto the target; throws on failure.
  void commit();

 private:
  std::string path_;
  std::string temp_path_;
  FILE* stream_ = nullptr;
  int slot_ = -1;
  bool committed_ = false;
};

// Removes temporary files still open when the process is interrupted (SIGINT,
// SIGTERM, SIGHUP), then ends it with the conventional status.
void install_interrupt_cleanup();

}  // namespace tool
