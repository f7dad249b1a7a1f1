/*
 * Runs whole tables through run_table in memory and compares the output, the messages, the refused
 * rows and the status with texts written out in full. Most tests go through the two table helpers,
 * which build a source and three sinks, run once and return everything as one Outcome. Others
 * bring a source or sink of their own, to see when a row is written, where the output is cut or
 * how large a single write gets. Fluxes are also checked against the dialogue, the entry table and
 * the exact calculation. Many inputs are read in pieces of several sizes, since the result must
 * not depend on them.
 */
#include "table/table_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "entries/entry_table.h"
#include "model/effective_radiation.h"
#include "support/memory_streams.h"
#include "support/recording_console.h"
#include "text/fixed_point.h"

namespace effrad {
namespace {

using test_support::MemorySink;
using test_support::MemorySource;

// What one run leaves behind. The status is the exit code as a number, and the cases below show
// three values: 0 when no row was refused, 1 when at least one was, 2 when the run stopped at text
// or at a header it cannot read. With 2 the output may still hold the rows before that place.
struct Outcome {
    int status;
    std::string out;
    std::string errors;
    std::string rejects;
};

// The piece is how many bytes the source hands over at a time. The rejects sink is passed in every
// call, so a case can also check that it stays empty where no row is refused.
Outcome table(std::string_view input, const TableOptions& options, std::size_t piece = 4096) {
    MemorySource in(input, piece);
    MemorySink out, errors, rejects;
    const int status = exit_code(run_table(in, "obs.csv", out, errors, options, &rejects));
    return {status, out.text, errors.text, rejects.text};
}

// Shorthand for the default options, with the full quantities as the one switch. A call that gives
// the input alone comes here, since the other overload needs its options.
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
    // The scripted keyboard types the six values and then n, and everything the dialogue shows is
    // left in the console's transcript, where the result is looked up once run has returned.
    test_support::ScriptedKeyboard keyboard(console, lines);
    Dialogue(console, keyboard).run();
    // The label must match the dialogue's output letter for letter, spelling included. If the two
    // differ, the search finds nothing and the check below reports it.
    const std::string marker = "Поток эффективного излучетния F =";
    const auto at = console.transcript.find(marker);
    EXPECT_NE(at, std::string::npos);
    std::istringstream rest(console.transcript.substr(at + marker.size()));
    std::string number;
    // Reading with >> skips the blanks before the number and stops at the next one. The result
    // stays text, so that -0.00 and 0.00, or a different count of decimals, do not pass for equal.
    rest >> number;
    return number;
}

// Each file in one layout, decided by its first line; comments and blank lines passed over.
TEST(Table, ReadsEveryLayout) {
    // None of these inputs has a header, so the output gets one made by the program, and tabs
    // separate its fields whether the input had commas, semicolons or blanks. The fields are
    // copied as typed: $3C and 0.9500000000000000000000 come out unchanged, and so do the blanks
    // after a semicolon. Where eps is 0 the flux is written as -0.00, with the sign it carries.
    const struct {
        std::string_view input;
        std::string_view out;
    } cases[] = {
        {"# station 27612, January\n20,10,0.5,45,25,0.95\r\n\n   # indented\n50,-30,1,74,-50,0",
         "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n"
         "50\t-30\t1\t74\t-50\t0\t-0.00\n"},
        {"  -5\t-10   0.3 $3C\t-8 0.95  \n50 -30 1 74 -50 0\n",
         "T\tTd\tn\tlat\tT0\teps\tF\n-5\t-10\t0.3\t$3C\t-8\t0.95\t71.03\n"
         "50\t-30\t1\t74\t-50\t0\t-0.00\n"},
        // Fields and runs of blanks on both sides of every 16 bytes of a line, and longer.
        {"50 -30 1 74 -50 0\n  20           10\t\t\t\t \t\t\t\t\t\t\t\t\t\t\t\t\t0.5 45    "
         "               25 0.9500000000000000000000\t \n",
         "T\tTd\tn\tlat\tT0\teps\tF\n50\t-30\t1\t74\t-50\t0\t-0.00\n"
         "20\t10\t0.5\t45\t25\t0.9500000000000000000000\t95.78\n"},
        // Blanks around a value are not part of it; the fields pass through as they were.
        {"10; 2; 0.0; 60; 12; 0.9\n",
         "T\tTd\tn\tlat\tT0\teps\tF\n10\t 2\t 0.0\t 60\t 12\t 0.9\t92.22\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome got = table(c.input);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, c.out);
        EXPECT_EQ(got.errors, "");
    }
}

// A refused row does not stop the run, and it still takes one line of the output, so input and
// output have the same number of rows. Where the number of fields is right, they are written back
// and only F is empty. Where it is wrong, six tabs make seven empty fields, for the six entries
// and F.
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

// Takes the row apart at its tabs and turns the quantities back into doubles. They are compared
// without any tolerance: 17 significant digits are enough to name one double, so a value rounded
// on its way to the text would show.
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
    // Six entries, F and six quantities make 13 fields: F is at index 6 and the quantities at 7 to
    // 12. Splitting with getline yields no field after a last tab, so an empty F0 would give 12
    // and stop the test here, before the indexing below.
    ASSERT_EQ(fields.size(), 13u);
    const Quantities q = compute_effective_radiation({25.0, 18.0, 0.3, 10, 5.0, 0.97});
    const double expected[] = {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(fields[7 + i]);
        EXPECT_EQ(std::strtod(fields[7 + i].c_str(), nullptr),
                  expected[i]);  // 17 digits round-trip
    }
    // F keeps its two decimals beside the full quantities, and a negative flux keeps its sign.
    EXPECT_EQ(fields[6], "-38.72");
}

// The same rows, typed into the dialogue and read as a table, give the same numbers.
TEST(Table, AgreesWithTheDialogue) {
    // The seed is fixed, but the distributions may give other numbers with another standard
    // library. That does not matter here, as nothing is compared with a stored result: the table
    // and the dialogue get the same text.
    std::mt19937 random(2026);
    std::string input;
    // Three rows are set by hand before the random ones: the usual example, a row with each value
    // at one end of its range, and one at latitude 0.
    std::vector<std::vector<std::string>> rows = {{"20", "10", "0.5", "45", "25", "0.95"},
                                                  {"-30", "50", "1", "90", "200", "1"},
                                                  {"20", "10", "0.4", "0", "25", "0.95"}};
    // Values are drawn within the range and rounded only when printed, so the text can land on a
    // bound: 0.9996 with three decimals becomes 1.000. The bounds themselves are accepted, so such
    // a row stays valid and the status below stays 0.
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
    // A blank follows every value, the last one too. It must not count as the start of a seventh,
    // empty field, or each of these rows would be refused for its number of fields.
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
    // The output keeps the order of the input, so one line is read for each row. The text after
    // its last tab is F, which is compared as text with what the dialogue showed.
    for (const auto& row : rows) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), dialogue_result(row)) << line;
    }
}

