#include "table/table_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "entries/entry_table.h"
#include "model/arithmetic.h"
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

// Appends what is written to it to a string, and where each write ended.
class PieceSink final : public ByteSink {
public:
    void write(std::string_view bytes) override {
        text.append(bytes);
        ends.push_back(text.size());
    }
    std::string text;
    std::vector<std::size_t> ends;
};

// What the rows of a chunk of the table came to, computed apart (--threads): what the run of the
// whole table writes, says and counts for them, but for how many messages of each reason were
// said before.
struct TablePiece final : ChunkResult {
    struct Message {
        std::size_t at;      // where in `out` it comes
        std::size_t reason;  // a RowReason
        std::size_t count;   // the rows of its reason in the chunk so far, its own included
        std::string text;
    };
    PieceSink out;
    std::vector<std::size_t> row_ends;  // in `out`, each row's
    PieceSink rejects;  // the original lines of the refused rows, without the header
    std::vector<Message> messages;
    std::size_t read = 0, computed = 0, refused = 0, gaps = 0;
    std::array<std::size_t, kRowReasons> by_reason{};
    std::string refusal;  // the reader's refusal, ending the table there

    // Empty again, keeping the room.
    void clear() {
        out.text.clear();
        out.ends.clear();
        row_ends.clear();
        rejects.text.clear();
        rejects.ends.clear();
        messages.clear();
        read = computed = refused = gaps = 0;
        by_reason = {};
        refusal.clear();
    }
};

class TableRun {
public:
    TableRun(ByteSink& out, ByteSink& errors, const TableOptions& options, ByteSink* rejects)
        : out_(&out), rejects_sink_(rejects), errors_(errors), options_(options) {
        if (rejects != nullptr) rejects_.emplace(rejects);
    }
    // The rows of a chunk, into `piece`.
    TableRun(TablePiece& piece, const TableOptions& options, bool rejects)
        : TableRun(piece.out, piece.out, options, rejects ? &piece.rejects : nullptr) {
        piece_ = &piece;
        rejects_started_ = true;  // the whole table's run writes the header
    }

    // The rows of `reader` come here: it hands over the rows too long to keep as it reads them
    // (with rejects), and tells before it reads on, when the rows kept as views of its buffer go
    // out.
    void follow(TableReader& reader) {
        reader.set_long_rows(rejects_ ? &long_rows_ : nullptr);
        reader.set_before_read(&before_read_);
    }

    // The header, before the first row (or at the end of an input without rows).
    void start(const TableLayout& layout, const std::string& header_line) {
        if (writer_) return;
        resume(layout, header_line);
        if (layout.format.byte_order_mark) out_.text() += "\xEF\xBB\xBF";
        std::vector<std::string_view> names(layout.names.begin(), layout.names.end());
        names.push_back(kFluxColumn);
        if (options_.full) {
            for (const QuantityRow& quantity : kQuantityRows)
                names.push_back(quantity.name);
        }
        writer_->append_row(out_.text(), names, {});
        out_.row_done();
    }

    // Rows after those whose header another run wrote.
    void resume(const TableLayout& layout, const std::string& header_line) {
        format_ = &layout.format;
        header_line_ = &header_line;
        writer_ = make_table_writer(layout.format);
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
        if (!blocks_) {
            compute_and_write(row);
        } else if (!staged_rows_.empty() || !write_settled(row)) {
            stage(row);
        }
    }

    // A message: the rows before it go out first, for a reader who sees both streams.
    void say(const std::string& message, std::size_t reason = kRowReasons) {
        write_staged();
        out_.flush();
        if (piece_ != nullptr) {
            piece_->messages.push_back({piece_->out.text.size(), reason,
                                        reason < kRowReasons ? by_reason_[reason] : 0, message});
            return;
        }
        errors_.write("effrad: " + message + "\n");
    }

    // The rows of a chunk computed apart: written, said and counted as if computed here.
    void absorb(const TablePiece& piece) {
        write_staged();
        auto message = piece.messages.begin();
        const auto say_to = [&](std::size_t to) {  // the messages before the row at `to`
            for (; message != piece.messages.end() && message->at <= to; ++message) {
                if (by_reason_[message->reason] + message->count <= kMessagesPerReason) {
                    say(message->text);
                }
            }
        };
        // The rows in runs, each up to the next message and as long as the buffer takes before
        // it is written out: the pieces written are those of the rows one by one.
        const std::vector<std::size_t>& ends = piece.row_ends;
        std::size_t from = 0;
        for (std::size_t i = 0; i < ends.size();) {
            say_to(from);
            const std::size_t next_message = message != piece.messages.end()
                                                 ? message->at
                                                 : std::numeric_limits<std::size_t>::max();
            const std::size_t held = out_.text().size();
            const std::size_t room = held < kOutputChunk ? kOutputChunk - held : 0;
            std::size_t j = i + 1;
            while (j < ends.size() && ends[j - 1] < next_message && ends[j] - from <= room)
                ++j;
            out_.text().append(piece.out.text, from, ends[j - 1] - from);
            out_.row_done();
            from = ends[j - 1];
            i = j;
        }
        say_to(from);
        if (rejects_ && !piece.rejects.text.empty()) {
            start_rejects();
            from = 0;
            for (const std::size_t rows_end : piece.rejects.ends) {  // whole rows each
                rejects_->text().append(piece.rejects.text, from, rows_end - from);
                rejects_->row_done();
                from = rows_end;
            }
        }
        read_ += piece.read;
        computed_ += piece.computed;
        refused_ += piece.refused;
        gaps_ += piece.gaps;
        for (std::size_t r = 0; r < kRowReasons; ++r)
            by_reason_[r] += piece.by_reason[r];
    }

