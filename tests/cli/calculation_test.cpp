#include "cli/calculation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/memory_streams.h"
#include "support/test_data.h"

namespace effrad {
namespace {

using test_support::MemorySink;

struct Outcome {
    int status;
    std::string out;
    std::string errors;
};

Outcome calculate(std::vector<std::string_view> values) {
    MemorySink out, errors;
    const int status = exit_code(run_calculation(values, out, errors));
    return {status, out.text, errors.text};
}

// Each worked example, typed as written, prints its flux as the dialogue shows it, without the
// leading blanks.
TEST(Calculation, WorkedExamplesPrintTheirShownFlux) {
    for (const test_support::WorkedExample& ex : test_support::worked_examples()) {
        const Outcome got = calculate({ex.typed.begin(), ex.typed.end()});
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, std::string(ex.shown) + "\n");
        EXPECT_EQ(got.errors, "");
    }
}

TEST(Calculation, PrintsTheFluxOrWhatIsWrongWithEachValue) {
    struct Case {
        std::vector<std::string_view> values;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {{"20", "10", "0.5", "45", "25", "0.95"}, {0, "95.78\n", ""}},
        {{"-5", "-10", "0.3", "$3C", "-8", "0.95"}, {0, "71.03\n", ""}},
        {{"50", "-30", "1", "74", "-50", "0"}, {0, "-0.00\n", ""}},  // the sign of a zero flux
        {{"20", "1,5", "0.5", "95", "25", "0.95"},
         {1, "",
          "effrad: значение 2 (Td = 1,5): Ошибка при вводе данных. Нужно ввести число.\n"
          "effrad: значение 4 (lat = 95): Географическая широта должна находиться в диапазоне "
          "[-90;90]\n"}},
        // A latitude of data is any real from -90 to 90, in the band of the whole degrees below
        // its absolute value: whole degrees as the dialogue's, 45.75 and -45.2 in the band of 45.
        {{"20", "10", "0.5", "45.0", "25", "0.95"}, {0, "95.78\n", ""}},
        {{"20", "10", "0.5", "4.5e1", "25", "0.95"}, {0, "95.78\n", ""}},
        {{"20", "10", "0.5", "45.75", "25", "0.95"}, {0, "95.78\n", ""}},
        {{"20", "10", "0.5", "-45.2", "25", "0.95"}, {0, "95.78\n", ""}},
        {{"20", "10", "0.5", "90.5", "25", "1.01"},
         {1, "",
          "effrad: значение 4 (lat = 90.5): Географическая широта должна находиться в диапазоне "
          "[-90;90]\n"
          "effrad: значение 6 (eps = 1.01): d должна находиться в диапазоне [0;1]\n"}},
        // A value that starts with a minus sign is a value; control characters are escaped.
        {{"-inf", "10", "nan", "45", "25", "\x1b]0;pwned\a"},
         {1, "",
          "effrad: значение 1 (T = -inf): Ошибка при вводе данных. Нужно ввести число.\n"
          "effrad: значение 3 (n = nan): нет значения\n"
          "effrad: значение 6 (eps = \\x1b]0;pwned\\x07): Ошибка при вводе данных. Нужно "
          "ввести число.\n"}},
        {{"-31", "10", "0.5", "45", "201", " 0.95"},
         {1, "",
          "effrad: значение 1 (T = -31): Должна находиться в диапазоне [-30;50].\n"
          "effrad: значение 5 (T0 = 201): Должна находиться в диапазоне [-50;200].\n"
          "effrad: значение 6 (eps =  0.95): Ошибка при вводе данных. Нужно ввести число.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0]);
        const Outcome got = calculate(c.values);
        EXPECT_EQ(got.status, c.expected.status);
        EXPECT_EQ(got.out, c.expected.out);
        EXPECT_EQ(got.errors, c.expected.errors);
    }
}

}  // namespace
}  // namespace effrad
