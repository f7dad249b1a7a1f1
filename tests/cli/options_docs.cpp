// Prints a part of the documents made from the table of options, as options_docs_test.sh compares
// it with the document or writes it into it: synopsis or options (the manual's, roff), readme
// (README's option list, Markdown).

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"

int main(int argc, char** argv) {
    const std::string_view part = argc == 2 ? argv[1] : "";
    std::string text;
    if (part == "synopsis") {
        text = effrad::options_manual_synopsis();
    } else if (part == "options") {
        text = effrad::options_manual();
    } else if (part == "readme") {
        text = effrad::options_readme();
    } else {
        static_cast<void>(
            std::fputs("usage: effrad_options_docs synopsis|options|readme\n", stderr));
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
