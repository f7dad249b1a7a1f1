#include "text/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_stream.h"

namespace effrad {
namespace {

// Gives its text at most `piece` bytes a read, and counts the reads.
class PieceSource final : public ByteSource {
public:
    PieceSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
    std::size_t read(char* buffer, std::size_t size) override {
        ++reads;
        const std::size_t n = std::min({size, piece_, text_.size() - at_});
        std::copy_n(text_.data() + at_, n, buffer);
        at_ += n;
        return n;
    }
    int reads = 0;

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// will_read() before each line says whether next() reads first: exactly, at every line end the
// pieces may cut (a CR last in what was read, CR LF split, a last line without an end), with and
// without a lone CR ending a line. The lines given are the input's, ends and all.
TEST(LineSource, WillReadTellsWhetherTheNextLineReads) {
    const std::vector<std::string> texts = {
        "",
        "a",
        "one\ntwo\n",
        "one\r\ntwo\r\nthree",
        "cr\ralone\r\rthen\n\nlf",
        "\r",
        "\r\n",
        "\n\r\n\r\r\n",
        std::string(40, 'a') + "\r" + std::string(20, 'b') + "\r\n" + std::string(17, 'c') + "\r",
    };
    for (const bool lone_cr : {true, false}) {
        for (const std::string& text : texts) {
            for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
                PieceSource source(text, piece);
                LineSource lines(source, 1000, lone_cr);
                std::string joined;
                for (int guard = 0; guard < 1000; ++guard) {
                    const bool predicted = lines.will_read();
                    const int reads = source.reads;
                    const auto line = lines.next();
                    ASSERT_EQ(predicted, source.reads != reads)
                        << "lone CR " << lone_cr << ", pieces of " << piece << ", after "
                        << joined.size() << " bytes of " << testing::PrintToString(text);
                    if (!line) break;
                    joined.append(line->text).append(line->end);
                }
                EXPECT_EQ(joined, text) << "lone CR " << lone_cr << ", pieces of " << piece;
            }
        }
    }
}

}  // namespace
}  // namespace effrad
