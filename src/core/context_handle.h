// The public CkContext is a Context; a null handle stands for the default context.
#pragma once

#include "chromakit.h"
#include "core/context.h"

struct CkContext {
  ck::Context c;
};

namespace ck {

inline Context& resolve(CkContext* ctx) noexcept { return ctx ? ctx->c : default_context(); }
inline const Context& resolve(const CkContext* ctx) noexcept {
  return ctx ? ctx->c : default_context();
}

}  // namespace ck
