// Temporary-file-and-rename output, and removal of temporary files on interrupts.
// Builds on POSIX mkstemp, rename and signal handlers.
#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "error.h"

namespace tool {

namespace {

// Paths of open temporary files, readable from a signal handler: fixed storage, and
// a slot counts as used while its first byte is non-zero.
constexpr int kSlots = 8;
constexpr size_t kPathMax = 4096;
char g_temp_paths[kSlots][kPathMax];
std::atomic<bool> g_slot_used[kSlots];

int claim_slot(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (g_slot_used[i].compare_exchange_strong(expected, true)) {
      std::memcpy(g_temp_paths[i], path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

void release_slot(int slot) {
  if (slot < 0) return;
  g_temp_paths[slot][0] = '\0';
  g_slot_used[slot].store(false);
}

extern "C" void on_interrupt(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_slot_used[i].load() && g_temp_paths[i][0] != '\0') unlink(g_temp_paths[i]);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string system_error() { return std::strerror(errno); }

}  // namespace

void install_interrupt_cleanup() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, on_interrupt);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const size_t slash = path_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (base.empty()) throw ToolError(path_, "not a file name");
  std::string templ = dir + "." + base + ".tmp-XXXXXX";
  const int fd = mkstemp(templ.data());
  if (fd < 0) throw ToolError(path_, "cannot create output: " + system_error());
  temp_path_ = templ;
  slot_ = claim_slot(temp_path_);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    unlink(temp_path_.c_str());
    release_slot(slot_);
    throw ToolError(path_, "cannot create output: " + system_error());
  }
}

OutputFile::~OutputFile() {
  if (committed_) return;
  if (stream_ != nullptr) std::fclose(stream_);
  unlink(temp_path_.c_str());
  release_slot(slot_);
}

void OutputFile::write(const void* data, size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, stream_) != size) {
    throw ToolError(path_, "write failed: " + system_error());
  }
}

void OutputFile::commit() {
  // mkstemp creates the file readable by the owner only; give it the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fileno(stream_), 0666 & ~mask);
  const bool flushed = std::fflush(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!flushed || !closed) throw ToolError(path_, "write failed: " + system_error());
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    throw ToolError(path_, "cannot write output: " + system_error());
  }
  committed_ = true;
  release_slot(slot_);
}

}  // namespace tool
