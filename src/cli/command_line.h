// The command line: which mode the program runs in, and with what.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_run.h"

namespace effrad {

struct CommandLine {
    enum class Mode {
        Dialogue,   // no arguments: the interactive dialogue
        Help,       // -h, --help
        Version,    // -V, --version
        Calculate,  // six values: one calculation
        Table,      // --table [FILE] and the table's options: one per line
        Usage,      // a wrong command line: `problem` says what is wrong
    };
    Mode mode = Mode::Dialogue;
    std::vector<std::string_view> values;  // Calculate: the six values as given
    std::string_view table = "-";          // Table: the file, "-" for standard input
    TableOptions table_options;            // Table: the table's options
    std::string_view rejects;              // Table: the --rejects file, empty without one
    std::string problem;                   // Usage: one line, UTF-8
};

// Reads the arguments after the program's name, with the options of options.h. GNU conventions:
// long options also as --option=value, "--" ends the options. An option given twice must say the
// same both times, and an option of the table mode needs --table. An argument that starts like a
// negative number ("-5", "-.5", "-$1F") is a value, never an option; so is any other argument
// that starts with one "-" when, taken as a value, it makes the six values of a calculation
// ("-inf").
CommandLine parse_command_line(std::span<const char* const> arguments);

// The entries' names in order, separated by spaces: "T Td n lat T0 eps".
std::string entry_names();

// UTF-8 texts for people.
std::string help_text();
std::string version_text();
// What follows a usage problem.
inline constexpr std::string_view kTryHelp = "Подробнее: effrad --help";

}  // namespace effrad
