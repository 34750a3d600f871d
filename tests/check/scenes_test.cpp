// Scenes of several bodies: ellipsoid-merge makes one document of the
// generated ones, and the checker judges and exports it body by body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

const std::string merge_program = ELLIPSOID_MERGE_PATH;

// A document written to a file of its own for the merge to read.
std::string write_document(const std::string& name, const std::string& text)
{
    std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

RunResult merge(const std::vector<std::string>& paths, const std::string& input = "")
{
    std::string command = merge_program;
    for (const std::string& p : paths) {
        command += " '" + p + "'";
    }
    return run(command, input);
}

// The o lines of an OBJ text, each with the v and f lines after it.
struct ObjObject {
    std::string name;
    int vertices = 0, faces = 0;
};
std::vector<ObjObject> obj_objects(const std::string& text)
{
    std::vector<ObjObject> objects;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("o ", 0) == 0) {
            objects.push_back({line.substr(2)});
        } else if (!objects.empty() && line.rfind("v ", 0) == 0) {
            ++objects.back().vertices;
        } else if (!objects.empty() && line.rfind("f ", 0) == 0) {
            ++objects.back().faces;
        }
    }
    return objects;
}

TEST(Merge, TwoBodiesOneEditedMergeCheckSoundAndExportTwoObjects)
{
    const std::string ball = generate(2, 3, "ball");
    std::string moon = generate(3, 5, "moon");
    // An edit and a comment of the user's, with its own spacing.
    const std::string edit = "\texpression\t{   2.5 }  # wider than the ball\n";
    moon = replace_once(moon, "\"moon width\" }\n\texpression\t{ 1 }\n", "\"moon width\" }\n" + edit);
    moon = replace_once(moon, "# moon templates\n", "# moon templates\n#   kept: a comment of the user's\n");
    const std::string a = write_document("ball.scene", ball), b = write_document("moon.scene", moon);

    // The second document from a pipe, which the merge keeps aside to copy.
    const RunResult merged = run("(cat '" + b + "' | " + merge_program + " '" + a + "' -)");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.err, "");
    EXPECT_TRUE(merged.out == merge({a, b}).out) << "the pipe and the file give other scenes";
    EXPECT_NE(merged.out.find("\"moon width\" }\n" + edit), std::string::npos);
    EXPECT_NE(merged.out.find("# moon templates\n#   kept: a comment of the user's\n"), std::string::npos);
    // One air, one dt and one camera, holding the triangles of both.
    EXPECT_EQ(merged.out.substr(0, ball.find("\n\n")), ball.substr(0, ball.find("\n\n")));
    EXPECT_EQ(line_of(merged.out, "dt\t\t\t{", 1), 0u);
    EXPECT_EQ(line_of(merged.out, "air\t\t\t{", 1), 0u);
    EXPECT_EQ(merged.out.find("\ncamera\n{"), merged.out.rfind("\ncamera\n{"));
    EXPECT_GT(merged.out.rfind("\"moon vx end2\""), merged.out.find("\ncamera\n{"));

    Checked c = check_text(merged.out, "scene");
    EXPECT_EQ(c.problems, 0u) << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
    EXPECT_NE(c.summary.find("scene: sound"), std::string::npos);
    EXPECT_NE(c.summary.find("ellipsoid \"moon\": width 2.5"), std::string::npos) << c.summary;
    // Each ellipsoid line ends in its own body's counts, the counts each
    // document has alone.
    for (const auto& [prefix, text] : {std::pair{"ball", ball}, std::pair{"moon", moon}}) {
        const std::string alone = check_text(text).summary;
        const std::size_t counts = alone.find("\nmasses ") + 1;
        const std::string counts_line = alone.substr(counts, alone.find('\n', counts) + 1 - counts);
        const std::size_t line = c.summary.find(std::string("ellipsoid \"") + prefix + "\": ");
        ASSERT_NE(line, std::string::npos) << c.summary;
        EXPECT_EQ(c.summary.substr(c.summary.find("; ", line) + 2, counts_line.size()), counts_line) << c.summary;
    }

    std::ostringstream obj;
    check::write_obj(obj, c.result->model);
    const std::vector<ObjObject> objects = obj_objects(obj.str());
    ASSERT_EQ(objects.size(), 2u) << obj.str();
    // 2 x 3 and 3 x 5 lattices: their rings and two poles; two triangles a node.
    EXPECT_EQ(objects[0].name, "ball");
    EXPECT_EQ(objects[0].vertices, 2 * 3 + 2);
    EXPECT_EQ(objects[0].faces, 2 * 2 * 3);
    EXPECT_EQ(objects[1].name, "moon");
    EXPECT_EQ(objects[1].vertices, 3 * 5 + 2);
    EXPECT_EQ(objects[1].faces, 2 * 3 * 5);
}

