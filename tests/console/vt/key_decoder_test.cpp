#include "console/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/vt/key_byte_queue.h"
#include "support/keys.h"

namespace effrad {
namespace {

using namespace std::literals;

// Marks a pause in the input longer than KeyDecoder::kEscapeTimeout: the reading loop saw no byte
// in time and called expire().
constexpr std::string_view kSilence = "{50 ms}";

struct Decoded {
    std::vector<Key> keys;
    bool still_waiting = false;  // a sequence left unfinished at the end of the input
};

// Feeds the input byte by byte as the reading loop would, with kSilence where the timeout ran out.
Decoded decode(std::string_view input) {
    KeyDecoder decoder;
    Decoded out;
    for (;;) {
        const auto pause = input.find(kSilence);
        for (const char c : input.substr(0, pause)) {
            for (const Key& key : decoder.feed(static_cast<std::uint8_t>(c)))
                out.keys.push_back(key);
        }
        if (pause == std::string_view::npos) break;
        if (decoder.waiting()) {
            if (const auto key = decoder.expire()) out.keys.push_back(*key);
        } else {
            // The loop never asks then, but a stray call must not invent a key.
            EXPECT_EQ(decoder.expire(), std::nullopt);
        }
        input.remove_prefix(pause + kSilence.size());
    }
    out.still_waiting = decoder.waiting();
    return out;
}

struct Case {
    const char* what;
    std::string_view input;
    std::vector<Key> keys;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decode(c.input);
        EXPECT_EQ(decoded.keys, c.keys);
        EXPECT_FALSE(decoded.still_waiting);
    }
}

std::string byte_string(int byte) {
    return std::string(1, static_cast<char>(byte));
}

TEST(KeyDecoder, DecodesEveryKeyOfTheTable) {
    expect_cases({
        {"printable ASCII",
         "aZ5 ~.-+",
         {ch('a'), ch('Z'), ch('5'), ch(' '), ch('~'), ch('.'), ch('-'), ch('+')}},
        {"Enter as CR and as LF", "\r\n", {kEnter, kEnter}},
        {"keypad Enter in application mode", "\033OM", {kEnter}},
        {"Backspace as DEL and as BS", "\177\b", {kBackspace, kBackspace}},
        {"Ctrl+C", "\003", {kInterrupt}},
        {"NUL and Ctrl+Z are ignored", "a\0\032b"sv, {ch('a'), ch('b')}},
        {"Tab is typed like a letter", "1\t2", {ch('1'), ch('\t'), ch('2')}},
        {"Left and Right, CSI", "\033[D\033[C", {kLeft, kRight}},
        {"Left and Right, SS3", "\033OD\033OC", {kLeft, kRight}},
        {"Left and Right with modifiers",
         "\033[1;5D\033[1;2C\033[1;3D\033[5C",
         {kLeft, kRight, kLeft, kRight}},
        {"Home and End, CSI and SS3", "\033[H\033[F\033OH\033OF", {kHome, kEnd, kHome, kEnd}},
        {"Home and End as numbered keys",
         "\033[1~\033[7~\033[4~\033[8~",
         {kHome, kHome, kEnd, kEnd}},
        {"Home and End with modifiers",
         "\033[1;5H\033[1;2~\033[4;5~\033[1;3F\033[7;2~",
         {kHome, kHome, kEnd, kEnd, kHome}},
        {"leading zeros in the key number", "\033[01~\033[004~", {kHome, kEnd}},
        {"rxvt's Alt prefix before a cursor key",
         "\033\033[D\033\033OC\033\033[7~",
         {kLeft, kRight, kHome}},
        {"keys between letters",
         "ab\033[Dc\033[H\r",
         {ch('a'), ch('b'), kLeft, ch('c'), kHome, kEnter}},
    });
}

TEST(KeyDecoder, OtherControlBytesAreTypedLikeLetters) {
    for (int byte = 0x01; byte < 0x20; ++byte) {
        switch (byte) {
            case 0x03:  // Interrupt
            case 0x08:  // Backspace
            case 0x0A:  // Enter
            case 0x0D:  // Enter
            case 0x1A:  // ignored
            case 0x1B:  // starts a sequence
                continue;
            default:
                break;
        }
        SCOPED_TRACE(byte);
        const auto decoded = decode(byte_string(byte));
        EXPECT_EQ(decoded.keys, std::vector<Key>{ch(byte)});
        EXPECT_FALSE(decoded.still_waiting);
    }
}

// Codes are those of the CP866 table: А 0x80, Я 0x9F, а 0xA0, р 0xE0, я 0xEF, Ё 0xF0, ё 0xF1,
// ° 0xF8, the house ⌂ 0x7F.
TEST(KeyDecoder, Utf8CharactersBecomeCp866Codes) {
    expect_cases({
        {"Cyrillic",
         "АЯаряЁё",
         {ch(0x80), ch(0x9F), ch(0xA0), ch(0xE0), ch(0xEF), ch(0xF0), ch(0xF1)}},
        {"degree sign among ASCII", "20°C", {ch('2'), ch('0'), ch(0xF8), ch('C')}},
        {"the glyph of code 127 is a character, not Backspace", "⌂", {ch(0x7F)}},
        {"characters without a CP866 code",
         "a€ä😀\u0085b",
         {ch('a'), ch('?'), ch('?'), ch('?'), ch('?'), ch('b')}},
        {"byte FF",
         "a\xFF"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"stray continuation byte",
         "a\x80"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"surrogate",
         "a\xED\xA0\x80"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"beyond U+10FFFF",
         "a\xF4\x90\x80\x80"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"truncated character before a letter",
         "a\xD0"
         "b",
         {ch('a'), ch('?'), ch('b')}},
        {"truncated character before another", "\xD0\xD0\x96", {ch('?'), ch(0x86)}},
        {"truncated character before a key", "\xE2\x82\033[D\r", {ch('?'), kLeft, kEnter}},
        // The byte that comes too late is a stray continuation byte of its own.
        {"truncated character expires", "\xD0{50 ms}\x96x", {ch('?'), ch('?'), ch('x')}},
    });
}

TEST(KeyDecoder, LoneEscapeAfterSilenceErases) {
    expect_cases({
        {"Esc alone", "\033{50 ms}", {kErase}},
        {"Esc within a line, then more typing",
         "ab\033{50 ms}c",
         {ch('a'), ch('b'), kErase, ch('c')}},
        {"Esc, a pause, then [D typed", "\033{50 ms}[D", {kErase, ch('['), ch('D')}},
        {"Esc twice with pauses", "\033{50 ms}\033{50 ms}", {kErase, kErase}},
        // Bytes that arrive together are one sequence: Esc and then "[" "D" typed within the
        // timeout cannot be told from the Left key, and "[x" after Esc is one unknown sequence.
        // Terminals send a sequence in one write; nobody types that fast.
        {"Esc then [D quickly is Left", "\033[D", {kLeft}},
        {"Esc then [x quickly is one unknown sequence", "\033[x", {}},
        {"Esc then a letter quickly is Alt+letter", "\033x{50 ms}", {}},
        {"Esc twice quickly is Alt+Esc", "\033\033{50 ms}", {}},
        {"Alt+Esc, then a letter", "\033\033x", {ch('x')}},
        {"Alt+Esc, then Enter", "\033\033\r", {kEnter}},
        {"three quick Escs: Alt+Esc, then a lone Esc", "\033\033\033{50 ms}", {kErase}},
    });
}

// A pause inside a sequence means it was not one: what came before the pause is dropped and the
// rest is decoded afresh (only a very slow link splits a sequence like this).
TEST(KeyDecoder, SequenceSplitBySilenceIsDroppedAtThePause) {
    expect_cases({
        {"ESC [ | D", "\033[{50 ms}D", {ch('D')}},
        {"ESC [ 1 ; 5 | D", "\033[1;5{50 ms}D", {ch('D')}},
        {"ESC O | M", "\033O{50 ms}M", {ch('M')}},
        {"ESC [ [ | A", "\033[[{50 ms}A", {ch('A')}},
        {"ESC ESC [ | D", "\033\033[{50 ms}D", {ch('D')}},
        {"Alt+Ж cut after its first byte", "\033\xD0{50 ms}\x96z", {ch('?'), ch('z')}},
    });
}

TEST(KeyDecoder, IgnoredSequencesLeakNothing) {
    const std::vector<std::pair<const char*, std::string>> sequences = {
        {"F1-F4", "\033OP\033OQ\033OR\033OS"},
        {"F1 with Ctrl", "\033[1;5P"},
        {"F5, F12", "\033[15~\033[24~"},
        {"Insert, Delete, Ctrl+Delete", "\033[2~\033[3~\033[3;5~"},
        {"PgUp, PgDn", "\033[5~\033[6~"},
        {"Up, Down, CSI and SS3", "\033[A\033[B\033OA\033OB"},
        {"Ctrl+Up", "\033[1;5A"},
        {"Shift+Tab", "\033[Z"},
        {"keypad 5 and keypad digits in application mode", "\033[E\033Op\033Oy\033On"},
        {"Linux console F1 and F5", "\033[[A\033[[E"},
        {"SGR mouse report", "\033[<0;1;1M"},
        {"private marker before a cursor final", "\033[>1;2D\033[?H"},
        {"kitty keyboard reports", "\033[?1u\033[97;5u"},
        {"intermediate before a cursor final", "\033[1$D\033[ F"},
        {"parameter after an intermediate", "\033[1$5~"},
        {"bracketed paste markers", "\033[200~\033[201~"},
        {"focus reports", "\033[I\033[O"},
        {"key number that would wrap to 1 in 32 bits", "\033[4294967297~"},
        {"very long parameter",
         "\033[" + std::string(300, '1') + ";" + std::string(300, '5') + "~"},
        {"Alt+letter, Alt+digit", "\033x\0337"},
        {"Alt+Ж, Alt+€, Alt+emoji", "\033\xD0\x96\033\xE2\x82\xAC\033\xF0\x9F\x98\x80"},
        {"Alt+Backspace, Alt+Enter, Alt+Tab, Ctrl+Alt+C", "\033\177\033\r\033\t\033\003"},
        {"Alt with a stray continuation byte", "\033\x96"},
    };
    for (const auto& [what, sequence] : sequences) {
        SCOPED_TRACE(what);
        const auto decoded = decode("a" + sequence + "b");
        EXPECT_EQ(decoded.keys, (std::vector<Key>{ch('a'), ch('b')}));
        EXPECT_FALSE(decoded.still_waiting);
    }
}

// ESC and any one byte is Alt with that key, or the start of a sequence that the silence then
// cuts off: either way nothing reaches the line and no Erase is produced.
TEST(KeyDecoder, EscapeWithAnyOneByteIsSwallowed) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const auto decoded = decode("a\033" + byte_string(byte) + "{50 ms}c");
        EXPECT_EQ(decoded.keys, (std::vector<Key>{ch('a'), ch('c')}));
    }
}

