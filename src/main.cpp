// effrad: the flux of effective radiation, asked for and shown in a text console.
//
// On a terminal the program draws a screen model with colours and edits typed lines itself;
// with a pipe or a file on either side it reads plain lines and writes a plain UTF-8 transcript.

#include "console/platform.h"
#include "dialogue.h"

int main() {
    const auto platform = effrad::open_console();
    return effrad::Dialogue(platform->console(), platform->keyboard()).run();
}