// A generated moon moved by its position constant to `position`.
std::string moved_moon(const std::string& position)
{
    return replace_once(generate(3, 5, "moon"), "\"moon position\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                        "\"moon position\" }\n\texpression\t{ vector { " + position + " } }");
}

// The scene of two generated bodies, the second moved by its position
// constant to `moon_position`.
std::string two_body_scene(const std::string& moon_position, const std::string& ball = generate(2, 3, "ball"))
{
    const std::string moon = moved_moon(moon_position);
    const RunResult merged = merge({write_document("ball.scene", ball), write_document("moon.scene", moon)});
    EXPECT_EQ(merged.status, 0) << merged.err;
    return merged.out;
}

// Every variable vector made the plain position of the mass it follows,
// so that no triangle names a centre.
std::string without_centres(const std::string& scene)
{
    const std::string open = "\t\tfunction\n\t\t{\n", close = "\n\t\t}\n";
    std::string plain;
    std::size_t copied = 0;
    for (std::size_t at = scene.find(open); at != std::string::npos; at = scene.find(open, at + 1)) {
        const std::size_t body = at + open.size(), end = scene.find(close, body);
        const std::size_t name = scene.find("object{\"", body), name_end = scene.find('}', name);
        EXPECT_LT(name_end, end);
        EXPECT_NE(scene.substr(body, end - body).find("center\"}.position"), std::string::npos);
        plain += scene.substr(copied, body - copied) + "\t\t\t" + scene.substr(name, name_end + 1 - name) + ".position";
        copied = end;
    }
    EXPECT_GT(copied, 0u);
    return plain + scene.substr(copied);
}

// The surface checks judge each body on its own: two bodies apart or in
// one place, with or without the centres their vertices name, are sound;
// a body left open is reported as its own, the other body untouched.
TEST(Scene, EachBodyIsClosedAndOrientedOnItsOwn)
{
    for (const std::string position : {"0, 0, 0", "4, 0, 0", "0.3, 0.2, 0"}) {
        const std::string scene = two_body_scene(position);
        for (const std::string& text : {scene, without_centres(scene)}) {
            Checked c = check_text(text, "scene");
            EXPECT_EQ(c.problems, 0u) << position << ": " << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
        }
    }

    const std::string scene = two_body_scene("4, 0, 0");
    const std::size_t moon_triangle = scene.find("\t\t\tvertex\t{\"moon vx ");
    ASSERT_NE(moon_triangle, std::string::npos);
    const std::size_t head = scene.rfind("\ttriangle\n", moon_triangle);
    const std::size_t end = scene.find("\n\t}\n", head) + 4;
    const std::string open = scene.substr(0, head) + scene.substr(end);
    Checked c = check_text(open, "scene");
    EXPECT_GT(c.problems, 0u);
    bool named_the_body = false;
    for (const std::string& d : c.diagnostics) {
        EXPECT_EQ(d.find("ball"), std::string::npos) << d;
        named_the_body = named_the_body || d.find("surface of body \"moon\"") != std::string::npos;
    }
    EXPECT_TRUE(named_the_body) << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
}

