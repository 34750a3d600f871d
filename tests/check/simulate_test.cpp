// The motion of --simulate: the same bit for bit on any number of threads,
// bounded where the checker's step holds and unbounded where it does not,
// a surface that turns over, and what the command says of them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check/cli/simulation_progress.hpp"
#include "check/simulate/motion.hpp"
#include "check/simulate/moving_body.hpp"
#include "check/simulate/simulation.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "support.hpp"

namespace {

using check_test::Checked;
using check_test::every_length;
using check_test::folding_body;
using check_test::longest_step;
using check_test::with_dt;

const std::string checker = ELLIPSOID_CHECK_PATH;

// The body the first network of a checked document holds, nudged, with
// its triangles.
check::MovingBody nudged_body(const std::string& t, double dt)
{
    const Checked c = check_test::check_text(t);
    const check::Model& model = c.result->model;
    const check::SceneNetworks networks = check::gather_networks(model, check::scene_bodies(model, true), true);
    check::MovingBody body = check::moving_body(networks.networks.at(0), networks.air);
    nudge(body, dt);
    return body;
}

// The text of the 1-based line `line`.
std::string line_text(const std::string& t, std::uint32_t line)
{
    std::size_t at = 0;
    for (std::uint32_t l = 1; l < line && at != std::string::npos; ++l) {
        at = t.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    return at == std::string::npos ? std::string() : t.substr(at, t.find('\n', at) - at);
}

// The diagnostic of standard error `err` that holds `fragment`: its line
// (0 when there is none) and its text after the fragment.
struct Said {
    std::uint32_t line = 0;
    std::string after;
};

Said said_in(const std::string& err, const std::string& fragment)
{
    const std::size_t at = err.find(fragment);
    if (at == std::string::npos) {
        return {};
    }
    const std::string head = err.substr(0, at);
    const std::size_t end = err.find('\n', at);
    return {static_cast<std::uint32_t>(std::stoul(head.substr(head.rfind(':') + 1))),
            err.substr(at + fragment.size(), end - at - fragment.size())};
}

// The word of `text` just after `key`: up to a space, a comma, a closing
// parenthesis or a brace.
std::string word_after(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + key.size();
    return text.substr(from, text.find_first_of(" ,)}", from) - from);
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The motion and what its watch saw are the same to the bit on one thread
// and on several, for springs that share their k and damp and springs of
// their own, a body whose centre has more springs than one thread gathers
// (their sums are split), a motion that goes unbounded and one that turns
// over.
TEST(Simulate, SameBitForBitOnOneThreadAndOnMany)
{
    struct Row {
        const char* name;
        std::string document;
        std::uint64_t steps;
    };
    const std::string generated = check_test::generate(20, 40);
    const Row rows[] = {
        {"bounded", with_dt(generated, 0.9 * longest_step(generated)), 400},
        {"unbounded", generated, 400},
        {"springs of their own",
         every_length(with_dt(generated, 5e-5), [](int n) { return n % 3 == 0 ? "0.97 * " : ""; }), 300},
        {"a centre of 2,500 springs", with_dt(check_test::generate(50, 50), 1e-6), 60},
        {"turning over", folding_body(), 800},
    };
    for (const Row& row : rows) {
        const Checked c = check_test::check_text(row.document);
        const double dt = *c.result->physics.dt;
        const check::MovingBody body = nudged_body(row.document, dt);
        check::Motion one(body, dt);
        one.run(row.steps, 1);
        for (const unsigned threads : {2u, 3u, 8u}) {
            check::Motion many(body, dt);
            many.run(row.steps, threads);
            EXPECT_EQ(many.steps(), one.steps()) << row.name;
            for (const auto member : {&check::MovingBody::x, &check::MovingBody::y, &check::MovingBody::z,
                                      &check::MovingBody::vx, &check::MovingBody::vy, &check::MovingBody::vz}) {
                EXPECT_TRUE(same_bits(one.now().*member, many.now().*member)) << row.name << ", " << threads;
            }
            const check::MotionWatch &a = one.watch(), &b = many.watch();
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.start_energy), std::bit_cast<std::uint64_t>(b.start_energy))
                << row.name;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.largest_energy), std::bit_cast<std::uint64_t>(b.largest_energy))
                << row.name;
            EXPECT_EQ(a.bounded, b.bounded) << row.name;
            EXPECT_EQ(a.unbounded_state, b.unbounded_state) << row.name;
            EXPECT_EQ(a.farthest_spring, b.farthest_spring) << row.name;
            EXPECT_EQ(a.farthest_state, b.farthest_state) << row.name;
            EXPECT_EQ(a.first_turned, b.first_turned) << row.name;
            EXPECT_EQ(a.most_turned, b.most_turned) << row.name;
        }
        // Run in two parts, the motion goes on where it stopped.
        check::Motion halves(body, dt);
        halves.run(row.steps / 2, 3);
        halves.run(row.steps - row.steps / 2, 2);
        EXPECT_TRUE(same_bits(one.now().x, halves.now().x)) << row.name;
    }
}

