#include "table/table_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "table/table_writer.h"
#include "text/cp866.h"
#include "text/escape.h"
#include "text/fixed_point.h"
#include "text/float_chars.h"

namespace effrad {

namespace {

// The flux as the result line rounds it, without the padding.
std::string flux_text(double F0) {
    return format_fixed(F0, 0, 2);
}

}  // namespace

// ---- A table -----------------------------------------------------------------------------------

namespace {

// Output is written in pieces of about this size while the input keeps coming.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

void append_significant(std::string& out, double value, char point) {
    char buffer[32];
    const std::size_t from = out.size();
    out.append(buffer, format_significant_17(buffer, buffer + sizeof buffer, value));
    if (point != '.') {
        for (std::size_t i = from; i < out.size(); ++i) {
            if (out[i] == '.') out[i] = point;
        }
    }
}

class TableRun {
public:
    TableRun(ByteSink& out, ByteSink& errors, const TableOptions& options)
        : out_(out), errors_(errors), options_(options) {}

    // The header, before the first row (or at the end of an input without rows).
    void start(const TableLayout& layout) {
        if (writer_) return;
        const bool csv = options_.output == TableOptions::Output::Csv ||
                         (options_.output == TableOptions::Output::AsInput &&
                          (layout.separator == ',' || layout.separator == ';'));
        if (csv) {
            writer_ = make_csv_writer(layout.separator == ';' ? ';' : ',');
        } else {
            writer_ = make_tsv_writer();
        }
        std::vector<std::string_view> names(layout.names.begin(), layout.names.end());
        names.push_back(kFluxColumn);
        if (options_.full) {
            for (const QuantityRow& quantity : kQuantityRows)
                names.push_back(quantity.name);
        }
        writer_->append_row(text_, names);
    }

    void row(const TableRow& row) {
        for (const std::string& problem : row.problems)
            say(problem);
        fields_ = row.fields;
        numbers_.clear();
        const char point = writer_->decimal_point();
        std::size_t flux_end = 0;
        std::array<std::size_t, kQuantityRows.size()> ends{};
        if (row.entries) {
            const Quantities q = compute_effective_radiation(*row.entries);
            numbers_ = flux_text(q.F0);
            if (point != '.') std::replace(numbers_.begin(), numbers_.end(), '.', point);
            flux_end = numbers_.size();
            if (options_.full) {
                for (std::size_t k = 0; k < kQuantityRows.size(); ++k) {
                    append_significant(numbers_, q.*kQuantityRows[k].value, point);
                    ends[k] = numbers_.size();
                }
            }
        }
        const std::string_view numbers = numbers_;
        fields_.push_back(numbers.substr(0, flux_end));
        if (options_.full) {
            std::size_t from = flux_end;
            for (const std::size_t end : ends) {
                fields_.push_back(row.entries ? numbers.substr(from, end - from) : "");
                from = end;
            }
        }
        writer_->append_row(text_, fields_);
        if (text_.size() >= kOutputChunk) flush();
    }

    // A message: the rows before it go out first, for a reader who sees both streams.
    void say(const std::string& message) {
        failed_ = true;
        flush();
        errors_.write("effrad: " + message + "\n");
    }

    void note(const std::string& message) {
        flush();
        errors_.write("effrad: " + message + "\n");
    }

    void flush() {
        if (text_.empty()) return;
        out_.write(text_);
        text_.clear();
    }

    bool failed() const { return failed_; }

private:
    ByteSink& out_;
    ByteSink& errors_;
    const TableOptions& options_;
    std::unique_ptr<TableWriter> writer_;
    std::string text_;
    std::string numbers_;
    std::vector<std::string_view> fields_;
    bool failed_ = false;
};

}  // namespace

ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options, ByteSink* /*rejects*/) {
    TableReader reader(in, options.columns);
    TableRun run(out, errors, options);
    try {
        while (const TableRow* row = reader.next()) {
            for (const std::string& note : reader.take_notes())
                run.note(note);
            run.start(reader.layout());
            if (!row->header) run.row(*row);
            if (reader.will_read()) run.flush();  // shown before the program waits for more
        }
    } catch (const ReadError& error) {
        run.flush();
        errors.write("effrad: " + escaped_text(name) + ": " + escaped_text(error.what()) + "\n");
        return ExitStatus::CannotRead;
    }
    if (!reader.refusal().empty()) {
        run.flush();
        errors.write("effrad: " + escaped_text(name) + ": " + reader.refusal() + "\n");
        return ExitStatus::CannotRead;
    }
    for (const std::string& note : reader.take_notes())
        run.note(note);
    run.start(reader.layout());
    run.flush();
    return run.failed() ? ExitStatus::ValueRefused : ExitStatus::Done;
}

}  // namespace effrad
