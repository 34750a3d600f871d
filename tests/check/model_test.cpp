// The model the checker builds: the values of expressions, values that wait
// for definitions further on, the lines it keeps and the templates of the
// springs.
#include <gtest/gtest.h>

#include <vector>

#include "check/model/model.hpp"
#include "support.hpp"

using namespace check_test;
using check::Kind;
using language::Diag;

namespace {

// The cell of the constant `name` of `kind`, or null when it is not defined.
const check::Cell* constant(const Checked& c, Kind kind, const std::string& name)
{
    const check::Model& model = c.result->model;
    const auto id = model.names[kind].find(name);
    if (!id || !model.names[kind].defined(*id)) {
        return nullptr;
    }
    return kind == Kind::constant_real ? &model.real_constants[*id] : &model.vector_constants[*id];
}

std::string constant_block(const char* kind, const std::string& name, const std::string& expression)
{
    return std::string("constant ") + kind + "\n{\n\tname { \"" + name + "\" }\n\texpression { " + expression +
           " }\n}\n";
}

// A product of two vectors is their dot product; of a vector and a real,
// either way round, the vector scaled.
TEST(Expressions, ProductsOfVectorsAndReals)
{
    struct Case {
        const char* kind;
        const char* expression;
        check::Vec3 value;
    };
    const Case cases[] = {
        {"real", "vector { 1, 2, 3 } * vector { 4, 5, 6 }", {32.0, 0.0, 0.0}},
        {"vector", "vector { 1, 2, 3 } * 2", {2.0, 4.0, 6.0}},
        {"vector", "2 * vector { 1, 2, 3 }", {2.0, 4.0, 6.0}},
        {"real", "2 * 3", {6.0, 0.0, 0.0}},
    };
    for (const Case& k : cases) {
        const Checked c = check_text(constant_block(k.kind, "p", k.expression));
        const check::Cell* p =
            constant(c, std::string(k.kind) == "real" ? Kind::constant_real : Kind::constant_vector, "p");
        ASSERT_NE(p, nullptr) << k.expression;
        ASSERT_TRUE(p->known()) << k.expression;
        EXPECT_EQ(p->value.v.x, k.value.x) << k.expression;
        EXPECT_EQ(p->value.v.y, k.value.y) << k.expression;
        EXPECT_EQ(p->value.v.z, k.value.z) << k.expression;
    }
}

// The centre placed halfway between the poles, which are defined after it:
// it waits for the first, then for the second, and is placed when both are.
TEST(LaterDefinitions, ArePositionsWaitedFor)
{
    const std::string t = replace_once(
        generate(2, 3), "\tposition {\tconstant vector{\"ball position\"} }\n\tname\t\t{ \"ball center\" }",
        "\tposition {\t( object{\"ball end1\"}.position + object{\"ball end2\"}.position ) / 2 }\n"
        "\tname\t\t{ \"ball center\" }");
    const Checked c = check_text(t);
    EXPECT_EQ(c.problems, 0u) << c.diagnostics.front();
    const check::Model& model = c.result->model;
    const auto centre = model.names[Kind::object].find("ball center");
    ASSERT_TRUE(centre.has_value());
    const check::Mass& mass = model.masses[*centre];
    ASSERT_TRUE(mass.known());
    EXPECT_EQ(mass.position.x, 0.0);
    EXPECT_EQ(mass.position.y, 0.0);
    EXPECT_EQ(mass.position.z, 0.0);
}

// A value that waits for a later definition is judged as soon as that
// definition is read: its problem comes before those of the lines after.
TEST(LaterDefinitions, AreJudgedWhenTheyAreRead)
{
    const std::string t =
        "air { constant real{\"a\"} }\n" + constant_block("real", "a", "-1") + constant_block("real", "z", "1 / 0");
    const Checked c = check_text(t);
    ASSERT_EQ(c.records.size(), 3u) << c.summary;  // and that there are no triangles
    EXPECT_EQ(c.records[0].id, Diag::breaks_rule) << c.records[0].text;
    EXPECT_EQ(c.records[0].line, 1u);
    EXPECT_EQ(c.records[1].id, Diag::division_by_zero) << c.records[1].text;
}

// The lines of the connections, kept as steps from one to the next: every
// line comes back, across the full lines kept every 256 and whatever the
// step, up to and beyond what two bytes hold, or backwards.
TEST(LineLog, GivesBackEveryLine)
{
    std::vector<check::Line> lines = {5, 5, 6, 6 + 0xfffe, 6 + 0xfffe + 0xffff, 6 + 0xfffe + 0xffff + 0x10000, 3};
    for (check::Line line = 10; lines.size() < 600; line += 3) {
        lines.push_back(line);
    }
    lines[300] = lines[299] + 0xffff;  // in the second run of 256
    check::LineLog log;
    for (const check::Line line : lines) {
        log.push(line);
    }
    ASSERT_EQ(log.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(log.at(k), lines[k]) << "connection " << k;
    }
}

// Each spring has the template its connection block names: a run of
// springs of one template, then another, then the first again.
TEST(ConnectionTemplates, EachSpringHasItsOwn)
{
    const std::string stiff = "template connection\n{\n\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E9 }\n\ttolerance\t{ 9E9 }\n"
                              "\tname\t\t{ \"stiff\" }\n}\n\n";
    // A dt that the stiff springs take: the body stays sound.
    std::string t = replace_once(replace_once(generate(2, 3), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.0001 }"),
                                 "# ball calculations", stiff + "# ball calculations");
    t = replace_once(t, "\ttemplate\t{ \"ball\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 1_1\" }",
                     "\ttemplate\t{ \"stiff\" }\n\tconnect\t\t{ \"ball 0_0\", \"ball 1_1\" }");
    const Checked c = check_text(t);
    EXPECT_EQ(c.problems, 0u) << c.diagnostics.front();
    const check::Model& model = c.result->model;
    const auto ball = model.names[Kind::template_connection].find("ball");
    const auto stiff_id = model.names[Kind::template_connection].find("stiff");
    ASSERT_TRUE(ball.has_value() && stiff_id.has_value());
    ASSERT_EQ(model.connection_lines.size(), 27u);
    for (std::uint32_t spring = 0; spring < 27; ++spring) {
        // The second connection block joins 0_0 and 1_1.
        EXPECT_EQ(model.spring_template(spring), spring == 1 ? *stiff_id : *ball) << "spring " << spring;
    }
}

}  // namespace
