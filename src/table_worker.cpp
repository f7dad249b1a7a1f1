// effrad's table mode in a web page's worker: the page hands it the chosen file and takes the
// results, the same bytes as `effrad --table FILE` writes (`--full`: `effrad --table FILE --full`),
// and the messages about refused rows.

#include <emscripten/emscripten.h>

#include "batch.h"
#include "console/browser/worker_streams.h"
#include "model/arithmetic.h"

// The exit status of the table mode for that file.
extern "C" EMSCRIPTEN_KEEPALIVE int effrad_table(int full) {
    using namespace effrad;
    set_up_arithmetic();
    WorkerFileSource input;
    WorkerSink output(1);
    WorkerSink messages(2);
    return run_table(input, output, messages, full != 0);
}
