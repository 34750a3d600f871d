/*
 * Builds the JSON text by joining strings; there is no tree in between. The helpers in the unnamed
 * namespace each return one complete JSON value, except step, which returns bare members for its
 * caller to wrap in braces. json_summary joins them in a fixed order of keys and closes the
 * object. Its keys stay present when a figure is missing, with null as their value. json_failure
 * is written out by hand and holds only a few of those keys.
 */
#include "check/export/json_summary.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "check/export/html_export.hpp"
#include "check/simulate/motion.hpp"

namespace check {

namespace {

// A number as JSON takes it: finite ones with all their digits, any other
// (and one not known) as null.
std::string number(std::optional<double> x)
{
    // JSON has no spelling for infinity or NaN, which printf would write as bare words. The empty
    // case is tested first, since an empty optional must not be read.
    if (!x || !std::isfinite(*x)) {
        return "null";
    }
    // The longest text %.17g gives has 24 characters (sign, 17 digits, point, and an exponent such
    // as e-308), so 32 hold it with its terminator.
    char text[32];
    // Seventeen significant digits read back as the same double: 0.1 goes out as
    // 0.10000000000000001. Negative zero compares equal to 0.0, so it is written as 0 and not as
    // -0.
    std::snprintf(text, sizeof text, "%.17g", *x == 0.0 ? 0.0 : *x);
    return text;
}

// Kept apart from number() because a double holds whole numbers exactly only up to 2^53.
std::string count(std::uint64_t n)
{
    return std::to_string(n);
}

std::string truth(bool x)
{
    return x ? "true" : "false";
}

// Three states: true, false and not known. The inner call picks the bool overload, so this does
// not call itself.
std::string truth(std::optional<bool> x)
{
    return x ? truth(*x) : "null";
}

// Only an absent string is null here; one that is present but empty stays an empty JSON string.
std::string string_or_null(const std::optional<std::string>& text)
{
    return text ? view::json_string(*text) : "null";
}

std::string index_or_null(const std::optional<std::size_t>& index)
{
    return index ? count(*index) : "null";
}

std::string counts(const Counts& c)
{
    return "{\"masses\":" + count(c.masses) + ",\"springs\":" + count(c.springs) +
           ",\"triangles\":" + count(c.triangles) + ",\"vertices\":" + count(c.vertices) + "}";
}

// A coordinate that is not finite becomes null but keeps its place, so the array has three entries
// in the order x, y, z.
std::string vec(Vec3 v)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "..." + string.
    std::string text = "[";
    text.append(number(v.x)).append(",").append(number(v.y)).append(",").append(number(v.z)).append("]");
    return text;
}

// Members without braces: body() wraps them as they are, while json_summary puts dt before them
// and limiting_body after. The figures go out unrounded, unlike those of the text summary.
std::string step(const StepFigures& s)
{
    return "\"longest_stable\":" + number(s.longest) + ",\"certainly_stable\":" + number(s.certain) +
           ",\"stable_at_any_dt\":" + truth(s.any) + ",\"below_double\":" + truth(s.below_double) +
           ",\"margin\":" + number(s.margin);
}

// The keys here are repeated by hand in json_failure, so a key added or renamed has to change in
// both.
std::string verdict(const Verdict& v)
{
    std::string j = "{\"text\":" + view::json_string(v.text()) + ",\"sound\":" + truth(v.sound()) +
                    ",\"stable\":" + truth(v.stable) + ",\"status\":" + std::to_string(v.status()) +
                    ",\"problems\":" + count(v.problems) + ",\"warnings\":" + count(v.warnings);
    j += ",\"unstable\":";
    if (v.unstable) {
        const Instability& u = *v.unstable;
        // An instability with an empty body name gives null for the body, not an empty string.
        j += "{\"dt\":" + number(u.dt) + ",\"longest_stable\":" + number(u.longest) +
             ",\"body\":" + (u.body.empty() ? std::string("null") : view::json_string(u.body)) +
             ",\"reason\":" + view::json_string(u.text()) + "}";
    } else {
        j += "null";
    }
    return j + "}";
}

// Three values decide which figures count: bounded, stretched and turned. Where one says there is
// nothing to tell, its dependent keys are null, whatever the fields hold. With turned at 0, for
// example, the object has "turned":0 and null for the first line, step and time.
std::string simulation(const BodySimulation& s)
{
    return "{\"bounded\":" + truth(s.bounded) +
           ",\"unbounded_step\":" + (s.bounded ? std::string("null") : count(s.unbounded_step)) +
           ",\"unbounded_time\":" + (s.bounded ? std::string("null") : number(s.unbounded_time)) +
           ",\"start_energy\":" + number(s.start_energy) + ",\"largest_energy\":" + number(s.largest_energy) +
           ",\"largest_stretch\":" + (s.stretched ? number(s.largest_stretch) : std::string("null")) +
           ",\"stretched_spring_line\":" + (s.stretched ? count(s.stretched_spring) : std::string("null")) +
           ",\"stretched_spring_objects\":" +
           (s.stretched ? "[" + view::json_string(s.stretched_from) + "," + view::json_string(s.stretched_to) + "]"
                        : std::string("null")) +
           ",\"stretch_step\":" + (s.stretched ? count(s.stretch_step) : std::string("null")) +
           ",\"stretch_time\":" + (s.stretched ? number(s.stretch_time) : std::string("null")) +
           ",\"turned\":" + count(s.turned) +
           ",\"first_turned_line\":" + (s.turned == 0 ? std::string("null") : count(s.first_turned)) +
           ",\"first_turned_step\":" + (s.turned == 0 ? std::string("null") : count(s.first_turned_step)) +
           ",\"first_turned_time\":" + (s.turned == 0 ? std::string("null") : number(s.first_turned_time)) + "}";
}

// An empty not_run means the simulation ran. The time and the energy limit are written in both
// cases; dt and steps are null without a run, and the reason is null with one.
std::string simulation_run(const SimulationFigures& s)
{
    const bool ran = s.not_run.empty();
    return "{\"time\":" + number(s.time) + ",\"dt\":" + (ran ? number(s.dt) : std::string("null")) +
           ",\"steps\":" + (ran ? count(s.steps) : std::string("null")) +
           ",\"not_run\":" + (ran ? std::string("null") : view::json_string(s.not_run)) +
           ",\"energy_limit\":" + number(unbounded_energy_multiple) + "}";
}

std::string body(const BodyReport& b)
{
    return "{\"name\":" + string_or_null(b.name) + ",\"counts\":" + counts(b.counts) +
           ",\"radius\":" + number(b.radius) + ",\"shortest_spring\":" + number(b.shortest) +
           ",\"fitting_radius\":" + number(b.fitting_radius) + ",\"time_step\":{" + step(b.step) +
           "},\"simulation\":" + (b.simulation ? simulation(*b.simulation) : std::string("null")) + "}";
}

}  // namespace

