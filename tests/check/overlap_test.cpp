// The spheres of the masses at the start: a radius against the shortest
// spring, and the spheres that overlap where no spring joins them, within
// a body and between bodies. Each scene is a few masses written out whole,
// at places chosen to the last bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

using namespace check_test;

namespace {

using language::Diag;

// A scene of masses: a body is an object template and a connection
// template of one name; a mass is named by its body and its number in it.
class Masses {
public:
    Masses& body(const std::string& name, double radius)
    {
        add("template object\n{\n\tmass\t\t{ 10 }\n\tradius\t\t{ " + exact_text(radius) +
            " }\n\tdamp\t\t{ 1E2 }\n\tk\t\t\t{ 1E5 }\n\ttolerance\t{ 0.1 }\n\tgsource\t\t{ false }\n"
            "\tgrecipient\t{ false }\n\tname\t\t{ \"" +
            name + "\" }\n}\n\n");
        add("template connection\n{\n\tdamp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }\n\ttolerance\t{ 9E9 }\n\tname\t\t{ \"" + name +
            "\" }\n}\n\n");
        return *this;
    }
    // A mass of `body` at `at`, of the body's radius or of its own.
    std::string mass(const std::string& body, std::array<double, 3> at, std::optional<double> own = std::nullopt)
    {
        std::string name = body + " " + std::to_string(count_[body]++);
        lines_[name] = line_;
        std::string block = "object\n{\n\ttemplate\t{ \"" + body + "\" }\n\tposition\t{ vector { " + exact_text(at[0]) +
                            ", " + exact_text(at[1]) + ", " + exact_text(at[2]) + " } }\n";
        if (own) {
            radius_lines_[name] = line_ + 4;
            block += "\tradius\t\t{ " + exact_text(*own) + " }\n";
        }
        add(block + "\tname\t\t{ \"" + name + "\" }\n}\n\n");
        return name;
    }
    Masses& join(const std::string& a, const std::string& b, double length)
    {
        const std::string body = a.substr(0, a.rfind(' '));
        add("connection\n{\n\ttemplate\t{ \"" + body + "\" }\n\tconnect\t\t{ \"" + a + "\", \"" + b +
            "\" }\n\tlength\t\t{ " + exact_text(length) + " }\n\tname\t\t{ \"" + a + "->" + b + "\" }\n}\n\n");
        return *this;
    }
    const std::string& text() const { return text_; }
    // The line of a mass's block, and of its own radius.
    std::uint32_t line(const std::string& mass) const { return lines_.at(mass); }
    std::uint32_t radius_line(const std::string& mass) const { return radius_lines_.at(mass); }

private:
    void add(const std::string& block)
    {
        text_ += block;
        for (const char c : block) {
            line_ += c == '\n' ? 1 : 0;
        }
    }
    std::string text_ = "air\t\t\t{ 0.1 }\ndt\t\t\t{ 0.001 }\n\n";
    std::uint32_t line_ = 4;
    std::map<std::string, int> count_;
    std::map<std::string, std::uint32_t> lines_, radius_lines_;
};

// The diagnostics of one kind, in the order given.
std::vector<language::DiagnosticRecord> of_kind(const Checked& c, Diag id)
{
    std::vector<language::DiagnosticRecord> found;
    for (const language::DiagnosticRecord& r : c.records) {
        if (r.id == id) {
            found.push_back(r);
        }
    }
    return found;
}

bool has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Two masses of radius 0.2 and a second whose own radius may differ: the
// spheres overlap when the centres are closer than the sum of the radii,
// not when they touch. A radius of 0 is no sphere, nor is one of 2^1000
// or more, for which no cell can be had.
TEST(StartOverlap, SpheresOverlapWhenTheirCentresAreCloserThanTheirRadiiAddUpTo)
{
    struct Row {
        const char* name;
        double apart;
        std::optional<double> second_radius;
        bool overlap;
    };
    const double two_to_1000 = std::ldexp(1.0, 1000);
    for (const Row& row : {
             Row{"touching (0.2 + 0.2 is 0.4 to the bit)", 0.4, std::nullopt, false},
             Row{"a bit closer", std::nextafter(0.4, 0.0), std::nullopt, true},
             Row{"the second of radius 0, inside the first", 0.1, 0.0, false},
             Row{"the second of radius 2^1000", 10.0, two_to_1000, false},
             Row{"the second of radius a bit under 2^1000", 10.0, std::nextafter(two_to_1000, 0.0), true},
         }) {
        Masses m;
        m.body("a", 0.2);
        const std::string first = m.mass("a", {0, 0, 0});
        m.mass("a", {row.apart, 0, 0}, row.second_radius);
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::unjoined_spheres_overlap);
        ASSERT_EQ(found.size(), row.overlap ? 1u : 0u) << row.name << ": " << m.text();
        EXPECT_TRUE(of_kind(c, Diag::bodies_overlap).empty()) << row.name;
        if (row.overlap) {
            EXPECT_EQ(found[0].line, m.line(first)) << row.name;
            EXPECT_TRUE(has(found[0].text, "the spheres of objects \"a 0\" and \"a 1\", which no spring joins"))
                << found[0].text;
        }
    }
}