// What the command reports for a document simulated for `time`.
struct Simulated {
    check_test::RunResult run;
    std::string body_line;  // of the summary: the first body's
};

Simulated simulate_command(const std::string& document, double time, const std::string& options = "")
{
    const check_test::ScratchFolder folder("simulate");
    const std::string path = folder.write("doc", document);
    Simulated s;
    s.run = check_test::run(checker + " --simulate=" + check_test::exact_text(time) + options + " '" + path + "'");
    const std::size_t at = s.run.out.find("\nbody ");
    s.body_line = at == std::string::npos ? "" : s.run.out.substr(at + 1, s.run.out.find('\n', at + 1) - at - 1);
    return s;
}

// The problem of a motion that grows without bound, in the command's
// standard error: at the body's template, with the time and step that the
// summary's line of the body gives too, and the advice.
void expect_unbounded_problem(const Simulated& s, const std::string& document, double dt, const std::string& name)
{
    const Said said = said_in(s.run.err, ": error: the motion of body \"ball\" grows without bound: at t ");
    ASSERT_NE(said.line, 0u) << name << ": " << s.run.err;
    EXPECT_EQ(said.line, check_test::line_of(document, "\tname\t\t{ \"ball\" }")) << name;
    const std::string time = word_after(said.after, ""), steps = word_after(said.after, "(step ");
    EXPECT_NE(said.after.find(") its energy is more than a million times its start; dt " + language::brief(dt) +
                              " is too long for it: make dt shorter (ellipsoid-set -i --fit "),
              std::string::npos)
        << said.after;
    EXPECT_TRUE(said.after.ends_with("/doc fits it to the body's start)")) << said.after;
    std::string when = "t ";
    when.append(time).append(" (step ").append(steps).append(")");
    EXPECT_NE(s.body_line.find(when), std::string::npos) << s.body_line;
    EXPECT_GT(std::stoul(steps), 0u) << name;
    EXPECT_LT(std::stoul(steps), 3000u) << name;
}

// The generated body, edited, simulated by the command for 3000 steps.
// Where the checker calls it stable (a dt a twentieth under its longest
// stable step) the motion stays bounded; where it calls it unstable (a
// tenth over) the motion grows without bound, and the unstable step is the
// one problem, the body's line says when it went. Each edit is a case the
// step was once wrong for: springs started away from rest, damping alone,
// the air. A body whose springs start far from rest is warned of as such,
// and may need a shorter step than its start's as it falls together: the
// one here goes unbounded at once, which the motion alone shows, a problem
// at the body's template.
// Left to the program, a thread takes a share of at least
// springs_per_thread springs, and no more threads than CPUs run.
TEST(Simulate, ChoosesAThreadForEachShareOfSpringsUpToTheCpus)
{
    struct Case {
        std::size_t springs;
        unsigned cpus;
        unsigned threads;
    };
    const std::size_t share = check::springs_per_thread;
    for (const Case& c : {Case{0, 15, 1}, Case{5960, 15, 1}, Case{share - 1, 15, 1}, Case{share, 15, 1},
                          Case{2 * share - 1, 15, 1}, Case{2 * share, 15, 2}, Case{449700, 15, 13}, Case{449700, 8, 8},
                          Case{4999000, 15, 15}, Case{449700, 0, 1}}) {
        EXPECT_EQ(check::motion_threads(c.springs, c.cpus), c.threads)
            << c.springs << " springs, " << c.cpus << " CPUs";
    }
}

