// std::bit_cast for C++ libraries that lack it (Debian's Emscripten 3.1.6 ships a libc++ without
// it), from the compiler's builtin; included before every source of the WebAssembly builds.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast) && defined(__cplusplus)
#include <type_traits>

namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
