// A table computed on several threads writes what one thread writes, byte for byte: the output,
// the messages in their order, the rejects, the summary and the status, wherever the chunks are
// cut and however the input is handed out.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/memory_streams.h"
#include "support/test_data.h"
#include "table/table_run.h"

namespace effrad {
namespace {

using test_support::MemorySink;
using test_support::MemorySource;

struct Outcome {
    ExitStatus status;
    std::string out;
    std::string errors;
    std::string rejects;
    bool operator==(const Outcome&) const = default;
};

Outcome run(std::string_view input, TableOptions options, std::size_t threads,
            std::size_t chunk_bytes, std::size_t piece, bool fails_at_end = false) {
    options.threads = threads;
    options.chunk_bytes = chunk_bytes;
    MemorySource in(input, piece, fails_at_end);
    MemorySink out, errors, rejects;
    const ExitStatus status = run_table(in, "obs.csv", out, errors, options, &rejects);
    return {status, out.text, errors.text, rejects.text};
}

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "status " << exit_code(o.status) << "\nout:\n"
        << o.out << "\nerrors:\n"
        << o.errors << "\nrejects:\n"
        << o.rejects;
}

// Chunk sizes from one byte to the whole input (each a cut where the reader's records end):
// every one up to `every_byte_to`, then every seventh; on two or three threads, and read in
// pieces of 7 bytes or whole, in turn.
void expect_as_one_thread(std::string_view input, const TableOptions& options,
                          bool fails_at_end = false, std::size_t every_byte_to = 600) {
    const std::size_t whole = input.size() + 1;
    const Outcome one = run(input, options, 1, kTableChunkBytes, 7, fails_at_end);
    ASSERT_EQ(run(input, options, 1, kTableChunkBytes, whole, fails_at_end), one);
    for (std::size_t chunk = 1; chunk <= whole; chunk += chunk < every_byte_to ? 1 : 7) {
        const std::size_t threads = chunk % 3 == 0 ? 3 : 2;
        const std::size_t piece = chunk % 2 == 0 ? 7 : whole;
        ASSERT_EQ(run(input, options, threads, chunk, piece, fails_at_end), one)
            << "chunks of " << chunk << " bytes, " << threads << " threads, read " << piece
            << " bytes at a time";
    }
}

std::string cp1251(std::string_view utf8) {
    // The few Russian letters the tests use, in Windows-1251.
    static const std::vector<std::pair<std::string_view, char>> kLetters = {
        {"М", '\xCC'}, {"о", '\xEE'}, {"с", '\xF1'}, {"к", '\xEA'}, {"в", '\xE2'},
        {"а", '\xE0'}, {"В", '\xC2'}, {"Д", '\xC4'}, {"Н", '\xCD'}, {"Х", '\xD5'},
        {"т", '\xF2'}, {"н", '\xED'}, {"и", '\xE8'}, {"я", '\xFF'}};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const auto& [letter, byte] : kLetters) {
            if (utf8.substr(i).starts_with(letter)) {
                out += byte;
                i += letter.size();
                found = true;
                break;
            }
        }
        if (!found) out += utf8[i++];
    }
    return out;
}

// A station export: quoted names with commas, quotes and line ends of every kind inside; gaps,
// values that are no numbers or out of range, rows with fields missing, comments that are data
// after a header, and a quote that never closes at the end.
const std::string kStations =
    "station,date,T,Td,n,lat,T0,eps\r\n"
    "\"Москва, ВДНХ\",2024-01-01,-5,-10,0.3,55.75,-8,0.95\r\n"
    "27612,2024-01-02,,-10,0.3,55.75,-8,0.95\r\n"
    "\"Line\r\nbreak\",2024-01-03,-5,-10,0.3,55.75,-8,0.95\n"
    "\"say \"\"hi\"\"\",2024-01-04,-5,x,0.3,55.75,-8,0.95\r"
    "\"a\rb\nc\",2024-01-05,-5,-10,3,55.75,-8,0.95\n"
    "# not a comment here\n"
    "\n"
    "27612,2024-01-06,-5,-10\n"
    "ab\"c,2024-01-07,NA,-10,0.3,55.75,-8,0.95\n"
    "\"Москва\",2024-01-08,20,10,0.5,45,25,0.95\n"
    "\"open,2024-01-09,20,10,0.5,45,25,0.95\n"
    "27612,2024-01-10,20,10,0.5,45,25,0.95\n";

TEST(TableThreads, EveryCutOfAStationFileGivesWhatOneThreadGives) {
    TableOptions options;
    expect_as_one_thread(kStations, options);
    options.missing = TableOptions::Missing::Empty;
    options.full = true;
    expect_as_one_thread(kStations, options);
    // the last record closed: the file ends in rows, not in an open quote
    const std::string closed = kStations.substr(0, kStations.find("\"open")) +
                               "\"closed\",2024-01-09,20,10,0.5,45,25,0.95";
    expect_as_one_thread(closed, options);
}

