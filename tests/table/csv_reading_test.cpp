// The table's output read back by Python's csv module, a reader written apart from ours: each row
// is the input's row, as the same module reads the input, followed by the columns the program adds.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/effective_radiation.h"
#include "support/memory_streams.h"
#include "table/table_run.h"
#include "text/fixed_point.h"

namespace effrad {
namespace {

constexpr const char* kReader = R"(
import csv, json, sys
source, result, encoding, separator, out_separator, answer = sys.argv[1:]
with open(source, newline='', encoding=encoding) as f:
    rows = list(csv.reader(f, delimiter=separator))
with open(result, newline='', encoding='utf-8-sig') as f:
    written = list(csv.reader(f, delimiter=out_separator))
with open(answer, 'w', encoding='utf-8') as f:
    try:
        assert len(rows) == len(written), (rows, written)
        for row, out in zip(rows, written):
            assert out[:len(row)] == row, (row, out)
        print(json.dumps([out[len(rows[0]):] for out in written], ensure_ascii=False), file=f)
    except AssertionError as e:
        print(repr(e), file=f)
)";

struct Temporary {
    explicit Temporary(const std::string& bytes) {
        char name[] = "/tmp/effrad-csv-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path = name;
        close(fd);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~Temporary() { static_cast<void>(std::remove(path.c_str())); }
    std::string path;
};

// What `script` writes to the file named by its last argument; or what went wrong.
std::string python_answer(const char* script_text, std::vector<std::string> arguments) {
    const Temporary script(script_text), answer("");
    arguments.insert(arguments.begin(), {"/usr/bin/python3", script.path});
    arguments.push_back(answer.path);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream reply(answer.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(reply), {});
}

// The added columns as Python reads them, as JSON; or what went wrong.
std::string read_back(const std::string& input, const TableOptions& options, const char* encoding,
                      const char* separator, const char* out_separator) {
    test_support::MemorySource in(input, 4096);
    test_support::MemorySink out, errors;
    static_cast<void>(run_table(in, "obs.csv", out, errors, options));
    const Temporary source(input), result(out.text);
    return python_answer(kReader, {source.path, result.path, encoding, separator, out_separator});
}

// A Russian Excel export: Windows-1251, ';', decimal commas, quoted station names, gaps. The
// names are Станция, Москва; ВДНХ and Обнинск "Ю".
const std::string kExcelExport =
    "\xd1\xf2\xe0\xed\xf6\xe8\xff;T;Td;n;lat;T0;eps\r\n"
    "\"\xcc\xee\xf1\xea\xe2\xe0; \xc2\xc4\xcd\xd5\";-5,2;-9,8;0,3;55,75;-7,5;0,95\r\n"
    "\"\xce\xe1\xed\xe8\xed\xf1\xea \"\"\xde\"\"\";-4,8;NA;0,6;55;-6,9;0,95\r\n"
    "27612;-4,8;-9,1;0,6;-33,9;-6,9;0,95\r\n";

TEST(CsvReading, ExcelOutputOfARussianExportReadsBackAsItsInput) {
    TableOptions options;
    options.encoding = TextEncoding::Cp1251;
    options.output = TableOptions::Output::Excel;
    options.missing = TableOptions::Missing::Empty;
    // -33.9 degrees stands for the band of 33.
    std::string southern =
        format_fixed(compute_effective_radiation({-4.8, -9.1, 0.6, 33, -6.9, 0.95}).F0, 0, 2);
    std::replace(southern.begin(), southern.end(), '.', ',');
    EXPECT_EQ(read_back(kExcelExport, options, "cp1251", ";", ";"),
              "[[\"F\"], [\"73,49\"], [\"\"], [\"" + southern + "\"]]\n");
}

TEST(CsvReading, CsvOutputWithCommasReadsBackAsItsInput) {
    TableOptions options;
    options.encoding = TextEncoding::Cp1251;
    options.output = TableOptions::Output::Csv;
    options.full = true;
    const std::string answer = read_back(kExcelExport, options, "cp1251", ";", ",");
    EXPECT_TRUE(
        answer.starts_with("[[\"F\", \"F1\", \"KT\", \"KV\", \"COB\", \"KOB\", \"F0\"], "
                           "[\"73,49\", \""))
        << answer;
    EXPECT_NE(answer.find("[\"\", \"\", \"\", \"\", \"\", \"\", \"\"]"), std::string::npos)
        << answer;
}

TEST(CsvReading, QuotesBlanksAndLineEndsInQuotesReadAsPythonReadsThem) {
    const std::string input =
        "station,T,Td,n,lat,T0,eps,note\n"
        "Big \"Creek\" Rd,20,10,0.5,45,25,0.95,\"quoted\" name\n"
        " padded ,20,10,0.5,45,25,0.95,\"a,\"\"b\"\"\"\n"
        "#1,20,10,0.5,45,25,0.95,\n"
        "\"Москва\r\nВДНХ\",20,10,0.5,45,25,0.95,\"two\n\nends\"\r\n"
        "\"Обнинск\rЮ\",20,10,0.5,45,25,0.95,\n";
    EXPECT_EQ(read_back(input, TableOptions{}, "utf-8", ",", ","),
              "[[\"F\"], [\"95.78\"], [\"95.78\"], [\"95.78\"], [\"95.78\"], [\"95.78\"]]\n");
}

// The rejects file as Python's csv module reads it: the input's header and its refused records,
// the ones far too long to keep in memory among them, field for field.
TEST(CsvReading, RejectsReadBackAsTheRefusedRowsOfTheInput) {
    constexpr const char* kRejectsReader = R"(
import csv, sys
csv.field_size_limit(sys.maxsize)
source, rejects, answer = sys.argv[1:]
with open(source, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
with open(rejects, newline='', encoding='utf-8') as f:
    refused = list(csv.reader(f))
wanted = [rows[0]] + [row for row in rows[1:] if not row[0].startswith('good')]
with open(answer, 'w', encoding='utf-8') as f:
    print('same' if refused == wanted else repr((len(refused), len(wanted))), file=f)
)";
    const std::string values = ",20,10,0.5,45,25,0.95";
    const std::string long_name =
        std::string("\"") + std::string(std::size_t{200} * 1024, 'L') + " \"\"Long\"\"\"";
    const std::string long_record = std::string("\"Москва\n") + std::string(40000, 'a') + "\r\n" +
                                    std::string(40000, 'b') + "\"";
    const std::string input = "station,T,Td,n,lat,T0,eps\r\ngood 1" + values + "\r\n" + long_name +
                              values + "\r\ngood 2" + values + "\r\n" + long_record + values +
                              "\nbad,20,10,x,45,25,0.95\r\ngood 3" + values + "\r\n";
    test_support::MemorySource in(input, 4096);
    test_support::MemorySink out, errors, rejects;
    EXPECT_EQ(run_table(in, "obs.csv", out, errors, TableOptions{}, &rejects),
              ExitStatus::ValueRefused);
    const Temporary source(input), refused(rejects.text);
    EXPECT_EQ(python_answer(kRejectsReader, {source.path, refused.path}), "same\n");
}

// A row is written in one piece and searched once for what needs quoting: a separator, a quote or
// a line end at every place of a field across the 16-byte steps of that search, in the first
// column, the last, both, or none, must still read back as the input, in CSV and in Excel's ';'.
TEST(CsvReading, SpecialsAtEveryPlaceOfAFieldReadBackAsTheInput) {
    const auto quoted = [](const std::string& field) {
        if (field.find_first_of(",;\"\r\n") == std::string::npos) return field;
        std::string text = "\"";
        for (const char c : field)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        return text + "\"";
    };
    std::string input = "station,T,Td,n,lat,T0,eps,note\n";
    std::string expected = "[[\"F\"]";
    int row = 0;
    for (const char special : {',', ';', '"', '\n'}) {
        for (std::size_t at = 0; at < 34; ++at) {
            std::string field(34, 'a');
            field[at] = special;
            const std::string station = row % 3 == 1 ? "27612" : field;
            const std::string note = row % 3 == 0 ? "" : field.substr(at % 5);
            input += quoted(station) + ",20,10,0.5,45,25,0.95," + quoted(note) + "\n";
            expected += ", [\"95.78\"]";
            ++row;
        }
    }
    expected += "]\n";
    EXPECT_EQ(read_back(input, TableOptions{}, "utf-8", ",", ","), expected);
    TableOptions excel;
    excel.output = TableOptions::Output::Excel;
    std::string commas = expected;
    std::replace(commas.begin(), commas.end(), '.', ',');
    EXPECT_EQ(read_back(input, excel, "utf-8", ",", ";"), commas);
}

}  // namespace
}  // namespace effrad
