/*
 * Checks how a console key event becomes an editor key, first one event at a time through
 * editor_key, then through KeyEventQueue, which adds repeat counts, order and waiting. The helpers
 * down and up build the events, and tables pair each event with the key it must give or with
 * nothing. The queue tests push events and call next until it returns nullopt. With
 * virtual-terminal input set, characters that come without a virtual key are read as a terminal's
 * bytes, and a lone ESC stays pending until expire is called or another kind of key settles it.
 */
#include "console/wincon/key_event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "console/vt/key_decoder.h"
#include "support/keys.h"

namespace effrad {
namespace {

// Virtual keys the table uses besides those the mapping names.
constexpr std::uint16_t kVkCancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkUp = 0x26;
constexpr std::uint16_t kVkDelete = 0x2E;
constexpr std::uint16_t kVkNumpad1 = 0x61;
constexpr std::uint16_t kVkNumpad7 = 0x67;
constexpr std::uint16_t kVkF1 = 0x70;
constexpr std::uint16_t kVkOem4 = 0xDB;  // [ on a US layout
// Pass the capital: kVk('a') would give 0x61, which is kVkNumpad1 here, not the A key.
constexpr std::uint16_t kVk(char letter) {
    return static_cast<std::uint16_t>(letter);  // letters and digits are their ASCII capitals
}

constexpr std::uint32_t kShift = 0x0010;
constexpr std::uint32_t kEnhanced = 0x0100;  // the grey keys and the keypad's Enter
constexpr std::uint32_t kNumLock = 0x0020;
constexpr std::uint32_t kLeftCtrl = control_key::kLeftCtrl;
constexpr std::uint32_t kLeftAlt = control_key::kLeftAlt;
// AltGr arrives as right Alt together with left Ctrl. The tables keep it apart from left Alt
// alone, which makes a key give nothing, since on many layouts characters such as @ can be typed
// only with AltGr.
constexpr std::uint32_t kAltGr = control_key::kRightAlt | control_key::kLeftCtrl;

// A press with a repeat count of 1; tests that need another count set repeat_count on the result.
// A character of 0 means that the key carries none.
KeyEvent down(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0) {
    return KeyEvent{true, 1, virtual_key, character, control_keys};
}
KeyEvent up(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0) {
    return KeyEvent{false, 1, virtual_key, character, control_keys};
}

// One row of a table: the event, and the key it must give, where nullopt means that the event is
// to be ignored.
struct Case {
    const char* what;
    KeyEvent event;
    std::optional<Key> key;
};

// Each event goes to editor_key by itself, so no row depends on the one before it, and a failed
// row is named by its trace while the rest still run.
void expect_keys(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editor_key(c.event), c.key);
    }
}

TEST(KeyEvent, CharactersBecomeTheirCp866Codes) {
    // The codes follow CP866, where the capitals start at 0x80 with А, so Ж, six places on, is
    // 0x86. A character without a code becomes a question mark rather than vanishing. Of a
    // surrogate pair the first half gives that mark and the second nothing, so one character typed
    // leaves one mark.
    expect_keys({
        {"a letter", down(kVk('A'), u'a'), ch('a')},
        {"a capital", down(kVk('A'), u'A', kShift), ch('A')},
        {"a digit on the keypad with Num Lock", down(kVkNumpad7, u'7', kNumLock), ch('7')},
        {"a Cyrillic letter", down(kVk('F'), u'Ж'), ch(0x86)},
        {"Ё", down(0xC0, u'Ё', kShift), ch(0xF0)},
        {"the degree sign", down(0, u'°'), ch(0xF8)},
        {"pasted text, which comes without a key", down(0, u'я'), ch(0xEF)},
        {"the no-break space", down(0, u'\u00A0'), ch(0xFF)},
        {"Tab, taken into the line", down(kVkTab, u'\t'), ch(9)},
        {"another control character", down(kVk('A'), 0x01, kLeftCtrl), ch(1)},
        {"a character CP866 lacks", down(kVk('E'), u'€', kAltGr), ch('?')},
        {"a letter CP866 lacks", down(0, u'ä'), ch('?')},
        {"the first half of a character beyond the first plane", down(0, 0xD83D), ch('?')},
        {"its second half, so that it shows once", down(0, 0xDE00), std::nullopt},
        {"AltGr types its character", down(kVk('Q'), u'@', kAltGr), ch('@')},
    });
}

