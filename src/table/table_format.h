// How a table is written, in and out: decided once, from the options and the table's first lines,
// and then read by the reader and the writer alike.
#pragma once

#include <string_view>

#include "text/text_encoding.h"

namespace effrad {

// The output formats.
enum class TableOutput {
    AsInput,  // CSV for a header separated by commas or semicolons, TSV otherwise
    Tsv,
    Csv,
    Excel,  // what a Russian Excel opens: ';', decimal commas, CRLF, UTF-8 with a BOM
};

struct TableFormat {
    // ---- The input
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = false;   // the first line named the columns
    char separator = ' ';  // ',' ';' '\t', or ' ' for runs of blanks and tabs
    bool quoting = false;  // fields may be quoted (',' and ';': read as Python's csv reads them)
    bool escapes = false;  // \t \n \r \\ in a field stand for a tab, LF, CR, backslash (tabs)
    char decimal = '.';    // the decimal mark of the input's numbers, and of the numbers written

    // ---- The output: CSV (RFC 4180, quoted where needed) or TSV (backslash escapes)
    bool csv = false;
    char out_separator = '\t';
    std::string_view line_end = "\n";
    bool byte_order_mark = false;  // UTF-8's, as a spreadsheet needs it to know the encoding
    bool spreadsheet = false;      // the numbers written have a decimal comma whatever the input's
    bool terminal = false;         // written to a terminal: control characters shown as \xNN

    // The decimal mark of the numbers the program writes.
    char written_decimal() const { return spreadsheet ? ',' : decimal; }
};

// Decides the output part of `format` from the choice and its input part.
void decide_output(TableFormat& format, TableOutput output);

// The separator of a line: ';' (a spreadsheet in a locale with decimal commas), else ',', else
// (for a header) a tab, else runs of blanks. Separators inside double quotes do not count.
char separator_of(std::string_view line, bool header);

// Where a record of fields separated by `separator` stands after some of its text, as Python's csv
// module reads it: a quote opens a field only as its first character, "" inside is a quote, and
// after the closing quote the field goes on unquoted up to the separator. The reader follows its
// records by it, and so does the cutting of a table into chunks for threads: they agree on where a
// record ends.
enum class QuoteState { FieldStart, Unquoted, Quoted, QuoteInQuoted };
QuoteState quote_state_after(std::string_view text, char separator, QuoteState state);

}  // namespace effrad
