// A list of at most N values kept in place: what one input byte can give (a character, or a
// replacement for a broken sequence and then the character).
#pragma once

#include <cstddef>

namespace effrad {

template <typename T, std::size_t N>
class ShortList {
public:
    constexpr void push(const T& value) { values_[count_++] = value; }
    constexpr const T* begin() const { return values_; }
    constexpr const T* end() const { return values_ + count_; }
    constexpr std::size_t size() const { return count_; }
    constexpr bool empty() const { return count_ == 0; }

private:
    T values_[N] = {};
    std::size_t count_ = 0;
};

}  // namespace effrad
