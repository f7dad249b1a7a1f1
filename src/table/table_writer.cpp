#include "table/table_writer.h"

namespace effrad {

namespace {

class TsvWriter final : public TableWriter {
public:
    explicit TsvWriter(std::string_view line_end) : line_end_(line_end) {}

    void append_row(std::string& out, std::span<const std::string_view> fields) const override {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += '\t';
            append_field(out, fields[i]);
        }
        out += line_end_;
    }

private:
    static bool starts_escape(char c) {
        return c == 't' || c == 'n' || c == 'r' || c == '\\' || c == '\t' || c == '\n' ||
               c == '\r';
    }

    static void append_field(std::string& out, std::string_view field) {
        std::size_t from = 0;
        for (std::size_t at = 0; at < field.size(); ++at) {
            const char c = field[at];
            const char* escape = c == '\t'   ? "\\t"
                                 : c == '\n' ? "\\n"
                                 : c == '\r' ? "\\r"
                                 : c == '\\' && at + 1 < field.size() && starts_escape(field[at + 1])
                                     ? "\\\\"
                                     : nullptr;
            if (escape == nullptr) continue;
            out.append(field.substr(from, at - from));
            out += escape;
            from = at + 1;
        }
        out.append(field.substr(from));
    }

    std::string_view line_end_;
};

class CsvWriter final : public TableWriter {
public:
    CsvWriter(char separator, std::string_view line_end)
        : separator_(separator), line_end_(line_end) {
        const char specials[] = {separator, '"', '\r', '\n'};
        specials_.assign(specials, sizeof specials);
    }

    void append_row(std::string& out, std::span<const std::string_view> fields) const override {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += separator_;
            const std::string_view field = fields[i];
            if (field.find_first_of(specials_) == std::string_view::npos) {
                out.append(field);
                continue;
            }
            out += '"';
            for (std::size_t at = 0; at < field.size();) {
                const auto quote = field.find('"', at);
                out.append(field.substr(at, quote - at));
                if (quote == std::string_view::npos) break;
                out += "\"\"";
                at = quote + 1;
            }
            out += '"';
        }
        out += line_end_;
    }

private:
    char separator_;
    std::string_view line_end_;
    std::string specials_;
};

}  // namespace

std::unique_ptr<TableWriter> make_table_writer(const TableFormat& format) {
    if (format.csv) return std::make_unique<CsvWriter>(format.out_separator, format.line_end);
    return std::make_unique<TsvWriter>(format.line_end);
}

}  // namespace effrad