// A sphere of radius 1e-16 at 2 has the point 2 for its box: the double
// nearest 2 - 1e-16, and 2 + 1e-16, is 2. A sphere of radius 0.25 at 1.75
// reaches 2 exactly, and their centres, 0.25 apart, are closer than the
// radii add up to, 0.2500000000000001. The bodies' boxes only touch, in
// one plane, and are still compared: on each axis, from either side, with
// either body first in the document.
TEST(StartOverlap, BodiesWhoseBoxesOnlyTouchAreStillCompared)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (const double side : {1.0, -1.0}) {
            for (const bool tiny_first : {false, true}) {
                Masses m;
                std::array<double, 3> big_at{0, 0, 0}, tiny_at{0, 0, 0};
                big_at[axis] = 1.75 * side;
                tiny_at[axis] = 2.0 * side;
                std::vector<std::string> names;
                for (const bool tiny : {tiny_first, !tiny_first}) {
                    m.body(tiny ? "tiny" : "big", tiny ? 1e-16 : 0.25);
                    names.push_back(m.mass(tiny ? "tiny" : "big", tiny ? tiny_at : big_at));
                }
                const std::string where = "axis " + std::to_string(axis) + (side > 0 ? " +" : " -") +
                                          (tiny_first ? ", the tiny body first" : ", the big body first");
                const Checked c = check_text(m.text());
                const auto found = of_kind(c, Diag::bodies_overlap);
                ASSERT_EQ(found.size(), 1u) << where;
                const std::string first = names[0].substr(0, names[0].find(' '));
                const std::string second = names[1].substr(0, names[1].find(' '));
                std::string bodies = "body \"", objects = "objects \"";
                bodies += first;
                bodies += "\" and body \"";
                bodies += second;
                bodies += "\" overlap";
                objects += names[0];
                objects += "\" and \"";
                objects += names[1];
                objects += "\" have";
                EXPECT_TRUE(has(found[0].text, bodies) && has(found[0].text, objects))
                    << where << ": " << found[0].text;
                EXPECT_EQ(found[0].line, m.line(names[0])) << where;
            }
        }
    }
}

// Each mass of a body looks for overlapping spheres of its own size class
// and larger, so that each pair is found once, from its smaller sphere.
// Of three masses in one place, the first larger, the first finds none
// as large as itself and the second finds the third: wherever they stand,
// at the origin too, where the scene has no extent to bound the cells by.
TEST(StartOverlap, ABodysPairIsFoundFromItsSmallerSphere)
{
    for (const std::array<double, 3> at : {std::array<double, 3>{0, 0, 0}, {1, 0, 0}, {-3, 5, 8}}) {
        Masses m;
        m.body("a", 0.1);
        m.mass("a", at, 0.3);
        const std::string second = m.mass("a", at);
        m.mass("a", at);
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::unjoined_spheres_overlap);
        const std::string where = exact_text(at[0]) + ", " + exact_text(at[1]) + ", " + exact_text(at[2]);
        ASSERT_EQ(found.size(), 1u) << where;
        EXPECT_TRUE(has(found[0].text, "objects \"a 1\" and \"a 2\", which no spring joins"))
            << where << ": " << found[0].text;
        EXPECT_EQ(found[0].line, m.line(second)) << where;
    }
}