TEST(Simulate, BoundedUnderTheCheckersStepAndUnboundedOver)
{
    struct Row {
        const char* name;
        int stacks, slices;
        std::function<std::string(const std::string&)> edit;
        bool far_from_rest;
    };
    const Row rows[] = {
        {"as generated", 3, 4, [](const std::string& t) { return t; }, false},
        {"every spring 4% longer than at rest", 8, 16,
         [](const std::string& t) { return every_length(t, [](int) { return "0.961538 * "; }); }, false},
        {"damping alone", 8, 16,
         [](const std::string& t) { return check_test::replace_once(t, "\tk\t\t\t{ 1E4 }", "\tk\t\t\t{ 0 }"); }, false},
        {"air 1000", 3, 4,
         [](const std::string& t) { return check_test::replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ 1E3 }"); },
         false},
        {"every rest length 0.001", 8, 16,
         [](const std::string& t) { return every_length(t, [](int) { return "0.001 + 0 * "; }); }, true},
    };
    for (const Row& row : rows) {
        const std::string generated = row.edit(check_test::generate(row.stacks, row.slices));
        const double step = longest_step(generated);
        // The radius is not what is judged here.
        const std::string under =
            check_test::replace_once(with_dt(generated, 0.95 * step), "radius\t\t{ 0.2 }", "radius\t\t{ 0 }");
        const Checked checked = check_test::check_text(under);
        ASSERT_EQ(checked.problems, 0u) << row.name << ": " << checked.diagnostics.front();
        const Simulated s = simulate_command(under, 3000 * 0.95 * step);
        if (row.far_from_rest) {
            ASSERT_EQ(checked.warnings, 1u) << row.name;
            EXPECT_EQ(checked.records.front().id, language::Diag::springs_far_from_rest) << row.name;
            EXPECT_EQ(s.run.status, 1) << row.name;
            EXPECT_EQ(s.body_line.rfind("body \"ball\": unbounded at t ", 0), 0u) << row.name << ": " << s.body_line;
            expect_unbounded_problem(s, under, 0.95 * step, row.name);
            // Unstable, as the motion showed it.
            EXPECT_NE(
                s.run.out.find("/doc: unstable, 1 warning: the motion of body \"ball\" grows without bound by t "),
                std::string::npos)
                << s.run.out;
            continue;
        }
        EXPECT_EQ(checked.warnings, 0u) << row.name << ": " << checked.diagnostics.front();
        EXPECT_EQ(s.run.status, 0) << row.name << ": " << s.run.err;
        EXPECT_EQ(s.body_line.rfind("body \"ball\": bounded, its energy ", 0), 0u) << row.name << ": " << s.body_line;
        EXPECT_NE(s.body_line.find("; no triangle turned over"), std::string::npos) << row.name << ": " << s.body_line;

        // dt set a tenth over: the checker finds it unstable, and the motion grows.
        const std::string over = with_dt(generated, 1.1 * step);
        const Simulated grown = simulate_command(over, 3000 * 1.1 * step);
        EXPECT_EQ(grown.run.status, 1) << row.name;
        EXPECT_NE(grown.run.out.find("/doc: unstable"), std::string::npos) << grown.run.out;
        EXPECT_EQ(grown.body_line.rfind("body \"ball\": unbounded at t ", 0), 0u)
            << row.name << ": " << grown.body_line;
        EXPECT_NE(grown.run.err.find(": error: dt "), std::string::npos) << grown.run.err;
        // One root cause, reported once.
        EXPECT_EQ(grown.run.err.find("grows without bound"), std::string::npos) << grown.run.err;
    }
}

// The stiff pair the time step's estimate once missed: at the dt that
// ellipsoid-set --fit wrote from that figure (0.9 of 0.00578, to three
// digits), the motion grows without bound; the checker now finds that dt
// unstable, the one problem, and the motion shows it. Fitted now, the body
// moves bounded and the document is sound.
TEST(Simulate, TheHiddenPairGoesUnboundedAtTheDtOnceFitted)
{
    const Simulated once = simulate_command(check_test::hidden_pair_body("0.0052"), 1.0);
    EXPECT_EQ(once.run.status, 1) << once.run.err;
    EXPECT_EQ(once.body_line.rfind("body \"b\": unbounded at t ", 0), 0u) << once.body_line;
    EXPECT_NE(once.run.out.find("/doc: unstable"), std::string::npos) << once.run.out;
    EXPECT_LT(std::stoul(word_after(once.body_line, "(step ")), 50u) << once.body_line;

    const check_test::ScratchFolder folder("hidden_pair");
    const std::string path = folder.write("doc", check_test::hidden_pair_body("0.0052"));
    ASSERT_EQ(check_test::run(std::string(ELLIPSOID_SET_PATH) + " -i --fit '" + path + "'").status, 0);
    const std::string fitted = check_test::read_file(path);
    const Simulated now = simulate_command(fitted, 1.0);
    EXPECT_EQ(now.run.status, 0) << now.run.err;
    EXPECT_EQ(now.body_line.rfind("body \"b\": bounded, ", 0), 0u) << now.body_line;
}

