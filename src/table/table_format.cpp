#include "table/table_format.h"

#include "text/byte_scan.h"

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

QuoteState quote_state_after(std::string_view text, char separator, QuoteState state) {
    // Only quotes and separators change the state but for the first other byte after the start of
    // a field or after a quote in a quoted field (which make the field unquoted), and any more of
    // them after it change nothing: the search stops at quotes and separators alone.
    const auto after_others = [](QuoteState before) {
        return before == QuoteState::Quoted ? QuoteState::Quoted : QuoteState::Unquoted;
    };
    std::size_t next = 0;  // the byte after the last quote or separator
    for_each_in_set(text, ByteSet{'"', separator, '"', separator}, [&](std::size_t at) {
        if (at > next) state = after_others(state);
        next = at + 1;
        const bool quote = text[at] == '"';
        switch (state) {
            case QuoteState::FieldStart:
            case QuoteState::QuoteInQuoted:
                state = quote ? QuoteState::Quoted : QuoteState::FieldStart;
                break;
            case QuoteState::Unquoted:
                if (!quote) state = QuoteState::FieldStart;
                break;
            case QuoteState::Quoted:
                if (quote) state = QuoteState::QuoteInQuoted;
                break;
        }
    });
    return text.size() > next ? after_others(state) : state;
}

}  // namespace effrad
