// Kernel tables by vector level: each subsystem's table is filled with its plain
// kernels, then each level up to L overrides the slots it has. Builds on core/cpu.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/cpu.h"

namespace ck {

// The tables of every level, built once on first use (concurrent first callers wait)
// by build(level), and never written afterwards.
template <class Table, Table (*kBuild)(uint32_t level) noexcept>
const Table& kernels_at(uint32_t level) noexcept {
  static const std::array<Table, kCpuLevelCount> tables = [] {
    std::array<Table, kCpuLevelCount> t{};
    for (uint32_t l = 0; l < kCpuLevelCount; ++l) t[l] = kBuild(l);
    return t;
  }();
  return tables[level < kCpuLevelCount ? level : kCpuLevelCount - 1];
}

}  // namespace ck
