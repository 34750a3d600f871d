// A user's edits of the definitions keep the document sound, and the
// bounding box and volumes follow them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "check/export/summary.hpp"
#include "check/verify/body_size.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

std::string set_x_axis(const std::string& t, const std::string& vector)
{
    return replace_once(t, "{ \"ball x axis\" }\n\texpression\t{ vector { 1, 0, 0 } }",
                        "{ \"ball x axis\" }\n\texpression\t{ " + vector + " }");
}

std::string tabs_to_spaces(const std::string& t)
{
    std::string out;
    for (char c : t) {
        out += c == '\t' ? std::string("  ") : std::string(1, c);
    }
    return out;
}

struct Edit {
    const char* name;
    std::function<std::string(const std::string&)> apply;
    // Expected bounding box of the 3 x 4 body (whose unedited box is the
    // cube [-1, 1]^3: poles on z, ring 1 reaching +-1 on x and y), worked
    // out by hand from the edited definitions.
    check::Vec3 half_extent;
    double scale;  // volume factor: width * height * depth
};

std::vector<Edit> edits()
{
    return {
        {"Width2", [](const std::string& t) { return set_real(t, "width", "2"); }, {2, 1, 1}, 2.0},
        {"Depth05", [](const std::string& t) { return set_real(t, "depth", "0.5"); }, {1, 1, 0.5}, 0.5},
        {"Height15", [](const std::string& t) { return set_real(t, "height", "1.5"); }, {1, 1.5, 1}, 1.5},
        // x axis along the scene's z: x unit (0,0,1), y unit (0,1,0), z unit
        // = x unit cross y unit = (-1,0,0). Width then spans scene z, depth
        // scene x.
        {"TurnedXAxis", [](const std::string& t) { return set_x_axis(t, "vector { 0, 0, 1 }"); }, {1, 1, 1}, 1.0},
        {"TabsToSpaces", tabs_to_spaces, {1, 1, 1}, 1.0},
        {"AllTogether",
         [](const std::string& t) {
             return tabs_to_spaces(
                 set_x_axis(set_real(set_real(t, "width", "2"), "depth", "0.5"), "vector { 0, 0, 3 }"));
         },
         {0.5, 1, 2},
         1.0},
        {"CommentAddedAndBlocksReordered",
         [](const std::string& t) {
             // The camera block moved to the front, after a comment; the
             // constants then come after everything that uses them.
             const std::size_t camera = t.find("camera\n{\n");
             return "# edited by hand\n" + t.substr(camera) + "\n" + t.substr(0, camera);
         },
         {1, 1, 1},
         1.0},
    };
}

void PrintTo(const Edit& e, std::ostream* os)
{
    *os << e.name;
}

class UserEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(UserEdit, StaysSoundAndTheMeasuresFollow)
{
    const Edit& e = GetParam();
    const std::string original = generate(3, 4);
    Checked before = check_text(original);
    ASSERT_EQ(before.problems, 0u);
    Checked after = check_text(e.apply(original));
    EXPECT_EQ(after.problems, 0u) << (after.diagnostics.empty() ? "" : after.diagnostics.front());
    const check::Extent box = check::mass_extent(after.result->model);
    ASSERT_TRUE(box.any);
    EXPECT_NEAR(box.high.x, e.half_extent.x, 1e-5);
    EXPECT_NEAR(box.low.x, -e.half_extent.x, 1e-5);
    EXPECT_NEAR(box.high.y, e.half_extent.y, 1e-5);
    EXPECT_NEAR(box.low.y, -e.half_extent.y, 1e-5);
    EXPECT_NEAR(box.high.z, e.half_extent.z, 1e-5);
    EXPECT_NEAR(box.low.z, -e.half_extent.z, 1e-5);
    // A linear map with determinant w h d scales every enclosed volume by it.
    EXPECT_NEAR(after.result->surface.volume, e.scale * before.result->surface.volume, 1e-6);
    const std::vector<check::Ellipsoid> found = check::ellipsoids(after.result->model);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].volume(), e.scale * 4.0 / 3.0 * M_PI, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Edits, UserEdit, ::testing::ValuesIn(edits()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserEdit, SummaryShowsTheEditedEllipsoid)
{
    Checked c = check_text(set_real(set_real(generate(3, 4), "width", "2"), "depth", "0.5"));
    ASSERT_EQ(c.problems, 0u);
    // 4/3 pi * 2 * 1 * 0.5 = 4.18879
    EXPECT_NE(c.summary.find("ellipsoid \"ball\": width 2, height 1, depth 0.5, volume 4.18879\n"), std::string::npos)
        << c.summary;
    EXPECT_NE(c.summary.find("bounding box: x -2 .. 2, y -1 .. 1, z -0.5 .. 0.5\n"), std::string::npos) << c.summary;
}

}  // namespace
