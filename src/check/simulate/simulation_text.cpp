// The simulation's lines of the summary and its member of the JSON.
#include <cmath>
#include <cstdio>

#include "check/export/html_export.hpp"
#include "check/simulate/simulation.hpp"

namespace check {

namespace {

// A state's number times dt is its time: at dt 0.5, state 3 stands at t 1.5 and state 0 at t 0.
std::string at_time(const SimulationReport& report, std::uint64_t state)
{
    return "t " + brief(static_cast<double>(state) * report.dt) + " (step " + std::to_string(state) + ")";
}

// Joins three clauses with "; ": whether the energy stayed bounded, the spring farthest from rest,
// and the triangles turned over. The line brings its own newline, so the caller only appends it.
std::string body_line(const SimulationReport& report, const BodyMotion& body)
{
    const MotionWatch& w = body.watch;
    std::string text = body.name + ": ";
    if (w.bounded) {
        // Damped, the energy only falls: then it never passes its start.
        const double most = w.start_energy > 0.0 ? w.largest_energy / w.start_energy : 0.0;
        // A start energy of zero leaves the ratio at 0, which avoids the division and takes the
        // first wording.
        text += most <= 1.0 ? std::string("bounded, its energy never above its start")
                            : "bounded, its energy at most " + brief(most) + " times its start";
    } else {
        // The limit is spelled out in words here, while the JSON prints unbounded_energy_multiple,
        // so the two have to be kept in step.
        text +=
            "unbounded at " + at_time(report, w.unbounded_state) + ", its energy more than a million times its start";
    }
    // `none` marks that no spring was recorded; the line, ends, ratio and state are read only past
    // this test.
    if (w.farthest_spring != MotionWatch::none) {
        text += "; farthest from rest: the spring at line " + std::to_string(body.farthest_line) + " (" +
                body.farthest_ends + "), " + brief(w.farthest_ratio) + " times its rest length at " +
                at_time(report, w.farthest_state);
    } else {
        text += "; no spring";
    }
    if (w.first_turned == MotionWatch::none) {
        text += "; no triangle turned over";
    } else {
        // The count is the most at any one time, while the line and the time belong to the first
        // triangle that turned, so they may come from different states.
        text += "; " + std::to_string(w.most_turned) + (w.most_turned == 1 ? " triangle" : " triangles") +
                " turned over at most at once, the first at line " + std::to_string(body.first_turned_line) + " at " +
                at_time(report, w.first_turned_state);
    }
    return text + "\n";
}

// JSON has no way to write infinity or NaN, so these become null. Seventeen significant digits are
// enough for a reader to get the same double back.
std::string number(double x)
{
    if (!std::isfinite(x)) {
        return "null";
    }
    // The longest result has a sign, 17 digits, a point and an exponent such as e-308: 24
    // characters and the terminator, so it fits.
    char text[32];
    // Negative zero also equals 0.0, so it is written as "0" and not as "-0".
    std::snprintf(text, sizeof text, "%.17g", x == 0.0 ? 0.0 : x);
    return text;
}

// The same product as in at_time, so the summary and the JSON agree on the time; one that
// overflows comes out as null.
std::string time_of(const SimulationReport& report, std::uint64_t state)
{
    return number(static_cast<double>(state) * report.dt);
}

}  // namespace

// Empty when no simulation was asked for, a single line with the reason when it did not run, and
// otherwise a heading followed by one line per body.
std::string simulation_text(const SimulationReport& report)
{
    if (!report.asked) {
        return {};
    }
    if (!report.ran()) {
        return "simulation: not run: " + report.not_run + "\n";
    }
    std::string text = "simulation: t " + brief(report.time) + ", " + std::to_string(report.steps) +
                       (report.steps == 1 ? " step" : " steps") + " of dt " + brief(report.dt) +
                       ", from the start nudged\n";
    for (const BodyMotion& body : report.bodies) {
        text += body_line(report, body);
    }
    return text;
}

// Gives a bare null when no simulation was asked for. Otherwise the object has the same keys
// whether it ran or not, with null for what does not apply, so a reader need not test for missing
// keys.
std::string simulation_json(const SimulationReport& report)
{
    if (!report.asked) {
        return "null";
    }
    std::string j = "{\"time\":" + number(report.time) + ",\"run\":" + (report.ran() ? "true" : "false") +
                    ",\"not_run\":" + (report.ran() ? std::string("null") : view::json_string(report.not_run));
    j += ",\"dt\":" + (report.ran() ? number(report.dt) : std::string("null")) +
         ",\"steps\":" + (report.ran() ? std::to_string(report.steps) : std::string("null"));
    j += ",\"energy_limit\":" + number(unbounded_energy_multiple) + ",\"bodies\":[";
    // The comma goes before each body but the first, so a report with no bodies gives a valid
    // empty array.
    for (std::size_t b = 0; b < report.bodies.size(); ++b) {
        const BodyMotion& body = report.bodies[b];
        const MotionWatch& w = body.watch;
        j += b == 0 ? "{" : ",{";
        j += "\"name\":" + view::json_string(body.name) + ",\"line\":" + std::to_string(body.line);
        j += ",\"bounded\":" + std::string(w.bounded ? "true" : "false");
        j += ",\"unbounded\":" + (w.bounded ? std::string("null")
                                            : "{\"step\":" + std::to_string(w.unbounded_state) +
                                                  ",\"time\":" + time_of(report, w.unbounded_state) + "}");
        j += ",\"start_energy\":" + number(w.start_energy) + ",\"largest_energy\":" + number(w.largest_energy);
        j += ",\"farthest_from_rest\":";
        // As in body_line, the sentinel is tested before the details are read; here it becomes
        // null.
        j += w.farthest_spring == MotionWatch::none
                 ? std::string("null")
                 : "{\"line\":" + std::to_string(body.farthest_line) + ",\"ratio\":" + number(w.farthest_ratio) +
                       ",\"step\":" + std::to_string(w.farthest_state) +
                       ",\"time\":" + time_of(report, w.farthest_state) + "}";
        j += ",\"turned_over\":";
        j += w.first_turned == MotionWatch::none ? std::string("null")
                                                 : "{\"most_at_once\":" + std::to_string(w.most_turned) +
                                                       ",\"first_line\":" + std::to_string(body.first_turned_line) +
                                                       ",\"step\":" + std::to_string(w.first_turned_state) +
                                                       ",\"time\":" + time_of(report, w.first_turned_state) + "}";
        j += "}";
    }
    return j + "]}";
}

}  // namespace check