TEST(KeyEvent, EditingKeysActByTheirKeyWhateverTheyCarry) {
    // Neither the virtual key nor the character is enough alone. Ctrl+Enter carries LF and
    // Ctrl+Backspace carries DEL, and Esc may carry 0, so there the key decides; Ctrl+M, Ctrl+H
    // and Ctrl+[ come from letter or sign keys, so there the character decides.
    expect_keys({
        {"Enter", down(virtual_key::kReturn, u'\r'), kEnter},
        {"the keypad's Enter", down(virtual_key::kReturn, u'\r', kEnhanced), kEnter},
        {"Ctrl+Enter, which carries LF", down(virtual_key::kReturn, u'\n', kLeftCtrl), kEnter},
        {"Ctrl+M", down(kVk('M'), u'\r', kLeftCtrl), kEnter},
        {"Ctrl+J", down(kVk('J'), u'\n', kLeftCtrl), kEnter},
        {"Backspace", down(virtual_key::kBack, u'\b'), kBackspace},
        {"Ctrl+Backspace, which carries DEL", down(virtual_key::kBack, 0x7F, kLeftCtrl),
         kBackspace},
        {"Ctrl+H", down(kVk('H'), u'\b', kLeftCtrl), kBackspace},
        {"Esc", down(virtual_key::kEscape, 0x1B), kErase},
        {"Esc as Wine reports it, without a character", down(virtual_key::kEscape, 0), kErase},
        {"Ctrl+[", down(kVkOem4, 0x1B, kLeftCtrl), kErase},
        {"Left", down(virtual_key::kLeft, 0, kEnhanced), kLeft},
        {"Right", down(virtual_key::kRight, 0, kEnhanced), kRight},
        {"Home", down(virtual_key::kHome, 0, kEnhanced), kHome},
        {"End", down(virtual_key::kEnd, 0, kEnhanced), kEnd},
        {"Home on the keypad without Num Lock", down(virtual_key::kHome, 0), kHome},
        {"Ctrl+Left", down(virtual_key::kLeft, 0, kEnhanced | kLeftCtrl), kLeft},
        {"Shift+End", down(virtual_key::kEnd, 0, kEnhanced | kShift), kEnd},
        {"Ctrl+C, with processed input off", down(kVk('C'), 0x03, kLeftCtrl), kInterrupt},
        {"Ctrl+Break, with processed input off", down(kVkCancel, 0x03, kLeftCtrl | kEnhanced),
         kInterrupt},
    });
}

TEST(KeyEvent, KeysThatGiveNoCharacterAreIgnored) {
    // Left Alt silences editing keys as well as letters, even when a character comes along. The
    // release of Alt is ignored here because it carries 0; with a character it would give a key,
    // as the Alt entry test shows.
    expect_keys({
        {"Ctrl+Z", down(kVk('Z'), 0x1A, kLeftCtrl), std::nullopt},
        {"Ctrl+@, as Wine reports a NUL", down(kVk('2'), 0, kLeftCtrl | kShift), std::nullopt},
        {"F1", down(kVkF1, 0), std::nullopt},
        {"Delete", down(kVkDelete, 0, kEnhanced), std::nullopt},
        {"Up", down(kVkUp, 0, kEnhanced), std::nullopt},
        {"Shift alone", down(kVkShift, 0, kShift), std::nullopt},
        {"a release", up(kVk('A'), u'a'), std::nullopt},
        {"the release of Enter", up(virtual_key::kReturn, u'\r'), std::nullopt},
        {"Alt+x", down(kVk('X'), u'x', kLeftAlt), std::nullopt},
        {"Alt+Enter", down(virtual_key::kReturn, u'\r', kLeftAlt), std::nullopt},
        {"Alt+Backspace", down(virtual_key::kBack, u'\b', kLeftAlt), std::nullopt},
        {"Alt+Left", down(virtual_key::kLeft, 0, kLeftAlt | kEnhanced), std::nullopt},
        {"the release of Alt alone", up(virtual_key::kMenu, 0), std::nullopt},
    });
}

