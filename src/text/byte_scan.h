// Searches of text for a few bytes, sixteen bytes at a time where the processor has 128-bit byte
// lanes: SSE2 (every x86-64) and WebAssembly's SIMD (the page's builds). A text of sixteen bytes or
// more ends with the sixteen that end it, the bytes searched already shifted out of their mask.
// Elsewhere (ARM64, WebAssembly without SIMD) eight bytes at a time in a 64-bit word. The table
// mode runs them over every field of every row: for separators, quotes and line ends, and for the
// bytes that leave ASCII. The plain byte-by-byte forms give the same answers and are kept for
// comparison.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace effrad {

// The bytes searched for: up to four (repeat one to search for fewer).
struct ByteSet {
    char a, b, c, d;
    constexpr bool contains(char x) const { return x == a || x == b || x == c || x == d; }
};

// The index of the first byte of `text` from `from` on that is in `set`; npos when there is none.
inline std::size_t find_in_set_plain(std::string_view text, ByteSet set, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (set.contains(text[i])) return i;
    }
    return std::string_view::npos;
}

// The index of the first byte of `text` from `from` on of 0x80 or above; npos when there is none.
inline std::size_t find_non_ascii_plain(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
    }
    return std::string_view::npos;
}

// How many bytes of `text` are in `set`.
inline std::size_t count_in_set_plain(std::string_view text, ByteSet set) {
    std::size_t count = 0;
    for (const char c : text)
        count += set.contains(c) ? 1U : 0U;
    return count;
}

namespace byte_scan_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of `word` that equals the byte of `pattern` (the byte repeated). Exact
// for the lowest such byte: a borrow can mark a byte above a true match only, never below one.
constexpr std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t x = word ^ pattern;
    return (x - kOnes) & ~x & kHighs;
}

// The high bit of every byte of `word` equal to that of `pattern`, and of no other: slower than
// equal_bytes, but exact for every byte, as counting needs.
constexpr std::uint64_t equal_bytes_exact(std::uint64_t word, std::uint64_t pattern) {
    constexpr std::uint64_t kLows = ~kHighs;
    const std::uint64_t x = word ^ pattern;
    return ~(((x & kLows) + kLows) | x | kLows);
}

inline std::uint64_t load_little_endian(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

#if defined(__SSE2__) || defined(__wasm_simd128__)
// Sixteen bytes in the lanes of a register, in SSE2's or WebAssembly's instructions: a comparison
// gives all ones in each lane where it holds (the signed ones take the bytes as -128..127), and
// high_bits() a bit for each lane's high bit, the first byte lowest.
#if defined(__SSE2__)
using Lanes = __m128i;
inline Lanes load_lanes(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline Lanes repeated(char c) {
    return _mm_set1_epi8(c);
}
inline Lanes lanes_equal(Lanes x, Lanes y) {
    return _mm_cmpeq_epi8(x, y);
}
inline Lanes lanes_less(Lanes x, Lanes y) {
    return _mm_cmplt_epi8(x, y);
}
inline Lanes lanes_greater(Lanes x, Lanes y) {
    return _mm_cmpgt_epi8(x, y);
}
inline Lanes lanes_or(Lanes x, Lanes y) {
    return _mm_or_si128(x, y);
}
inline Lanes lanes_and(Lanes x, Lanes y) {
    return _mm_and_si128(x, y);
}
inline unsigned high_bits(Lanes x) {
    return static_cast<unsigned>(_mm_movemask_epi8(x));
}
#else
using Lanes = v128_t;
inline Lanes load_lanes(const char* p) {
    return wasm_v128_load(p);
}
inline Lanes repeated(char c) {
    return wasm_i8x16_splat(c);
}
inline Lanes lanes_equal(Lanes x, Lanes y) {
    return wasm_i8x16_eq(x, y);
}
inline Lanes lanes_less(Lanes x, Lanes y) {
    return wasm_i8x16_lt(x, y);
}
inline Lanes lanes_greater(Lanes x, Lanes y) {
    return wasm_i8x16_gt(x, y);
}
inline Lanes lanes_or(Lanes x, Lanes y) {
    return wasm_v128_or(x, y);
}
inline Lanes lanes_and(Lanes x, Lanes y) {
    return wasm_v128_and(x, y);
}
inline unsigned high_bits(Lanes x) {
    return static_cast<unsigned>(wasm_i8x16_bitmask(x));
}
#endif

// The bytes of a set, each repeated over the sixteen lanes of a register.
class SetLanes {
public:
    explicit SetLanes(ByteSet set)
        : a_(repeated(set.a)), b_(repeated(set.b)), c_(repeated(set.c)), d_(repeated(set.d)) {}

    // A bit for each of the sixteen bytes from `at` that is in the set, the first byte lowest.
    unsigned matches(const char* at) const {
        const Lanes chunk = load_lanes(at);
        return high_bits(lanes_or(lanes_or(lanes_equal(chunk, a_), lanes_equal(chunk, b_)),
                                  lanes_or(lanes_equal(chunk, c_), lanes_equal(chunk, d_))));
    }

private:
    Lanes a_, b_, c_, d_;
};
#endif

}  // namespace byte_scan_detail

// The same searches eight bytes at a time in a 64-bit word: what builds without byte lanes run.
inline std::size_t find_in_set_words(std::string_view text, ByteSet set, std::size_t from = 0) {
    using namespace byte_scan_detail;
    const std::uint64_t a = kOnes * static_cast<unsigned char>(set.a);
    const std::uint64_t b = kOnes * static_cast<unsigned char>(set.b);
    const std::uint64_t c = kOnes * static_cast<unsigned char>(set.c);
    const std::uint64_t d = kOnes * static_cast<unsigned char>(set.d);
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = load_little_endian(text.data() + i);
        const std::uint64_t found = equal_bytes(word, a) | equal_bytes(word, b) |
                                    equal_bytes(word, c) | equal_bytes(word, d);
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found) / 8);
    }
    return find_in_set_plain(text, set, i);
}

