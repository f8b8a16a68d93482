// Load-time set-up: builds every table that conversions read before the first call.
#pragma once

namespace ck {

// In order: the feature probe, the clip and squares tables, then the default
// context (see init_context).
void library_setup() noexcept;

// Runs library_setup exactly once, however many threads call it first. A load-time
// hook calls it for the shared and the static library alike, and every exported
// entry point calls it again, which costs one atomic load after the first time.
void ensure_setup() noexcept;

}  // namespace ck
