// The command line's options, each written once. The parser finds them here, and the help's list
// of options, the manual's synopsis and options section and README's option list are made from
// these rows (options_docs); a test fails when the manual or README disagree with them.
//
// Adding an option means a value of Option and its row in kOptionRows, in the same place of each
// (the compiler checks it), and what it does in apply (command_line.cpp: the compiler asks for
// its case); then tests/cli/options_docs_test.sh with --update writes it into the manual and
// README, and the help lists it by itself.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace effrad {

// In the order of kOptionRows; EndOfOptions stays last.
enum class Option {
    Table,
    Full,
    Output,
    Columns,
    Encoding,
    NoHeader,
    Skip,
    Missing,
    Rejects,
    Threads,
    Help,
    Version,
    EndOfOptions,
};

struct OptionRow {
    enum class Argument {
        None,      // --full
        Required,  // --output csv, --output=csv
        Optional,  // --table, --table=FILE (never the next argument)
    };
    Option option;
    std::string_view name;        // "--output"
    std::string_view short_name;  // "-h", or empty
    Argument argument;
    // The argument as the help shows it (Russian) and as the manual and README show it (English);
    // for an option with a fixed set of values, the values separated by "|", the same in both.
    std::string_view metavariable;
    std::string_view metavariable_en;
    bool choices;             // the metavariable lists every value the option takes
    bool table;               // belongs to the table mode: refused without --table
    std::string_view help;    // UTF-8, Russian: the help's line for it
    std::string_view manual;  // English: the manual's and README's paragraph for it
};

inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(Option::EndOfOptions) + 1;

// In the order the help, the manual and README list them.
extern const std::array<OptionRow, kOptionCount> kOptionRows;

// The row of an option given by its long or short name ("--output", "-h"); nullptr if none.
const OptionRow* find_option(std::string_view name);

// The row of an Option.
const OptionRow& option_row(Option option);

// The index among the values of an option with choices, nullopt when `value` is none of them.
std::optional<std::size_t> choice_index(const OptionRow& row, std::string_view value);

// The choices for a message: "tsv, csv или excel".
std::string choices_text(const OptionRow& row);

// The option and its argument as the help shows it: "-h, --help", "--table[=ФАЙЛ]",
// "--output tsv|csv|excel".
std::string option_usage(const OptionRow& row);

// The generated parts of the documents: the help's list of options (Russian, at most 79 columns
// a line), the manual's synopsis and options section (roff), README's option list (Markdown).
std::string options_help();
std::string table_synopsis_help();  // "effrad --table[=ФАЙЛ] [--full] ...", wrapped
std::string options_manual_synopsis();
std::string options_manual();
std::string options_readme();

// `text` wrapped at spaces to lines of at most `width` characters (UTF-8), the first starting
// after `first` characters already on its line, every other after `indent` spaces.
std::string wrapped(std::string_view text, std::size_t first, std::size_t indent,
                    std::size_t width);

// The number of characters of UTF-8 text.
std::size_t text_columns(std::string_view utf8);

}  // namespace effrad
