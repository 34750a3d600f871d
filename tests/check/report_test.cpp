// One report behind the summary, the JSON and the page: a table of
// documents rendered each way, figure by figure.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "check/export/html_export.hpp"
#include "check/export/json_summary.hpp"
#include "check/export/summary.hpp"
#include "check/export/viewer_adapter.hpp"
#include "check/report.hpp"
#include "language/source.hpp"
#include "strict_json.hpp"
#include "support.hpp"

namespace {

using check_test::generate;
using check_test::Json;
using check_test::replace_once;
using check_test::set_real;
using language::brief;
using language::brief_at_most;

// A document checked as the checker checks it: the report, its renderings
// and the page's data.
struct Rendered {
    std::string text, json;
    check::view::ViewerData page;
    check::Report report;
};

// With `simulate`, the document's bodies are simulated for that time, as
// --simulate does it (which keeps the triangles).
Rendered render(const std::string& document, const std::string& name, bool keep_triangles,
                const check::BodySimulation* simulated = nullptr, double simulate = 0.0)
{
    // The document is parsed from memory, so a test can pass damaged or generated text without
    // writing a file.
    check::MemorySource source(document);
    check::Diagnostics diagnostics(name, nullptr);
    diagnostics.keep_records();
    // A simulation needs the triangles, so a time above zero keeps them even when the caller did
    // not ask for them. The page stays empty in that case, since it is filled further down by the
    // caller's flag alone.
    const auto result =
        check::check_document(source, diagnostics, {.keep_triangles = keep_triangles || simulate > 0.0});
    // The simulation comes before finish() and judge(), so what report_simulation() gives the
    // diagnostics is there when the verdict is made.
    if (simulate > 0.0) {
        result->simulation = check::simulate(*result, diagnostics, simulate);
        check::report_simulation(*result, diagnostics);
    }
    diagnostics.finish();
    check::Report report = check::make_report(*result, diagnostics, name, check::judge(*result, diagnostics, false));
    // The given result overwrites the one in each body after the verdict is judged. It therefore
    // reaches the text and the JSON but cannot change the verdict, which still describes the
    // document itself.
    if (simulated != nullptr) {
        for (check::BodyReport& body : report.bodies) {
            body.simulation = *simulated;
        }
    }
    // Both renderings are made from the same report, after any overwriting above. The report goes
    // along as well, so that a test can look up the raw names which the JSON cannot carry.
    Rendered r{check::summary_text(report), check::json_summary(report), {}, report};
    if (keep_triangles) {
        r.page = check::viewer_data(*result, diagnostics, report);
    }
    return r;
}

std::string n(const Json& count)
{
    // The number as a double would lose digits above 2^53, and brief() would round it.
    return count.text;  // a count as the JSON writes it: all its digits
}

std::string brief_or_unknown(const Json& x)
{
    // A null in the JSON stands for a figure that could not be worked out, and the text has the
    // word instead.
    return x.is_null() ? std::string("unknown") : brief(x.number);
}

std::string counts_text(const Json& c)
{
    return "masses " + n(c["masses"]) + ", springs " + n(c["springs"]) + ", triangles " + n(c["triangles"]) +
           ", vertices " + n(c["vertices"]);
}

std::string radius_text(const Json& figures)
{
    // Serves the whole document and a single body alike, as both JSON objects have the same three
    // members.
    std::string text = "radius " + brief_or_unknown(figures["radius"]) + ", shortest spring " +
                       brief_or_unknown(figures["shortest_spring"]);
    // The clause appears just when the JSON offers a radius. It is a limit, so it goes through
    // brief_at_most() where a measured figure goes through brief(); using the other could differ
    // from the summary in the last digit.
    if (!figures["fitting_radius"].is_null()) {
        text += ": a radius up to " + brief_at_most(figures["fitting_radius"].number) + " fits";
    }
    return text;
}

std::string step_text(const Json& step)
{
    const Json& longest = step["longest_stable"];
    // Null is tested first, as an unknown step has no size to compare. A step under the smallest
    // normal double, 2.22507e-308, is told by its flag and not by its number.
    const std::string longest_text = longest.is_null()              ? "unknown"
                                     : step["below_double"].boolean ? "below 2.22507e-308"
                                                                    : brief_at_most(longest.number);
    // The margin is the longest stable step divided by dt: 0.000696806 over a dt of 0.001 gives
    // 0.696806, and a value below 1 means that dt is too long.
    const Json& margin = step["margin"];
    return "longest stable " + longest_text + ", margin " +
           (margin.is_null() ? std::string("unknown") : brief_at_most(margin.number));
}

// The text as the JSON gives its strings: a byte that is not UTF-8 as U+FFFD.
std::string as_json_gives_it(const std::string& text)
{
    // The text is written as a JSON string and read back, so the expected value goes through the
    // same replacement of bad bytes as the name in the report's JSON.
    std::string error;
    const std::optional<Json> j = check_test::parse_json(check::view::json_string(text), error);
    // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value. After
    // a failure the result is an empty string.
    EXPECT_TRUE(j.has_value()) << error;
    return j ? j->text : std::string();
}

// The names the JSON gives as valid UTF-8, as the document has them, for
// the text shows them as the terminal is shown names.
struct Names {
    // Held by reference, so the report must outlive this object. The tests build it within a call,
    // from a report that lives longer.
    const check::Report& report;
    std::string body(std::size_t b, const Json& json) const
    {
        // The JSON name must be null exactly when the report's body has no name. An index past the
        // report's bodies makes at() throw, which fails the test.
        EXPECT_EQ(json["name"].is_null(), !report.bodies.at(b).name.has_value());
        if (json["name"].is_null()) {
            return "the masses of no template";
        }
        // The JSON's name is checked here but not used for the text: once a byte has become
        // U+FFFD, the original byte is gone, and the quoted form in the text could not be rebuilt
        // from it.
        EXPECT_EQ(json["name"].text, as_json_gives_it(*report.bodies.at(b).name));
        return "body " + language::quoted(*report.bodies.at(b).name);
    }
    std::string prefix(std::size_t e, const Json& json) const
    {
        // Unlike body(), this returns the raw prefix, and the caller quotes it.
        EXPECT_EQ(json["prefix"].text, as_json_gives_it(report.ellipsoids.at(e).ellipsoid.prefix));
        return report.ellipsoids.at(e).ellipsoid.prefix;
    }
};

// The summary's lines after the verdict, rendered from the JSON alone but
// for the names: where the text holds a figure that the JSON lacks or gives
// otherwise, the two differ.
std::string text_from_json(const Json& j, const Names& names)
{
    std::string t;
    t += counts_text(j["counts"]) + "\n";
    // The flag is read before the figure, because a null total would otherwise read as "unknown"
    // and hide that the sum went beyond a double.
    t += "total mass " +
         (j["total_mass_out_of_range"].boolean ? std::string("out of range") : brief_or_unknown(j["total_mass"])) +
         "\n";
    const Json& box = j["bounding_box"];
    // The order of the cases matters. Unplaced masses are asked about first, so that a null box
    // with none unplaced can mean just one thing, a document with no masses.
    if (j["masses_unplaced"].number != 0) {
        t += "bounding box: unknown (" + n(j["masses_unplaced"]) + " masses have no known position)\n";
    } else if (!box.is_null()) {
        t += "bounding box: x " + brief(box["low"][0].number) + " .. " + brief(box["high"][0].number) + ", y " +
             brief(box["low"][1].number) + " .. " + brief(box["high"][1].number) + ", z " +
             brief(box["low"][2].number) + " .. " + brief(box["high"][2].number) + "\n";
    } else {
        t += "bounding box: no masses\n";
    }
    const Json& lengths = j["rest_lengths"];
    // The same order as for the box: lengths that could not be evaluated come first, and a null
    // after that means there was nothing to measure.
    if (j["rest_lengths_unknown"].number != 0) {
        t += "spring rest lengths: unknown (" + n(j["rest_lengths_unknown"]) + " could not be evaluated)\n";
    } else if (!lengths.is_null()) {
        t += "spring rest lengths: least " + brief(lengths["least"].number) + ", mean " +
             brief(lengths["mean"].number) + ", greatest " + brief(lengths["greatest"].number) + "\n";
    } else {
        t += "spring rest lengths: none measured\n";
    }
    t += radius_text(j) + "\n";
    t += "time step: dt " + brief_or_unknown(j["time_step"]["dt"]) + ", " + step_text(j["time_step"]) + "\n";
    const Json& surface = j["surface"];
    // Three outcomes: not measured at all, measured with an area, or measured with some triangles
    // unplaced, where the area is null and their count explains why.
    if (!surface["measured"].boolean) {
        t += "surface: not measured, the body's size or proportions are out of range\n";
    } else if (!surface["area"].is_null()) {
        t += "surface: area " + brief(surface["area"].number) + ", enclosed volume " +
             brief(surface["enclosed_volume"].number) + "\n";
    } else {
        t += "surface: area unknown, enclosed volume unknown (" + n(surface["unplaced_triangles"]) +
             " triangles have no known place)\n";
    }
    const std::vector<Json>& bodies = j["bodies"].items;
    // With a single body, its counts and radius would repeat the figures of the whole document, so
    // the lines for each body are left out.
    const bool several = bodies.size() > 1;
    // Marks the bodies whose counts were already given on an ellipsoid's line, so that the loop
    // after the ellipsoids adds a line just for the rest.
    std::vector<bool> told(bodies.size(), false);
    for (std::size_t e = 0; e < j["ellipsoids"].items.size(); ++e) {
        const Json& el = j["ellipsoids"].items[e];
        t += "ellipsoid " + language::quoted(names.prefix(e, el)) + ": width " + brief_or_unknown(el["width"]) +
             ", height " + brief_or_unknown(el["height"]) + ", depth " + brief_or_unknown(el["depth"]) + ", volume " +
             (el["volume_out_of_range"].boolean ? std::string("out of range") : brief_or_unknown(el["volume"]));
        // An ellipsoid whose body is null gets its sizes without counts.
        if (several && !el["body"].is_null()) {
            // The JSON holds the body as an index into its own list of bodies. The at() calls
            // below throw on an index out of range, where [] would read past the end.
            const auto b = static_cast<std::size_t>(el["body"].number);
            t += "; " + counts_text(bodies.at(b)["counts"]);
            told.at(b) = true;
        }
        t += "\n";
    }
    for (std::size_t b = 0; several && b < bodies.size(); ++b) {
        if (!told[b]) {
            t += names.body(b, bodies[b]) + ": " + counts_text(bodies[b]["counts"]) + "\n";
        }
    }
    // A second pass over the bodies, since the text gives all the remaining counts before the
    // first radius line. Joining the two loops would interleave them.
    for (std::size_t b = 0; several && b < bodies.size(); ++b) {
        t += names.body(b, bodies[b]) + ": " + radius_text(bodies[b]) +
             "; time step: " + step_text(bodies[b]["time_step"]) + "\n";
    }
    const Json& run = j["simulation"];
    // Null means that there is no run to tell of. Otherwise the line gives either the reason it
    // was not run or its time, steps and dt, with "step" in the singular for exactly one.
    if (!run.is_null()) {
        t += run["not_run"].is_null() ? "simulation: t " + brief(run["time"].number) + ", " + n(run["steps"]) +
                                            (run["steps"].number == 1 ? " step" : " steps") + " of dt " +
                                            brief(run["dt"].number) + ", from the start nudged\n"
                                      : "simulation: not run: " + run["not_run"].text + "\n";
    }
    // This loop does not ask for several bodies: a document's sole body gets its simulation line
    // too.
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        const Json& s = bodies[b]["simulation"];
        if (s.is_null()) {
            continue;
        }
        const auto at = [](const Json& time, const Json& step) {
            return "t " + brief(time.number) + " (step " + n(step) + ")";
        };
        // The largest energy as a multiple of the start: 3.0 against 2.0 gives 1.5. A start of
        // zero gives 0 instead of a division by zero, and so reads as "never above its start".
        const double most = s["start_energy"].number > 0 ? s["largest_energy"].number / s["start_energy"].number : 0.0;
        // Unboundedness is tested before the ratio, so an unbounded body is told by the moment it
        // got there and its ratio is not printed.
        t += names.body(b, bodies[b]) + ": " +
             (!s["bounded"].boolean ? "unbounded at " + at(s["unbounded_time"], s["unbounded_step"]) +
                                          ", its energy more than a million times its start"
              : most <= 1.0 ? std::string("bounded, its energy never above its start")
                            : "bounded, its energy at most " + brief(most) + " times its start");
        // Without a stretch there is no spring to name, so the line, objects and time of the
        // spring are read in the other branch alone.
        if (s["largest_stretch"].is_null()) {
            t += "; no spring";
        } else {
            t += "; farthest from rest: the spring at line " + n(s["stretched_spring_line"]) + " (" +
                 language::quoted(s["stretched_spring_objects"][0].text) + " and " +
                 language::quoted(s["stretched_spring_objects"][1].text) + "), " + brief(s["largest_stretch"].number) +
                 " times its rest length at " + at(s["stretch_time"], s["stretch_step"]);
        }
        // The figure is the most triangles turned over at one moment, not a total over the run.
        // The members about the first one are read just when the figure is not zero.
        if (s["turned"].number == 0) {
            t += "; no triangle turned over";
        } else {
            t += "; " + n(s["turned"]) + (s["turned"].number == 1 ? " triangle" : " triangles") +
                 " turned over at most at once, the first at line " + n(s["first_turned_line"]) + " at " +
                 at(s["first_turned_time"], s["first_turned_step"]);
        }
        t += "\n";
    }
    return t;
}

