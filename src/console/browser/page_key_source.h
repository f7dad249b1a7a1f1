// The keys typed into the page's terminal widget: it sends them as a terminal does (UTF-8, VT
// sequences for the editing keys), so they are decoded as a terminal's bytes, but one key event
// of the widget at a time: a sequence ends with its event, so no key waits for a timeout, and
// bytes of two events never make one key (Esc, then 2, is never Alt+2).
#pragma once

#include "console/browser/page_presenter.h"
#include "console/key_source.h"
#include "console/vt/key_byte_queue.h"

namespace effrad {

// The exit status of a run ended by Ctrl+C, as a shell reports a process ended by SIGINT.
inline constexpr int kExitInterrupted = 130;

class PageKeySource final : public KeySource {
public:
    // Ctrl+C leaves the widget through `presenter` as any end does.
    explicit PageKeySource(PagePresenter& presenter) : presenter_(presenter) {}

    std::optional<Key> next_key() override;
    // Nothing waits for a timeout: an event's unfinished key ends with the event.
    std::optional<std::chrono::milliseconds> pending_timeout() const override {
        return std::nullopt;
    }
    // The program is suspended meanwhile and the page goes on. The widget's keys never end.
    Wait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<Key> expire() override { return bytes_.expire(); }
    // Ends the program at once, with the status of a process ended by SIGINT; the page offers to
    // start again.
    [[noreturn]] void interrupt() override;

private:
    PagePresenter& presenter_;
    KeyByteQueue bytes_;
    bool event_ended_ = false;  // the bytes taken last ended the widget's key event
};

}  // namespace effrad
