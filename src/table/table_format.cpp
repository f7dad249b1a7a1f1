/*
 * Settles how a table's text is divided on input and written on output, and follows quotes across
 * pieces of text. The reader takes a separator from the table's first line, fills in the input
 * half of a TableFormat, then has the output half derived from it. The quote state machine keeps
 * nothing between calls: the caller carries the state.
 */
#include "table/table_format.h"

namespace effrad {

char separator_of(std::string_view line, bool header) {
    bool quoted = false;
    bool semicolon = false, comma = false, tab = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // A quote opens a field only as its first character; inside, "" is a quote.
            if (quoted) {
                quoted = false;
            } else if (i == 0 || line[i - 1] == ',' || line[i - 1] == ';') {
                quoted = true;
            }
            continue;
        }
        if (quoted) continue;
        semicolon |= c == ';';
        comma |= c == ',';
        tab |= c == '\t';
    }
    // The whole line is scanned first, so position does not matter: 1,5;2,5 gives ';' and its
    // commas stay decimal marks.
    if (semicolon) return ';';
    if (comma) return ',';
    if (header && tab) return '\t';
    return ' ';
}

// Reads header, quoting and separator for AsInput, so it must run again whenever those change.
void decide_output(TableFormat& format, TableOutput output) {
    // As the input: CSV when a header separated by ',' or ';' showed the table to be one.
    format.csv = output == TableOutput::Csv || output == TableOutput::Excel ||
                 (output == TableOutput::AsInput && format.header && format.quoting);
    // With AsInput, a ';' header gives ';' here, while a comma table without a header gets a tab.
    format.out_separator = !format.csv                      ? '\t'
                           : output == TableOutput::Excel   ? ';'
                           : output == TableOutput::AsInput ? format.separator
                                                            : ',';
    format.line_end = output == TableOutput::Excel ? "\r\n" : "\n";
    format.byte_order_mark = output == TableOutput::Excel;
    format.spreadsheet = output == TableOutput::Excel;
}

// Passing the returned state back in continues a record: "a""b ends as Quoted, so the next line
// belongs to it.
QuoteState quote_state_after(std::string_view text, char separator, QuoteState state) {
    for (const char c : text) {
        switch (state) {
            case QuoteState::FieldStart:
                state = c == '"'         ? QuoteState::Quoted
                        : c == separator ? QuoteState::FieldStart
                                         : QuoteState::Unquoted;
                break;
            case QuoteState::Unquoted:
                if (c == separator) state = QuoteState::FieldStart;
                break;
            case QuoteState::Quoted:
                if (c == '"') state = QuoteState::QuoteInQuoted;
                break;
            // Only the next character tells a doubled quote from a closing one; text ending here
            // counts as closed.
            case QuoteState::QuoteInQuoted:
                state = c == '"'         ? QuoteState::Quoted
                        : c == separator ? QuoteState::FieldStart
                                         : QuoteState::Unquoted;
                break;
        }
    }
    return state;
}

}  // namespace effrad
