#include "console/editing_keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "support/keys.h"
#include "support/screen_text.h"

namespace effrad {
namespace {

using test_support::row_text;

// What the presenter was asked, in order: "present" (with the row the cursor is on, as it then
// was) or "invalidate".
class RecordingPresenter final : public Presenter {
public:
    void present(const Screen& screen, const std::vector<std::vector<Cell>>&) override {
        calls.push_back("present " + row_text(screen, screen.cursor().y));
    }
    void invalidate() override { calls.push_back("invalidate"); }

    std::vector<std::string> calls;
};

struct Interrupted {};

// Keys as a script: the keys that have come in, and what each wait brings.
class ScriptedKeys final : public KeySource {
public:
    struct Arrival {
        Wait wait;
        std::vector<Key> keys;  // for Input
    };

    ScriptedKeys(std::vector<Key> keys, std::deque<Arrival> arrivals)
        : keys_(keys.begin(), keys.end()), arrivals_(std::move(arrivals)) {}

    std::optional<Key> next_key() override {
        if (keys_.empty()) return std::nullopt;
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    std::optional<std::chrono::milliseconds> pending_timeout() const override { return timeout; }
    Wait wait(std::optional<std::chrono::milliseconds> timeout_given) override {
        timeouts.push_back(timeout_given);
        if (arrivals_.empty()) return Wait::Ended;
        const Arrival arrival = arrivals_.front();
        arrivals_.pop_front();
        keys_.insert(keys_.end(), arrival.keys.begin(), arrival.keys.end());
        return arrival.wait;
    }
    std::optional<Key> expire() override {
        timeout.reset();
        return kErase;
    }
    [[noreturn]] void interrupt() override { throw Interrupted{}; }

    std::optional<std::chrono::milliseconds> timeout;
    std::vector<std::optional<std::chrono::milliseconds>> timeouts;

private:
    std::deque<Key> keys_;
    std::deque<Arrival> arrivals_;
};

struct Rig {
    RecordingPresenter presenter;
    ScreenConsole console{presenter, 6, 3};
};

// Keys that came together are drawn together, once before each wait; the keys after an Enter
// stay for the next line; the end of the input ends the lines.
TEST(EditingKeyboard, DrawsBeforeEachWaitAndKeepsTheKeysAfterEnter) {
    Rig rig;
    ScriptedKeys keys({ch('1'), ch('2')}, {{KeySource::Wait::Input, {ch('3'), kEnter, ch('4')}},
                                           {KeySource::Wait::Input, {kEnter}}});
    EditingKeyboard keyboard(rig.console, keys);
    EXPECT_EQ(keyboard.read_line(), "123");
    EXPECT_EQ(rig.presenter.calls, (std::vector<std::string>{"present 12    ", "present       "}));
    EXPECT_EQ(keyboard.read_line(), "4");
    EXPECT_EQ(keyboard.read_line(), std::nullopt);
    EXPECT_EQ(keys.timeouts.size(), 3u);
}

// A resize while waiting: the whole screen is shown anew, and the wait goes on.
TEST(EditingKeyboard, ARepaintShowsTheScreenAnewAndWaitsOn) {
    Rig rig;
    ScriptedKeys keys({ch('5')},
                      {{KeySource::Wait::Repaint, {}}, {KeySource::Wait::Input, {kEnter}}});
    EditingKeyboard keyboard(rig.console, keys);
    EXPECT_EQ(keyboard.read_line(), "5");
    EXPECT_EQ(rig.presenter.calls,
              (std::vector<std::string>{"present 5     ", "invalidate", "present 5     ",
                                        "present 5     ", "present       "}));
}

// A lone Esc waits for the rest of a sequence as long as the key source says, then counts as
// the key it is.
TEST(EditingKeyboard, AnUnfinishedKeyWaitsItsTimeoutAndThenCounts) {
    Rig rig;
    ScriptedKeys keys({ch('7'), ch('8')}, {{KeySource::Wait::TimedOut, {}},
                                           {KeySource::Wait::Input, {ch('9'), kEnter}}});
    keys.timeout = std::chrono::milliseconds(50);
    EditingKeyboard keyboard(rig.console, keys);
    EXPECT_EQ(keyboard.read_line(), "9");  // the Esc erased "78"
    EXPECT_EQ(keys.timeouts, (std::vector<std::optional<std::chrono::milliseconds>>{
                                 std::chrono::milliseconds(50), std::nullopt}));
}

// Ctrl+C: what the keys before it drew is shown before the program ends.
TEST(EditingKeyboard, InterruptShowsTheKeysBeforeItThenEnds) {
    Rig rig;
    ScriptedKeys keys({ch('6'), kInterrupt, ch('0')}, {});
    EditingKeyboard keyboard(rig.console, keys);
    EXPECT_THROW(keyboard.read_line(), Interrupted);
    EXPECT_EQ(rig.presenter.calls, (std::vector<std::string>{"present 6     "}));
}

}  // namespace
}  // namespace effrad
