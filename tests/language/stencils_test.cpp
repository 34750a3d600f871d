// A stencil learned from one block takes a later block only where the
// lexer would read the same tokens: a number hole holds a number as the
// lexer reads it, a name's hole a node or pole as parse_name reads it, and
// a block that differs anywhere else, or is cut short, fits not at all.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/stencils.hpp"

namespace {

using language::Form;
using language::StencilHole;

// A pattern of one name and one number, and the block it is learned from.
constexpr std::string_view pattern = "object { template { \"tpl\" } name { \"$ @\" } mass { NUMBER } }";
std::string block(const std::string& tail, const std::string& number, const std::string& tpl = "tpl")
{
    return "object { template { \"" + tpl + "\" } name { \"ball " + tail + "\" } mass { " + number + " } }";
}

// The block, in a buffer of its own size, so that a read past its end is
// one past the allocation.
struct Exact {
    explicit Exact(const std::string& text) : size(text.size()), bytes(new char[text.size()])
    {
        text.copy(bytes.get(), size);
    }
    std::size_t size;
    std::unique_ptr<char[]> bytes;
    const char* begin() const { return bytes.get(); }
    const char* end() const { return bytes.get() + size; }
};

class Stencils : public testing::Test {
protected:
    Stencils() : patterns_({{pattern}}), cache_(patterns_) {}

    const language::Stencil* learn(const std::string& text)
    {
        const Exact exact(text);
        return language::learn_stencil(cache_, language::Word::object, exact.begin(), exact.end(), 1);
    }
    // The holes of `text` as the stencil learned from a sound block reads
    // them, or none when it does not fit.
    std::optional<std::vector<StencilHole>> fit(const std::string& text)
    {
        if (stencil_ == nullptr) {
            stencil_ = learn(block("0_0", "1"));
        }
        EXPECT_NE(stencil_, nullptr);
        if (stencil_ == nullptr) {
            return std::nullopt;
        }
        const Exact exact(text);
        std::vector<StencilHole> holes;
        const std::size_t bytes = language::fit_stencil(*stencil_, exact.begin(), exact.end(), holes);
        if (bytes == 0) {
            EXPECT_TRUE(holes.empty()) << text;
            return std::nullopt;
        }
        EXPECT_EQ(bytes, text.size()) << text;
        return holes;
    }

    language::StencilPatterns patterns_;
    language::StencilCache cache_;
    const language::Stencil* stencil_ = nullptr;
};

// Numbers as the lexer reads them, a minus sign before them included; what
// the lexer would not read as one number fits no hole.
TEST_F(Stencils, NumberHolesHoldWhatTheLexerReadsAsANumber)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case numbers[] = {
        {"0", 0.0},  {"5", 5.0},   {"9", 9.0},    {"12.5", 12.5}, {".5", 0.5},        {".0", 0.0},
        {".9", 0.9}, {"-5", -5.0}, {"-.5", -0.5}, {"1e3", 1e3},   {"2.5E-2", 2.5e-2}, {"9.", 9.0},
    };
    for (const Case& c : numbers) {
        const auto holes = fit(block("0_0", c.text));
        ASSERT_TRUE(holes.has_value()) << c.text;
        ASSERT_EQ(holes->size(), 2u) << c.text;
        EXPECT_EQ((*holes)[1].number, c.value) << c.text;
    }
    for (const char* text : {"", "-", ".", ".x", "-.", "x", "+5", "1e", "1x", "- 5", "1e999"}) {
        EXPECT_FALSE(fit(block("0_0", text)).has_value()) << text;
    }
}

// A name's hole holds a node of indices as parse_name reads them, or a pole.
TEST_F(Stencils, NameHolesHoldGeneratedTails)
{
    struct Case {
        const char* tail;
        Form form;
        std::uint32_t i, j;
    };
    const Case tails[] = {
        {"0_0", Form::node, 0, 0},
        {"9_19", Form::node, 9, 19},
        {"1000000000_0", Form::node, 1000000000, 0},
        {"2147483647_2147483647", Form::node, 2147483647, 2147483647},
        {"center", Form::centre, 0, 0},
        {"end1", Form::end1, 0, 0},
        {"end2", Form::end2, 0, 0},
    };
    for (const Case& c : tails) {
        const auto holes = fit(block(c.tail, "1"));
        ASSERT_TRUE(holes.has_value()) << c.tail;
        EXPECT_EQ((*holes)[0].form, c.form) << c.tail;
        EXPECT_EQ((*holes)[0].i, c.i) << c.tail;
        EXPECT_EQ((*holes)[0].j, c.j) << c.tail;
    }
    for (const char* tail : {"2147483648_0", "0_2147483648", "10000000000_0", "0_10000000000", "01_0", "0_01", "1_",
                             "_1", "1_2x", "1_2_3", "centre", "end1x", "x", ""}) {
        EXPECT_FALSE(fit(block(tail, "1")).has_value()) << tail;
    }
}

// A block cut short, anywhere, fits not, and nothing past its end is read.
TEST_F(Stencils, ABlockCutShortDoesNotFit)
{
    const std::string whole = block("12_3", "-4.5");
    ASSERT_TRUE(fit(whole).has_value());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(fit(whole.substr(0, n)).has_value()) << whole.substr(0, n);
    }
}

// A stencil is learned from a block whose tokens are the pattern's: the
// names that are not the body's as they stand there, a hole's name of
// generated form, and nothing after the pattern's last token.
TEST_F(Stencils, LearnedOnlyFromABlockOfThePattern)
{
    EXPECT_NE(learn(block("9_9", "9")), nullptr);
    EXPECT_NE(learn(block("center", ".5")), nullptr);
    EXPECT_EQ(learn(block("0_0", "1", "other")), nullptr);
    EXPECT_EQ(learn(block("01_0", "1")), nullptr);
    EXPECT_EQ(learn(block("0_0", "x")), nullptr);
    EXPECT_EQ(learn("object { template { \"tpl\" } name { \"ball 0_0\" } }"), nullptr);

    // A pattern with a token after its block fits no block, which ends at
    // its '}'.
    language::StencilPatterns longer({{"object { name { \"$ @\" } } object"}});
    language::StencilCache cache(longer);
    const Exact exact("object { name { \"ball 0_0\" } } object");
    EXPECT_EQ(language::learn_stencil(cache, language::Word::object, exact.begin(), exact.end(), 1), nullptr);
}

}  // namespace