// Every final byte closes a CSI sequence, whatever the key; a known one gives one editing key,
// never a character, and the letter after it is untouched.
TEST(KeyDecoder, EveryCsiAndSs3FinalByteClosesTheSequence) {
    for (const std::string prefix : {"\033[1;5", "\033[", "\033O"}) {
        for (int final_byte = 0x40; final_byte <= 0x7E; ++final_byte) {
            if (prefix == "\033[" && final_byte == '[') continue;  // Linux F-key prefix, above
            SCOPED_TRACE(prefix.substr(1) + byte_string(final_byte));
            const auto decoded = decode("a" + prefix + byte_string(final_byte) + "b");
            ASSERT_GE(decoded.keys.size(), 2u);
            ASSERT_LE(decoded.keys.size(), 3u);
            EXPECT_EQ(decoded.keys.front(), ch('a'));
            EXPECT_EQ(decoded.keys.back(), ch('b'));
            if (decoded.keys.size() == 3) {
                EXPECT_NE(decoded.keys[1].kind, Key::Kind::Character);
            }
            EXPECT_FALSE(decoded.still_waiting);
        }
    }
    // With a private marker or an intermediate no final byte makes a key.
    for (const std::string prefix : {"\033[?1", "\033[<0;1;1", "\033[1 "}) {
        for (int final_byte = 0x40; final_byte <= 0x7E; ++final_byte) {
            SCOPED_TRACE(prefix.substr(1) + byte_string(final_byte));
            const auto decoded = decode("a" + prefix + byte_string(final_byte) + "b");
            EXPECT_EQ(decoded.keys, (std::vector<Key>{ch('a'), ch('b')}));
        }
    }
}

