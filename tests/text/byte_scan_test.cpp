#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace effrad {
namespace {

// The wide searches and counts (SSE2 where built with it, and the word form every build without
// SSE2 runs) against the byte-by-byte ones.
void expect_all_agree(std::string_view text, ByteSet set, std::size_t from) {
    const std::size_t plain = find_in_set_plain(text, set, from);
    EXPECT_EQ(find_in_set(text, set, from), plain) << "from " << from << " in " << text.size();
    EXPECT_EQ(find_in_set_words(text, set, from), plain)
        << "from " << from << " in " << text.size();
    const std::size_t count = count_in_set_plain(text.substr(std::min(from, text.size())), set);
    EXPECT_EQ(count_in_set(text.substr(std::min(from, text.size())), set), count);
    EXPECT_EQ(count_in_set_words(text.substr(std::min(from, text.size())), set), count);
    std::vector<std::size_t> plain_at, wide_at, words_at;
    for_each_in_set_plain(text, set, [&](std::size_t i) { plain_at.push_back(i); });
    for_each_in_set(text, set, [&](std::size_t i) { wide_at.push_back(i); });
    for_each_in_set_words(text, set, [&](std::size_t i) { words_at.push_back(i); });
    EXPECT_EQ(wide_at, plain_at);
    EXPECT_EQ(words_at, plain_at);
    const std::size_t high = find_non_ascii_plain(text, from);
    EXPECT_EQ(find_non_ascii(text, from), high) << "from " << from << " in " << text.size();
    EXPECT_EQ(find_non_ascii_words(text, from), high) << "from " << from << " in " << text.size();
}

// A CSV field's specials and TSV's, each alone at every position of texts from 0 to 40 bytes (two
// 16-byte blocks and a tail), searched from every start; a second one behind it must not be the
// one found, nor bytes that differ from a special only in the high bit or by one.
TEST(ByteScan, FindsTheFirstSpecialAtEveryPosition) {
    const std::vector<ByteSet> sets = {{',', '"', '\r', '\n'},
                                       {';', '"', '\r', '\n'},
                                       {'\t', '\n', '\r', '\\'},
                                       {'\x80', '\xff', '\x00', '\x7f'}};
    // Fillers next to the specials: one more, one less, the high bit set, UTF-8 Cyrillic.
    const std::string filler = "-+\xac\xa2\xd0\x9f\x2d\x2b\x5b\x5d\x21\x23\x0b\x0c\x09\x01";
    for (const ByteSet& set : sets) {
        for (const char special : {set.a, set.b, set.c, set.d}) {
            for (std::size_t size = 0; size <= 40; ++size) {
                std::string text;
                for (std::size_t i = 0; i < size; ++i) {
                    char c = filler[i % filler.size()];
                    if (set.contains(c)) c = 'x';
                    text += c;
                }
                expect_all_agree(text, set, 0);
                for (std::size_t at = 0; at < size; ++at) {
                    std::string with = text;
                    with[at] = special;
                    if (at + 3 < size) with[at + 3] = set.a;
                    for (std::size_t from = 0; from <= size + 1; ++from)
                        expect_all_agree(with, set, from);
                    EXPECT_EQ(find_in_set(with, set), at);
                }
            }
        }
    }
}

// Random text over a small alphabet of specials and near misses, at random offsets into the
// buffer, so that the wide loads start at every alignment.
TEST(ByteScan, AgreesWithPlainSearchOnRandomText) {
    std::mt19937_64 rng(0xb17e5ca9);
    const std::string alphabet = std::string(",;\"\r\n\t\\ a9\x80\xbf\xd0\x7f", 14) + '\0';
    const ByteSet set{',', '"', '\r', '\n'};
    for (int i = 0; i < 20000; ++i) {
        std::string buffer(static_cast<std::size_t>(rng() % 80), 'a');
        for (char& c : buffer) {
            if (rng() % 8 == 0) c = alphabet[rng() % alphabet.size()];
        }
        const std::size_t offset = buffer.empty() ? 0 : rng() % buffer.size();
        const std::string_view text = std::string_view(buffer).substr(offset);
        expect_all_agree(text, set, rng() % (text.size() + 2));
        expect_all_agree(text, {'\t', '\n', '\r', '\\'}, 0);
    }
}

}  // namespace
}  // namespace effrad
