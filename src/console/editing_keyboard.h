// Keyboard lines typed on a drawn screen: the one line-editing loop of every platform. Keys come
// from the platform's key source into the line editor, whose echo the screen console shows.
#pragma once

#include <optional>
#include <string>

#include "console/key_source.h"
#include "console/keyboard_lines.h"
#include "console/screen_console.h"

namespace effrad {

class EditingKeyboard final : public KeyboardLines {
public:
    EditingKeyboard(ScreenConsole& console, KeySource& keys) : console_(console), keys_(keys) {}

    // Takes keys only while a line is wanted: keys that came after the Enter of this line (typed
    // ahead, pasted, the rest of a repeated key) stay in the key source for the lines that
    // follow. Keys that came together are drawn together: the screen is shown before each wait,
    // so a whole paste costs one write. Ctrl+C shows what the keys before it drew, then ends the
    // program through the key source.
    std::optional<std::string> read_line() override;

private:
    ScreenConsole& console_;
    KeySource& keys_;
};

}  // namespace effrad
