// library_setup and the hook that runs it when the library is loaded.
#include "core/setup.h"

#include "color/palette.h"
#include "core/context.h"
#include "core/cpu.h"
#include "core/tables.h"

namespace ck {

void library_setup() noexcept {
  probed_cpu_level();  // the vector level, probed once before any conversion
  probe_cpu_features();
  build_clip_tables();
  init_squares_table();
  init_context(default_context());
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