TEST(KeyDecoder, ByteThatCannotContinueASequenceIsDecodedAfresh) {
    expect_cases({
        {"CSI cut by CR", "\033[\r", {kEnter}},
        {"CSI with parameters cut by LF", "\033[1;5\n", {kEnter}},
        {"CSI cut by a new sequence", "\033[1;\033[D", {kLeft}},
        {"CSI cut by DEL", "\033[2\177", {kBackspace}},
        {"CSI cut by Ctrl+C", "\033[\003", {kInterrupt}},
        {"CSI cut by a Cyrillic letter", "\033[1\xD0\x96", {ch(0x86)}},
        {"CSI cut by a lone Esc", "\033[1\033{50 ms}", {kErase}},
        {"SS3 cut by CR", "\033O\r", {kEnter}},
        {"SS3 cut by Tab", "\033O\t", {ch('\t')}},
        {"Linux F-key prefix cut by CR", "\033[[\r", {kEnter}},
        {"Alt+multi-byte cut by a letter", "\033\xE2\x82x", {ch('x')}},
        {"Alt+multi-byte cut by a sequence", "\033\xD0\033[C", {kRight}},
    });
}

// The reading loop relies on waiting() to know when to arm the timeout: it must hold after every
// proper prefix of a sequence and be false once the sequence is complete.
TEST(KeyDecoder, WaitsExactlyWhileASequenceIsUnfinished) {
    const std::vector<std::pair<std::string, std::optional<Key>>> sequences = {
        {"\033[1;5D", kLeft},      {"\033OM", kEnter},
        {"\033[3~", std::nullopt}, {"\033[[A", std::nullopt},
        {"\033\033[D", kLeft},     {"\033\xE2\x82\xAC", std::nullopt},
        {"\xD0\x96", ch(0x86)},    {"\xF0\x9F\x98\x80", ch('?')},
    };
    for (const auto& [sequence, key] : sequences) {
        SCOPED_TRACE(sequence.substr(sequence[0] == '\033' ? 1 : 0));
        KeyDecoder decoder;
        EXPECT_FALSE(decoder.waiting());
        for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
            EXPECT_TRUE(decoder.feed(static_cast<std::uint8_t>(sequence[i])).empty());
            EXPECT_TRUE(decoder.waiting()) << "after byte " << i;
        }
        const auto last = decoder.feed(static_cast<std::uint8_t>(sequence.back()));
        EXPECT_EQ(std::vector<Key>(last.begin(), last.end()),
                  key ? std::vector<Key>{*key} : std::vector<Key>{});
        EXPECT_FALSE(decoder.waiting());
    }
}