TEST(TableThreads, EveryCutOfOtherLayoutsGivesWhatOneThreadGives) {
    struct Case {
        std::string_view name;
        std::string input;
        TableOptions options = {};
        std::size_t every_byte_to = 600;  // the data files: their first rows, then every 7th
    };
    TableOptions legacy;
    legacy.encoding = TextEncoding::Cp1251;
    legacy.output = TableOutput::Excel;
    legacy.skip = 1;
    TableOptions headerless;
    headerless.header = false;
    const std::vector<Case> cases = {
        {"Windows-1251, ';' and decimal commas, a title line",
         cp1251("Станция Москва\r\nстанция;T;Td;n;lat;T0;eps\r\n"
                "\"Москва; ВДНХ\";-5;-10;0,3;55,75;-8;0,95\r\n"
                "Москва;-5;-10;0,3;55;-8\r\n"
                "\"В\r\nДН\";-5,5;-10;0,3;55,75;-8;0,95\r\n"
                "Москва;20;10;0,5;45;25;0,95\r\n"),
         legacy},
        {"the decimal mark decided by a later row",
         "T;Td;n;lat;T0;eps\n1;2\n20;10;0.5;45;25;0.95\n20;10;0,5;45;25;0,95\n"},
        {"tabs with escapes",
         "T\tTd\tn\tlat\tT0\teps\tnote\n20\t10\t0.5\t45\t25\t0.95\ta\\tb\n"
         "20\t10\t\t45\t25\t0.95\t\\n\n\t\t\t\t\t\t\n20\t10\t0.5\t45\t25\t2\tx\n"},
        {"blanks without a header, comments with quotes",
         "# \"a comment\n20 10 0.5 45 25 0.95\n  # \"\n20 10 x 45 25 0.95\r20 10 0.5 45 25 0.95",
         headerless},
        {"CSV without a header: a comment with an open quote is no record",
         "20,10,0.5,45,25,0.95\n#,\"x,1\n\"20\n\",10,0.5,45,25,0.95\n20,10,0.5,45,25,0.95\n",
         headerless},
        {"bytes that are not UTF-8 end the table there",
         "T,Td,n,lat,T0,eps\n20,10,0.5,45,25,0.95\n20,10,x,45,25,0.95\n\"\xFF\",10,0.5,45,25,"
         "0.95\n20,10,0.5,45,25,0.95\n"},
        {"a quoted field whose second line is not UTF-8",
         "T,Td,n,lat,T0,eps\n20,10,0.5,45,25,0.95\n\"20\n\xC3(\",10,0.5,45,25,0.95\n"},
        {"a header only", "T,Td,n,lat,T0,eps\n\n"},
        {"the worked examples", std::string(test_support::files::kWorkedExamplesCsv), {}, 100},
        {"the sensitive entries", std::string(test_support::files::kSensitiveEntriesCsv), {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_as_one_thread(c.input, c.options, false, c.every_byte_to);
    }
}

// A failed read ends the table after the rows whose lines were complete before it, whatever was
// in chunks by then.
TEST(TableThreads, AFailedReadComesAfterTheSameRows) {
    expect_as_one_thread(kStations.substr(0, kStations.find("\"open")), TableOptions{}, true);
    expect_as_one_thread("T Td n lat T0 eps\n20 10 0.5 45 25 0.95\r", TableOptions{}, true);
}

// The hundred messages of each reason are the first hundred of the whole table, and the summary
// counts the rest, however the rows were shared out.
TEST(TableThreads, MessagesAreBoundedAcrossChunks) {
    std::string input = "T;Td;n;lat;T0;eps\r\n";
    for (int i = 0; i < 400; ++i)
        input += i % 3 == 0   ? "20;10;0,5;45;25;0,95\r\n"
                 : i % 3 == 1 ? "20;x;0,5;45;25;7\r\n"
                              : "1\r\n";
    const Outcome one = run(input, TableOptions{}, 1, kTableChunkBytes, 4096);
    ASSERT_NE(one.errors.find("и ещё 33 строк"), std::string::npos) << one.errors;
    for (const std::size_t chunk : {1u, 20u, 64u, 1000u}) {
        for (const std::size_t threads : {2u, 4u}) {
            EXPECT_EQ(run(input, TableOptions{}, threads, chunk, 4096), one)
                << chunk << " bytes a chunk, " << threads << " threads";
        }
    }
}

// Lines and records longer than the reader keeps, and a quote left open over the rest of the
// file: records too long for a chunk are read in order, as one thread reads them.
TEST(TableThreads, LongLinesAndRecordsAsOneThread) {
    const std::string row = "\"st\",20,10,0.5,45,25,0.95\n";
    std::string rows;
    for (int i = 0; i < 50; ++i)
        rows += row;
    const std::string header = "station,T,Td,n,lat,T0,eps\n";
    const std::string line(std::size_t{70} * 1024, 'x');
    struct Case {
        std::string_view name;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"a line too long between rows", header + rows + line + "\r\n" + rows},
        {"a quoted record too long, of short lines",
         header + rows + "\"" + std::string(3000, '\n') + line.substr(0, 2000) + "\"" +
             row.substr(4) + rows},
        {"a line too long inside a quoted record", header + rows + "\"a\n" + line + "\n\"b\n\"" +
                                                       row.substr(4) + rows + "\"c\n" + line +
                                                       "\"\n" + rows},
        {"a record longer than a chunk may run",
         header + rows + "\"" + line + line + line + line + line + "\"" + row.substr(4) + rows},
        {"a quote open to the end", header + rows + "\"open" + row + rows + line + rows},
        {"a megabyte of comments before the header",
         [&] {
             std::string comments;
             for (int i = 0; i < 100000; ++i)
                 comments += "# a title line\n";
             return comments + header + rows;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome one = run(c.input, TableOptions{}, 1, kTableChunkBytes, 100000);
        for (const std::size_t chunk : {1u, 300u, 4096u, 65536u}) {
            EXPECT_EQ(run(c.input, TableOptions{}, 2, chunk, 100000), one) << chunk << " bytes";
            EXPECT_EQ(run(c.input, TableOptions{}, 2, chunk, 777, true),
                      run(c.input, TableOptions{}, 1, chunk, 777, true))
                << chunk << " bytes, failing at the end";
        }
    }
}

}  // namespace
}  // namespace effrad
