// Joins texts into one string by appending, left to right. (GCC 12 at -O3 warns falsely inside
// std::string when a literal is put in front of a temporary string: "a" + s.)
#pragma once

#include <string>
#include <string_view>

namespace effrad::test_support {

template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

}  // namespace effrad::test_support
