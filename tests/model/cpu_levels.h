// The vector levels this machine runs (core/cpu.h), for tests that compare every
// level's kernels with the plain ones, and a scope that forces one level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu.h"

namespace ckmodel {

// CPU_PLAIN .. the probed level.
inline std::vector<uint32_t> available_levels() {
  std::vector<uint32_t> levels;
  for (uint32_t l = 0; l <= ck::probed_cpu_level(); ++l) levels.push_back(l);
  return levels;
}

// The vector levels only, for tests that compare them with the plain level.
inline std::vector<uint32_t> vector_levels() {
  std::vector<uint32_t> levels = available_levels();
  levels.erase(levels.begin());
  return levels;
}

inline std::string level_name(uint32_t level) {
  std::string name = ck::cpu_level_name(level);
  for (char& c : name) c = c == '.' ? '_' : c;
  return name;
}

// Conversions inside the scope use the kernels of `level`; afterwards those of the
// probed level again.
class ScopedLevel {
 public:
  explicit ScopedLevel(uint32_t level) { ck::select_kernels(level); }
  ~ScopedLevel() { ck::select_kernels(ck::kCpuLevelCount - 1); }
  ScopedLevel(const ScopedLevel&) = delete;
  ScopedLevel& operator=(const ScopedLevel&) = delete;
};

}  // namespace ckmodel
