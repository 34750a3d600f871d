// The collector of diagnostics at its limits, and the brief figures the
// messages show: a value told apart from the one it is compared with, to
// as many digits as that takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "language/diagnostics.hpp"

namespace {

using language::Diag;

// Up to the limit every diagnostic is shown, and no line says more were
// left out; beyond it, the line counts them.
TEST(Diagnostics, TheLineOfThoseNotShownComesOnlyBeyondTheLimit)
{
    language::Diagnostics d("doc", nullptr, 3);
    for (int k = 0; k < 3; ++k) {
        d.emit(Diag::unexpected_character, 1, "x");
        EXPECT_EQ(d.overflow_line(), "") << k + 1 << " shown";
    }
    d.emit(Diag::unexpected_character, 2, "x");
    EXPECT_EQ(d.overflow_line(), "doc: 1 more errors not shown");
    EXPECT_EQ(d.count(), 4u);
}

// The records kept for the exports stop at record_limit, those beyond the
// limit of the shown ones included; the count goes on.
TEST(Diagnostics, RecordsStopAtTheirLimit)
{
    language::Diagnostics d("doc", nullptr, 1);
    d.keep_records();
    const std::size_t limit = language::Diagnostics::record_limit;
    for (std::size_t k = 0; k < limit + 1; ++k) {
        d.emit(Diag::unexpected_character, k + 1, "x");
    }
    ASSERT_EQ(d.records().size(), limit);
    EXPECT_EQ(d.records().back().line, limit);
    EXPECT_EQ(d.count(), limit + 1);
}

// Two values that differ are never shown alike, however near: each has the
// digits it takes to tell it from the other, and the texts read back in the
// values' order. Equal values are shown briefly.
TEST(BriefFigures, ApartShowsAsManyDigitsAsTellTheValuesApart)
{
    const double one_up = std::nextafter(1.0, 2.0);
    struct Case {
        double x, other;
    };
    const Case cases[] = {
        {1.0000001, 1.0000002},           // apart at the eighth digit
        {0.25, 0.2500001},                // at the seventh
        {one_up, 1.0},                    // at the seventeenth
        {std::nextafter(0.1, 1.0), 0.1},  // at the seventeenth, below 1
        {3.0, 4.0},                       // at the first
    };
    for (const Case& c : cases) {
        for (const auto& [x, other] : {std::pair{c.x, c.other}, std::pair{c.other, c.x}}) {
            const std::string a = language::brief_apart(x, other);
            const std::string b = language::brief_apart(other, x);
            EXPECT_NE(a, b) << a;
            EXPECT_EQ(std::strtod(a.c_str(), nullptr) < std::strtod(b.c_str(), nullptr), x < other) << a << " " << b;
        }
    }
    EXPECT_EQ(language::brief_apart(one_up, 1.0), "1.0000000000000002");
    EXPECT_EQ(language::brief_apart(1.0000001, 1.0000002), "1.0000001");
    EXPECT_EQ(language::brief_apart(1.0000001, 1.0000001), "1");
    EXPECT_EQ(language::brief_apart(3.0, 4.0), "3");
    // No figure is shown that is not a number, nor a "-0".
    EXPECT_EQ(language::brief_apart(HUGE_VAL, 1.0), "out of range");
    EXPECT_EQ(language::brief_apart(-0.0, 1.0), "0");
}

}  // namespace
