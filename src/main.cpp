// effrad: the flux of effective radiation, asked for and shown in a text console.
//
// Without arguments the program runs the dialogue: on a terminal or a console it draws a screen
// model with colours and edits typed lines itself; with a pipe or a file on either side it reads
// plain lines and writes a plain UTF-8 transcript. With arguments it computes without the
// dialogue: six values give one flux, --table a flux for each line of a table.

#include <string>
#include <vector>

#include "batch.h"
#include "command_line.h"
#include "console/platform.h"
#include "dialogue.h"
#include "model/arithmetic.h"

namespace {

using namespace effrad;

// Exit status of a wrong command line or an input file that cannot be read.
constexpr int kExitUsage = 2;

int run_dialogue() {
    int status = kExitDone;
    {
        const auto platform = open_console();
        status = Dialogue(platform->console(), platform->keyboard()).run();
    }  // the terminal is given back before the message below
    if (status == kExitInputEnded) {
        standard_error().write("effrad: ввод закончился раньше, чем расчет был завершен\n");
    }
    return status;
}

int run_table_of(const CommandLine& command) {
    std::string reason;
    const auto input = open_input(command.table, reason);
    if (!input) {
        standard_error().write("effrad: " + std::string(command.table) + ": " + reason + "\n");
        return kExitUsage;
    }
    return run_table(*input, standard_output(), standard_error(), command.full);
}

}  // namespace

int main(int argc, char** argv) {
    set_up_arithmetic();
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    std::vector<const char*> argument_texts;
    argument_texts.reserve(arguments.size());
    for (const std::string& argument : arguments)
        argument_texts.push_back(argument.c_str());
    const CommandLine command = parse_command_line(argument_texts);
    switch (command.mode) {
        case CommandLine::Mode::Dialogue:
            return run_dialogue();
        case CommandLine::Mode::Help:
            standard_output().write(help_text());
            return 0;
        case CommandLine::Mode::Version:
            standard_output().write(version_text());
            return 0;
        case CommandLine::Mode::Calculate:
            return run_calculation(command.values, standard_output(), standard_error());
        case CommandLine::Mode::Table:
            return run_table_of(command);
        case CommandLine::Mode::Usage:
            standard_error().write(command.problem + "\n" + std::string(kTryHelp) + "\n");
            return kExitUsage;
    }
    return kExitUsage;
}
