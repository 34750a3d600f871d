// The lexer's classes of bytes and its numbers, at their edges: which bytes
// make words, how a byte that starts no token is named, and where a number
// becomes too long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/lexer.hpp"

namespace {

struct Lexed {
    std::string text;  // the tokens point into it
    std::vector<language::Token> tokens;
    std::vector<language::LexProblem> problems;
};

Lexed lexed(const std::string& text)
{
    Lexed out{text, {}, {}};
    language::lex_range(out.text.data(), out.text.data() + out.text.size(), 1, out.tokens, out.problems);
    return out;
}

// Letters, digits and '_' make words, from the first and last of each
// range; the bytes beside the ranges do not.
TEST(Lexer, WordBytesAreLettersDigitsAndUnderscore)
{
    for (const char* word : {"a", "z", "A", "Z", "_", "x0", "x9", "azAZ_09"}) {
        const Lexed l = lexed(word);
        ASSERT_EQ(l.tokens.size(), 1u) << word;
        EXPECT_TRUE(l.tokens[0].is(language::Tok::word)) << word;
        EXPECT_EQ(l.tokens[0].view(), word);
        EXPECT_TRUE(l.problems.empty()) << word;
    }
    for (const char* text : {"`", "{", "@", "[", ":", "/"}) {
        const Lexed l = lexed(std::string("x") + text);
        ASSERT_FALSE(l.tokens.empty()) << text;
        EXPECT_EQ(l.tokens[0].view(), "x") << text;
    }
}

// A byte that starts no token is named as it prints, from '!' to '~', and
// by its code otherwise; a run of them is one problem.
TEST(Lexer, UnexpectedBytesAreNamedAsTheyPrint)
{
    struct Case {
        std::string text;
        language::Diag id;
        const char* message;
    };
    using language::Diag;
    const Case cases[] = {
        {"!", Diag::unexpected_character, "unexpected character '!'"},
        {"~", Diag::unexpected_character, "unexpected character '~'"},
        {"\x7f", Diag::unexpected_byte, "unexpected byte 0x7f"},
        {"\x01", Diag::unexpected_byte, "unexpected byte 0x01"},
        {"\xff", Diag::unexpected_byte, "unexpected byte 0xff"},
        {"!\x01", Diag::unexpected_bytes, "2 unexpected bytes in a row, the first '!'"},
        {"\x7f!", Diag::unexpected_bytes, "2 unexpected bytes in a row, the first 0x7f"},
    };
    for (const Case& c : cases) {
        const Lexed l = lexed(c.text + " x");
        ASSERT_EQ(l.problems.size(), 1u) << c.message;
        EXPECT_EQ(l.problems[0].id, c.id) << c.message;
        EXPECT_EQ(language::lex_message(l.problems[0]), c.message);
        ASSERT_EQ(l.tokens.size(), 1u) << c.message;
        EXPECT_EQ(l.tokens[0].view(), "x") << c.message;
    }
}

// A number of up to 400 bytes is read; one more is too long.
TEST(Lexer, NumbersOfUpToFourHundredBytes)
{
    const std::string longest = "1." + std::string(398, '0');
    ASSERT_EQ(longest.size(), language::max_number_bytes);
    const language::NumberScan scan = language::scan_number_at(longest.data(), longest.data() + longest.size());
    EXPECT_TRUE(scan.clean());
    EXPECT_EQ(scan.value, 1.0);
    EXPECT_EQ(scan.end, longest.data() + longest.size());
    const std::string over = longest + "0";
    const language::NumberScan too_long = language::scan_number_at(over.data(), over.data() + over.size());
    EXPECT_TRUE(too_long.too_long);
    EXPECT_EQ(too_long.end, over.data() + over.size());
}

// A word or a quoted name of up to max_name_bytes is whole; one more byte
// and it is too long, kept to that many.
TEST(Lexer, NamesOfUpToTheLongestAreWhole)
{
    using language::Diag;
    const std::size_t most = language::max_name_bytes;
    struct Case {
        std::string text;
        std::size_t length;
        bool too_long;
        Diag id;
    };
    const Case cases[] = {
        {std::string(most, 'w'), most, false, Diag::word_too_long},
        {std::string(most + 1, 'w'), most, true, Diag::word_too_long},
        {'"' + std::string(most, 'q') + '"', most, false, Diag::quoted_name_too_long},
        {'"' + std::string(most + 1, 'q') + '"', most, true, Diag::quoted_name_too_long},
    };
    for (const Case& c : cases) {
        const Lexed l = lexed(c.text);
        ASSERT_EQ(l.tokens.size(), 1u) << c.text.size();
        EXPECT_EQ(l.tokens[0].length, c.length) << c.text.size();
        ASSERT_EQ(l.problems.size(), c.too_long ? 1u : 0u) << c.text.size();
        if (c.too_long) {
            EXPECT_EQ(l.problems[0].id, c.id);
        }
    }
}

// A point starts a number only with a digit after it; else it is a point.
TEST(Lexer, APointStartsANumberBeforeADigit)
{
    const Lexed number = lexed(".5");
    ASSERT_EQ(number.tokens.size(), 1u);
    EXPECT_TRUE(number.tokens[0].is(language::Tok::number));
    EXPECT_EQ(number.tokens[0].number, 0.5);
    for (const char* text : {".", ". 5", ".x"}) {
        const Lexed l = lexed(text);
        ASSERT_FALSE(l.tokens.empty()) << text;
        EXPECT_TRUE(l.tokens[0].is(language::Tok::dot)) << text;
        EXPECT_TRUE(l.problems.empty()) << text;
    }
}

}  // namespace