// The pair named does not hang on how the cells fall into the buckets of
// the grid's table: a mass with six others overlapping it, one on each
// side along the axes, moved by whole cells (of 0.5, a radius of 0.2's),
// is named with the same one of them wherever it stands.
TEST(StartOverlap, TheNamedPairStaysWhenTheBodyMovesByWholeCells)
{
    const std::array<std::array<double, 3>, 6> sides{
        {{0.3, 0, 0}, {-0.3, 0, 0}, {0, 0.3, 0}, {0, -0.3, 0}, {0, 0, 0.3}, {0, 0, -0.3}}};
    std::string named;
    for (int step = 0; step < 40; ++step) {
        const std::array<double, 3> centre{0.25 + 0.5 * step, 0.25 - 0.5 * (step % 7), 0.25 + 0.5 * (step % 3)};
        Masses m;
        m.body("a", 0.2);
        m.mass("a", centre);
        for (const auto& d : sides) {
            m.mass("a", {centre[0] + d[0], centre[1] + d[1], centre[2] + d[2]});
        }
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::unjoined_spheres_overlap);
        ASSERT_EQ(found.size(), 1u) << step;
        const std::string pair = found[0].text.substr(0, found[0].text.find(", which"));
        if (step == 0) {
            named = pair;
            EXPECT_TRUE(has(pair, "objects \"a 0\" and \"a ")) << pair;
        }
        EXPECT_EQ(pair, named) << "moved by " << step << " cells";
    }
}

// A query around one sphere looks at no more than 4096 spheres, so that
// a pile costs no more than its count. The sphere of body "x" at the
// origin overlaps body "y"'s "y q", of a larger size class, which it
// looks for after the spheres of its own size: a pile of "y"'s, 0.44 away,
// just out of its reach. Beside 4095 of them it finds "y q"; beside 4096
// it looks no further, and the pile is warned of in "y" alone.
TEST(StartOverlap, AQueryLooksAtNoMoreThan4096Spheres)
{
    for (const int pile : {4095, 4096}) {
        Masses m;
        m.body("x", 0.2).body("y", 0.2);
        m.mass("x", {0, 0, 0});
        m.mass("y", {0, 0.45, 0}, 0.3);
        for (int k = 0; k < pile; ++k) {
            m.mass("y", {0.44, 0, 0});
        }
        const Checked c = check_text(m.text());
        const auto between = of_kind(c, Diag::bodies_overlap);
        ASSERT_EQ(between.size(), pile < 4096 ? 1u : 0u) << pile;
        if (!between.empty()) {
            EXPECT_TRUE(has(between[0].text, "objects \"x 0\" and \"y 0\" have their centres 0.45 apart"))
                << between[0].text;
        }
        EXPECT_EQ(of_kind(c, Diag::unjoined_spheres_overlap).size(), 1u) << pile;
    }
}

// Bodies are swept along x by the low ends of their boxes: twenty balls
// stacked up y, one body each, all share theirs. None overlaps; moved
// onto the bottom one, the top one overlaps it alone.
TEST(StartOverlap, ManyBodiesOfOneLowEndAlongX)
{
    const int count = 20;
    for (const bool moved : {false, true}) {
        Masses m;
        for (int b = 0; b < count; ++b) {
            const std::string name = "b" + std::to_string(b);
            m.body(name, 0.2);
            m.mass(name, {0, b + 1 == count && moved ? 0.3 : 2.0 * b, 0});
        }
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::bodies_overlap);
        ASSERT_EQ(found.size(), moved ? 1u : 0u);
        if (moved) {
            EXPECT_TRUE(has(found[0].text, "body \"b0\" and body \"b19\" overlap")) << found[0].text;
        }
    }
}

// A chain of masses 1 apart, joined by springs of rest length 1, their
// template's radius given.
Masses chain(int count, double radius, const std::map<int, double>& own = {})
{
    Masses m;
    m.body("a", radius);
    for (int k = 0; k < count; ++k) {
        const auto found = own.find(k);
        m.mass("a", {static_cast<double>(k), 0, 0},
               found == own.end() ? std::nullopt : std::optional<double>(found->second));
    }
    for (int k = 0; k + 1 < count; ++k) {
        m.join("a " + std::to_string(k), "a " + std::to_string(k + 1), 1.0);
    }
    return m;
}