// Alt+0176 on the keypad: Alt held, the digits pressed (with Num Lock, or as the keypad's
// cursor keys without it), and the character arrives with the release of Alt.
TEST(KeyEvent, AltNumpadEntryGivesItsCharacterOnce) {
    // The digit events carry 0 and so give nothing; the only character is on the last event, a
    // release, which must therefore not be dropped like other releases.
    const std::vector<KeyEvent> with_num_lock = {
        down(virtual_key::kMenu, 0, kLeftAlt | kNumLock), down(kVkNumpad1, 0, kLeftAlt | kNumLock),
        up(kVkNumpad1, 0, kLeftAlt | kNumLock),           down(kVkNumpad7, 0, kLeftAlt | kNumLock),
        up(kVkNumpad7, 0, kLeftAlt | kNumLock),           up(virtual_key::kMenu, u'°', kNumLock),
    };
    // Without Num Lock the digits 1, 7 and 4 arrive as End, Home and Left. They must not move the
    // cursor in the line while Alt is held, and the Alt bit on them is what tells them from the
    // real editing keys.
    const std::vector<KeyEvent> without_num_lock = {
        down(virtual_key::kMenu, 0, kLeftAlt), down(virtual_key::kEnd, 0, kLeftAlt),
        up(virtual_key::kEnd, 0, kLeftAlt),    down(virtual_key::kHome, 0, kLeftAlt),
        up(virtual_key::kHome, 0, kLeftAlt),   down(virtual_key::kLeft, 0, kLeftAlt),
        up(virtual_key::kLeft, 0, kLeftAlt),   up(virtual_key::kMenu, u'Ж'),
    };
    for (const auto& [events, code] :
         {std::pair{with_num_lock, 0xF8}, std::pair{without_num_lock, 0x86}}) {
        std::vector<Key> keys;
        for (const KeyEvent& event : events) {
            if (const auto key = editor_key(event)) keys.push_back(*key);
        }
        // Comparing the whole vector catches an extra key from a digit as well as a missing or
        // doubled character.
        EXPECT_EQ(keys, std::vector<Key>{ch(code)});
    }
}

// Pushes every event before taking the first key, so the result also shows that the queue keeps
// their order.
std::vector<Key> keys_of(const std::vector<KeyEvent>& events) {
    KeyEventQueue queue;
    for (const KeyEvent& event : events)
        queue.push(event);
    std::vector<Key> keys;
    while (const auto key = queue.next())
        keys.push_back(*key);
    // Asking a drained queue again must still give nothing.
    EXPECT_EQ(queue.next(), std::nullopt);
    return keys;
}

TEST(KeyEventQueue, EachKeyComesAsOftenAsItsRepeatCountSays) {
    KeyEvent held_x = down(kVk('X'), u'x');
    held_x.repeat_count = 3;
    KeyEvent zero = down(kVk('0'), u'0');
    zero.repeat_count = 0;  // counted as once
    KeyEvent held_enter = down(virtual_key::kReturn, u'\r');
    held_enter.repeat_count = 2;
    KeyEvent held_shift = down(kVkShift, 0, kShift);
    held_shift.repeat_count = 40;  // gives nothing however often
    // The x gives three keys, its release and the held Shift none, the 0 one, Enter two and the 5
    // one: seven in all.
    EXPECT_EQ(keys_of({held_x, up(kVk('X'), u'x'), held_shift, zero, held_enter, down(0, u'5')}),
              (std::vector<Key>{ch('x'), ch('x'), ch('x'), ch('0'), kEnter, kEnter, ch('5')}));
}

TEST(KeyEventQueue, KeysLeftOverStayForLaterAndNewEventsFollowThem) {
    KeyEventQueue queue;
    KeyEvent held_enter = down(virtual_key::kReturn, u'\r');
    held_enter.repeat_count = 2;
    queue.push(down(kVk('7'), u'7'));
    queue.push(held_enter);
    EXPECT_EQ(queue.next(), ch('7'));
    EXPECT_EQ(queue.next(), kEnter);  // one line ends here; the second Enter waits
    // Pushed while one Enter of the repeated event is still owed, so the 8 must not overtake it.
    queue.push(down(kVk('8'), u'8'));
    EXPECT_EQ(queue.next(), kEnter);
    EXPECT_EQ(queue.next(), ch('8'));
    EXPECT_EQ(queue.next(), std::nullopt);
}

// With virtual-terminal input on, the console sends keys as a terminal's bytes, one character
// per key press without a virtual key: they mean what the keys mean without the flag.
std::vector<KeyEvent> terminal_bytes(std::u16string_view text) {
    std::vector<KeyEvent> events;
    // Goes by UTF-16 units, so a character beyond the first plane becomes two events, as the
    // surrogate case below needs.
    for (const char16_t c : text)
        events.push_back(down(0, c));
    return events;
}