// A scene's bodies each need triangles: a sound body and a second whose
// camera block is cut off is no sound scene, as the second alone is not.
TEST(Scene, ABodyWithoutTrianglesIsReportedAsItsOwn)
{
    const std::string moon = generate(2, 3, "moon");
    const std::string headless = moon.substr(0, moon.find("camera\n{"));
    const std::string scene = generate(2, 3, "ball") + headless;
    Checked c = check_text(scene, "scene");
    EXPECT_EQ(c.problems, 1u) << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
    const std::string first_moon_mass = "object\n{\n\ttemplate\t{ \"moon\" }";
    const std::size_t at = scene.find(first_moon_mass);
    ASSERT_NE(at, std::string::npos);
    const auto line = static_cast<std::uint32_t>(
        std::count(scene.begin(), scene.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    EXPECT_TRUE(reports(c, line, "the body \"moon\" has no triangles: it has no surface"))
        << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
}

// Every body is drawn: the picture of the scene has the faces that the
// pictures of the two documents have alone, from the same camera.
TEST(Scene, SvgDrawsEveryBody)
{
    const auto polygons = [](const std::string& text) {
        Checked c = check_text(text);
        EXPECT_EQ(c.problems, 0u) << (c.diagnostics.empty() ? "" : c.diagnostics[0]);
        std::ostringstream svg;
        check::write_svg(svg, c.result->model);
        const std::string out = svg.str();
        std::size_t count = 0;
        for (std::size_t at = out.find("<polygon"); at != std::string::npos; at = out.find("<polygon", at + 1)) {
            ++count;
        }
        return count;
    };
    const std::string ball = generate(2, 3, "ball");
    const std::string scene = two_body_scene("3, 1, 0", ball);
    const std::size_t moon_begin = scene.find("### start of ellipsoid named -- moon");
    ASSERT_NE(moon_begin, std::string::npos);
    // The moon alone, from the same camera: the scene without the ball's
    // body and triangles.
    const std::string moon_alone = moved_moon("3, 1, 0");
    const std::size_t ball_faces = polygons(ball), moon_faces = polygons(moon_alone);
    EXPECT_GT(ball_faces, 0u);
    EXPECT_GT(moon_faces, 0u);
    EXPECT_EQ(polygons(scene), ball_faces + moon_faces);
}

// Each body of a scene is judged with its own figures: its time step from
// its own springs, its radius against its own shortest spring. The ball
// (8 x 16, the defaults) limits the step beside a stiff, lightly damped
// moon that alone is stable up to 0.00354; the moon's short springs are
// not the coarse ball's.
TEST(Scene, EachBodyIsJudgedWithItsOwnFigures)
{
    const std::string stiff_moon = replace_once(
        replace_once(generate(6, 12, "moon"), "damp\t\t{ 5E2 }\n\tk\t\t\t{ 1E4 }", "damp\t\t{ 5 }\n\tk\t\t\t{ 1E5 }"),
        "\"moon position\" }\n\texpression\t{ vector { 0, 0, 0 } }",
        "\"moon position\" }\n\texpression\t{ vector { 3, 0, 0 } }");
    const std::string moon_path = write_document("stiff_moon.scene", stiff_moon);
    const auto scene_with = [&](int stacks, int slices) {
        const RunResult merged = merge({write_document("ball.scene", generate(stacks, slices, "ball")), moon_path});
        EXPECT_EQ(merged.status, 0) << merged.err;
        return check_text(merged.out, "scene");
    };
    const auto lines_with = [](const Checked& c, const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& d : c.diagnostics) {
            if (d.find(text) != std::string::npos) {
                found.push_back(d);
            }
        }
        return found;
    };

    const Checked fine = scene_with(8, 16);
    const std::vector<std::string> dt = lines_with(fine, ": error: dt 0.001 is longer");
    ASSERT_EQ(dt.size(), 1u) << fine.summary;
    // The scene is unstable, and its first line names the body that limits it.
    EXPECT_EQ(fine.summary.rfind("scene: unstable, 2 warnings: dt 0.001 is 1.43 times the longest stable step "
                                 "0.000696806 of body \"ball\"; ellipsoid-set -i --fit scene fits it\n",
                                 0),
              0u)
        << fine.summary;
    EXPECT_NE(dt[0].find("longest stable step 0.000696806 of the springs of body \"ball\" (k 10000 and damp 500 of "
                         "template connection \"ball\", mass 10 of template object \"ball\")"),
              std::string::npos)
        << dt[0];
    EXPECT_NE(
        fine.summary.find("time step: dt 0.001, longest stable 0.000696806, margin 0.696806\n"), std::string::npos)
        << fine.summary;
    EXPECT_NE(fine.summary.find("body \"moon\": radius 0.2, shortest spring 0.224594: a radius up to 0.112297 fits; "
                                "time step: longest stable 0.00354115, margin 3.54115\n"),
              std::string::npos)
        << fine.summary;

    const Checked coarse = scene_with(3, 4);
    EXPECT_TRUE(lines_with(coarse, ": error: dt ").empty()) << coarse.diagnostics.front();
    EXPECT_EQ(coarse.summary.rfind("scene: sound, 1 warning\n", 0), 0u) << coarse.summary;
    EXPECT_NE(coarse.summary.find("body \"ball\": radius 0.2, shortest spring 0.765367: a radius up to 0.382683 fits; "
                                  "time step: longest stable 0.00578013, margin 5.78013\n"),
              std::string::npos)
        << coarse.summary;
    const std::vector<std::string> radius = lines_with(coarse, ": warning: the radius 0.2 of template object");
    ASSERT_EQ(radius.size(), 1u) << coarse.summary;
    EXPECT_NE(radius[0].find("\"moon\" is more than half the shortest spring, 0.224594"), std::string::npos)
        << radius[0];

    // A body alone has no lines of its own: its figures are the document's.
    const std::string alone = check_text(generate(3, 4, "ball")).summary;
    EXPECT_EQ(alone.find("\nbody \""), std::string::npos) << alone;
}

// Two bodies generated in one place overlap, and are warned of once, with
// both named; apart, they are not.
TEST(Scene, BodiesInOnePlaceOverlap)
{
    const auto overlaps = [](const Checked& c) {
        std::vector<std::string> found;
        for (const language::DiagnosticRecord& r : c.records) {
            if (r.id == language::Diag::bodies_overlap) {
                found.push_back(r.text);
            }
        }
        return found;
    };
    const std::vector<std::string> together = overlaps(check_text(two_body_scene("0, 0, 0"), "scene"));
    ASSERT_EQ(together.size(), 1u);
    EXPECT_NE(together[0].find("body \"ball\" and body \"moon\" overlap at the start"), std::string::npos)
        << together[0];
    EXPECT_TRUE(overlaps(check_text(two_body_scene("4, 0, 0"), "scene")).empty());
    // Just out of reach: the moon's nearest mass, its pole at distance 1
    // from its centre along -z, 0.41 from the ball's top pole.
    EXPECT_TRUE(overlaps(check_text(two_body_scene("0, 0, 2.41"), "scene")).empty());
    EXPECT_EQ(overlaps(check_text(two_body_scene("0, 0, 2.39"), "scene")).size(), 1u);
}

// A pile of bodies, some in one place, some moved a little or out of
// reach: every pair that overlaps is warned of once, in the same order and
// with the same count whether its message is written or only counted
// beyond the limit of the messages shown.
TEST(Scene, EveryOverlappingPairOfAPileIsCountedOnceShownOrNot)
{
    const std::vector<std::string> places = {"0, 0, 0",    "0, 0, 0",    "0.05, 0, 0", "0.3, 0.2, 0", "0, 0, 0",
                                             "0, 0, 2.39", "0, 0, 2.41", "4, 0, 0",    "0.26, 0, 0",  "0, 0, 0"};
    std::vector<std::string> paths;
    for (std::size_t b = 0; b < places.size(); ++b) {
        const std::string prefix = "b" + std::to_string(b);
        const std::string body =
            replace_once(generate(2, 3, prefix), "\"" + prefix + " position\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                         "\"" + prefix + " position\" }\n\texpression\t{ vector { " + places[b] + " } }");
        paths.push_back(write_document(prefix + ".scene", body));
    }
    const RunResult merged = merge(paths);
    ASSERT_EQ(merged.status, 0) << merged.err;

    const Checked all = check_text(merged.out, "pile");
    std::vector<std::string> overlaps;
    for (const language::DiagnosticRecord& r : all.records) {
        if (r.id == language::Diag::bodies_overlap) {
            overlaps.push_back(r.text);
        }
    }
    // The seven bodies near the origin overlap in every pair; the one at
    // z = 2.39 overlaps the five of them whose top pole is in reach of its
    // lower one (not those 0.26 and 0.36 off the axis), and the one at
    // 2.41; the one at x = 4 overlaps none.
    EXPECT_EQ(overlaps.size(), 21u + 5u + 1u);
    for (const std::uint64_t limit : {0, 1, 5, 20}) {
        std::FILE* sink = std::tmpfile();
        check::MemorySource source(merged.out);
        check::Diagnostics diagnostics("pile", sink, limit);
        check::check_document(source, diagnostics, {});
        EXPECT_EQ(diagnostics.warnings(), all.warnings) << limit;
        EXPECT_EQ(diagnostics.count(), all.problems) << limit;
        std::rewind(sink);
        std::vector<std::string> shown;
        std::string line;
        for (int ch; (ch = std::fgetc(sink)) != EOF;) {
            if (ch != '\n') {
                line += static_cast<char>(ch);
            } else {
                shown.push_back(std::exchange(line, {}));
            }
        }
        std::fclose(sink);
        ASSERT_EQ(shown.size(), std::min<std::size_t>(limit, all.diagnostics.size())) << limit;
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), all.diagnostics.begin())) << limit;
    }
}