// A radius of half the shortest spring fits: the spheres of joined masses
// touch at rest. A bit more does not, a template's radius or a mass's own.
TEST(SphereOverlap, HalfTheShortestSpringFits)
{
    const double more = std::nextafter(0.5, 1.0);
    struct Row {
        const char* name;
        double radius;
        std::optional<double> own;
        bool warned;
    };
    for (const Row& row : {Row{"the template's 0.5", 0.5, std::nullopt, false},
                           Row{"the template's a bit more", more, std::nullopt, true},
                           Row{"an own 0.5", 0.2, 0.5, false}, Row{"an own a bit more", 0.2, more, true}}) {
        const Masses m = chain(3, row.radius, row.own ? std::map<int, double>{{1, *row.own}} : std::map<int, double>{});
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::spheres_overlap);
        ASSERT_EQ(found.size(), row.warned ? 1u : 0u) << row.name;
        if (row.warned) {
            EXPECT_TRUE(has(found[0].text, row.own
                                               ? "of object \"a 1\" is more than half the shortest spring, 1:"
                                               : "of template object \"a\" is more than half the shortest spring, 1:"))
                << found[0].text;
        }
        EXPECT_TRUE(of_kind(c, Diag::unjoined_spheres_overlap).empty()) << row.name;
    }
}

// The radius and the shortest spring are shown with the digits it takes
// for the radius shown to be more than half the spring shown: six where
// they do, more where six would show half exactly.
TEST(SphereOverlap, TheWarningShowsDigitsEnoughForTheRadiusToBeMoreThanHalf)
{
    struct Row {
        double radius, rest;
        const char *radius_shown, *rest_shown;
    };
    for (const Row& row : {Row{0.6, 1.0, "0.6", "1"}, Row{0.5000001, 1.0, "0.5000001", "1"},
                           // The double after 1, which sixteen digits show as 1.
                           Row{std::nextafter(1.0, 2.0), 2.0, "1.0000000000000002", "2"}}) {
        Masses m;
        m.body("a", row.radius);
        m.mass("a", {0, 0, 0});
        m.mass("a", {row.rest, 0, 0});
        m.join("a 0", "a 1", row.rest);
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::spheres_overlap);
        ASSERT_EQ(found.size(), 1u) << row.radius_shown;
        EXPECT_TRUE(has(found[0].text, std::string("the radius ") + row.radius_shown +
                                           " of template object \"a\" is more than half the shortest spring, " +
                                           row.rest_shown + ":"))
            << found[0].text;
        EXPECT_GT(std::strtod(row.radius_shown, nullptr), std::strtod(row.rest_shown, nullptr) / 2.0);
    }
}

// Of a body's masses whose own radii do not fit, the largest is named, at
// its radius's line, the first of equals, with the count of the others.
TEST(SphereOverlap, TheLargestOwnRadiusIsNamedWithTheCountOfTheOthers)
{
    struct Row {
        std::map<int, double> own;
        const char* named;
        const char* others;  // what follows the shortest spring
    };
    for (const Row& row :
         {Row{{{1, 0.6}}, "a 1", ":"}, Row{{{1, 0.6}, {2, 0.7}}, "a 2", " (and 1 more objects' own radii):"},
          Row{{{1, 0.6}, {2, 0.7}, {3, 0.6}}, "a 2", " (and 2 more objects' own radii):"},
          Row{{{1, 0.7}, {2, 0.7}}, "a 1", " (and 1 more objects' own radii):"}}) {
        const Masses m = chain(5, 0.2, row.own);
        const Checked c = check_text(m.text());
        const auto found = of_kind(c, Diag::spheres_overlap);
        ASSERT_EQ(found.size(), 1u) << row.named << row.others;
        EXPECT_TRUE(has(found[0].text, std::string("of object \"") + row.named +
                                           "\" is more than half the shortest spring, 1" + row.others))
            << found[0].text;
        EXPECT_EQ(found[0].line, m.radius_line(row.named)) << found[0].text;
    }
}

}  // namespace