std::string merged(const std::vector<std::string>& documents)
{
    // The folder is a local of the whole function, so the parts are still there when the command
    // reads them.
    const check_test::ScratchFolder folder("report_scene");
    std::string command = ELLIPSOID_MERGE_PATH;
    for (std::size_t k = 0; k < documents.size(); ++k) {
        // The single quotes keep a path with spaces as one argument of the shell. The parts are
        // passed in the order given, as part0, part1 and so on.
        command += " '" + folder.write("part" + std::to_string(k), documents[k]) + "'";
    }
    const check_test::RunResult r = check_test::run(command);
    // A failed merge is recorded here, but the test goes on with whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string moved_moon(int stacks, int slices)
{
    // The moon is moved 3 along x so that the two bodies of a scene do not share one centre. The
    // searched text must match the generator's output byte for byte, tabs included, so a change of
    // its layout has to be followed here.
    return replace_once(generate(stacks, slices, "moon"), "\"moon position\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                        "\"moon position\" }\n\texpression\t{ vector { 3, 0, 0 } }");
}

// Damage that the checker must survive: a cut, and bytes overwritten at a
// fixed stride.
std::string cut(const std::string& text, double fraction)
{
    // The product is truncated to a whole byte: half of 1001 bytes keeps 500. The cut can fall
    // inside a word or a string.
    return text.substr(0, static_cast<std::size_t>(static_cast<double>(text.size()) * fraction));
}

std::string overwritten(std::string text, std::size_t stride, char byte)
{
    // Starts at the stride, so the first byte is spared: 2000 bytes at a stride of 997 change at
    // 997 and 1994. The length stays the same, and a stride of 0 would never end.
    for (std::size_t at = stride; at < text.size(); at += stride) {
        text[at] = byte;
    }
    return text;
}

struct Document {
    const char* name;
    std::string text;
    // An empty string matches whatever the verdict is. The damaged documents use it, as for them
    // it matters that the renderings agree and not what is found.
    const char* verdict;    // how the first line starts after the name
    double simulate = 0.0;  // the time simulated, if any
};

std::vector<Document> documents()
{
    // The coarse ball is sound at its dt and the fine one is not, so most entries are one change
    // away from a document whose verdict is known.
    const std::string ball = generate(3, 4);
    const std::string fine = generate(20, 40);
    // Some sizes are picked to overflow: three axes of 1e200 multiply to about 1e600, and two
    // masses of 1e308 already sum past the largest double, about 1.8e308. The volume and the total
    // mass then have to be told by their flags.
    return {
        {"sound", ball, "sound"},
        {"unstable", fine, "unstable, 1 warning: dt 0.001 is 9.53 times"},
        {"parallel axes", replace_once(ball, "vector { 0, 1, 0 }", "vector { 2, 0, 0 }"), "1 problem"},
        {"flat", set_real(ball, "depth", "0"), "1 problem"},
        {"too large", set_real(ball, "width", "1e70"), "1 problem"},
        {"volume out of range",
         set_real(set_real(set_real(ball, "width", "1e200"), "height", "1e200"), "depth", "1e200"), "1 problem"},
        {"masses beyond a double", replace_once(ball, "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e308 }"), "sound, 1 warning"},
        {"step below a double", replace_once(ball, "\tmass\t\t{ 10 }", "\tmass\t\t{ 1e-306 }"),
         "unstable: dt 0.001 is longer"},
        {"template gives no mass", replace_once(ball, "\tmass\t\t{ 10 }\n", ""), "sound, 1 warning"},
        {"object of no template",
         replace_once(ball, "\ttemplate\t{ \"ball\" }\n\tposition {\tconstant vector{\"ball position\"} }\n",
                      "\tposition {\tconstant vector{\"ball position\"} }\n"),
         "sound, 1 warning"},
        {"scene", merged({generate(8, 16), moved_moon(6, 12)}), "unstable, 2 warnings: dt 0.001 is 1.43 times"},
        {"scene of sound bodies", merged({ball, moved_moon(3, 4)}), "sound"},
        {"hostile names", generate(3, 4, "b\xff\x1b[2J q\xc3"), "sound"},
        {"cut in half", cut(fine, 0.5), ""},
        {"cut near the end", cut(ball, 0.93), ""},
        {"braces at a stride", overwritten(ball, 997, '}'), ""},
        {"quotes at a stride", overwritten(fine, 4099, '"'), ""},
        {"empty", "", "1 problem"},
        {"simulated", ball, "sound", 0.05},
        {"simulated unstable", fine, "unstable, 1 warning: dt 0.001 is 9.53 times", 0.02},
        {"simulated folding", check_test::folding_body(), "sound, 2 warnings", 0.1},
        {"simulated scene", merged({ball, moved_moon(3, 4)}), "sound", 0.05},
        {"simulated with errors", set_real(ball, "depth", "0"), "1 problem", 0.05},
    };
}

// Every figure of the summary is the JSON's, rounded as the summary rounds
// it; the page's summary is the summary, and its bodies' radii the JSON's.
// Whether the triangles are kept for an export or checked as they arrive,
// the report is the same.
TEST(ReportTable, TheTextTheJsonAndThePageGiveTheSameFigures)
{
    for (const Document& d : documents()) {
        // The byte \xfe cannot occur in UTF-8, so each document also tests how its own name is
        // shown in the text and replaced in the JSON.
        const std::string name = std::string("doc \xfe ") + d.name;
        const Rendered kept = render(d.text, name, true, nullptr, d.simulate);
        // For a simulated document both calls keep the triangles, so the pair differs just in
        // whether the page is built. For the others it compares kept triangles with ones checked
        // as they arrive.
        const Rendered arriving = render(d.text, name, false, nullptr, d.simulate);
        EXPECT_EQ(arriving.text, kept.text) << d.name;
        EXPECT_EQ(arriving.json, kept.json) << d.name;

        std::string error;
        const std::optional<Json> j = check_test::parse_json(kept.json, error);
        // ASSERT leaves the whole test, so the documents after one with unreadable JSON are not
        // looked at.
        ASSERT_TRUE(j.has_value()) << d.name << ": " << error << "\n" << kept.json;
        // The verdict's line, whose name the terminal sees as visible() shows it.
        const std::string verdict = kept.report.verdict.text();
        // One past the newline, so the first part includes it. With no newline, npos + 1 wraps to
        // 0, the first part is empty and the comparison below fails.
        const std::size_t first_end = kept.text.find('\n') + 1;
        std::string line = name;
        line.append(": ").append(verdict);
        // visible() is applied to the joined line, name and verdict together, because a verdict
        // can hold names from the document too.
        EXPECT_EQ(kept.text.substr(0, first_end), language::visible(line) + "\n") << d.name;
        EXPECT_EQ((*j)["document"].text, as_json_gives_it(name));
        EXPECT_EQ((*j)["verdict"]["text"].text, as_json_gives_it(verdict)) << d.name;
        // rfind() with position 0 looks at the start alone, so this asks whether the verdict
        // begins with the expected words.
        EXPECT_EQ(verdict.rfind(d.verdict, 0), 0u) << d.name << ": " << verdict;
        // The central check: the rest of the summary is rebuilt from the JSON and must match to
        // the byte, so a figure missing or rounded differently in either one shows here.
        EXPECT_EQ(text_from_json(*j, {kept.report}), kept.text.substr(first_end)) << d.name;
        EXPECT_EQ((*j)["schema"].number, check::Report::schema);
        // "sound, 1 warning" still counts as sound: warnings do not clear the flag.
        EXPECT_EQ((*j)["verdict"]["sound"].boolean, verdict.rfind("sound", 0) == 0) << d.name;

        std::string page_text;
        // The page holds the summary as lines without their newlines, which are put back before
        // comparing.
        for (const std::string& line : kept.page.summary) {
            page_text += line + "\n";
        }
        EXPECT_EQ(page_text, kept.text) << d.name;
        const std::vector<Json>& bodies = (*j)["bodies"].items;
        // Stops at the shorter list, so a body that the page lacks is passed over and not read out
        // of range.
        for (std::size_t b = 0; b < bodies.size() && b < kept.page.bodies.size(); ++b) {
            const std::optional<double> radius = bodies[b]["radius"].real();
            // The page marks an unknown radius with NaN where the JSON has null. NaN equals
            // nothing, itself included, so this is checked apart from the value.
            EXPECT_EQ(radius.has_value(), !std::isnan(kept.page.bodies[b].radius)) << d.name << " body " << b;
            if (radius) {
                // The page stores floats. The JSON's double is narrowed first, since 0.2 as a
                // double and 0.2 as a float are not equal.
                EXPECT_EQ(static_cast<float>(*radius), kept.page.bodies[b].radius) << d.name << " body " << b;
            }
        }
    }
}

// The surface's figures are given whether or not an export keeps the
// triangles: the JSON of a plain check has the area and volume its text has.
TEST(ReportTable, ThePlainCheckGivesTheSurfacesFigures)
{
    const Rendered plain = render(generate(3, 4), "ball.scene", false);
    std::string error;
    const std::optional<Json> j = check_test::parse_json(plain.json, error);
    ASSERT_TRUE(j.has_value()) << error;
    // The figures are written out here, so an error shared by the text and the JSON cannot pass as
    // agreement.
    EXPECT_NE(plain.text.find("surface: area 9.43318, enclosed volume 2.27614\n"), std::string::npos) << plain.text;
    EXPECT_EQ(brief((*j)["surface"]["area"].number), "9.43318");
    EXPECT_EQ(brief((*j)["surface"]["enclosed_volume"].number), "2.27614");
}

// The JSON gives each body's own figures and the limiting body, which the
// text gives on its lines.
TEST(ReportTable, TheJsonNamesTheLimitingBodyAndEachBodysFigures)
{
    // The finer ball limits the time step, and it is given to the merge after the moon. It is
    // looked up through limiting_body, so the test does not rest on its place in the list.
    const Rendered scene = render(merged({moved_moon(3, 4), generate(8, 16)}), "scene", false);
    std::string error;
    const std::optional<Json> j = check_test::parse_json(scene.json, error);
    ASSERT_TRUE(j.has_value()) << error;
    const Json& limiting = (*j)["bodies"][static_cast<std::size_t>((*j)["time_step"]["limiting_body"].number)];
    EXPECT_EQ(limiting["name"].text, "ball");
    EXPECT_EQ(brief_at_most(limiting["time_step"]["longest_stable"].number), "0.000696806");
    // About half of the shortest spring, 0.133449. The ball's radius of 0.2 is larger, which is
    // why the text below offers one that fits.
    EXPECT_EQ(brief_at_most(limiting["fitting_radius"].number), "0.0667246");
    EXPECT_FALSE((*j)["verdict"]["stable"].boolean);
    EXPECT_EQ((*j)["verdict"]["unstable"]["body"].text, "ball");
    EXPECT_NE(scene.text.find("body \"ball\": radius 0.2, shortest spring 0.133449: a radius up to 0.0667246 fits; "
                              "time step: longest stable 0.000696806, margin 0.696806\n"),
              std::string::npos)
        << scene.text;
}

// A simulation's result, where one is run, is one line of the text and
// one member of the body in the JSON, both from the report.
TEST(ReportTable, ASimulatedBodyIsRenderedBothWays)
{
    // Filled by hand, with different numbers for the steps and lines, so that two members swapped
    // in a rendering would show. The energy grows 3e6 / 2 = 1.5e6 times, which agrees with the
    // "more than a million times" of the text.
    check::BodySimulation unbounded;
    unbounded.bounded = false;
    unbounded.unbounded_step = 412, unbounded.unbounded_time = 0.412;
    unbounded.start_energy = 2.0, unbounded.largest_energy = 3e6;
    unbounded.stretched = true, unbounded.largest_stretch = 3.5, unbounded.stretched_spring = 120;
    unbounded.stretched_from = "ball 0_0", unbounded.stretched_to = "ball 0_1";
    unbounded.stretch_step = 400, unbounded.stretch_time = 0.4;
    unbounded.turned = 7, unbounded.first_turned = 300, unbounded.first_turned_step = 200;
    unbounded.first_turned_time = 0.2;
    check::BodySimulation bounded;
    // A peak of 3.0 / 2.0 = 1.5 is above 1, so this takes the "at most" wording and not "never
    // above its start".
    bounded.start_energy = 2.0, bounded.largest_energy = 3.0;
    bounded.stretched = true, bounded.largest_stretch = 1.01, bounded.stretched_spring = 99;
    bounded.stretched_from = "ball 1_0", bounded.stretched_to = "ball center";
    bounded.stretch_step = 5, bounded.stretch_time = 0.005;
    for (const check::BodySimulation* s : {&unbounded, &bounded}) {
        // Two bodies, both given the same result, so that the line and the JSON member are tested
        // beyond the first body.
        const Rendered r = render(merged({generate(3, 4), moved_moon(3, 4)}), "scene", true, s);
        std::string error;
        const std::optional<Json> j = check_test::parse_json(r.json, error);
        ASSERT_TRUE(j.has_value()) << error;
        EXPECT_EQ(text_from_json(*j, {r.report}), r.text.substr(r.text.find('\n') + 1));
        EXPECT_EQ((*j)["bodies"][1]["simulation"]["bounded"].boolean, s->bounded);
    }
    // Here the wording is compared with a literal. The loop above compares two renderings, and
    // would not notice a mistake made in both.
    const Rendered r = render(generate(3, 4), "ball.scene", false, &unbounded);
    EXPECT_NE(r.text.find("body \"ball\": unbounded at t 0.412 (step 412), its energy more than a million times its "
                          "start; farthest from rest: the spring at line 120 (\"ball 0_0\" and \"ball 0_1\"), 3.5 "
                          "times its rest length at t 0.4 (step 400); 7 triangles turned over at most at once, the "
                          "first at line 300 at t 0.2 (step 200)\n"),
              std::string::npos)
        << r.text;
}

// The manual page gives the schema's version that the JSON gives.
TEST(ReportTable, TheManualPageGivesTheSchemasVersion)
{
    const std::string page = check_test::read_file(std::string(MAN_SOURCE_DIR) + "/ellipsoid-check.1.in");
    // The colon after the number is part of the search, so that a version 1 is not found in a page
    // that says 12.
    EXPECT_NE(page.find("(the version of these members, now " + std::to_string(check::Report::schema) + ":"),
              std::string::npos);
    std::string error;
    const std::optional<Json> j = check_test::parse_json(render(generate(2, 3), "ball.scene", false).json, error);
    ASSERT_TRUE(j.has_value()) << error;
    // Compares the digits as written, so a version given as 1.0 would fail although the number is
    // equal.
    EXPECT_EQ((*j)["schema"].text, std::to_string(check::Report::schema));
}

// The tests' parser refuses what a script's would: it is no check
// otherwise.
TEST(StrictJson, RefusesWhatIsNotJson)
{
    std::string error;
    // These guard against a parser that refuses too much: a signed exponent, a surrogate pair in
    // escapes, blanks around a value, and a string or number alone at the top.
    for (const char* good :
         {"{\"a\":[1,-0.5e+3,true,false,null,\"\\u00e9\\ud83d\\ude00\\n\"]}", " \"\xc3\xa9\" ", "0"}) {
        EXPECT_TRUE(check_test::parse_json(good, error).has_value()) << good << ": " << error;
    }
    // The first four are malformed UTF-8: a byte that cannot occur, a lead byte with nothing after
    // it, an encoded surrogate, and an overlong form. The rest break the grammar or, like the
    // repeated key and the lone surrogate escape, are refused for strictness.
    const std::string bad[] = {"\"\xff\"",
                               "\"\xc3\"",
                               "\"\xed\xa0\x80\"",
                               "\"\xe0\x80\xaf\"",
                               "\"a\x01\"",
                               "[1,]",
                               "{\"a\":1,\"a\":2}",
                               "01",
                               "1.",
                               ".5",
                               "\"\\ud800\"",
                               "\"\\x41\"",
                               "{\"a\":1} x",
                               "[nan]",
                               "{a:1}",
                               ""};
    for (const std::string& text : bad) {
        EXPECT_FALSE(check_test::parse_json(text, error).has_value()) << text;
    }
}

}  // namespace
