#include "check/export/json_summary.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "check/export/html_export.hpp"
#include "check/export/summary.hpp"
#include "check/verify/body_size.hpp"

namespace check {

namespace {

// A number as JSON takes it: finite ones with all their digits, any other
// (and one not known) as null.
std::string number(std::optional<double> x)
{
    if (!x || !std::isfinite(*x)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *x == 0.0 ? 0.0 : *x);
    return text;
}

std::string number(bool known, double x)
{
    return known ? number(std::optional<double>(x)) : "null";
}

std::string count(std::uint64_t n)
{
    return std::to_string(n);
}

std::string counts(std::uint64_t masses, std::uint64_t springs, std::uint64_t triangles, std::uint64_t vertices)
{
    return "{\"masses\":" + count(masses) + ",\"springs\":" + count(springs) + ",\"triangles\":" + count(triangles) +
           ",\"vertices\":" + count(vertices) + "}";
}

std::string vec(Vec3 v)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "..." + string.
    std::string text = "[";
    text.append(number(v.x)).append(",").append(number(v.y)).append(",").append(number(v.z)).append("]");
    return text;
}

}  // namespace

std::string json_summary(const CheckResult& result, const Diagnostics& diagnostics, const std::string& document_name,
                         const Verdict& verdict)
{
    const Model& model = result.model;
    const PhysicsReport& physics = result.physics;
    std::string j = "{\"document\":" + view::json_string(document_name);
    j += ",\"verdict\":{\"text\":" + view::json_string(verdict.text()) +
         ",\"sound\":" + (verdict.sound() ? "true" : "false") + ",\"status\":" + std::to_string(verdict.status()) +
         ",\"problems\":" + count(verdict.problems) + ",\"warnings\":" + count(verdict.warnings) + "}";
    j += ",\"counts\":" + counts(model.object_count, model.connection_count, model.triangle_count, model.vertex_count);

    j += ",\"bodies\":[";
    for (std::size_t b = 0; b < result.surface.bodies.size(); ++b) {
        const SceneBodies::Body& body = result.surface.bodies[b];
        j += (b == 0 ? "{" : ",{");
        j += "\"name\":" + (body.templ == no_id ? std::string("null") : view::json_string(body.name));
        j += ",\"counts\":" + counts(body.masses, body.springs, body.triangles, body.vertices) + "}";
    }
    j += "]";

    j += ",\"total_mass\":" + number(physics.total_mass);
    const Extent e = mass_extent(model);
    j += ",\"bounding_box\":";
    j += e.unknown == 0 && e.any ? "{\"low\":" + vec(e.low) + ",\"high\":" + vec(e.high) + "}" : std::string("null");
    const LengthStats& s = model.lengths;
    const bool lengths = s.unknown == 0 && s.measured != 0;
    j += ",\"rest_lengths\":";
    j += lengths ? "{\"least\":" + number(s.least) + ",\"mean\":" + number(s.sum / static_cast<double>(s.measured)) +
                       ",\"greatest\":" + number(s.greatest) + "}"
                 : std::string("null");
    j += ",\"radius\":" + number(physics.radius) + ",\"shortest_spring\":" + number(physics.shortest);
    j += ",\"fitting_radius\":" +
         number(physics.shortest ? std::optional<double>(*physics.shortest / 2.0) : std::nullopt);

    const bool longest = physics.step.known;
    const bool margin = longest && physics.dt && *physics.dt > 0.0;
    j += ",\"time_step\":{\"dt\":" + number(physics.dt) +
         ",\"longest_stable\":" + number(longest, physics.step.longest_step) +
         ",\"margin\":" + number(margin, margin ? physics.step.longest_step / *physics.dt : 0.0) + "}";

    const SurfaceReport& surface = result.surface;
    const bool placed = surface.measured && surface.placed == model.triangles.size();
    j += ",\"surface\":{\"area\":" + number(placed ? std::optional<double>(surface.area) : std::nullopt) +
         ",\"enclosed_volume\":" + number(placed ? std::optional<double>(surface.volume) : std::nullopt) + "}";

    j += ",\"ellipsoids\":[";
    bool first = true;
    for (const Ellipsoid& el : ellipsoids(model)) {
        const auto known = [&](int k, double v) { return el.known[k] ? std::optional<double>(v) : std::nullopt; };
        j += first ? "{" : ",{";
        first = false;
        j += "\"prefix\":" + view::json_string(el.prefix) + ",\"width\":" + number(known(0, el.width)) +
             ",\"height\":" + number(known(1, el.height)) + ",\"depth\":" + number(known(2, el.depth)) +
             ",\"volume\":" + number(el.all_known() ? std::optional<double>(el.volume()) : std::nullopt) + "}";
    }
    j += "]";

    j += ",\"simulation\":" + simulation_json(result.simulation);

    j += ",\"problems\":[";
    const auto& records = diagnostics.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DiagnosticRecord& r = records[i];
        // The record's text is "DOCUMENT:LINE: error: message".
        const std::size_t lead = diagnostics.document_name().size() + 1 + std::to_string(r.line).size() +
                                 (r.severity == Severity::error ? 9 : 11);
        const std::string message = lead <= r.text.size() ? r.text.substr(lead) : r.text;
        j += (i == 0 ? "{" : ",{");
        j += "\"line\":" + count(r.line) +
             ",\"severity\":" + (r.severity == Severity::error ? "\"error\"" : "\"warning\"") +
             ",\"id\":" + view::json_string(std::string(row_of(r.id).id)) +
             ",\"message\":" + view::json_string(message) + "}";
    }
    j += "],\"problems_not_listed\":" +
         count(diagnostics.count() + diagnostics.warnings() - static_cast<std::uint64_t>(records.size()));
    return j + "}\n";
}

}  // namespace check
