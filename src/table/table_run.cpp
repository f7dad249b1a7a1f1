#include "table/table_run.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "table/table_writer.h"
#include "text/escape.h"
#include "text/fixed_point.h"
#include "text/float_chars.h"

namespace effrad {

namespace {

// Output is written in pieces of at most about this size (a pipe's capacity), each ending at the
// end of a row, so that a run stopped at any moment leaves whole rows behind.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// What the summary calls each reason, in the order of RowReason.
constexpr std::array<std::string_view, kRowReasons> kReasonNames = {
    "нет значения",      "не число",           "вне диапазона",
    "не то число полей", "кавычка не закрыта", "строка слишком длинная",
};

void append_with_point(std::string& out, std::string_view number, char point) {
    const std::size_t from = out.size();
    out.append(number);
    if (point != '.')
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '.', point);
}

// Text collected and written out in whole rows.
class RowBuffer {
public:
    explicit RowBuffer(ByteSink* sink) : sink_(sink) {}

    std::string& text() { return text_; }

    // The row appended since the last call is complete: write out what came before it when the
    // buffer is full.
    void row_done() {
        if (text_.size() > kOutputChunk && row_start_ > 0) {
            sink_->write(std::string_view(text_).substr(0, row_start_));
            text_.erase(0, row_start_);
        }
        if (text_.size() >= kOutputChunk) flush();
        row_start_ = text_.size();
    }

    void flush() {
        if (!text_.empty()) sink_->write(text_);
        text_.clear();
        row_start_ = 0;
    }

private:
    ByteSink* sink_;
    std::string text_;
    std::size_t row_start_ = 0;
};

class TableRun {
public:
    TableRun(ByteSink& out, ByteSink& errors, const TableOptions& options, ByteSink* rejects)
        : out_(&out), errors_(errors), options_(options) {
        if (rejects != nullptr) rejects_.emplace(rejects);
    }

    // The header, before the first row (or at the end of an input without rows).
    void start(const TableLayout& layout, const std::string& header_line) {
        if (writer_) return;
        format_ = &layout.format;
        header_line_ = &header_line;
        writer_ = make_table_writer(layout.format);
        if (layout.format.byte_order_mark) out_.text() += "\xEF\xBB\xBF";
        std::vector<std::string_view> names(layout.names.begin(), layout.names.end());
        names.push_back(kFluxColumn);
        if (options_.full) {
            for (const QuantityRow& quantity : kQuantityRows)
                names.push_back(quantity.name);
        }
        writer_->append_row(out_.text(), names);
        out_.row_done();
    }

    void row(const TableRow& row) {
        ++read_;
        const bool gap =
            !row.problems.empty() && options_.missing == TableOptions::Missing::Empty &&
            std::all_of(row.problems.begin(), row.problems.end(),
                        [](const RowProblem& p) { return p.reason == RowReason::Missing; });
        if (gap) {
            ++gaps_;
        } else if (!row.problems.empty()) {
            refuse(row);
        } else {
            ++computed_;
        }
        fields_ = row.fields;
        numbers_.clear();
        const char point = format_->written_decimal();
        std::size_t flux_end = 0;
        std::array<std::size_t, kQuantityRows.size()> ends{};
        if (row.entries) {
            const Quantities q = compute_effective_radiation(*row.entries);
            char flux[kTwoDecimalsRoom];
            const char* flux_text_end = format_two_decimals(flux, q.F0);
            append_with_point(
                numbers_, std::string_view(flux, static_cast<std::size_t>(flux_text_end - flux)),
                point);
            flux_end = numbers_.size();
            if (options_.full) {
                for (std::size_t k = 0; k < kQuantityRows.size(); ++k) {
                    char buffer[32];
                    const char* end = format_significant_17(buffer, buffer + sizeof buffer,
                                                            q.*kQuantityRows[k].value);
                    append_with_point(
                        numbers_, std::string_view(buffer, static_cast<std::size_t>(end - buffer)),
                        point);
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
        writer_->append_row(out_.text(), fields_);
        out_.row_done();
    }

    // A message: the rows before it go out first, for a reader who sees both streams.
    void say(const std::string& message) {
        out_.flush();
        errors_.write("effrad: " + message + "\n");
    }

    // The summary of a run with refused rows or gaps.
    void summarize(std::string_view name) {
        if (refused_ == 0 && gaps_ == 0) return;
        std::string line = escaped_text(name) + ": строк прочитано " + std::to_string(read_) +
                           ", вычислено " + std::to_string(computed_);
        if (gaps_ > 0) line += ", с пропусками (пустой F) " + std::to_string(gaps_);
        line += ", отклонено " + std::to_string(refused_);
        std::string reasons;
        for (std::size_t r = 0; r < kRowReasons; ++r) {
            if (by_reason_[r] == 0) continue;
            reasons += (reasons.empty() ? ": " : ", ") + std::string(kReasonNames[r]) + " " +
                       std::to_string(by_reason_[r]);
            if (by_reason_[r] > kMessagesPerReason) {
                reasons += " (названы первые " + std::to_string(kMessagesPerReason) + ", и ещё " +
                           std::to_string(by_reason_[r] - kMessagesPerReason) +
                           " строк с той же ошибкой)";
            }
        }
        say(line + reasons);
    }

    void flush() {
        out_.flush();
        if (rejects_) rejects_->flush();
    }

    bool failed() const { return refused_ > 0; }

private:
    void refuse(const TableRow& row) {
        ++refused_;
        std::array<bool, kRowReasons> seen{};
        const bool gaps_allowed = options_.missing == TableOptions::Missing::Empty;
        for (const RowProblem& problem : row.problems) {
            if (gaps_allowed && problem.reason == RowReason::Missing) continue;  // not refused
            const auto r = static_cast<std::size_t>(problem.reason);
            if (!seen[r]) {
                seen[r] = true;
                ++by_reason_[r];
            }
            if (by_reason_[r] <= kMessagesPerReason) say(problem.text);
        }
        // The line as it came, for the user to mend and run again (a line too long is not kept).
        if (!rejects_ || row.original.empty()) return;
        if (!rejects_started_) {
            rejects_started_ = true;
            rejects_->text() += *header_line_;
        }
        rejects_->text() += row.original;
        rejects_->row_done();
    }

    RowBuffer out_;
    std::optional<RowBuffer> rejects_;
    ByteSink& errors_;
    const TableOptions& options_;
    const TableFormat* format_ = nullptr;
    const std::string* header_line_ = nullptr;
    std::unique_ptr<TableWriter> writer_;
    std::string numbers_;
    std::vector<std::string_view> fields_;
    std::size_t read_ = 0, computed_ = 0, refused_ = 0, gaps_ = 0;
    std::array<std::size_t, kRowReasons> by_reason_{};
    bool rejects_started_ = false;
};

}  // namespace

ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options, ByteSink* rejects) {
    TableReader reader(in, TableInput{options.columns, options.encoding, options.header,
                                      options.skip, options.output, options.terminal});
    TableRun run(out, errors, options, rejects);
    try {
        while (const TableRow* row = reader.next()) {
            run.start(reader.layout(), reader.header_line());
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
    run.start(reader.layout(), reader.header_line());
    run.flush();
    run.summarize(name);
    return run.failed() ? ExitStatus::ValueRefused : ExitStatus::Done;
}

}  // namespace effrad
