// Fuzz target: arbitrary key-event records of the Windows console through the pure mapping and
// the event queue into the line editor, one line after another as the dialogue asks for them.
//
// The input is read as libFuzzer's FuzzedDataProvider splits it: the text area's size from its
// back, then one record after another (key down or up, repeat count, virtual key, UTF-16
// character, control-key flags).
//
// Oracle: a released key gives no key unless it is the release of Alt carrying a character; a
// Ctrl+Z never gives one; the queue hands out each key as many times as its record's repeat count
// says (once for 0), and nothing for records without a key; after every key the line holds at
// most 254 characters and the cursor stays in the text area.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key.h"
#include "console/keyboard_lines.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/wincon/key_event.h"
#include "oracle.h"

namespace {

using namespace effrad;
using effrad::fuzz::expect;

KeyEvent next_event(FuzzedDataProvider& data) {
    KeyEvent event;
    event.key_down = data.ConsumeBool();
    // Mostly small counts, as keyboards send them; now and then anything.
    event.repeat_count = data.ConsumeBool() ? data.ConsumeIntegral<std::uint16_t>()
                                            : data.ConsumeIntegralInRange<std::uint16_t>(0, 3);
    event.virtual_key = data.ConsumeIntegral<std::uint16_t>();
    event.character = static_cast<char16_t>(data.ConsumeIntegral<std::uint16_t>());
    event.control_keys = data.ConsumeIntegral<std::uint32_t>();
    return event;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int width = data.ConsumeIntegralInRange(1, 100);
    const int height = data.ConsumeIntegralInRange(1, 40);
    Screen screen(width, height);
    std::optional<LineEditor> editor;
    editor.emplace(screen);
    KeyEventQueue queue;

    while (data.remaining_bytes() > 0) {
        const KeyEvent event = next_event(data);
        const std::optional<Key> key = editor_key(event);
        const bool alt_release = !event.key_down && event.character != 0;
        expect(event.key_down || alt_release || !key, [] { return "a released key gave a key"; });
        expect(event.character != 0x1A || !key || key->kind != Key::Kind::Character ||
                   key->code != 0x1A,
               [] { return "Ctrl+Z was typed into the line"; });

        queue.push(event);
        const std::size_t expected = !key ? 0 : event.repeat_count == 0 ? 1 : event.repeat_count;
        std::size_t handed_out = 0;
        while (const std::optional<Key> next = queue.next()) {
            ++handed_out;
            expect(*next == *key, [] { return "the queue handed out another key"; });
            if (next->kind == Key::Kind::Interrupt) continue;  // the console's, not the editor's
            if (editor->apply(*next)) editor.emplace(screen);  // Enter: the next line
            expect(editor->line().size() <= kMaxLineLength,
                   [&] { return "a line of " + std::to_string(editor->line().size()); });
            const Position cursor = screen.cursor();
            expect(cursor.x >= 0 && cursor.x < width && cursor.y >= 0 && cursor.y < height, [&] {
                return "cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
                       " outside " + std::to_string(width) + "x" + std::to_string(height);
            });
        }
        expect(handed_out == expected, [&] {
            return std::to_string(handed_out) + " keys for a repeat count of " +
                   std::to_string(event.repeat_count);
        });
    }
    return 0;
}
