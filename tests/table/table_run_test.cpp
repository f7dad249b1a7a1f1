#include "table/table_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "model/effective_radiation.h"
#include "support/memory_streams.h"
#include "support/recording_console.h"

namespace effrad {
namespace {

using test_support::MemorySink;
using test_support::MemorySource;

struct Outcome {
    int status;
    std::string out;
    std::string errors;
    std::string rejects;
};

Outcome table(std::string_view input, const TableOptions& options, std::size_t piece = 4096) {
    MemorySource in(input, piece);
    MemorySink out, errors, rejects;
    const int status = exit_code(run_table(in, "obs.csv", out, errors, options, &rejects));
    return {status, out.text, errors.text, rejects.text};
}

Outcome table(std::string_view input, bool full = false, std::size_t piece = 4096) {
    TableOptions options;
    options.full = full;
    return table(input, options, piece);
}

// The number the dialogue's result line shows for one calculation.
std::string dialogue_result(const std::vector<std::string>& values) {
    test_support::RecordingConsole console;
    std::vector<std::string> lines = values;
    lines.push_back("n");
    test_support::ScriptedKeyboard keyboard(console, lines);
    Dialogue(console, keyboard).run();
    const std::string marker = "Поток эффективного излучетния F =";
    const auto at = console.transcript.find(marker);
    EXPECT_NE(at, std::string::npos);
    std::istringstream rest(console.transcript.substr(at + marker.size()));
    std::string number;
    rest >> number;
    return number;
}

// Each file in one layout, decided by its first line; comments and blank lines passed over.
TEST(Table, ReadsEveryLayout) {
    const struct {
        std::string_view input;
        std::string_view out;
    } cases[] = {
        {"# station 27612, January\n20,10,0.5,45,25,0.95\r\n\n   # indented\n50,-30,1,74,-50,0",
         "T,Td,n,lat,T0,eps,F\n20,10,0.5,45,25,0.95,95.78\n50,-30,1,74,-50,0,-0.00\n"},
        {"  -5\t-10   0.3 $3C\t-8 0.95  \n50 -30 1 74 -50 0\n",
         "T\tTd\tn\tlat\tT0\teps\tF\n-5\t-10\t0.3\t$3C\t-8\t0.95\t71.03\n"
         "50\t-30\t1\t74\t-50\t0\t-0.00\n"},
        // Blanks around a value are not part of it; the fields pass through as they were.
        {"10; 2; 0.0; 60; 12; 0.9\n", "T;Td;n;lat;T0;eps;F\n10; 2; 0.0; 60; 12; 0.9;92.22\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome got = table(c.input);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, c.out);
        EXPECT_EQ(got.errors, "");
    }
}

TEST(Table, RowsWithProblemsGetAnEmptyFluxAndAMessageAndTheRestGoesOn) {
    const Outcome got = table(
        "20 10 0.5 45 25 0.95\n"
        "T Td n lat T0 eps\n"  // a header only as the first line
        "20 1O 1.5 45 25 0.95\n"
        "20 10 0.5\n"
        "20 NA 0.5 45 25 0.95\n"
        "20 10 0.5 45 25 0.95 7\n"
        "10 2 0 60 12 0.9\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out,
              "T\tTd\tn\tlat\tT0\teps\tF\n"
              "20\t10\t0.5\t45\t25\t0.95\t95.78\n"
              "T\tTd\tn\tlat\tT0\teps\t\n"
              "20\t1O\t1.5\t45\t25\t0.95\t\n"
              "\t\t\t\t\t\t\n"  // the values cannot be placed: none is written
              "20\tNA\t0.5\t45\t25\t0.95\t\n"
              "\t\t\t\t\t\t\n"
              "10\t2\t0\t60\t12\t0.9\t92.22\n");
    EXPECT_EQ(got.errors,
              "effrad: строка 2, столбец 1 (T): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 2, столбец 2 (Td): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 2, столбец 3 (n): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 2, столбец 4 (lat): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 2, столбец 5 (T0): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 2, столбец 6 (eps): Ошибка при вводе данных. Нужно ввести число.\n"
              // Every refused value of a row is named, a letter O for a zero among them.
              "effrad: строка 3, столбец 2 (Td): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 3, столбец 3 (n): Степень облачности n должна находиться в "
              "диапазоне [0;1]\n"
              "effrad: строка 4: нужно 6 значений, найдено 3\n"
              "effrad: строка 5, столбец 2 (Td): нет значения\n"
              "effrad: строка 6: нужно 6 значений, найдено 7\n"
              // and at the end, what became of the rows
              "effrad: obs.csv: строк прочитано 7, вычислено 2, отклонено 5: нет значения 1, "
              "не число 2, вне диапазона 1, не то число полей 2\n");
}

TEST(Table, FullGivesEveryQuantityExactly) {
    const Outcome got = table("25 18 0.3 10 5 0.97\n", true);
    ASSERT_EQ(got.status, 0);
    std::istringstream lines(got.out);
    std::string header, row;
    std::getline(lines, header);
    std::getline(lines, row);
    EXPECT_EQ(header, "T\tTd\tn\tlat\tT0\teps\tF\tF1\tKT\tKV\tCOB\tKOB\tF0");
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');)
        fields.push_back(cell);
    ASSERT_EQ(fields.size(), 13u);
    const Quantities q = compute_effective_radiation({25.0, 18.0, 0.3, 10, 5.0, 0.97});
    const double expected[] = {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(fields[7 + i]);
        EXPECT_EQ(std::strtod(fields[7 + i].c_str(), nullptr),
                  expected[i]);  // 17 digits round-trip
    }
    EXPECT_EQ(fields[6], "-38.72");
}

// The same rows, typed into the dialogue and read as a table, give the same numbers.
TEST(Table, AgreesWithTheDialogue) {
    std::mt19937 random(2026);
    std::string input;
    std::vector<std::vector<std::string>> rows = {{"20", "10", "0.5", "45", "25", "0.95"},
                                                  {"-30", "50", "1", "90", "200", "1"},
                                                  {"20", "10", "0.4", "0", "25", "0.95"}};
    auto pick = [&](double lower, double upper, int decimals) {
        std::ostringstream text;
        text.precision(decimals);
        text << std::fixed << std::uniform_real_distribution<double>(lower, upper)(random);
        return text.str();
    };
    for (int i = 0; i < 40; ++i) {
        rows.push_back({pick(-30, 50, 2), pick(-30, 50, 2), pick(0, 1, 3),
                        std::to_string(std::uniform_int_distribution<int>(0, 90)(random)),
                        pick(-50, 200, 2), pick(0, 1, 3)});
    }
    for (const auto& row : rows) {
        for (const auto& value : row)
            input += value + " ";
        input += "\n";
    }
    const Outcome got = table(input);
    ASSERT_EQ(got.status, 0) << got.errors;
    std::istringstream lines(got.out);
    std::string line;
    std::getline(lines, line);  // the header
    for (const auto& row : rows) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), dialogue_result(row)) << line;
    }
}