std::string json_summary(const Report& report)
{
    std::string j =
        "{\"schema\":" + std::to_string(Report::schema) + ",\"document\":" + view::json_string(report.document);
    j += ",\"verdict\":" + verdict(report.verdict);
    // This status comes from the report's own field, beside the one inside the verdict.
    // json_failure also gives both, so a script can read the top-level one from either object.
    j += ",\"status\":" + std::to_string(report.status) +
         ",\"failure\":" + (report.failure.empty() ? std::string("null") : view::json_string(report.failure));
    j += ",\"counts\":" + counts(report.counts);

    j += ",\"bodies\":[";
    // The order must stay that of report.bodies: an ellipsoid's "body" below is an index into it,
    // counted from 0.
    for (std::size_t b = 0; b < report.bodies.size(); ++b) {
        j += b == 0 ? "" : ",";
        j += body(report.bodies[b]);
    }
    j += "]";

    j += ",\"total_mass\":" + number(report.total_mass) +
         ",\"total_mass_out_of_range\":" + truth(report.total_mass_out_of_range);
    j += ",\"bounding_box\":";
    j += report.box ? "{\"low\":" + vec(report.box->first) + ",\"high\":" + vec(report.box->second) + "}"
                    : std::string("null");
    j += ",\"masses_unplaced\":" + count(report.unplaced_masses);
    // One unknown length withholds all three figures, since they would describe only part of the
    // springs. The count written after them tells the two nulls apart: 1 or more means some were
    // unknown, 0 means none were measured.
    const bool lengths = report.unknown_lengths == 0 && report.measured_lengths != 0;
    j += ",\"rest_lengths\":";
    j += lengths ? "{\"least\":" + number(report.least_length) + ",\"mean\":" + number(report.mean_length) +
                       ",\"greatest\":" + number(report.greatest_length) + "}"
                 : std::string("null");
    j += ",\"rest_lengths_unknown\":" + count(report.unknown_lengths);
    j += ",\"radius\":" + number(report.radius) + ",\"shortest_spring\":" + number(report.shortest);
    j += ",\"fitting_radius\":" + number(report.fitting_radius);
    j += ",\"time_step\":{\"dt\":" + number(report.dt) + "," + step(report.step) +
         ",\"limiting_body\":" + index_or_null(report.limiting_body) + "}";
    j += ",\"surface\":{\"measured\":" + truth(report.surface_measured) + ",\"area\":" + number(report.area) +
         ",\"enclosed_volume\":" + number(report.enclosed_volume) +
         ",\"unplaced_triangles\":" + count(report.unplaced_triangles) + "}";

    j += ",\"ellipsoids\":[";
    bool first = true;
    for (const EllipsoidReport& e : report.ellipsoids) {
        const Ellipsoid& el = e.ellipsoid;
        // Axis 0 is the width, 1 the height and 2 the depth, each with its own flag; a value whose
        // flag is not set is dropped for null.
        const auto known = [&](int k, double v) { return el.known[k] ? std::optional<double>(v) : std::nullopt; };
        j += first ? "{" : ",{";
        first = false;
        j += "\"prefix\":" + view::json_string(el.prefix) + ",\"width\":" + number(known(0, el.width)) +
             ",\"height\":" + number(known(1, el.height)) + ",\"depth\":" + number(known(2, el.depth)) +
             ",\"volume\":" + number(e.volume) + ",\"volume_out_of_range\":" + truth(e.volume_out_of_range) +
             ",\"body\":" + index_or_null(e.body) + "}";
    }
    j += "]";

    j += ",\"simulation\":" + (report.simulation ? simulation_run(*report.simulation) : std::string("null"));

    j += ",\"problems\":[";
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
        const ProblemReport& p = report.problems[i];
        j += (i == 0 ? "{" : ",{");
        // Two severities are written: whatever is not an error goes out as "warning".
        j += "\"line\":" + count(p.line) +
             ",\"severity\":" + (p.severity == Severity::error ? "\"error\"" : "\"warning\"") +
             ",\"id\":" + view::json_string(std::string(row_of(p.id).id)) +
             ",\"message\":" + view::json_string(p.message) + "}";
    }
    j += "],\"problems_not_listed\":" + count(report.problems_not_listed);
    return j + "}\n";
}

// The verdict has the same keys as verdict() gives, with null where nothing was counted. Counts,
// bodies and the rest are absent, so a reader should look at "status" or "failure" before using
// them.
std::string json_failure(const std::string& document, const std::string& reason)
{
    return "{\"schema\":" + std::to_string(Report::schema) + ",\"document\":" + view::json_string(document) +
           ",\"verdict\":{\"text\":\"not checked\",\"sound\":false,\"stable\":null,\"status\":2,\"problems\":null,"
           "\"warnings\":null,\"unstable\":null},\"status\":2,\"failure\":" +
           view::json_string(reason) + "}\n";
}

}  // namespace check