    // A chunk's rows are all in: its counts go with them.
    void end_piece() {
        flush();
        piece_->read = read_;
        piece_->computed = computed_;
        piece_->refused = refused_;
        piece_->gaps = gaps_;
        piece_->by_reason = by_reason_;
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
        write_staged();
        out_.flush();
        if (rejects_) rejects_->flush();
    }

    bool failed() const { return refused_ > 0; }

private:
    // A row computed on its own and written out.
    void compute_and_write(const TableRow& row) {
        std::optional<Quantities> q;
        if (row.entries) q = compute_effective_radiation(*row.entries);
        write_row(row.fields, q ? &*q : nullptr);
    }

    // Without --full only F's two decimals are written, and the software arithmetic's exact F0
    // matters only where a rounding boundary of them lies within reach of F0 computed in double
    // arithmetic: a row whose F those settle is written at once, as is a row without results.
    // False, writing nothing, for a row that needs the exact F0.
    bool write_settled(const TableRow& row) {
        if (options_.full) return false;
        if (!row.entries) {
            write_row(row.fields, nullptr);
            return true;
        }
        const FluxEstimate estimate = estimate_flux(*row.entries);
        if (!two_decimals_settled(estimate.F0, estimate.bound)) return false;
        Quantities shown;  // of which only F0 is written
        shown.F0 = estimate.F0;
        write_row(row.fields, &shown);
        return true;
    }

    // A row's fields and its results (nullptr: none), written out.
    void write_row(std::span<const std::string_view> fields, const Quantities* q) {
        const char point = format_->written_decimal();
        const char separator = format_->out_separator;
        // F and, with --full, the quantities, each after a separator; where each ends.
        std::array<std::size_t, 1 + kQuantityRows.size()> ends{};
        char* at = results_.data();
        *at++ = separator;
        if (q != nullptr) {
            char* const flux = at;
            at = format_two_decimals(at, q->F0);
            if (point != '.') std::replace(flux, at, '.', point);
        }
        ends[0] = static_cast<std::size_t>(at - results_.data());
        std::size_t count = 1;
        if (options_.full) {
            for (std::size_t k = 0; k < kQuantityRows.size(); ++k) {
                *at++ = separator;
                if (q != nullptr) at = format_significant_17(at, q->*kQuantityRows[k].value, point);
                ends[count++] = static_cast<std::size_t>(at - results_.data());
            }
        }
        const std::string_view results(results_.data(), ends[count - 1]);
        // Their text is digits, a sign, an exponent and the decimal mark (or inf, nan): nothing
        // any format escapes, nor quotes but a decimal mark that is CSV's separator. As they
        // are, after the row's fields (not copied among them).
        if (!format_->csv || separator != point) {
            writer_->append_row(out_.text(), fields, results);
        } else {
            fields_.assign(fields.begin(), fields.end());
            std::size_t from = 0;
            for (std::size_t k = 0; k < count; ++k) {
                fields_.push_back(results.substr(from + 1, ends[k] - from - 1));
                from = ends[k];
            }
            writer_->append_row(out_.text(), fields_, {});
        }
        out_.row_done();
        if (piece_ != nullptr)
            piece_->row_ends.push_back(piece_->out.text.size() + out_.text().size());
    }