TEST(Table, ReadingInAnyPiecesGivesTheSameAndLongLinesAreRefused) {
    std::string input = "20 10 0.5 45 25 0.95\n";
    input += std::string(70000, ' ') + "1\n";  // too long to keep, however it is cut
    input += "10 2 0 60 12 0.9";               // no line end at the end
    const Outcome whole = table(input, false, 1 << 20);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        const Outcome cut = table(input, false, piece);
        EXPECT_EQ(cut.out, whole.out);
        EXPECT_EQ(cut.errors, whole.errors);
    }
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.out,
              "T\tTd\tn\tlat\tT0\teps\tF\n"
              "20\t10\t0.5\t45\t25\t0.95\t95.78\n"
              "\t\t\t\t\t\t\n"
              "10\t2\t0\t60\t12\t0.9\t92.22\n");
    EXPECT_EQ(whole.errors,
              "effrad: строка 2: строка длиннее 65536 байт\n"
              "effrad: obs.csv: строк прочитано 3, вычислено 2, отклонено 1: "
              "строка слишком длинная 1\n");
    EXPECT_EQ(whole.rejects, "");  // only its start was kept: nothing to give back byte for byte
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

TEST(Table, AFailedReadIsAnErrorAfterTheRowsBeforeIt) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        MemorySource in("20 10 0.5 45 25 0.95\n10 2 0 6", piece, true);
        MemorySink out, errors;
        TableOptions options;
        EXPECT_EQ(run_table(in, "obs.txt", out, errors, options), ExitStatus::CannotRead);
        EXPECT_EQ(out.text, "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n");
        EXPECT_EQ(errors.text, "effrad: obs.txt: Input/output error\n");
    }
}