TEST(Merge, OneDocumentIsWrittenAsItIs)
{
    const std::string ball = generate(2, 3, "ball");
    const RunResult merged = merge({write_document("alone.scene", ball)});
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.out, ball);
}

// Refusals write nothing to standard output and name both places.
TEST(Merge, RefusesSharedNamesAndDisagreeingSettings)
{
    const std::string ball = generate(2, 3, "ball");
    const std::string a = write_document("a.scene", ball);
    const std::uint32_t x_axis = line_of(ball, "\"ball x axis\"");

    const RunResult twice = merge({a, a});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    const std::string place = a + ":" + std::to_string(x_axis);
    EXPECT_NE(twice.err.find(place + ": error: constant vector \"ball x axis\" is already defined at " + place),
              std::string::npos)
        << twice.err;
    EXPECT_NE(twice.err.find("different prefixes"), std::string::npos);
    // Every name is counted, those of the body's generated forms (masses,
    // springs, vertices) as well as the others; the camera's is no definition.
    std::istringstream lines(ball);
    int definitions = -1;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t field = line.find("name");
        definitions += field != std::string::npos && field == line.find_first_not_of('\t') ? 1 : 0;
    }
    EXPECT_NE(
        twice.err.find(", and " + std::to_string(definitions - 1) + " more names of this document"), std::string::npos)
        << twice.err;
    EXPECT_EQ(std::count(twice.err.begin(), twice.err.end(), '\n'), 1) << "one line for one shared prefix";

    const std::string faster = replace_once(generate(2, 3, "moon"), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.002 }");
    const RunResult disagree = merge({a, "-"}, faster);
    EXPECT_EQ(disagree.status, 1);
    EXPECT_EQ(disagree.out, "");
    EXPECT_NE(disagree.err.find("<stdin>:2: error: dt { 0.002 } disagrees with dt { 0.001 } at " + a + ":2"),
              std::string::npos)
        << disagree.err;

    // The same value written otherwise agrees.
    const std::string same = replace_once(generate(2, 3, "moon"), "dt\t\t\t{ 0.001 }", "dt { 1e-3 }");
    EXPECT_EQ(merge({a, "-"}, same).status, 0);
}

TEST(Merge, CommandLineAndUnreadableDocuments)
{
    EXPECT_EQ(merge({}).status, 2);
    EXPECT_EQ(merge({"-", "-"}).status, 2);
    const RunResult missing = merge({temp_path("no such.scene")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
