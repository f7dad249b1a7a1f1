// What the program asks of the page it runs in. The page (web/page.js) supplies these as
// properties of the module object; each call here is one call into it.
//
//   effradPresent(bytes)   the bytes a VT terminal shows the screen with, for the terminal widget
//   effradKeys.wait(ms)    a promise: true once typed bytes are waiting, false when `ms` (-1: no
//                          limit) passed first; the program sleeps meanwhile (Asyncify)
//   effradKeys.take(max)   {bytes, whole}: at most `max` bytes of the widget's oldest key event
//                          not taken yet (UTF-8, VT keys), and whether they end that event
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace effrad::page {

// Hands `bytes` to the terminal widget.
void present(std::string_view bytes);

// Waits until typed bytes are there (true) or `timeout` has passed (false); without a timeout,
// as long as it takes. The page stays responsive: the program is suspended, not spinning.
bool wait_for_keys(std::optional<std::chrono::milliseconds> timeout);

// The widget hands over its keys one event at a time (a key, a paste); they keep those
// boundaries: an Esc key and a 2 typed 1 ms later are two keys, never the bytes of Alt+2.
struct TakenKeys {
    std::size_t size = 0;     // bytes copied
    bool ends_event = false;  // they end the widget's event: nothing more belongs to it
};

// Copies the next bytes of the oldest key event not taken yet (at most `size`) into `buffer`.
TakenKeys take_keys(char* buffer, std::size_t size);

}  // namespace effrad::page
