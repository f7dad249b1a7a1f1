/*
 * Passes screen bytes and typed keys between the program and the JavaScript functions on the
 * page's module object. The C++ wrappers turn views, sizes and an optional timeout into the ints
 * and pointers that the JavaScript bodies take.
 */
#include "console/browser/page_bridge.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// NOLINTBEGIN: the bodies are JavaScript, run by the page.
EM_JS(void, effrad_page_present, (const char* bytes, int size),
      { Module["effradPresent"](HEAPU8.slice(bytes, bytes + size)); });

EM_ASYNC_JS(int, effrad_page_wait_for_keys, (int timeout_ms),
            { return (await Module["effradKeys"].wait(timeout_ms)) ? 1 : 0; });

// HEAP32 is indexed in 4-byte ints, hence the shift of the byte address: address 1000 is element
// 250.
EM_JS(int, effrad_page_take_keys, (char* buffer, int size, int* ends_event), {
    const taken = Module["effradKeys"].take(size);
    HEAPU8.set(taken.bytes, buffer);
    HEAP32[ends_event >> 2] = taken.whole ? 1 : 0;
    return taken.bytes.length;
});
// NOLINTEND

namespace effrad::page {

void present(std::string_view bytes) {
    if (bytes.empty()) return;
    // The JavaScript side slices out a copy, so the page may keep the bytes after this memory is
    // reused.
    effrad_page_present(bytes.data(), static_cast<int>(bytes.size()));
}

bool wait_for_keys(std::optional<std::chrono::milliseconds> timeout) {
    const int milliseconds = timeout ? static_cast<int>(timeout->count()) : -1;
    return effrad_page_wait_for_keys(milliseconds) != 0;
}

// NOLINTNEXTLINE(readability-non-const-parameter): the page fills it
TakenKeys take_keys(char* buffer, std::size_t size) {
    int ends_event = 0;
    const int taken = effrad_page_take_keys(buffer, static_cast<int>(size), &ends_event);
    return {static_cast<std::size_t>(taken), ends_event != 0};
}

}  // namespace effrad::page