// Every value of a row is what the entry table makes of its field, however the reader comes to
// it (the common short decimal straight from the field, anything else the whole way): values at
// and past each entry's bounds, the lengths and forms of the short decimals and their neighbours,
// blanks, decimal commas where ';' separates the fields and commas where they are none. An accepted
// value gives the flux of the entries check_data_entry and store_entry make, a refused one
// check_data_entry's message.
TEST(Table, EachValueIsWhatTheEntryTableMakesOfIt) {
    // Every token stands in each of the six columns under each of three separators, in a run of
    // its own: 64 tokens make 64 x 6 x 3 = 1152 tables. Many stand beside a neighbour across an
    // edge, such as -30 and -30.000000000001, or numbers of 15 and 16 digits. The answer depends
    // on the column: 200 is accepted for T0 but is out of range for n.
    const std::vector<std::string> tokens = {"-30",
                                             "-30.0",
                                             "-30.000000000001",
                                             "-30.1",
                                             "50",
                                             "+50",
                                             "50.00000000001",
                                             "-50",
                                             "200",
                                             "200.5",
                                             "0",
                                             "-0",
                                             "+0",
                                             "1",
                                             "1.0",
                                             "1.01",
                                             "0.5",
                                             ".5",
                                             "5.",
                                             "-.5",
                                             "0.",
                                             ".",
                                             "-",
                                             "+",
                                             "",
                                             "NA",
                                             "nan",
                                             "90",
                                             "-90",
                                             "90.01",
                                             "-90.5",
                                             "89.999",
                                             "55.75",
                                             "-33.9",
                                             "$2A",
                                             "0x10",
                                             "%101",
                                             "&17",
                                             "046",
                                             "1e1",
                                             "1E-1",
                                             "1.2.3",
                                             "--1",
                                             "1-",
                                             "+-1",
                                             " 12.5",
                                             "12.5 ",
                                             " 0.3 ",
                                             "12 .5",
                                             "123456789012345",
                                             "1234567890123456",
                                             "0.00000000000001",
                                             "0.000000000000001",
                                             "0.0000000000000001",
                                             "000000000000046",
                                             "0000000000000046",
                                             "4.5e0",
                                             "\xd0\x9c",
                                             "1,5",
                                             "0,65",
                                             "-12,25",
                                             "1,2,3",
                                             ",5",
                                             "5,"};
    // Each default lies inside its entry's range, so only the token under test can get the row
    // refused.
    const std::vector<std::string> defaults = {"10", "5.5", "0.5", "55", "12", "0.95"};
    for (const char separator : {',', ';', '\t'}) {
        for (std::size_t k = 0; k < kEntryCount; ++k) {
            for (const std::string& token : tokens) {
                std::string input = "T,Td,n,lat,T0,eps\n";
                std::replace(input.begin(), input.end(), ',', separator);
                for (std::size_t i = 0; i < kEntryCount; ++i) {
                    std::string field = i == k ? token : defaults[i];
                    // With commas between the fields, a token such as 1,5 would split in two and
                    // change the number of fields. Quoted, it reaches the check as one value, with
                    // its comma still in it.
                    if (separator == ',' && field.find(',') != std::string::npos)
                        field = std::string(1, '"').append(field) += '"';  // no decimal comma
                    // The other five fields get decimal commas, so 5.5 goes in as 5,5, while the
                    // token stays as it is. Three defaults have a decimal mark and at most one of
                    // them gives way to the token, so at least two commas are left in the row.
                    // That makes the comma the decimal mark of these files even where the token is
                    // 0.5, and the flux expected below has one too.
                    if (separator == ';' && i != k)
                        std::replace(field.begin(), field.end(), '.', ',');
                    input += (i > 0 ? std::string(1, separator) : "") + field;
                }
                input += '\n';
                SCOPED_TRACE(input);
                // What the entry table makes of the field, trimmed and its commas made points.
                std::string value = token;
                // For the empty token both searches find nothing and return npos: erase(0, npos)
                // leaves the text empty, and npos + 1 wraps to 0, so the trimming holds there as
                // well.
                value.erase(0, value.find_first_not_of(' '));
                value.erase(value.find_last_not_of(' ') + 1);
                // Only between semicolons does a comma stand for the decimal point. With commas or
                // tabs between the fields the value goes to the check with its commas in place.
                if (separator == ';') std::replace(value.begin(), value.end(), ',', '.');
                const CheckedEntry checked = check_data_entry(kEntryRows[k], value);
                const Outcome outcome = table(input);
                // A refused value must show in three places: in the status, in the message of its
                // own check among the errors, and in an empty F, seen as a separator right before
                // the line end.
                if (!checked.value) {
                    EXPECT_EQ(outcome.status, 1);
                    EXPECT_NE(outcome.errors.find(utf8_message(checked.message)),
                              std::string::npos);
                    EXPECT_EQ(outcome.out.substr(outcome.out.size() - 2),
                              std::string(1, separator) + "\n");
                    continue;
                }
                // The entries are built with store_entry from the checked number, so whatever it
                // does to a value when storing it, such as the step from a latitude of -33.9 to
                // the whole number the calculation takes, is not repeated by hand here.
                Entries entries;
                for (std::size_t i = 0; i < kEntryCount; ++i) {
                    const double number = i == k ? *checked.value : std::stod(defaults[i]);
                    store_entry(kEntryRows[i], number, entries);
                }
                char flux[kTwoDecimalsRoom];
                std::string expected(
                    flux, format_two_decimals(flux, compute_effective_radiation(entries).F0));
                if (separator == ';') std::replace(expected.begin(), expected.end(), '.', ',');
                EXPECT_EQ(outcome.status, 0) << outcome.errors;
                // The separator before the flux is part of the comparison, so that 5.78 cannot
                // pass for the end of 95.78. The size is checked first because the subtraction is
                // unsigned and would wrap on a shorter output.
                ASSERT_GE(outcome.out.size(), expected.size() + 2);
                EXPECT_EQ(outcome.out.substr(outcome.out.size() - expected.size() - 2),
                          std::string(1, separator) + expected + "\n");
            }
        }
    }
}

