#include "table/table_writer.h"

#include "text/escape.h"

namespace effrad {

namespace {

class TsvWriter final : public TableWriter {
public:
    void append_row(std::string& out, std::span<const std::string_view> fields) const override {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += '\t';
            append_escaped(out, fields[i]);
        }
        out += '\n';
    }
};

class CsvWriter final : public TableWriter {
public:
    explicit CsvWriter(char separator) : separator_(separator) {}

    void append_row(std::string& out, std::span<const std::string_view> fields) const override {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += separator_;
            const std::string_view field = fields[i];
            const bool quoted = field.find(separator_) != std::string_view::npos ||
                                field.find('"') != std::string_view::npos ||
                                (!field.empty() && (field.front() == ' ' || field.back() == ' '));
            if (!quoted) {
                append_escaped(out, field);
                continue;
            }
            out += '"';
            for (std::size_t at = 0; at < field.size();) {
                const auto quote = field.find('"', at);
                append_escaped(out, field.substr(at, quote - at));
                if (quote == std::string_view::npos) break;
                out += "\"\"";
                at = quote + 1;
            }
            out += '"';
        }
        out += '\n';
    }

    char decimal_point() const override { return separator_ == ';' ? ',' : '.'; }

private:
    char separator_;
};

}  // namespace

std::unique_ptr<TableWriter> make_tsv_writer() {
    return std::make_unique<TsvWriter>();
}

std::unique_ptr<TableWriter> make_csv_writer(char separator) {
    return std::make_unique<CsvWriter>(separator);
}

}  // namespace effrad
