// Generated names read back into their parts: a name is of generated form
// only as the generator writes it (plain decimal indices below 2^31, no
// leading zero, the poles' words), and the name tables keep far nodes as
// text rather than grow without bound.
#include <gtest/gtest.h>

#include <string>

#include "language/names.hpp"
#include "language/stencils.hpp"

namespace {

using language::Form;
using language::Kind;

struct NameCase {
    Kind kind;
    const char* name;
    Form form;  // Form::general: not a generated name
    const char* prefix;
    std::uint32_t i, j;
};

TEST(GeneratedNames, IndicesAndPolesAsTheGeneratorWritesThem)
{
    const NameCase cases[] = {
        {Kind::object, "ball 0_0", Form::node, "ball", 0, 0},
        {Kind::object, "ball 9_90", Form::node, "ball", 9, 90},
        {Kind::object, "my ball 12_3", Form::node, "my ball", 12, 3},
        // Ten digits is the most an index below 2^31 has; 2^31 - 1 is the largest.
        {Kind::object, "ball 1000000000_0", Form::node, "ball", 1000000000, 0},
        {Kind::object, "ball 2147483647_2147483647", Form::node, "ball", 2147483647, 2147483647},
        {Kind::object, "ball 2147483648_0", Form::general, "", 0, 0},
        {Kind::object, "ball 0_2147483648", Form::general, "", 0, 0},
        {Kind::object, "ball 10000000000_0", Form::general, "", 0, 0},
        {Kind::object, "ball 01_0", Form::general, "", 0, 0},
        {Kind::object, "ball 0_00", Form::general, "", 0, 0},
        {Kind::object, "ball 1_2_3", Form::general, "", 0, 0},
        {Kind::object, "ball 1_", Form::general, "", 0, 0},
        {Kind::object, "ball _1", Form::general, "", 0, 0},
        {Kind::object, "ball 1:2", Form::general, "", 0, 0},
        {Kind::object, "ball 1/2", Form::general, "", 0, 0},
        {Kind::object, "1_2", Form::general, "", 0, 0},
        {Kind::object, "ball center", Form::centre, "ball", 0, 0},
        {Kind::object, "ball end1", Form::end1, "ball", 0, 0},
        {Kind::variable_vector, "ball end2", Form::end2, "ball", 0, 0},
        {Kind::variable_vector, "ball 3_4", Form::node, "ball", 3, 4},
        {Kind::vertex, "ball vx 3_4", Form::node, "ball", 3, 4},
        {Kind::vertex, "ball vx end1", Form::end1, "ball", 0, 0},
        {Kind::vertex, "ball vx center", Form::general, "", 0, 0},
        {Kind::vertex, "ball 3_4", Form::general, "", 0, 0},
        {Kind::connection, "ball 0_0", Form::general, "", 0, 0},
    };
    for (const NameCase& c : cases) {
        const language::NameParts parts = language::parse_name(c.kind, c.name);
        EXPECT_EQ(parts.form, c.form) << c.name;
        if (c.form != Form::general) {
            EXPECT_EQ(parts.prefix, c.prefix) << c.name;
            EXPECT_EQ(parts.i, c.i) << c.name;
            EXPECT_EQ(parts.j, c.j) << c.name;
            // And the name is made again from its parts.
            EXPECT_EQ(language::generated_name(c.kind, parts.prefix, parts.form, parts.i, parts.j), c.name);
        }
    }
}

// A tail as a stencil's hole reads it: what parse_name reads after the
// prefix and its separator.
TEST(GeneratedNames, TailsReadAsTheNamesAre)
{
    const NameCase cases[] = {
        {Kind::object, "0_0", Form::node, "", 0, 0},
        {Kind::object, "9_19", Form::node, "", 9, 19},
        {Kind::object, "2147483647_0", Form::node, "", 2147483647, 0},
        {Kind::object, "2147483648_0", Form::general, "", 0, 0},
        {Kind::object, "01_0", Form::general, "", 0, 0},
        {Kind::object, "1-2", Form::general, "", 0, 0},
        {Kind::object, "center", Form::centre, "", 0, 0},
        {Kind::object, "end1", Form::end1, "", 0, 0},
        {Kind::vertex, "end2", Form::end2, "", 0, 0},
        {Kind::vertex, "center", Form::general, "", 0, 0},
        {Kind::object, "end3", Form::general, "", 0, 0},
        {Kind::object, "", Form::general, "", 0, 0},
    };
    for (const NameCase& c : cases) {
        language::StencilHole hole;
        hole.i = hole.j = 77;
        const bool read = language::parse_tail(c.kind, c.name, hole);
        EXPECT_EQ(read, c.form != Form::general) << c.name;
        if (read) {
            EXPECT_EQ(hole.form, c.form) << c.name;
            EXPECT_EQ(hole.i, c.i) << c.name;
            EXPECT_EQ(hole.j, c.j) << c.name;
        }
    }
}

// Split at the prefix, a vertex's " vx " and all; a spring's tail is its two
// ends' texts around the arrow.
TEST(GeneratedNames, SplitAtThePrefix)
{
    struct Case {
        Kind kind;
        const char* name;
        const char *prefix, *tail, *first, *second;
    };
    const Case cases[] = {
        {Kind::object, "ball 3_4", "ball", "3_4", "3_4", "3_4"},
        {Kind::vertex, "ball vx 3_4", "ball", "3_4", "3_4", "3_4"},
        {Kind::vertex, "my ball vx end2", "my ball", "end2", "end2", "end2"},
        {Kind::variable_vector, "ball center", "ball", "center", "center", "center"},
        {Kind::connection, "ball 0_0->1_0", "ball", "0_0->1_0", "0_0", "1_0"},
        {Kind::connection, "my ball 2_3->center", "my ball", "2_3->center", "2_3", "center"},
    };
    for (const Case& c : cases) {
        const auto split = language::split_generated(c.kind, c.name);
        ASSERT_TRUE(split.has_value()) << c.name;
        EXPECT_EQ(split->prefix, c.prefix) << c.name;
        EXPECT_EQ(split->tail, c.tail) << c.name;
        EXPECT_EQ(split->first, c.first) << c.name;
        EXPECT_EQ(split->second, c.second) << c.name;
    }
    for (const char* name : {"ball 0_0->", "ball center->0_0", "ball 0_0->01_0", "ball 0_0-1_0", "ball"}) {
        EXPECT_FALSE(language::split_generated(Kind::connection, name).has_value()) << name;
    }
    EXPECT_FALSE(language::split_generated(Kind::vertex, "ball vx center").has_value());
}

// The grid of a body's ids grows by at most 4096 rows (or, within a row,
// columns beyond twice the row's length) past those it has: a node farther
// off is kept as text, a name of no generated form, and still found.
TEST(NameTable, NodesFarBeyondTheGridAreKeptAsText)
{
    struct Case {
        const char* name;
        Form form;
    };
    // The table holds "ball 0_0" alone: one row of one id.
    const Case cases[] = {
        {"ball 4096_0", Form::node},     // row 4096: within 1 + 4096 rows
        {"ball 4097_0", Form::general},  // row 4097: beyond
        {"ball 0_4097", Form::node},     // column 4097: within 2 * 1 + 4096
        {"ball 0_4098", Form::general},
    };
    for (const Case& c : cases) {
        language::Bodies bodies;
        language::NameTable table(Kind::object, bodies);
        const language::Id first = table.intern("ball 0_0");
        const language::Id far = table.intern(c.name);
        EXPECT_NE(far, first) << c.name;
        EXPECT_EQ(table.form(far), c.form) << c.name;
        EXPECT_EQ(table.name(far), c.name);
        EXPECT_EQ(table.find(c.name), far) << c.name;
        EXPECT_EQ(table.intern(c.name), far) << c.name;
        EXPECT_EQ(table.find("ball 0_0"), first);
    }
}

}  // namespace
