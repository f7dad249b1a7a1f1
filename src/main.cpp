// effrad: the flux of effective radiation, asked for and shown in a text console.
//
// On a terminal or a console the program draws a screen model with colours and edits typed lines
// itself; with a pipe or a file on either side it reads plain lines and writes a plain UTF-8
// transcript.

#include "console/platform.h"
#include "dialogue.h"
#include "model/arithmetic.h"

int main() {
    effrad::set_up_arithmetic();
    const auto platform = effrad::open_console();
    return effrad::Dialogue(platform->console(), platform->keyboard()).run();
}
