// NAME=VALUE read from the command line: the name in its forms, and the
// value parsed as one expression of the language, refused otherwise.
#include "set/assignment.hpp"

#include <gtest/gtest.h>

#include "set/support.hpp"

namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

using check::Type;

// One accepted assignment with what reading it must give. The expected value is not stored, since
// the test cuts it out of the text.
struct Read {
    const char* name;
    std::string text;
    std::string expected_name;
    // Whether the name stands in double quotes; expected_name is without them either way.
    bool quoted;
    Type type;
};

class ReadsAssignment : public ::testing::TestWithParam<Read> {};

TEST_P(ReadsAssignment, NameValueAndType)
{
    const Read& r = GetParam();
    set::Assignment a;
    // An empty string means success; otherwise the result is the reason for the refusal.
    EXPECT_EQ(set::read_assignment(r.text, a), "");
    EXPECT_EQ(a.text, r.text);
    EXPECT_EQ(a.name, r.expected_name);
    EXPECT_EQ(a.quoted, r.quoted);
    EXPECT_EQ(a.type, r.type);
    // The value is everything after the separating =, blanks and line ends included. For a quoted
    // name the search starts at the closing quote: in "a=b"=3 that is index 4, so the = at index 5
    // is found and not the one at index 2, and the value is 3.
    EXPECT_EQ(a.value, r.text.substr(r.text.find('=', r.quoted ? r.text.find('"', 1) : 0) + 1));
}

// The types are those of the whole expression: a product of two vectors written with x is a
// vector, a scaled constant real plus 1 is a real. The first member of each case becomes the
// test's name, which googletest wants unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadsAssignment,
    ::testing::Values(Read{"Number", "width=2", "width", false, Type::real},
                      Read{"Exponent", "connection.k=1E4", "connection.k", false, Type::real},
                      Read{"NegativeNumber", "width=-1", "width", false, Type::real},
                      Read{"Vector", "position=vector { 0, 5, 0 }", "position", false, Type::vector},
                      Read{"Truth", "object.gsource=true", "object.gsource", false, Type::truth},
                      Read{"Expression", "width=constant real{\"ball height\"} * 2 + 1", "width", false, Type::real},
                      Read{"VectorExpression", "x axis=constant vector{\"ball y axis\"} x vector { 0, 0, 1 }", "x axis",
                           false, Type::vector},
                      Read{"QuotedName", "\"ball width\"=3", "ball width", true, Type::real},
                      Read{"QuotedNameWithEquals", "\"a=b\"=3", "a=b", true, Type::real},
                      Read{"UnquotedNameWithSpace", "ball width=3", "ball width", false, Type::real},
                      Read{"ValueWithEquals", "w=1", "w", false, Type::real},
                      Read{"ValueOverLines", "position=vector {\n1,\n2,\n3 }", "position", false, Type::vector}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused assignment and the whole reason expected for it, compared word for word.
struct Wrong {
    const char* name;
    std::string text;
    std::string reason;
};

class RefusesAssignment : public ::testing::TestWithParam<Wrong> {};

TEST_P(RefusesAssignment, WithItsReason)
{
    const Wrong& w = GetParam();
    set::Assignment a;
    EXPECT_EQ(set::read_assignment(w.text, a), w.reason);
}

// The value has to be exactly one expression, because it ends up between the braces of a field.
// Text such as 1 } foo { would pair up with those braces and still look balanced, so anything left
// after the expression is refused. Reasons that come from parsing the value carry the prefix "the
// value does not parse: ", while those about the name or about leftover text do not.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesAssignment,
    ::testing::Values(
        Wrong{"NoName", "=2", "gives no name before ="}, Wrong{"EmptyQuotedName", "\"\"=2", "gives no name before ="},
        Wrong{"QuoteNotClosed", "\"ball width=2", "the quoted name is not closed"},
        Wrong{"NoEqualsAfterQuote", "\"ball\" width=2", "expected = after the quoted name"},
        Wrong{"QuoteInName", "ba\"ll=2", "no name holds a double quote or a line end"},
        Wrong{"NoValue", "width=", "gives no value"}, Wrong{"BlankValue", "width= \t", "gives no value"},
        Wrong{"WordThatIsNoValue", "width=foo", "the value does not parse: expected a value, found 'foo'"},
        Wrong{"TwoValues", "width=1 2", "the value has more after its expression: a number"},
        Wrong{"ClosingBrace", "width=1 } foo {", "the value has more after its expression: '}'"},
        Wrong{"UnclosedVector", "position=vector { 1, 2",
              "the value does not parse: expected ',' between vector components, found the end of the document"},
        Wrong{"Comment", "width=1 # wide", "holds a comment (#), which would hide the closing brace of its field"},
        Wrong{"ObjectThis", "position=object{this}.position",
              "the value does not parse: object{this} is used outside an object block"},
        Wrong{"IllTyped", "width=true + 1", "the value does not parse: a truth value cannot take part in arithmetic"},
        Wrong{"UnclosedQuotedName", "width=constant real{\"ball width}",
              "the value does not parse: quoted name is not closed on its line"}),
    [](const auto& info) { return std::string(info.param.name); });

// A '#' inside a quoted name is part of the name, no comment.
TEST(Assignment, HashInsideAQuotedNameIsNoComment)
{
    set::Assignment a;
    EXPECT_EQ(set::read_assignment("width=constant real{\"ball #2 width\"}", a), "");
    EXPECT_EQ(a.type, Type::real);
}

TEST(Assignment, AnOperandWithEqualsIsAnAssignment)
{
    // Only the form decides here: "a"=b counts as an assignment although a bare word such as b is
    // refused as a value later. Operands without =, the lone dash included, are left to be the
    // document.
    EXPECT_TRUE(set::is_assignment("width=2"));
    EXPECT_TRUE(set::is_assignment("\"a\"=b"));
    EXPECT_FALSE(set::is_assignment("ball.scene"));
    EXPECT_FALSE(set::is_assignment("-"));
}

}  // namespace