TEST(KeyEventQueue, VirtualTerminalInputMeansWhatTheKeysMean) {
    struct VtCase {
        const char* what;
        std::u16string_view sent;
        std::vector<Key> keys;
    };
    // Two of the strings are split because a hex escape takes in every hex digit that follows:
    // \x1a with a 2 directly after it would be read as the single number 0x1a2.
    const std::vector<VtCase> cases = {
        {"Left, Right, Home, End", u"\x1b[D\x1b[C\x1b[H\x1b[F", {kLeft, kRight, kHome, kEnd}},
        {"Ctrl+Left and the keypad's forms",
         u"\x1b[1;5D\x1bOC\x1b[1~\x1b[4~",
         {kLeft, kRight, kHome, kEnd}},
        {"keys with no editing meaning leave nothing", u"\x1b[A\x1b[3~\x1bOP\x1b[15~", {}},
        {"Enter, Backspace, Ctrl+C", u"\r\x7f\x03", {kEnter, kBackspace, kInterrupt}},
        {"Ctrl+Z types nothing",
         u"1\x1a"
         u"2",
         {ch('1'), ch('2')}},
        {"letters and Cyrillic text", u"2Ж°", {ch('2'), ch(0x86), ch(0xF8)}},
        {"Alt+x is no letter", u"\x1bx5", {ch('5')}},
        {"a character beyond the first plane shows once",
         u"\xD83D\xDE00"
         u"a",
         {ch('?'), ch('a')}},
    };
    for (const VtCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyEventQueue queue;
        // Set before the first push, so that every event of the case is read with the flag on.
        queue.set_virtual_terminal_input(true);
        for (const KeyEvent& event : terminal_bytes(c.sent))
            queue.push(event);
        std::vector<Key> keys;
        while (const auto key = queue.next())
            keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
        // No timeout may be left running: each sequence, even one without an editing meaning, has
        // been taken in to its end.
        EXPECT_EQ(queue.pending_timeout(), std::nullopt);
    }
}

// Esc sends a lone ESC, which may be the start of a sequence: it erases the line once the
// timeout has passed with nothing after it, or at once when a key of another kind follows.
TEST(KeyEventQueue, VirtualTerminalEscErasesAfterTheTimeout) {
    KeyEventQueue queue;
    queue.set_virtual_terminal_input(true);
    queue.push(down(0, u'7'));
    queue.push(down(0, 0x1B));
    EXPECT_EQ(queue.next(), ch('7'));
    // The ESC is held back here, as the queue cannot tell yet whether more of a sequence follows.
    EXPECT_EQ(queue.next(), std::nullopt);
    EXPECT_EQ(queue.pending_timeout(), KeyDecoder::kEscapeTimeout);
    // The test does not wait in real time: calling expire stands for the timeout having passed,
    // and it hands over the erase key itself.
    EXPECT_EQ(queue.expire(), kErase);
    EXPECT_EQ(queue.pending_timeout(), std::nullopt);

    queue.push(down(0, 0x1B));
    queue.push(up(virtual_key::kEscape, 0x1B));  // its release gives no key: the ESC still waits
    EXPECT_EQ(queue.next(), std::nullopt);
    EXPECT_EQ(queue.pending_timeout(), KeyDecoder::kEscapeTimeout);
    // This event has a virtual key, so it cannot continue the sequence. It settles the waiting
    // ESC, whose erase must come out before the Left that followed it.
    queue.push(down(virtual_key::kLeft, 0, kEnhanced));  // a key the console passed on as it is
    EXPECT_EQ(queue.next(), kErase);
    EXPECT_EQ(queue.next(), kLeft);
    EXPECT_EQ(queue.next(), std::nullopt);

    // Without the flag, the same events are keys of their own: Esc erases at once, and the
    // characters of a sequence are typed.
    KeyEventQueue plain;
    for (const KeyEvent& event : terminal_bytes(u"\x1b[D"))
        plain.push(event);
    EXPECT_EQ(plain.next(), kErase);
    EXPECT_EQ(plain.next(), ch('['));
    EXPECT_EQ(plain.next(), ch('D'));
}

}  // namespace
}  // namespace effrad