inline std::size_t find_non_ascii_words(std::string_view text, std::size_t from = 0) {
    using namespace byte_scan_detail;
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t high = load_little_endian(text.data() + i) & kHighs;
        if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(high) / 8);
    }
    return find_non_ascii_plain(text, i);
}

inline std::size_t count_in_set_words(std::string_view text, ByteSet set) {
    using namespace byte_scan_detail;
    const std::uint64_t a = kOnes * static_cast<unsigned char>(set.a);
    const std::uint64_t b = kOnes * static_cast<unsigned char>(set.b);
    const std::uint64_t c = kOnes * static_cast<unsigned char>(set.c);
    const std::uint64_t d = kOnes * static_cast<unsigned char>(set.d);
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = load_little_endian(text.data() + i);
        count += static_cast<std::size_t>(
            std::popcount(equal_bytes_exact(word, a) | equal_bytes_exact(word, b) |
                          equal_bytes_exact(word, c) | equal_bytes_exact(word, d)));
    }
    return count + count_in_set_plain(text.substr(i), set);
}

// The searches the program uses: byte lanes where there are (SSE2, WebAssembly SIMD), the word
// forms elsewhere.
inline std::size_t find_in_set(std::string_view text, ByteSet set, std::size_t from = 0) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const byte_scan_detail::SetLanes lanes(set);
    std::size_t i = from;
    for (; i + 16 <= text.size(); i += 16) {
        const unsigned mask = lanes.matches(text.data() + i);
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (i >= text.size()) return std::string_view::npos;
    if (text.size() < 16) return find_in_set_words(text, set, i);
    // The last bytes in the sixteen that end the text, those before `i` shifted out.
    const unsigned mask = lanes.matches(text.data() + text.size() - 16) >> (i + 16 - text.size());
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    return std::string_view::npos;
#else
    return find_in_set_words(text, set, from);
#endif
}

inline std::size_t count_in_set(std::string_view text, ByteSet set) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const byte_scan_detail::SetLanes lanes(set);
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        // Bit by bit: a few bits a chunk (and x86-64's baseline has no population count).
        for (unsigned mask = lanes.matches(text.data() + i); mask != 0; mask &= mask - 1) {
            ++count;
        }
    }
    if (i == text.size()) return count;
    if (text.size() < 16) return count_in_set_words(text, set);
    // The last bytes in the sixteen that end the text, those counted already shifted out.
    for (unsigned mask = lanes.matches(text.data() + text.size() - 16) >> (i + 16 - text.size());
         mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
#else
    return count_in_set_words(text, set);
#endif
}

// Calls `found(i)` for the index i of every byte of `text` that is in `set`, in order.
template <typename Found>
void for_each_in_set_plain(std::string_view text, ByteSet set, Found found, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (set.contains(text[i])) found(i);
    }
}

template <typename Found>
void for_each_in_set_words(std::string_view text, ByteSet set, Found found, std::size_t from = 0) {
    using namespace byte_scan_detail;
    const std::uint64_t a = kOnes * static_cast<unsigned char>(set.a);
    const std::uint64_t b = kOnes * static_cast<unsigned char>(set.b);
    const std::uint64_t c = kOnes * static_cast<unsigned char>(set.c);
    const std::uint64_t d = kOnes * static_cast<unsigned char>(set.d);
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = load_little_endian(text.data() + i);
        for (std::uint64_t mask = equal_bytes_exact(word, a) | equal_bytes_exact(word, b) |
                                  equal_bytes_exact(word, c) | equal_bytes_exact(word, d);
             mask != 0; mask &= mask - 1) {
            found(i + static_cast<std::size_t>(std::countr_zero(mask) / 8));
        }
    }
    for_each_in_set_plain(text, set, found, i);
}

template <typename Found>
void for_each_in_set(std::string_view text, ByteSet set, Found found) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const byte_scan_detail::SetLanes lanes(set);
    std::size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        for (unsigned mask = lanes.matches(text.data() + i); mask != 0; mask &= mask - 1) {
            found(i + static_cast<std::size_t>(std::countr_zero(mask)));
        }
    }
    if (i == text.size()) return;
    if (text.size() < 16) {
        for_each_in_set_words(text, set, found, 0);
        return;
    }
    // The last bytes in the sixteen that end the text, those visited already shifted out.
    for (unsigned mask = lanes.matches(text.data() + text.size() - 16) >> (i + 16 - text.size());
         mask != 0; mask &= mask - 1) {
        found(i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#else
    for_each_in_set_words(text, set, found, 0);
#endif
}

inline std::size_t find_non_ascii(std::string_view text, std::size_t from = 0) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const auto high_bits = [&](std::size_t at) {
        return byte_scan_detail::high_bits(byte_scan_detail::load_lanes(text.data() + at));
    };
    std::size_t i = from;
    for (; i + 16 <= text.size(); i += 16) {
        const unsigned mask = high_bits(i);
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (i >= text.size()) return std::string_view::npos;
    if (text.size() < 16) return find_non_ascii_words(text, i);
    // The last bytes in the sixteen that end the text, those before `i` shifted out.
    const unsigned mask = high_bits(text.size() - 16) >> (i + 16 - text.size());
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    return std::string_view::npos;
#else
    return find_non_ascii_words(text, from);
#endif
}

}  // namespace effrad