// The queue a terminal's key source keeps: bytes come in pieces, keys go out one at a time, and
// the keys after an Enter stay for the next line, also the second key of a byte that gave two.
TEST(KeyByteQueue, HandsOutKeysOneAtATimeAcrossPieces) {
    KeyByteQueue queue;
    queue.push("1\x1b[");
    EXPECT_EQ(queue.next(), ch('1'));
    EXPECT_EQ(queue.next(), std::nullopt);  // the sequence waits for the rest
    EXPECT_EQ(queue.pending_timeout(), KeyDecoder::kEscapeTimeout);
    queue.push("D\xd0\r2");  // Left, a broken-off UTF-8 character, then Enter
    EXPECT_EQ(queue.pending_timeout(), std::nullopt);
    EXPECT_EQ(queue.next(), kLeft);
    EXPECT_EQ(queue.next(), ch('?'));
    EXPECT_EQ(queue.pending_timeout(), std::nullopt);  // the Enter of that byte is still to come
    EXPECT_EQ(queue.next(), kEnter);
    EXPECT_EQ(queue.next(), ch('2'));
    EXPECT_EQ(queue.next(), std::nullopt);
    queue.push("\x1b");
    EXPECT_EQ(queue.next(), std::nullopt);
    EXPECT_EQ(queue.expire(), kErase);
    EXPECT_EQ(queue.pending_timeout(), std::nullopt);
}

}  // namespace
}  // namespace effrad
