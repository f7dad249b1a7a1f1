// The shared test data of tests/data, read once for every C++ test, fuzz target and tool: the
// entries whose flux hangs on the last bit of the extended arithmetic, and the worked examples.
// Never copy them into a test: add a row to the file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/effective_radiation.h"
#include "test_data_files.h"

namespace effrad::test_support {

// The rows of a comma-separated file of tests/data, split into fields: comment lines (#) and
// empty lines left out, the header first.
inline std::vector<std::vector<std::string_view>> data_rows(std::string_view text) {
    std::vector<std::vector<std::string_view>> rows;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> fields;
        for (;;) {
            const std::size_t comma = line.find(',');
            fields.push_back(line.substr(0, comma));
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// A decimal number of a data file; a field that is not one whole stops the program, since the
// file is broken.
inline double data_number(std::string_view field) {
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) std::abort();
    return value;
}

// The first six fields of a row as entries: T, Td, n, lat, T0, eps.
inline Entries data_entries(const std::vector<std::string_view>& fields) {
    if (fields.size() < 6) std::abort();
    Entries e;
    e.T = data_number(fields[0]);
    e.TD = data_number(fields[1]);
    e.N = data_number(fields[2]);
    e.GS = static_cast<std::int16_t>(data_number(fields[3]));
    e.T0 = data_number(fields[4]);
    e.D = data_number(fields[5]);
    return e;
}

// tests/data/sensitive_entries.csv: admissible entries whose flux depends on the x87 extended
// arithmetic to the last bit.
inline std::vector<Entries> sensitive_data_entries() {
    std::vector<Entries> entries;
    for (const auto& fields : data_rows(files::kSensitiveEntriesCsv))
        entries.push_back(data_entries(fields));
    return entries;
}

// A row of tests/data/worked_examples.csv.
struct WorkedExample {
    std::array<std::string_view, 6> typed;  // the entries as typed: T, Td, n, lat, T0, eps
    Entries entries;
    Quantities quantities;   // each as the double it is stored in
    std::string_view shown;  // the flux as shown, without the leading blanks: "95.78"
};

inline const std::vector<WorkedExample>& worked_examples() {
    static const std::vector<WorkedExample> examples = [] {
        std::vector<WorkedExample> rows;
        const auto table = data_rows(files::kWorkedExamplesCsv);
        for (std::size_t i = 1; i < table.size(); ++i) {  // after the header
            const auto& f = table[i];
            if (f.size() != 13) std::abort();
            WorkedExample ex;
            for (std::size_t k = 0; k < ex.typed.size(); ++k)
                ex.typed[k] = f[k];
            ex.entries = data_entries(f);
            ex.quantities = {data_number(f[6]), data_number(f[7]),  data_number(f[8]),
                             data_number(f[9]), data_number(f[10]), data_number(f[11])};
            ex.shown = f[12];
            rows.push_back(ex);
        }
        return rows;
    }();
    return examples;
}

}  // namespace effrad::test_support
