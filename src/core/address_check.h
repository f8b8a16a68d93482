// Whether compile-time checks may compare function addresses with null.
#pragma once

#include <type_traits>

namespace ck {

// False where the compiler may not assume a function's address is non-null: GCC's
// UndefinedBehaviorSanitizer and AddressSanitizer treat the address of a function
// defined in another translation unit as possibly null, so a constant expression that
// compares it with nullptr cannot be evaluated there. Checks of dispatch tables are
// written as `!kAddressesComparable || check(table)` so they run wherever they can.
template <auto kFunction>
inline constexpr bool addresses_comparable = requires {
  typename std::bool_constant<(kFunction != nullptr)>;
};

}  // namespace ck