// Each reading in pieces is compared with one whose source makes no cut, and that one is then
// compared with the texts. The overlong line holds a single value, but the reason given for it is
// its length and not the number of its fields.
TEST(Table, ReadingInAnyPiecesGivesTheSameAndLongLinesAreRefused) {
    std::string input = "20 10 0.5 45 25 0.95\n";
    input += std::string(70000, ' ') + "1\n";  // too long to keep, however it is cut
    input += "10 2 0 60 12 0.9";               // no line end at the end
    const Outcome whole = table(input, false, 1 << 20);
    // A piece of one byte cuts everywhere, five bytes cut inside numbers, and with 65536 the first
    // cut can fall inside the long line, which runs from byte 21 to past byte 70000.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        const Outcome cut = table(input, false, piece);
        EXPECT_EQ(cut.out, whole.out);
        EXPECT_EQ(cut.errors, whole.errors);
        EXPECT_EQ(cut.rejects, whole.rejects);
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
    // The refused line comes back whole, 70002 bytes with its line end, although it was too long
    // to be kept. No header stands before it, since the input had none.
    EXPECT_EQ(whole.rejects, std::string(70000, ' ') + "1\n");
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

// The input breaks off inside a value: the 6 could be the start of 60. A last line without a line
// end is a row when the input ends normally, as in the test above, but not when the read fails, so
// 10 2 0 6 gives neither a row nor a message of its own. The row completed before it is written,
// and the errors hold the system's text for the failure, with no summary of the rows.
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
    // The members after the errors have defaults, so a case that needs neither options nor rejects
    // ends with its errors. A case that expects rejects has to give the options first, as {} where
    // the defaults will do.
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
    // Each pair goes from the entry to the name of its column in the file. The case that uses them
    // has Temp in its header and temp here: names are matched whatever their letter case.
    renamed.columns.aliases = {{"T", "temp"}, {"Td", "dew"}};
    // In the row that cannot be split, decimal commas turn 0,5 and 0,95 into two fields each, 11
    // for 9 names. Its entries cannot be placed, but station and date are counted from the left
    // and the note from the right, so these three are kept. With only 5 fields the two on the left
    // are kept and the note stays empty. Among the latitudes 55.75 and -55 both give 94.95, so
    // neither the sign nor the fraction changes the flux there.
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
         "T;Td;n;lat;T0;eps\n20;10;0.5;45;25;0.95\n", 0,
         "T;Td;n;lat;T0;eps;F\n20;10;0.5;45;25;0.95;95.78\n", ""},
        {"a trailing separator is an empty field, never dropped to make the count match",
         "T,Td,n,lat,T0,eps,note\n20,10,0.5,45,25,0,0.95,\n",
         1,
         "T,Td,n,lat,T0,eps,note,F\n,,,,,,,\n",
         "effrad: строка 2: нужно 7 значений, найдено 8; если в числах десятичная запятая, "
         "поля разделяются точкой с запятой\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: не то число полей 1\n",
         {},
         "T,Td,n,lat,T0,eps,note\n20,10,0.5,45,25,0,0.95,\n"},
        {"a trailing separator in the header is a column with an empty name",
         "T;Td;n;lat;T0;eps;\n20;10;0,5;45;25;0,95;\n", 0,
         "T;Td;n;lat;T0;eps;;F\n20;10;0,5;45;25;0,95;;95,78\n", ""},
        {"--columns names the entries' columns",
         "Temp\tdew\tn\tlat\tT0\teps\n20\t10\t0.5\t45\t25\t0.95\n", 0,
         "Temp\tdew\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n", "", renamed},
        {"latitudes as data give them, missing values",
         "20 10 0.5 45.0 25 0.95\n20 10 0.5 55.75 25 0.95\n20 10 0.5 -55 25 0.95\n"
         "20 10 0.5 90.5 25 0.95\nNA N/A nan 45 25 0.95\n",
         1,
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
         {},
         "20 10 0.5 90.5 25 0.95\nNA N/A nan 45 25 0.95\n"},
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
         {},
         "T,Td,n,lat,T0,eps,note\n\x1b[31m\x07,1,2,3,4,5,\t12.34\r"},
        {"where tabs separate the fields, a line of tabs is a row of empty fields",
         "station\tT\tTd\tn\tlat\tT0\teps\n\t\t\t\t\t\t\n",
         1,
         "station\tT\tTd\tn\tlat\tT0\teps\tF\n\t\t\t\t\t\t\t\n",
         "effrad: строка 2, столбец 2 (T): нет значения\n"
         "effrad: строка 2, столбец 3 (Td): нет значения\n"
         "effrad: строка 2, столбец 4 (n): нет значения\n"
         "effrad: строка 2, столбец 5 (lat): нет значения\n"
         "effrad: строка 2, столбец 6 (T0): нет значения\n"
         "effrad: строка 2, столбец 7 (eps): нет значения\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: нет значения 1\n",
         {},
         "station\tT\tTd\tn\tlat\tT0\teps\n\t\t\t\t\t\t\n"},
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
        // Pieces of one byte part the byte-order mark, doubled quotes, CR LF and two-byte
        // characters between reads, and the result must be the same as with large ones.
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
    // Keeps a reference to the sink and not a copy, since the rows in it are counted at each read.
    // The sink has to live as long as the source, so the test declares it first.
    AnsweringSource(std::vector<std::string> lines, const MemorySink& out)
        : lines_(std::move(lines)), out_(out) {}
    // Each call hands over one line, after checking that the output has caught up with the lines
    // before it; a return of 0 is the end of the input. The buffer must take a whole line, since
    // next_ moves on and the part beyond size would not come again.
    std::size_t read(char* buffer, std::size_t size) override {
        if (next_ == lines_.size()) return 0;
        // Every line so far has its row in the output (and the header one more).
        const auto rows =
            static_cast<std::size_t>(std::count(out_.text.begin(), out_.text.end(), '\n'));
        // Before the first line nothing may be written, not even the header. From then on the
        // output is one line ahead: after one input line it holds the header and a row, two in
        // all, and after two input lines it holds three.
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

// The second line's eps of 2 is out of range, and a refused row must be written just as promptly
// as a computed one. The check inside read covers the rows before each further line. The count at
// the end adds the last one: the header and three rows make four lines. No rejects sink is given,
// which run_table allows.
TEST(Table, EachRowIsWrittenBeforeTheNextReadWaits) {
    MemorySink out, errors;
    AnsweringSource in({"20 10 0.5 45 25 0.95\n", "20 10 0.5 45 25 2\n", "10 2 0 60 12 0.9\n"},
                       out);
    EXPECT_EQ(run_table(in, "-", out, errors, TableOptions{}), ExitStatus::ValueRefused);
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 4);
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

// Starts from the default options, so a case built with it changes nothing but the output format.
TableOptions with_output(TableOptions::Output output) {
    TableOptions options;
    options.output = output;
    return options;
}

// Text passes through as it went in: CSV read as Python's csv module reads it and written quoted
// only where it must be; TSV with the escapes TSV readers undo; a quote in TSV is a character.
TEST(Table, PassThroughFieldsComeBackAsTheyWent) {
    // Header and values are there twice, with commas and with tabs, because the input and the
    // expected row of a case may be in different formats.
    const std::string header = "station,T,Td,n,lat,T0,eps\n";
    const std::string tab_header = "station\tT\tTd\tn\tlat\tT0\teps\n";
    const std::string values = "20,10,0.5,45,25,0.95";
    const std::string tab_values = "20\t10\t0.5\t45\t25\t0.95";
    const struct {
        std::string_view name;
        std::string input;
        TableOptions::Output output;
        std::string row;  // the output's row, F included
    } cases[] = {
        {"quotes inside an unquoted field are characters", header + "Big \"Creek\" Rd," + values,
         TableOptions::Output::AsInput, "\"Big \"\"Creek\"\" Rd\"," + values + ",95.78"},
        {"text after a closing quote belongs to the field", header + "\"quoted\" name," + values,
         TableOptions::Output::AsInput, "quoted name," + values + ",95.78"},
        {"blanks and a quote after a blank are kept", header + " \"x\" ," + values,
         TableOptions::Output::AsInput, "\" \"\"x\"\" \"," + values + ",95.78"},
        {"quoted without need: unquoted in the output", header + "\"Obninsk\"," + values,
         TableOptions::Output::AsInput, "Obninsk," + values + ",95.78"},
        {"quoted fields among the others, the last before F too",
         "a,T,b,Td,n,lat,T0,eps,c\n\"x,y\",20,q\"r,10,0.5,45,25,0.95,\"z,\"\"w\"\"\"",
         TableOptions::Output::AsInput,
         "\"x,y\",20,\"q\"\"r\",10,0.5,45,25,0.95,\"z,\"\"w\"\"\",95.78"},
        {"a quoted separator", header + "\"Москва, ВДНХ\"," + values, TableOptions::Output::Tsv,
         "Москва, ВДНХ\t20\t10\t0.5\t45\t25\t0.95\t95.78"},
        {"controls, C1 and DEL pass through", header + "a\x1b[1m\x7f\xc2\x9b\x07," + values,
         TableOptions::Output::Csv, "a\x1b[1m\x7f\xc2\x9b\x07," + values + ",95.78"},
        {"TSV: a quote is a character", tab_header + "\"Big Creek\" Rd\t" + tab_values,
         TableOptions::Output::AsInput, "\"Big Creek\" Rd\t" + tab_values + "\t95.78"},
        {"TSV: its escapes are undone and done again, other backslashes stay",
         tab_header + "a\\tb\\\\n\\nC:\\x\\\t" + tab_values, TableOptions::Output::AsInput,
         "a\\tb\\\\n\\nC:\\x\\\t" + tab_values + "\t95.78"},
        {"TSV escapes to CSV: the characters, quoted", tab_header + "a\\tb\\nc\\\\t\t" + tab_values,
         TableOptions::Output::Csv, "\"a\tb\nc\\t\"," + values + ",95.78"},
        {"CSV to TSV: a tab and a backslash before t escaped", header + "\"a\tb\\t\"," + values,
         TableOptions::Output::Tsv, "a\\tb\\\\t\t20\t10\t0.5\t45\t25\t0.95\t95.78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = table(c.input + "\n", with_output(c.output));
        EXPECT_EQ(got.status, 0) << got.errors;
        // The header is cut off at the first line end. That works because no header here has a
        // quoted name with a line end in it.
        const std::string out = got.out.substr(got.out.find('\n') + 1);
        EXPECT_EQ(out, c.row + "\n");
    }
}

// Written to a terminal, no field can drive it: control characters (C1 too) are shown escaped.
TEST(Table, ATerminalSeesControlCharactersEscaped) {
    TableOptions terminal;
    terminal.terminal = true;
    // The field's literal is cut in two after \x9b, because a hex escape takes all the digits that
    // follow and would swallow the 1. The TSV escape \t is first undone to a tab and then, being a
    // control character, shown as \x09. The bytes C2 9B are escaped one by one, while the letter Ж
    // passes as it is.
    const Outcome got = table(
        "station\tT\tTd\tn\tlat\tT0\teps\n"
        "\x1b[2J\xc2\x9b"
        "1\\t\xd0\x96\t20\t10\t0.5\t45\t25\t0.95\n",
        terminal);
    EXPECT_EQ(got.out,
              "station\tT\tTd\tn\tlat\tT0\teps\tF\n"
              "\\x1b[2J\\xc2\\x9b1\\x09Ж\t20\t10\t0.5\t45\t25\t0.95\t95.78\n");
}

// The numbers the program writes have the decimal mark of the input's numbers in every format;
// --output excel writes what a Russian spreadsheet opens as numbers.
TEST(Table, NumbersWrittenHaveTheInputsDecimalMark) {
    TableOptions full_tsv = with_output(TableOptions::Output::Tsv);
    full_tsv.full = true;
    TableOptions full_csv = with_output(TableOptions::Output::Csv);
    full_csv.full = true;
    // One case for these options has a row with a gap. By default a gap refuses its row and makes
    // the status 1, while every case here expects 0.
    full_csv.missing = TableOptions::Missing::Empty;
    TableOptions full_excel = with_output(TableOptions::Output::Excel);
    full_excel.full = true;
    TableOptions full_terminal;
    full_terminal.full = true;
    full_terminal.terminal = true;
    // What gets quoted depends on the separator of the output: 0,5 needs quotes between commas and
    // none between semicolons. The Excel output gives the computed numbers a comma even where the
    // input has points, but passes the fields unchanged, so 0.5 and 95,78 stand in one row; it
    // also starts with a byte-order mark and ends its lines with CR LF. With --full the row with a
    // gap ends in seven empty fields, for F and the six quantities.
    const struct {
        std::string_view name;
        std::string_view input;
        TableOptions options;
        std::string_view out;
    } cases[] = {
        {"comma to CSV with commas: quoted", "T;Td;n;lat;T0;eps\n20;10;0,5;45;25;0,95\n",
         with_output(TableOptions::Output::Csv),
         "T,Td,n,lat,T0,eps,F\n20,10,\"0,5\",45,25,\"0,95\",\"95,78\"\n"},
        {"comma, --full to TSV", "20;10;0,5;45;25;0,95\n", full_tsv,
         "T\tTd\tn\tlat\tT0\teps\tF\tF1\tKT\tKV\tCOB\tKOB\tF0\n"
         "20\t10\t0,5\t45\t25\t0,95\t95,78\t418,73826858531606\t29,30743138007475\t"
         "0,20699999999999999\t0,69999999999999996\t0,82499999999999996\t95,776586237845478\n"},
        {"comma to CSV with commas, --full: the quantities quoted too; a gap's left empty",
         "T;Td;n;lat;T0;eps\n20;10;0,5;45;25;0,95\n20;10;;45;25;0,95\n", full_csv,
         "T,Td,n,lat,T0,eps,F,F1,KT,KV,COB,KOB,F0\n"
         "20,10,\"0,5\",45,25,\"0,95\",\"95,78\",\"418,73826858531606\",\"29,30743138007475\","
         "\"0,20699999999999999\",\"0,69999999999999996\",\"0,82499999999999996\","
         "\"95,776586237845478\"\n"
         "20,10,,45,25,\"0,95\",,,,,,,\n"},
        {"excel, --full: decimal commas between semicolons, not quoted",
         "station,T,Td,n,lat,T0,eps\n\"a;b\",20,10,0.5,45,25,0.95\n", full_excel,
         "\xEF\xBB\xBFstation;T;Td;n;lat;T0;eps;F;F1;KT;KV;COB;KOB;F0\r\n"
         "\"a;b\";20;10;0.5;45;25;0.95;95,78;418,73826858531606;29,30743138007475;"
         "0,20699999999999999;0,69999999999999996;0,82499999999999996;95,776586237845478\r\n"},
        {"--full to a terminal: the quantities after escaped fields",
         "note\tT\tTd\tn\tlat\tT0\teps\n\x1b\t20\t10\t0.5\t45\t25\t0.95\n", full_terminal,
         "note\tT\tTd\tn\tlat\tT0\teps\tF\tF1\tKT\tKV\tCOB\tKOB\tF0\n"
         "\\x1b\t20\t10\t0.5\t45\t25\t0.95\t95.78\t418.73826858531606\t29.30743138007475\t"
         "0.20699999999999999\t0.69999999999999996\t0.82499999999999996\t95.776586237845478\n"},
        {"excel from a comma file", "station,T,Td,n,lat,T0,eps\nМосква,20,10,0.5,45,25,0.95\n",
         with_output(TableOptions::Output::Excel),
         "\xEF\xBB\xBFstation;T;Td;n;lat;T0;eps;F\r\nМосква;20;10;0.5;45;25;0.95;95,78\r\n"},
        {"excel quotes what holds ';'",
         "T\tTd\tn\tlat\tT0\teps\tnote\n20\t10\t0.5\t45\t25\t0.95\ta;b\n",
         with_output(TableOptions::Output::Excel),
         "\xEF\xBB\xBFT;Td;n;lat;T0;eps;note;F\r\n20;10;0.5;45;25;0.95;\"a;b\";95,78\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = table(c.input, c.options);
        EXPECT_EQ(got.status, 0) << got.errors;
        EXPECT_EQ(got.out, c.out);
    }
}

// Windows-1251 as a Russian Excel writes it, CP866 as DOS software did: refused as UTF-8 with the
// line and the byte, read with the encoding, the fluxes those of the same file in UTF-8.
TEST(Table, LegacyRussianEncodings) {
    // Beside ASCII the text may hold only letters from А to я, since the encoder below knows no
    // others. The name with a ';' separator nearby is quoted for no need, and the decimal commas
    // make the comma the mark of the output too.
    const std::string utf8 =
        "Станция;Дата;T;Td;n;lat;T0;eps\n\"Москва, "
        "ВДНХ\";05.01.2024;-5,2;-9,8;0,3;55,75;-7,5;0,95\n"
        "Обнинск;05.01.2024;-4,8;-9,1;0,6;55;-6,9;0,95\n";
    // The same text in each code page: Cyrillic letters only, so a byte table does it.
    const auto encode = [&](unsigned upper_a, unsigned lower_a, unsigned lower_r) {
        // The three arguments are the codes of А, а and р. The lower case needs two of them
        // because CP866 splits it, with а to п from A0 and р to я from E0. In Windows-1251 it runs
        // on without a break, and F0 is just E0 + 10 in hexadecimal.
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            if (b < 0x80) {
                out += utf8[i++];
                continue;
            }
            // Two bytes make one letter: five bits come from the first and six from the second. In
            // hexadecimal, М is D0 9C: 10 shifted by six bits gives 400, and with 1C that is 41C.
            // А is 410, so М lies C further on and becomes C0 + C = CC in Windows-1251 and 80 + C
            // = 8C in CP866.
            const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) |
                               (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
            unsigned code = 0;
            // The three ranges do not overlap, so a letter gets its code from one line only. A
            // letter outside them, such as ё, would come out as a zero byte.
            if (c >= U'А' && c <= U'Я') code = upper_a + (c - U'А');
            if (c >= U'а' && c <= U'п') code = lower_a + (c - U'а');
            if (c >= U'р' && c <= U'я') code = lower_r + (c - U'р');
            out += static_cast<char>(code);
        }
        return out;
    };
    const std::string cp1251 = encode(0xC0, 0xE0, 0xF0);
    const std::string cp866 = encode(0x80, 0xA0, 0xE0);
    const Outcome expected = table(utf8, TableOptions{});
    ASSERT_EQ(expected.status, 0) << expected.errors;
    // Quoted on the way in only: the name holds no ';'.
    EXPECT_EQ(expected.out,
              "Станция;Дата;T;Td;n;lat;T0;eps;F\n"
              "Москва, ВДНХ;05.01.2024;-5,2;-9,8;0,3;55,75;-7,5;0,95;73,49\n"
              "Обнинск;05.01.2024;-4,8;-9,1;0,6;55;-6,9;0,95;56,08\n");

    // Each code page is tried both ways. Named by the option, it must give the output of the UTF-8
    // run byte for byte, so the output is in UTF-8 whatever the input was. Taken for UTF-8, it
    // must be refused.
    for (const auto& [encoding, bytes] :
         {std::pair{TextEncoding::Cp1251, cp1251}, std::pair{TextEncoding::Cp866, cp866}}) {
        SCOPED_TRACE(encoding_name(encoding));
        TableOptions options;
        options.encoding = encoding;
        const Outcome read = table(bytes, options, 3);
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(read.out, expected.out);
        EXPECT_EQ(read.errors, "");
        // Both files fail at byte 0, on the first letter of the header. In Windows-1251 it is D1
        // followed by F2, which cannot continue a two-byte character; in CP866 it is 91, which
        // cannot begin one. Nothing comes before it, so the output stays empty, without even a
        // header.
        const Outcome refused = table(bytes, TableOptions{});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.errors,
                  "effrad: obs.csv: строка 1, байт 0 от начала: текст не в UTF-8; если файл в "
                  "другой кодировке, укажите её: --encoding cp1251 (Windows, Excel) или "
                  "--encoding cp866 (DOS)\n");
    }
    // Found where it is, after the rows before it; a byte-order mark counts as bytes.
    const Outcome late = table(
        "\xEF\xBB\xBF"
        "20 10 0.5 45 25 0.95\r\nok 20\xD0\n",
        TableOptions{}, 1);
    // The status is 2 and not 1 although a row was already written: bytes that are not UTF-8 end
    // the table instead of refusing one row.
    EXPECT_EQ(late.status, 2);
    EXPECT_EQ(late.out, "T\tTd\tn\tlat\tT0\teps\tF\n20\t10\t0.5\t45\t25\t0.95\t95.78\n");
    // The offset counts from 0: three bytes of the byte-order mark, 20 of the first row and two of
    // CR LF make 25, and the five of "ok 20" make 30. The byte there, D0, opens a two-byte
    // character, which the line end after it cannot complete.
    EXPECT_EQ(late.errors,
              "effrad: obs.csv: строка 2, байт 30 от начала: текст не в UTF-8; если файл в "
              "другой кодировке, укажите её: --encoding cp1251 (Windows, Excel) или "
              "--encoding cp866 (DOS)\n");
}

// The header is said once: what cannot be read as one stops the run before any row, with one
// message that names what is wrong and the option that mends it.
TEST(Table, HeadersSaidOnce) {
    const auto columns = [](std::vector<std::pair<std::string, std::string>> aliases) {
        TableOptions options;
        options.columns.aliases = std::move(aliases);
        return options;
    };
    TableOptions no_header;
    no_header.header = false;
    TableOptions skip_one;
    skip_one.skip = 1;
    TableOptions no_header_columns = columns({{"T", "temp"}});
    no_header_columns.header = false;
    const std::string values = "20,10,0.5,45,25,0.95\n";
    // The first line that is read decides. One without numbers is taken for a header and must name
    // all six entries, directly or through --columns: a title line therefore stops the run with
    // all six listed as lacking, and t2m,dew with just T and Td. One with numbers is data, and
    // --columns then has no header to work on. Letter case does not count, so T and t in one
    // header name the same entry twice.
    const struct {
        std::string_view name;
        std::string input;
        TableOptions options;
        int status;
        std::string out;  // 0: the output's first row after the header
        std::string errors;
    } cases[] = {
        {"a title line above the header",
         "Станция 27612, январь\nT,Td,n,lat,T0,eps\n" + values,
         {},
         2,
         "",
         "effrad: obs.csv: строка 1: в ней нет чисел, но как заголовок она не называет столбцы T, "
         "Td, n, lat, T0, eps; назовите их: --columns T=имя,...; строки над заголовком "
         "пропускает --skip N, а --no-header читает первую строку как данные\n"},
        {"--skip passes the title over", "Станция 27612, январь\nT,Td,n,lat,T0,eps\n" + values,
         skip_one, 0, "T,Td,n,lat,T0,eps,F\n20,10,0.5,45,25,0.95,95.78\n", ""},
        {"names of its own without --columns",
         "t2m,dew,n,lat,T0,eps\n" + values,
         {},
         2,
         "",
         "effrad: obs.csv: строка 1: в ней нет чисел, но как заголовок она не называет столбцы T, "
         "Td; назовите их: --columns T=имя,...; строки над заголовком пропускает --skip N, а "
         "--no-header читает первую строку как данные\n"},
        {"--no-header reads it as data", "t2m,dew,n,lat,T0,eps\n" + values, no_header, 1,
         "T\tTd\tn\tlat\tT0\teps\tF\nt2m\tdew\tn\tlat\tT0\teps\t\n"
         "20\t10\t0.5\t45\t25\t0.95\t95.78\n",
         ""},
        {"a column named twice",
         "T,Td,n,lat,T0,eps,t\n" + values + "\n",
         {},
         2,
         "",
         "effrad: obs.csv: строка 1: T назван в заголовке 2 раза (столбцы 1 и 7)\n"},
        {"--columns naming a column the header lacks", "T,Td,n,lat,T0,eps\n" + values,
         columns({{"T", "temp"}}), 2, "",
         "effrad: obs.csv: строка 1: в заголовке нет столбцов, названных в --columns: temp (T)\n"},
        {"--columns mapping two entries to one column", "a,Td,n,lat,T0,eps\n" + values,
         columns({{"T", "a"}, {"Td", "a"}}), 2, "",
         "effrad: obs.csv: строка 1: столбец 1 (a) назван и для T, и для Td\n"},
        {"--columns giving a key twice", "x,Td,n,lat,T0,eps\n" + values,
         columns({{"T", "x"}, {"T", "y"}}), 2, "", "effrad: obs.csv: --columns: T назван дважды\n"},
        {"--columns with a key that is no entry", "x,Td,n,lat,T0,eps\n" + values,
         columns({{"X", "x"}}), 2, "",
         "effrad: obs.csv: --columns: X не входное значение; входные: T, Td, n, lat, T0, eps\n"},
        {"--columns without a header line", values, columns({{"T", "temp"}}), 2, "",
         "effrad: obs.csv: --columns называет столбцы заголовка, а строка 1 — первая строка "
         "таблицы — не заголовок, а данные\n"},
        {"--columns with --no-header", "temp,Td,n,lat,T0,eps\n" + values, no_header_columns, 2, "",
         "effrad: obs.csv: --columns называет столбцы заголовка, а с --no-header заголовка "
         "нет\n"},
        {"the header's separator is found outside quotes",
         "\"date; time\",T,Td,n,lat,T0,eps\n\"05.01; 12:00\"," + values,
         {},
         0,
         "date; time,T,Td,n,lat,T0,eps,F\n05.01; 12:00,20,10,0.5,45,25,0.95,95.78\n",
         ""},
        {"# is a comment before the header only",
         "# exported 2024\nstation,T,Td,n,lat,T0,eps\n#1," + values,
         {},
         0,
         "station,T,Td,n,lat,T0,eps,F\n#1,20,10,0.5,45,25,0.95,95.78\n",
         ""},
        {"user text in a message is escaped, C1 controls too",
         "T\x1b[2J\xc2\x9b,Td,n,lat,T0,eps\n" + values,
         columns({{"T", "T\x1b[2J\xc2\x9b"}, {"Td", "T\x1b[2J\xc2\x9b"}}), 2, "",
         "effrad: obs.csv: строка 1: столбец 1 (T\\x1b[2J\\xc2\\x9b) назван и для T, и для Td\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome got = table(c.input, c.options);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.out, c.out);
        // The only case with status 1 is --no-header, where the names are read as values and
        // refused one by one. There the place of the first message is enough. The other cases stop
        // with a single message or run without any, and are compared in full.
        if (c.status == 1) {
            EXPECT_NE(got.errors.find("строка 1, столбец 1 (T)"), std::string::npos) << got.errors;
        } else {
            EXPECT_EQ(got.errors, c.errors);
        }
    }
}

// A station file with gaps: with --missing empty a gap is data, an empty F without a message, and
// the run ends well; another fault in the same row still refuses it.
TEST(Table, GapsAreDataWithMissingEmpty) {
    TableOptions gaps;
    gaps.missing = TableOptions::Missing::Empty;
    const Outcome got = table(
        "station,date,T,Td,n,lat,T0,eps\n"
        "27612,2024-01-05,-5.2,-9.8,0.3,55.75,-7.5,0.95\n"
        "27612,2024-01-06,,-9.8,NA,55.75,-7.5,0.95\n"
        "\"Москва, ВДНХ\",2024-01-07,null,-9.8,0.3,55.75,N/A,0.95\n"
        "27612,2024-01-08,NaN,-9.8,3,55.75,-7.5,0.95\n",
        gaps);
    EXPECT_EQ(got.status, 1);
    // An empty field, NA, null, N/A and NaN all count as gaps here. They come back as they were
    // typed, and the empty F is the only sign in the row that nothing was computed.
    EXPECT_EQ(got.out,
              "station,date,T,Td,n,lat,T0,eps,F\n"
              "27612,2024-01-05,-5.2,-9.8,0.3,55.75,-7.5,0.95,73.49\n"
              "27612,2024-01-06,,-9.8,NA,55.75,-7.5,0.95,\n"
              "\"Москва, ВДНХ\",2024-01-07,null,-9.8,0.3,55.75,N/A,0.95,\n"
              "27612,2024-01-08,NaN,-9.8,3,55.75,-7.5,0.95,\n");
    // The last row has a gap in T and also an n of 3, which is out of range. It counts as refused
    // and not as a gap as well, so 1 computed, 2 with gaps and 1 refused make up the 4 rows, and
    // it alone goes to the rejects.
    EXPECT_EQ(got.errors,
              "effrad: строка 5, столбец 5 (n): Степень облачности n должна находиться в "
              "диапазоне [0;1]\n"
              "effrad: obs.csv: строк прочитано 4, вычислено 1, с пропусками (пустой F) 2, "
              "отклонено 1: вне диапазона 1\n");
    EXPECT_EQ(got.rejects,
              "station,date,T,Td,n,lat,T0,eps\n27612,2024-01-08,NaN,-9.8,3,55.75,-7.5,0.95\n");

    // With gaps but no refusals the status is 0, and yet the summary line is written, with its
    // count of gaps and 0 refused.
    const Outcome only_gaps = table("20 10 0.5 45 25 0.95\nNA 10 0.5 45 25 0.95\n", gaps);
    EXPECT_EQ(only_gaps.status, 0);
    EXPECT_EQ(only_gaps.errors,
              "effrad: obs.csv: строк прочитано 2, вычислено 1, с пропусками (пустой F) 1, "
              "отклонено 0\n");
}

// A file of bad rows: a hundred messages of each reason, the rest counted in the summary; every
// refused line given back as it was.
TEST(Table, MessagesAreBoundedAndNothingIsLost) {
    std::string input = "T;Td;n;lat;T0;eps\r\n";
    for (int i = 0; i < 250; ++i)
        input += "20;10;0,5;45;25;7\r\n";
    for (int i = 0; i < 3; ++i)
        input += "20;10\r\n";
    input += "20;10;0,5;45;25;0,95";
    const Outcome got = table(input, TableOptions{});
    EXPECT_EQ(got.status, 1);
    const auto lines = std::count(got.errors.begin(), got.errors.end(), '\n');
    // The limit holds for each reason by itself: 100 messages of the 250 rows out of range, all 3
    // of the short rows, and one line of summary, 104 in all.
    EXPECT_EQ(lines, 100 + 3 + 1);
    EXPECT_NE(got.errors.find("effrad: строка 101, столбец 6 (eps)"), std::string::npos);
    EXPECT_EQ(got.errors.find("effrad: строка 102, столбец"), std::string::npos);
    EXPECT_TRUE(got.errors.ends_with(
        "effrad: obs.csv: строк прочитано 254, вычислено 1, отклонено 253: вне диапазона 250 "
        "(названы первые 100, и ещё 150 строк с той же ошибкой), не то число полей 3\n"))
        << got.errors;
    // Everything up to the last line end is the header and the 253 refused rows, so the rejects
    // equal the input without its final row, each CR LF included. The limit on messages does not
    // limit them.
    EXPECT_EQ(got.rejects, input.substr(0, input.rfind('\n') + 1));
    EXPECT_TRUE(got.out.ends_with("20;10;0,5;45;25;0,95;95,78\n"));
}

// Records each write, to see where the output is cut.
class WriteLog final : public ByteSink {
public:
    // Each call becomes an entry of its own, so the places where the output was cut can be checked
    // afterwards; a sink that only appends would lose them. The bytes are copied into the entry
    // and so outlast the call.
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::vector<std::string> writes;
};

// The 20000 rows take up to 36 bytes each in the output, about 700000 in all, so with at most 64
// KiB a write there have to be many writes. The names hold no line end, so here a piece that ends
// in LF ends with a whole row.
TEST(Table, OutputIsCutOnlyAtRowEnds) {
    std::string input = "station,T,Td,n,lat,T0,eps\n";
    for (int i = 0; i < 20000; ++i)
        input += "\"st " + std::to_string(i) + "\",20,10,0.5,45,25,0.95\n";
    // A piece of 1 MiB is more than the whole input, so the source forces no short reads, after
    // each of which the rows read so far would be written out.
    MemorySource in(input, 1 << 20);
    WriteLog out;
    MemorySink errors;
    EXPECT_EQ(run_table(in, "obs.csv", out, errors, TableOptions{}), ExitStatus::Done);
    // With only a write or two the checks in the loop would say little about where the output is
    // cut.
    ASSERT_GT(out.writes.size(), 2u);
    std::string whole;
    for (const std::string& piece : out.writes) {
        EXPECT_TRUE(piece.ends_with("\n"));
        EXPECT_LE(piece.size(), std::size_t{64} * 1024);
        whole += piece;
    }
    // Put together again, the pieces hold the header and the 20000 rows, so no line was lost or
    // doubled at a cut.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 20001);
}

// Lines end at LF, CR LF or a lone CR, in one file: CR LF is one line end, not two.
TEST(Table, CrLfIsOneLineEndBesideLoneCrs) {
    const Outcome got = table(
        "20 10 0.5 45 25 0.95\r20 10 0.5 45 25 0.95\r\n20 10 x 45 25 0.95\r"
        "20 10 0.5 45 25 0.95\n20 10 y 45 25 0.95\r\n",
        TableOptions{}, 1);
    EXPECT_EQ(got.errors,
              "effrad: строка 3, столбец 3 (n): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: строка 5, столбец 3 (n): Ошибка при вводе данных. Нужно ввести число.\n"
              "effrad: obs.csv: строк прочитано 5, вычислено 3, отклонено 2: не число 2\n");
    // Each refused line comes back with the line end it had, here a lone CR first and then CR LF.
    EXPECT_EQ(got.rejects, "20 10 x 45 25 0.95\r20 10 y 45 25 0.95\r\n");
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

// A quoted CSV field may hold line ends, as Python's csv module reads it: the record goes on to
// the line where the quote closes, keeps its line ends byte for byte, and is named by the line it
// starts on; its lines all go back to the rejects.
TEST(Table, AQuotedFieldSpansLines) {
    const std::string header = "station,T,Td,n,lat,T0,eps\n";
    // It begins with a comma, so that a case can put any station name before it, quoted or not.
    const std::string values = ",20,10,0.5,45,25,0.95";
    const std::string out_header = "station,T,Td,n,lat,T0,eps,F\n";
    // One line of this length is under the limit of 65536 bytes, but two of them in one quoted
    // field come to more than 80000. The record is then too long although none of its lines is.
    const std::string long_field(40000, 'x');
    struct Case {
        std::string_view name;
        std::string input;
        int status;
        std::string out;
        std::string errors;
        std::string rejects = {};
    };
    const std::vector<Case> cases = {
        {"LF, CR LF and CR inside quotes come back as they were",
         header + "\"Moscow\nVDNKh\"" + values + "\r\n\"a\r\nb\"" + values + "\n\"c\rd\"" + values +
             "\r",
         0,
         out_header + "\"Moscow\nVDNKh\"" + values + ",95.78\n\"a\r\nb\"" + values +
             ",95.78\n\"c\rd\"" + values + ",95.78\n",
         ""},
        {"named by its first line; the lines after it keep their numbers",
         header + "27612,20,10,0.5,45,25,0.95\n\"one\n\n\"\"three\"\"\",20,10,x,45,25,0.95\r\n"
                  "27613,20,10,y,45,25,0.95\n",
         1,
         out_header + "27612" + values +
             ",95.78\n\"one\n\n\"\"three\"\"\",20,10,x,45,25,0.95,\n"
             "27613,20,10,y,45,25,0.95,\n",
         "effrad: строка 3, столбец 4 (n): Ошибка при вводе данных. Нужно ввести число.\n"
         "effrad: строка 6, столбец 4 (n): Ошибка при вводе данных. Нужно ввести число.\n"
         "effrad: obs.csv: строк прочитано 3, вычислено 1, отклонено 2: не число 2\n",
         header + "\"one\n\n\"\"three\"\"\",20,10,x,45,25,0.95\r\n27613,20,10,y,45,25,0.95\n"},
        {"a quote open at the end of the input: refused at its first line, every line kept",
         header + "27612,\"open\n27613" + values + "\n", 1, out_header + "27612,,,,,,,\n",
         "effrad: строка 2: кавычка не закрыта\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: кавычка не закрыта 1\n",
         header + "27612,\"open\n27613" + values + "\n"},
        {"a header's quoted name may hold a line end",
         "station,\"long\nname\",T,Td,n,lat,T0,eps\n1,2" + values + "\n", 0,
         "station,\"long\nname\",T,Td,n,lat,T0,eps,F\n1,2" + values + ",95.78\n", ""},
        {"a record longer than the limit is refused, and the reading goes on after it",
         header + "\"" + long_field + "\n" + long_field + "\"" + values + "\n27612" + values + "\n",
         1, out_header + ",,,,,,,\n27612" + values + ",95.78\n",
         "effrad: строка 2: запись до строки 3 включительно (концы строк внутри кавычек) длиннее "
         "65536 байт\n"
         "effrad: obs.csv: строк прочитано 2, вычислено 1, отклонено 1: "
         "строка слишком длинная 1\n",
         header + "\"" + long_field + "\n" + long_field + "\"" + values + "\n"},
        {"a line too long inside a record: the record goes on to where its quote closes",
         header + "\"a\n" + std::string(70000, 'x') + "\n27613" + values + "\r\n\"" + values +
             "\n27612" + values + "\n",
         1, out_header + ",,,,,,,\n27612" + values + ",95.78\n",
         "effrad: строка 2: запись до строки 5 включительно (концы строк внутри кавычек) длиннее "
         "65536 байт\n"
         "effrad: obs.csv: строк прочитано 2, вычислено 1, отклонено 1: "
         "строка слишком длинная 1\n",
         header + "\"a\n" + std::string(70000, 'x') + "\n27613" + values + "\r\n\"" + values +
             "\n"},
        {"a line too long that opens a quote: the record goes on to where it closes",
         header + "27611,\"" + std::string(70000, 'x') + "\r\n27613" + values + "\n\"" + values +
             "\n27612" + values + "\n",
         1, out_header + ",,,,,,,\n27612" + values + ",95.78\n",
         "effrad: строка 2: запись до строки 4 включительно (концы строк внутри кавычек) длиннее "
         "65536 байт\n"
         "effrad: obs.csv: строк прочитано 2, вычислено 1, отклонено 1: "
         "строка слишком длинная 1\n",
         header + "27611,\"" + std::string(70000, 'x') + "\r\n27613" + values + "\n\"" + values +
             "\n"},
        {"a record longer than the limit and open at the end: the quote is the reason",
         header + "\"" + long_field + "\n" + long_field + "\n27612" + values + "\n", 1,
         out_header + ",,,,,,,\n",
         "effrad: строка 2: кавычка не закрыта\n"
         "effrad: obs.csv: строк прочитано 1, вычислено 0, отклонено 1: кавычка не закрыта 1\n",
         header + "\"" + long_field + "\n" + long_field + "\n27612" + values + "\n"},
        {"TSV: a quote is a character and never opens a record",
         "station\tT\tTd\tn\tlat\tT0\teps\n\"open\t20\t10\t0.5\t45\t25\t0.95\n"
         "b\"\t20\t10\t0.5\t45\t25\t0.95\n",
         0,
         "station\tT\tTd\tn\tlat\tT0\teps\tF\n\"open\t20\t10\t0.5\t45\t25\t0.95\t95.78\n"
         "b\"\t20\t10\t0.5\t45\t25\t0.95\t95.78\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With one byte a read, the reads end between CR and LF and between the two halves of a
        // doubled quote, so the state of an open quote has to last from one read to the next.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(piece);
            const Outcome got = table(c.input, TableOptions{}, piece);
            EXPECT_EQ(got.status, c.status);
            EXPECT_EQ(got.out, c.out);
            EXPECT_EQ(got.errors, c.errors);
            EXPECT_EQ(got.rejects, c.rejects);
        }
    }
}

}  // namespace
}  // namespace effrad

namespace effrad {
namespace {

// Collects what is written, and the largest single write.
class PieceSink final : public ByteSink {
public:
    void write(std::string_view bytes) override {
        text.append(bytes);
        largest = std::max(largest, bytes.size());
    }
    std::string text;
    std::size_t largest = 0;
};

// Rows too long to keep in memory still go back to the rejects whole, byte for byte, header
// first and in their order among the others, as they are read: in pieces, never the whole row at
// once.
TEST(Table, RowsTooLongToKeepGoToTheRejectsWhole) {
    const std::string header = "station;T;Td;n;lat;T0;eps\r\n";
    const std::string values = ";20;10;0,5;45;25;0,95";
    const auto good = [&](int i) { return "2761" + std::to_string(i) + values + "\r\n"; };
    // 200 KiB of a station name no reader could want, and a quoted name over 64 KiB in lines.
    const std::string long_line = std::string(std::size_t{200} * 1024, 'L') + values + "\r\n";
    // Four lines, each under the limit, with 90000 letters between the outer quotes. The doubled
    // quotes around the c's are characters of the field: if one of them were taken for the closing
    // quote, the record would end too early and its rest would be read as rows.
    const std::string long_record = std::string("\"") + std::string(30000, 'a') + "\r\n" +
                                    std::string(30000, 'b') + "\n\"\"" + std::string(30000, 'c') +
                                    "\"\"\r\n\"" + values + "\r\n";
    const std::string bad = "27619;20;10;x;45;25;0,95\r\n";
    // Cutting off the CR LF makes an overlong row that ends with the input itself. It must be
    // given back as well, with no line end added.
    const std::string last = long_line.substr(0, long_line.size() - 2);  // no line end
    const std::string input =
        header + good(1) + long_line + good(2) + long_record + bad + good(3) + last;
    // The order is that of the input. The row called bad is short enough to be kept, and must
    // still come after the overlong record before it and ahead of the overlong line after it.
    const std::string refused = header + long_line + long_record + bad + last;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        MemorySource in(input, piece);
        MemorySink out, errors;
        PieceSink rejects;
        EXPECT_EQ(run_table(in, "obs.csv", out, errors, TableOptions{}, &rejects),
                  ExitStatus::ValueRefused);
        EXPECT_EQ(rejects.text, refused);
        // With the limit of 65536 bytes that the messages name, this allows 128 KiB a write. The
        // long lines have more than 200 KiB, so one handed over in a single write would fail here.
        EXPECT_LE(rejects.largest, kMaxTableLine + std::size_t{64} * 1024);
        // An overlong row keeps none of its fields: seven separators stand for eight empty ones,
        // the seven columns and F. The rows of the output end in LF, while the rejects above keep
        // the CR LF of the input.
        EXPECT_EQ(out.text,
                  "station;T;Td;n;lat;T0;eps;F\n"
                  "27611;20;10;0,5;45;25;0,95;95,78\n;;;;;;;\n"
                  "27612;20;10;0,5;45;25;0,95;95,78\n;;;;;;;\n"
                  "27619;20;10;x;45;25;0,95;\n"
                  "27613;20;10;0,5;45;25;0,95;95,78\n;;;;;;;\n");
        EXPECT_EQ(errors.text,
                  "effrad: строка 3: строка длиннее 65536 байт\n"
                  "effrad: строка 5: запись до строки 8 включительно (концы строк внутри "
                  "кавычек) длиннее 65536 байт\n"
                  "effrad: строка 9, столбец 4 (n): Ошибка при вводе данных. Нужно ввести число.\n"
                  "effrad: строка 11: строка длиннее 65536 байт\n"
                  "effrad: obs.csv: строк прочитано 7, вычислено 3, отклонено 4: не число 1, "
                  "строка слишком длинная 3\n");
    }
}

// Without --rejects nothing of them is kept, and the rows read are the same; lines passed over
// by --skip, and a first line that shows the whole input is in another encoding, are not rows to
// give back, however long.
TEST(Table, LongRowsAreReadAlikeWithoutRejectsAndOnlyRowsAreGivenBack) {
    // The title is itself over the limit of 65536 bytes. As it is passed over, it is neither
    // refused nor given back, and the rejects expected below begin with the header.
    const std::string title = std::string(100000, 't') + "\n";
    const std::string input = title + "station,T,Td,n,lat,T0,eps\n\"a\n" + std::string(70000, 'x') +
                              "\n\",20,10,0.5,45,25,0.95\n" + "27612,20,10,0.5,45,25,0.95\n";
    TableOptions options;
    options.skip = 1;
    MemorySource in(input, 4096);
    MemorySink out, errors;
    // The rejects argument is left out in this run and given in the next one. The output and the
    // messages of the two must be equal.
    EXPECT_EQ(run_table(in, "obs.csv", out, errors, options), ExitStatus::ValueRefused);
    const Outcome with_rejects = table(input, options);
    EXPECT_EQ(with_rejects.out, out.text);
    EXPECT_EQ(with_rejects.errors, errors.text);
    EXPECT_EQ(with_rejects.rejects, "station,T,Td,n,lat,T0,eps\n\"a\n" + std::string(70000, 'x') +
                                        "\n\",20,10,0.5,45,25,0.95\n");

    // Two bytes of byte-order mark and two for each of 40000 letters give a first line of more
    // than 80000 bytes, over the limit for a line, and its encoding must still be recognised. The
    // length is passed to std::string because the text would otherwise end at the NUL.
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 40000; ++i)
        utf16 += std::string("T\0", 2);
    const Outcome refused = table(utf16 + std::string("\n\0", 2), TableOptions{});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.errors,
              "effrad: obs.csv: текст в кодировке UTF-16LE, а читается только UTF-8\n");
    // The input was turned down as a whole for its encoding, so there is no refused row to give
    // back and no header either.
    EXPECT_EQ(refused.rejects, "");
}

