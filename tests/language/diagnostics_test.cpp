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

// A name from a document or a file name on a terminal: every byte that
// would act on it, or hide what the name holds, is an escape that shows
// it; printable text, valid UTF-8 and backslashes are as they are.
TEST(VisibleNames, ShowEveryByteThatWouldActOnATerminal)
{
    struct Case {
        const char* name;
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain", "ball 0_1", "ball 0_1"},
        {"escape sequence", "evil\x1b[2J", "evil\\x1b[2J"},
        {"line end and tab", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"delete", "a\x7f", "a\\x7f"},
        {"raw C1 byte", "a\x9b[2J", "a\\x9b[2J"},
        {"C1 character", "a\xc2\x9b[2J", "a\\u009b[2J"},
        {"next character after C1", "a\xc2\xa0", "a\xc2\xa0"},
        {"right-to-left override", "txt.\xe2\x80\xaegpj", "txt.\\u202egpj"},
        {"isolate and mark", "\xe2\x81\xa6x\xe2\x80\x8f", "\\u2066x\\u200f"},
        {"line separator", "a\xe2\x80\xa8z", "a\\u2028z"},
        {"valid UTF-8", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8c\x8d", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8c\x8d"},
        {"stray continuation", "a\x80z", "a\\x80z"},
        {"cut short", "a\xe6\x97", "a\\xe6\\x97"},
        {"cut short before ASCII", "\xe6z", "\\xe6z"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80\xf5", "\\xf4\\x90\\x80\\x80\\xf5"},
        {"not a byte", std::string("a\0b", 3), "a\\x00b"},
        {"backslash", "a\\x1b", "a\\x1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(language::visible(c.text), c.shown) << c.name;
        // Shown once, a text is shown again as it is.
        EXPECT_EQ(language::visible(c.shown), c.shown) << c.name;
        EXPECT_EQ(language::quoted(c.text), '"' + c.shown + '"') << c.name;
    }
}

// The collector shows the document's name and the message on the
// terminal as visible() does, and keeps them as they are for the exports.
TEST(VisibleNames, DiagnosticsShowTheDocumentAndTheMessageVisibly)
{
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    {
        language::Diagnostics d("evil\x1b[2J.scene", sink, 1);
        d.keep_records();
        d.emit(Diag::unexpected_character, 3, "x \xe2\x80\xae y");
        d.emit(Diag::unexpected_character, 4, "x");
        d.finish();
        ASSERT_EQ(d.records().size(), 2u);
        EXPECT_EQ(d.records()[0].text, "evil\x1b[2J.scene:3: error: x \xe2\x80\xae y");
    }
    std::rewind(sink);
    std::string written;
    for (int c; (c = std::fgetc(sink)) != EOF;) {
        written += static_cast<char>(c);
    }
    std::fclose(sink);
    EXPECT_EQ(written, "evil\\x1b[2J.scene:3: error: x \\u202e y\nevil\\x1b[2J.scene: 1 more errors not shown\n");
}

}  // namespace
