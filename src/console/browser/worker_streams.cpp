/*
 * Moves file pieces in and results or messages out by synchronous calls to the worker's script.
 */
#include "console/browser/worker_streams.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// NOLINTBEGIN: the bodies are JavaScript, run by the worker.
EM_JS(int, effrad_worker_read, (char* buffer, int size), {
    const piece = Module["effradRead"](size);
    HEAPU8.set(piece, buffer);
    return piece.length;
});

// slice copies the piece out of the program's memory, so the script may keep it after the call
// returns.
EM_JS(void, effrad_worker_write, (int stream, const char* bytes, int size),
      { Module["effradWrite"](stream, HEAPU8.slice(bytes, bytes + size)); });
// NOLINTEND

namespace effrad {

std::size_t WorkerFileSource::read(char* buffer, std::size_t size) {
    return static_cast<std::size_t>(effrad_worker_read(buffer, static_cast<int>(size)));
}

void WorkerSink::write(std::string_view bytes) {
    // An empty piece never reaches the script.
    if (bytes.empty()) return;
    effrad_worker_write(stream_, bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace effrad