// Real data as researchers' files hold it: each case is a whole input, its output, messages and
// the refused rows given back.
TEST(Table, RealDataKeepsEveryRowInItsColumns) {
    struct Case {
        std::string_view name;
        std::string input;
        int status;
        std::string out;
        std::string errors;
        TableOptions options = {};
        std::string rejects = {};
    };
    TableOptions full;
    full.full = true;
    TableOptions tsv;
    tsv.output = TableOptions::Output::Tsv;
    TableOptions renamed;
    renamed.columns.aliases = {{"T", "temp"}, {"Td", "dew"}};
    const std::vector<Case> cases = {
        {"columns by name in any order, the others passed through, quotes as RFC 4180",
         "\xEF\xBB\xBFstation,date,eps,T,Td,n,lat,T0,note\n"
         "27612,2024-01-05,0.95,20,10,0.5,45,25,\"clear, calm\"\n"
         "\"Moscow \"\"VDNKh\"\"\",2024-01-06,0.95,20,10,1.5,45,25,\r\n",
         1,
         "station,date,eps,T,Td,n,lat,T0,note,F\n"
         "27612,2024-01-05,0.95,20,10,0.5,45,25,\"clear, calm\",95.78\n"
         "\"Moscow \"\"VDNKh\"\"\",2024-01-06,0.95,20,10,1.5,45,25,,\n",
         "effrad: строка 3, столбец 6 (n): Степень облачности n должна находиться в "
         "диапазоне [0;1]\n"
         "effrad: obs.csv: строк прочитано 2, вычислено 1, отклонено 1: вне диапазона 1\n",
         {},
         "\xEF\xBB\xBFstation,date,eps,T,Td,n,lat,T0,note\n"
         "\"Moscow \"\"VDNKh\"\"\",2024-01-06,0.95,20,10,1.5,45,25,\r\n"},
        {"a row that cannot be split keeps the columns its header places, from either end",
         "station,date,T,Td,n,lat,T0,eps,note\n"
         "27612,2024-01-05,20,10,0,5,45,25,0,95,\"gusts, fog\"\n"
         "27613,2024-01-05,20,10,0.5\n"
         "27614,\"2024-01-05,20,10\n",
         1,
         "station,date,T,Td,n,lat,T0,eps,note,F\n"
         "27612,2024-01-05,,,,,,,\"gusts, fog\",\n"
         "27613,2024-01-05,,,,,,,,\n"
         "27614,,,,,,,,,\n",
         "effrad: строка 2: нужно 9 значений, найдено 11; если в числах десятичная запятая, "
         "поля разделяются точкой с запятой\n"
         "effrad: строка 3: нужно 9 значений, найдено 5\n"
         "effrad: строка 4: кавычка не закрыта\n"
         "effrad: obs.csv: строк прочитано 3, вычислено 0, отклонено 3: не то число полей 2, "
         "кавычка не закрыта 1\n",
         {},
         "station,date,T,Td,n,lat,T0,eps,note\n"
         "27612,2024-01-05,20,10,0,5,45,25,0,95,\"gusts, fog\"\n"
         "27613,2024-01-05,20,10,0.5\n"
         "27614,\"2024-01-05,20,10\n"},
        {"--full: valid, refused and wrong-count rows have the same number of fields",
         "20 10 0.5 45 25 0.95\n20 10 0.5 45 25 7\n20 10\n", 1,
         "T\tTd\tn\tlat\tT0\teps\tF\tF1\tKT\tKV\tCOB\tKOB\tF0\n"
         "20\t10\t0.5\t45\t25\t0.95\t95.78\t418.73826858531606\t29.30743138007475\t"
         "0.20699999999999999\t0.69999999999999996\t0.82499999999999996\t95.776586237845478\n"
         "20\t10\t0.5\t45\t25\t7\t\t\t\t\t\t\t\n"
         "\t\t\t\t\t\t\t\t\t\t\t\t\n",
         "effrad: строка 2, столбец 6 (eps): d должна находиться в диапазоне [0;1]\n"
         "effrad: строка 3: нужно 6 значений, найдено 2\n"
         "effrad: obs.csv: строк прочитано 3, вычислено 1, отклонено 2: вне диапазона 1, "
         "не то число полей 1\n",
         full, "20 10 0.5 45 25 7\n20 10\n"},
        {"semicolons: decimal commas, in and out", "lat;T;Td;n;T0;eps\n45;20;10;0,5;25;0,95\n", 0,
         "lat;T;Td;n;T0;eps;F\n45;20;10;0,5;25;0,95;95,78\n", ""},
        {"decimal commas: the numbers written have them in TSV too, --full included",
         "20;10;0,5;45;25;0,95\n", 0,
         "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0,5\t45\t25\t0,95\t95,78\n", "", tsv},
        {"semicolons with decimal points: the numbers written have points",
         "20;10;0.5;45;25;0.95\n", 0, "T;Td;n;lat;T0;eps;F\n20;10;0.5;45;25;0.95;95.78\n", ""},
        {"a trailing separator is an empty field, never dropped to make the count match",
         "T,Td,n,lat,T0,eps,note\n20,10,0.5,45,25,0,0.95,\n", 1,
         "T,Td,n,lat,T0,eps,note,F\n,,,,,,,\n",
         "effrad: строка 2: нужно 7 значений, найдено 8; если в числах десятичная запятая, "
         "поля разделяются точкой с запятой\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: не то число полей 1\n",
         {}, "T,Td,n,lat,T0,eps,note\n20,10,0.5,45,25,0,0.95,\n"},
        {"a trailing separator in the header is a column with an empty name",
         "T;Td;n;lat;T0;eps;\n20;10;0,5;45;25;0,95;\n", 0,
         "T;Td;n;lat;T0;eps;;F\n20;10;0,5;45;25;0,95;;95,78\n", ""},
        {"--columns names the entries' columns",
         "Temp\tdew\tn\tlat\tT0\teps\n20\t10\t0.5\t45\t25\t0.95\n", 0,
         "Temp\tdew\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n", "", renamed},
        {"latitudes as data give them, missing values",
         "20 10 0.5 45.0 25 0.95\n20 10 0.5 55.75 25 0.95\n20 10 0.5 -55 25 0.95\n"
         "20 10 0.5 90.5 25 0.95\nNA N/A nan 45 25 0.95\n", 1,
         "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45.0\t25\t0.95\t95.78\n"
         "20\t10\t0.5\t55.75\t25\t0.95\t94.95\n20\t10\t0.5\t-55\t25\t0.95\t94.95\n"
         "20\t10\t0.5\t90.5\t25\t0.95\t\nNA\tN/A\tnan\t45\t25\t0.95\t\n",
         "effrad: строка 4, столбец 4 (lat): Географическая широта должна находиться в "
         "диапазоне [-90;90]\n"
         "effrad: строка 5, столбец 1 (T): нет значения\n"
         "effrad: строка 5, столбец 2 (Td): нет значения\n"
         "effrad: строка 5, столбец 3 (n): нет значения\n"
         "effrad: obs.csv: строк прочитано 5, вычислено 3, отклонено 2: нет значения 1, "
         "вне диапазона 1\n",
         {}, "20 10 0.5 90.5 25 0.95\nNA N/A nan 45 25 0.95\n"},
        {"control characters pass through the output as they are, and are escaped in messages; "
         "CR alone ends a line",
         "T,Td,n,lat,T0,eps,note\n25,18,0.3,10,5,0.97,\x1b[31m\x07\xc2\x9b\r"
         "\x1b[31m\x07,1,2,3,4,5,\t12.34\r",
         1,
         "T,Td,n,lat,T0,eps,note,F\n25,18,0.3,10,5,0.97,\x1b[31m\x07\xc2\x9b,-38.72\n"
         "\x1b[31m\x07,1,2,3,4,5,\t12.34,\n",
         "effrad: строка 3, столбец 1 (T): Ошибка при вводе данных. Нужно ввести число.\n"
         "effrad: строка 3, столбец 3 (n): Степень облачности n должна находиться в "
         "диапазоне [0;1]\n"
         "effrad: строка 3, столбец 6 (eps): d должна находиться в диапазоне [0;1]\n"
         "effrad: obs.csv: строк прочитано 2, вычислено 1, отклонено 1: не число 1, "
         "вне диапазона 1\n",
         {}, "T,Td,n,lat,T0,eps,note\n\x1b[31m\x07,1,2,3,4,5,\t12.34\r"},
        {"where tabs separate the fields, a line of tabs is a row of empty fields",
         "station\tT\tTd\tn\tlat\tT0\teps\n\t\t\t\t\t\t\n", 1,
         "station\tT\tTd\tn\tlat\tT0\teps\tF\n\t\t\t\t\t\t\t\n",
         "effrad: строка 2, столбец 2 (T): нет значения\n"
         "effrad: строка 2, столбец 3 (Td): нет значения\n"
         "effrad: строка 2, столбец 4 (n): нет значения\n"
         "effrad: строка 2, столбец 5 (lat): нет значения\n"
         "effrad: строка 2, столбец 6 (T0): нет значения\n"
         "effrad: строка 2, столбец 7 (eps): нет значения\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: нет значения 1\n",
         {}, "station\tT\tTd\tn\tlat\tT0\teps\n\t\t\t\t\t\t\n"},
        {"UTF-16 by its byte-order mark",
         std::string("\xFF\xFE"
                     "2\0"
                     "0\0",
                     6),
         2, "", "effrad: obs.csv: текст в кодировке UTF-16LE, а читается только UTF-8\n"},
        {"UTF-16 by its NULs",
         std::string("2\0"
                     "0\0"
                     " \0"
                     "1\0",
                     8),
         2, "", "effrad: obs.csv: текст в кодировке UTF-16LE, а читается только UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
            const Outcome got = table(c.input, c.options, piece);
            EXPECT_EQ(got.status, c.status);
            EXPECT_EQ(got.out, c.out);
            EXPECT_EQ(got.errors, c.errors);
            EXPECT_EQ(got.rejects, c.rejects);
        }
    }
}