    // A row kept until a block of rows is computed at once. Fields that lie in the reader's
    // buffer stay there until it reads on, and the rows kept are written out before it does
    // (before_read): they are kept as views. Others (a record of several lines, a line decoded
    // from its encoding, quoted fields) are copied.
    void stage(const TableRow& row) {
        // The fields mostly lie in the line as it came, one after another: viewed there, or else
        // copied in one piece.
        const auto line = reinterpret_cast<std::uintptr_t>(row.original.data());
        std::uintptr_t low = UINTPTR_MAX;
        std::uintptr_t high = 0;
        std::size_t size = 0;
        for (const std::string_view field : row.fields) {
            if (field.empty()) continue;
            const auto at = reinterpret_cast<std::uintptr_t>(field.data());
            low = std::min(low, at);
            high = std::max(high, at + field.size());
            size += field.size();
        }
        const bool whole = size > 0 && low >= line && high <= line + row.original.size();
        if (whole && row.buffered) {
            staged_fields_.insert(staged_fields_.end(), row.fields.begin(), row.fields.end());
            end_stage(row);
            return;
        }
        const std::size_t span = whole ? high - low : 0;
        const std::size_t room = whole ? span : size;
        if (staged_bytes_ + room > kStagedBytes) {
            write_staged();
            if (room > kStagedBytes) {  // a row too long to keep: alone
                compute_and_write(row);
                return;
            }
        }
        char* const to = staged_text_.get() + staged_bytes_;
        if (whole) std::memcpy(to, row.original.data() + (low - line), span);
        std::size_t next = 0;  // where the next field goes, copied apart
        for (const std::string_view field : row.fields) {
            if (field.empty()) {
                staged_fields_.emplace_back();
            } else if (whole) {
                staged_fields_.emplace_back(
                    to + (reinterpret_cast<std::uintptr_t>(field.data()) - low), field.size());
            } else {
                std::memcpy(to + next, field.data(), field.size());
                staged_fields_.emplace_back(to + next, field.size());
                next += field.size();
            }
        }
        staged_bytes_ += room;
        end_stage(row);
    }

    // The row's entries and its end kept after its fields.
    void end_stage(const TableRow& row) {
        std::size_t entries = kNoEntries;
        if (row.entries) {
            entries = staged_entries_.size();
            staged_entries_.push_back(*row.entries);
        }
        staged_rows_.push_back({staged_fields_.size(), entries});
        if (staged_rows_.size() == kStagedRows) write_staged();
    }

    // The rows kept, computed together and written out in their order.
    void write_staged() {
        if (staged_rows_.empty()) return;
        staged_quantities_.resize(staged_entries_.size());
        compute_effective_radiation(staged_entries_, staged_quantities_);
        const std::span<const std::string_view> fields = staged_fields_;
        std::size_t from = 0;
        for (const StagedRow& staged : staged_rows_) {
            write_row(fields.subspan(from, staged.fields_end - from),
                      staged.entries == kNoEntries ? nullptr : &staged_quantities_[staged.entries]);
            from = staged.fields_end;
        }
        staged_bytes_ = 0;
        staged_fields_.clear();
        staged_rows_.clear();
        staged_entries_.clear();
    }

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
            if (by_reason_[r] <= kMessagesPerReason) say(problem.text, r);
        }
        // The line as it came, for the user to mend and run again. A row too long to keep went
        // there as it was read (follow()).
        if (!rejects_ || row.original.empty()) return;
        start_rejects();
        rejects_->text() += row.original;
        rejects_->row_done();
    }

    void start_rejects() {
        if (rejects_started_) return;
        rejects_started_ = true;
        if (header_line_ != nullptr) rejects_->text() += *header_line_;
    }

    // A row too long to keep, piece by piece, after the rejects before it.
    class LongRows final : public ByteSink {
    public:
        explicit LongRows(TableRun& run) : run_(run) {}
        void write(std::string_view bytes) override {
            run_.start_rejects();
            run_.rejects_->flush();
            run_.rejects_sink_->write(bytes);
        }

    private:
        TableRun& run_;
    };

    // Before a reader reads on: the rows kept as views of its buffer are written out.
    class StagedOut final : public BeforeRead {
    public:
        explicit StagedOut(TableRun& run) : run_(run) {}
        void before_read() override { run_.write_staged(); }

    private:
        TableRun& run_;
    };

    RowBuffer out_;
    std::optional<RowBuffer> rejects_;
    ByteSink* rejects_sink_;
    LongRows long_rows_{*this};
    StagedOut before_read_{*this};
    ByteSink& errors_;
    const TableOptions& options_;
    const TableFormat* format_ = nullptr;
    const std::string* header_line_ = nullptr;
    std::unique_ptr<TableWriter> writer_;
    // A row's F and --full's quantities, each after a separator, with the room their formatting
    // needs.
    std::array<char, 1 + kTwoDecimalsRoom + kQuantityRows.size() * (1 + kSignificant17Room)>
        results_{};
    std::vector<std::string_view> fields_;
    // With the software arithmetic rows are computed a block at a time, over its vector lanes
    // (several times faster than one at a time); the x87 unit gains nothing from it.
    bool blocks_ = !computes_with_x87();
    static constexpr std::size_t kStagedRows = 256;
    static constexpr std::size_t kStagedBytes = std::size_t{64} * 1024;
    static constexpr std::size_t kNoEntries = static_cast<std::size_t>(-1);
    struct StagedRow {
        std::size_t fields_end;  // in staged_fields_, after its last field
        std::size_t entries;     // in staged_entries_, kNoEntries without
    };
    // The kept rows' bytes: never moved while rows are kept, so that their fields can be views.
    std::unique_ptr<char[]> staged_text_ = std::make_unique<char[]>(blocks_ ? kStagedBytes : 0);
    std::size_t staged_bytes_ = 0;
    std::vector<std::string_view> staged_fields_;  // of every row kept, one after another
    std::vector<StagedRow> staged_rows_;
    std::vector<Entries> staged_entries_;
    std::vector<Quantities> staged_quantities_;
    std::size_t read_ = 0, computed_ = 0, refused_ = 0, gaps_ = 0;
    std::array<std::size_t, kRowReasons> by_reason_{};
    bool rejects_started_ = false;
    TablePiece* piece_ = nullptr;  // a chunk's run: messages are kept there
};

