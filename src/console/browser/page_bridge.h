// What the program asks of the page it runs in. The page (web/page.js) supplies these as
// properties of the module object; each call here is one call into it.
//
//   effradPresent(bytes)   the bytes a VT terminal shows the screen with, for the terminal widget
//   effradKeys.wait(ms)    a promise: true once typed bytes are waiting, false when `ms` (-1: no
//                          limit) passed first; the program sleeps meanwhile (Asyncify)
//   effradKeys.take(max)   at most `max` typed bytes, as the widget sends them (UTF-8, VT keys)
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

// Copies the bytes typed so far (at most `size`) into `buffer`; how many.
std::size_t take_keys(char* buffer, std::size_t size);

}  // namespace effrad::page