// Reads from a pipe where each line comes only once the answer to the one before it is out.
class AnsweringSource final : public ByteSource {
public:
    AnsweringSource(std::vector<std::string> lines, const MemorySink& out)
        : lines_(std::move(lines)), out_(out) {}
    std::size_t read(char* buffer, std::size_t size) override {
        if (next_ == lines_.size()) return 0;
        // Every line so far has its row in the output (and the header one more).
        const auto rows =
            static_cast<std::size_t>(std::count(out_.text.begin(), out_.text.end(), '\n'));
        EXPECT_EQ(rows, next_ == 0 ? 0 : next_ + 1) << "before line " << next_ + 1;
        const std::string& line = lines_[next_++];
        line.copy(buffer, std::min(size, line.size()));
        return std::min(size, line.size());
    }

private:
    std::vector<std::string> lines_;
    const MemorySink& out_;
    std::size_t next_ = 0;
};

TEST(Table, EachRowIsWrittenBeforeTheNextReadWaits) {
    MemorySink out, errors;
    AnsweringSource in({"20 10 0.5 45 25 0.95\n", "20 10 0.5 45 25 2\n", "10 2 0 60 12 0.9\n"},
                       out);
    EXPECT_EQ(run_table(in, "-", out, errors, TableOptions{}), ExitStatus::ValueRefused);
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 4);
}

}  // namespace
}  // namespace effrad