// Without --full the run writes F from the estimate in double arithmetic wherever its bound
// settles the two decimals: then the text is the exact F0's. Tried where it matters, with the
// exact F0 a hair from a half of the second decimal (D chosen to put it there), and on random
// entries.
TEST(Table, FluxSettledInDoubleArithmeticIsTheExactFluxText) {
    const auto text = [](double x) {
        char buffer[kTwoDecimalsRoom];
        return std::string(buffer, format_two_decimals(buffer, x));
    };
    std::mt19937_64 random(11);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    // Both outcomes are counted and checked at the end. Without that the test would also pass if
    // no estimate were ever settled, or if none were left open close to a tie.
    std::size_t settled = 0;
    std::size_t unsettled_near_ties = 0;
    for (int i = 0; i < 20000; ++i) {
        // The latitude i % 91 runs through the whole numbers from 0 to 90 in turn, so each of them
        // comes up more than two hundred times.
        Entries e{uniform(-30, 50),  uniform(-30, 50),
                  uniform(0, 1),     static_cast<std::int16_t>(i % 91),
                  uniform(-50, 200), 1.0};
        const double full = compute_effective_radiation(e).F0;  // D = 1: the bracket itself
        // Rounds with a bracket below 1 are left out, so that D stays in its range of 0 to 1. D
        // comes to at most about 0.7 + 0.005 / |full|, which is 0.705 for a bracket of 1 and less
        // for larger ones.
        if (std::abs(full) < 1) continue;
        // Picks a half of the second decimal at about seven tenths of the bracket. For a bracket
        // of 100, floor(7000) + 0.5 is 7000.5 and the tie 70.005, halfway between 70.00 and 70.01,
        // so D becomes 0.70005. The offsets then move F0 off the tie to either side, by 1e-13 up
        // to 1e-7.
        const double tie = (std::floor(std::abs(full) * 70) + 0.5) / 100;
        for (const double off : {0.0, 1e-13, -1e-13, 1e-11, -1e-11, 1e-9, -1e-9, 1e-7, -1e-7}) {
            e.D = (tie + off) / std::abs(full);
            // D is rounded to a double, so even with an offset of 0 the exact F0 may fall a little
            // to one side of the tie. The estimate's text is therefore compared with the text of
            // this value and not with one worked out from the tie.
            const double exact = compute_effective_radiation(e).F0;
            const FluxEstimate estimate = estimate_flux(e);
            // An estimate that is not settled is a valid answer, and there is no text to compare.
            // Only those with an offset below 1e-9 are counted, five of the nine, so at most
            // 100000 over the whole run.
            if (!two_decimals_settled(estimate.F0, estimate.bound)) {
                if (std::abs(off) < 1e-9) ++unsettled_near_ties;
                continue;
            }
            ++settled;
            ASSERT_EQ(text(estimate.F0), text(exact))
                << "D=" << e.D << " exact " << exact << " estimate " << estimate.F0;
        }
        // A random D puts F0 anywhere between two ties, as an ordinary row would. These are
        // compared too but not added to settled, which counts only the values placed near a tie.
        e.D = uniform(0, 1);
        const FluxEstimate estimate = estimate_flux(e);
        if (two_decimals_settled(estimate.F0, estimate.bound)) {
            ASSERT_EQ(text(estimate.F0), text(compute_effective_radiation(e).F0));
        }
    }
    EXPECT_GT(settled, 20000U);
    EXPECT_GT(unsettled_near_ties, 20000U);  // those within the margin go the exact way
}

}  // namespace
}  // namespace effrad