// A body far from rest that stays bounded and turns over: one warning at
// the first triangle turned, the summary's line and the JSON tell the same
// step, and --strict makes it a problem.
TEST(Simulate, ASurfaceThatTurnsOverIsWarnedOfAtItsFirstTriangle)
{
    const std::string t = folding_body();
    const double dt = *check_test::check_text(t).result->physics.dt;
    const Simulated s = simulate_command(t, 0.3);
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    const Said said = said_in(s.run.err, ": warning: the surface of body \"ball\" turns over as it moves: this "
                                         "triangle faces inward at t ");
    ASSERT_NE(said.line, 0u) << s.run.err;
    EXPECT_EQ(line_text(t, said.line), "\ttriangle") << said.line;
    const std::string line = std::to_string(said.line), time = word_after(said.after, ""),
                      steps = word_after(said.after, "(step "), most = word_after(said.after, "), ");
    EXPECT_NE(said.after.find(" at most at once; give the springs rest lengths near their lengths at the start"),
              std::string::npos)
        << said.after;
    // Beside the springs far from rest, which the checker warns of itself.
    EXPECT_TRUE(s.run.out.substr(0, s.run.out.find('\n')).ends_with("/doc: sound, 2 warnings")) << s.run.out;
    EXPECT_EQ(s.body_line.rfind("body \"ball\": bounded, ", 0), 0u) << s.body_line;
    EXPECT_NE(s.body_line.find(most + " triangles turned over at most at once, the first at line " + line + " at t " +
                               time + " (step " + steps + ")"),
              std::string::npos)
        << s.body_line;
    const double when = std::stod(time);
    EXPECT_NEAR(when, std::stod(steps) * dt, 1e-5 * when);

    const Simulated strict = simulate_command(t, 0.3, " --strict");
    EXPECT_EQ(strict.run.status, 1);
    const Simulated json = simulate_command(t, 0.3, " --json");
    EXPECT_NE(json.run.out.find("\"turned\":" + most + ",\"first_turned_line\":" + line +
                                ",\"first_turned_step\":" + steps + ","),
              std::string::npos)
        << json.run.out;
    EXPECT_NE(json.run.out.find("\"simulation\":{\"bounded\":true,\"unbounded_step\":null,"), std::string::npos);
}

// The masses start with the velocities the document gives them: those of
// the generated blocks (velocity + spin x (position - pivot)), read whole,
// and an object's own, read field by field. Moving as a rigid body, the
// 3 x 4 body's energy is the masses' kinetic energy, 1/2 m v^2 each.
TEST(Simulate, TheMassesStartWithTheDocumentsVelocities)
{
    const std::string moving = check_test::replace_once(check_test::generate(3, 4),
                                                        "\"ball velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                                        "\"ball velocity\" }\n\texpression\t{ vector { 1, 0, 0 } }");
    const std::string centre_too = check_test::replace_once(
        moving, "\tname\t\t{ \"ball center\" }", "\tvelocity\t{ vector { 1, 0, 0 } }\n\tname\t\t{ \"ball center\" }");
    for (const auto& [document, expected] :
         {std::pair{moving, 14 * 0.5 * 10.0}, std::pair{centre_too, 15 * 0.5 * 10.0}}) {
        const Simulated s = simulate_command(document, 0.01, " --json");
        const std::string energy = word_after(s.run.out, "\"start_energy\":");
        ASSERT_FALSE(energy.empty()) << s.run.out;
        // The nudge moves each mass by up to 5e-4 per step here.
        EXPECT_NEAR(std::stod(energy), expected, 0.05) << s.run.out;
    }
}

// The progress line: the steps done, once its delay is past, at most ten
// times a second, and cleared at the end; nothing where it is not shown.
TEST(Simulate, ProgressIsOneLineRewrittenAndCleared)
{
    const auto written = [](bool shown) {
        std::FILE* out = std::tmpfile();
        {
            check::SimulationProgressLine line(out, shown, "prog", std::chrono::milliseconds(0));
            line.update(64, 256);
            line.update(128, 256);  // within a tenth of a second: not written
            line.update(130, 256);  // not at a 64th step: not looked at
        }
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) {
            text.push_back(static_cast<char>(c));
        }
        std::fclose(out);
        return text;
    };
    EXPECT_EQ(written(true), "\rprog: simulating, step 64 of 256 (25%)\033[K\r\033[K");
    EXPECT_EQ(written(false), "");
}

}  // namespace
