// library_setup and the hook that runs it when the library is loaded.
#include "core/setup.h"

#include "color/adjust.h"
#include "core/cpu.h"
#include "core/tables.h"

namespace ck {

void library_setup() noexcept {
  probed_cpu_level();  // the vector level, probed once before any conversion
  set_color_adjustments(0, 0, 0, 0);
  build_rgb_to_yuv_tables();
  set_rgb_to_yuv_chroma_mode(0);
}

void ensure_setup() noexcept {
  // A function-local static is initialised once, and concurrent first callers wait.
  static const bool done = (library_setup(), true);
  (void)done;
}

namespace {
// Runs before the program's own constructors (and, for the shared library, when it
// is loaded). This object is linked whenever any entry point is, since they all
// call ensure_setup.
[[gnu::constructor(101)]] void setup_at_load() { ensure_setup(); }
}  // namespace

}  // namespace ck