// The rows of a chunk after the `head`'s rows, which settled the table, into `result`.
void compute_chunk(const TableChunk& chunk, const TableReader& head, const TableOptions& options,
                   bool rejects, std::unique_ptr<ChunkResult>& result) {
    if (!result) result = std::make_unique<TablePiece>();
    auto* const piece = static_cast<TablePiece*>(result.get());
    piece->clear();
    // Room for rows about as long as the lines read, and what they gain, at once.
    piece->out.text.reserve(chunk.bytes.size() + chunk.bytes.size() / 2);
    TableReader reader(std::string_view(chunk.bytes), head, chunk.line, chunk.offset);
    TableRun run(*piece, options, rejects);
    run.resume(reader.layout(), reader.header_line());
    run.follow(reader);
    while (const TableRow* row = reader.next())
        run.row(*row);
    piece->refusal = reader.refusal();
    run.end_piece();
}

}  // namespace

ExitStatus run_table(ByteSource& in, std::string_view name, ByteSink& out, ByteSink& errors,
                     const TableOptions& options, ByteSink* rejects) {
    // With threads, the bytes the first rows' reader reads ahead are kept for the chunks.
    std::optional<RecordingSource> recorded;
    if (options.threads > 1) recorded.emplace(in);
    TableReader head(recorded ? static_cast<ByteSource&>(*recorded) : in,
                     TableInput{options.columns, options.encoding, options.header, options.skip,
                                options.output, options.terminal});
    TableReader* reader = &head;
    std::unique_ptr<RestSource> rest_source;  // after chunks, what is read in order
    std::string rest_bytes;
    std::unique_ptr<TableReader> rest;
    std::string refusal;
    TableRun run(out, errors, options, rejects);
    run.follow(head);
    try {
        while (const TableRow* row = reader->next()) {
            run.start(reader->layout(), reader->header_line());
            if (!row->header) run.row(*row);
            if (reader->will_read()) run.flush();  // shown before the program waits for more
            if (reader != &head || !recorded || !recorded->keeping()) continue;
            if (!head.settled()) {
                recorded->forget_before(head.offset());
                continue;
            }
            // The rest in chunks of whole records, computed on the threads.
            ChunkSplitter splitter(recorded->input(), recorded->from(head.offset()), head.line(),
                                   head.offset(), head.layout().format, options.chunk_bytes);
            const auto read = compute_in_order(
                splitter, options.threads,
                [&](const TableChunk& chunk, std::unique_ptr<ChunkResult>& result) {
                    compute_chunk(chunk, head, options, rejects != nullptr, result);
                },
                [&](ChunkResult& result) {
                    const auto& piece = static_cast<const TablePiece&>(result);
                    run.absorb(piece);
                    refusal = piece.refusal;
                    return refusal.empty();
                });
            if (read != ChunkSplitter::Next::Rest) break;
            // What cannot be cut into chunks (a record too long for one, the input's failure).
            rest_bytes = splitter.rest();
            rest_source =
                std::make_unique<RestSource>(rest_bytes, splitter.failure(), &recorded->input());
            rest = std::make_unique<TableReader>(*rest_source, head, splitter.line(),
                                                 splitter.offset());
            run.follow(*rest);
            reader = rest.get();
        }
    } catch (const ReadError& error) {
        run.flush();
        errors.write("effrad: " + escaped_text(name) + ": " + escaped_text(error.what()) + "\n");
        return ExitStatus::CannotRead;
    }
    if (refusal.empty()) refusal = reader->refusal();
    if (!refusal.empty()) {
        run.flush();
        errors.write("effrad: " + escaped_text(name) + ": " + refusal + "\n");
        return ExitStatus::CannotRead;
    }
    run.start(reader->layout(), reader->header_line());
    run.flush();
    run.summarize(name);
    return run.failed() ? ExitStatus::ValueRefused : ExitStatus::Done;
}

}  // namespace effrad
