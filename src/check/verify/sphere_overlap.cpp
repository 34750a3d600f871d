/*
 * Looks for bodies whose spheres are too large for their shortest spring. The scene's own figures
 * are filled in first; a pass over the objects with fields of their own then keeps one offender
 * and a count per body; last, each body is judged by its template's radius and by that offender,
 * so it can be warned of twice. `report.bodies` is indexed but not sized here, so it needs an
 * entry for each body beforehand, as `check_time_step` leaves it.
 */
#include "check/verify/sphere_overlap.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace check {

namespace {

// A radius r and a length s, printed with as many digits as it takes for
// the printed r to stay above half the printed s: a message that says r is
// more than half of s never reads otherwise.
std::pair<std::string, std::string> above_half(double r, double s)
{
    char a[32], b[32];
    // For r = 0.50000001 and s = 1, six digits print 0.5 and 1, which fails the test; eight digits
    // print 0.50000001 and pass. Seventeen digits bring a double back unchanged, so an r above
    // half of s returns by then.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(a, sizeof a, "%.*g", digits, r);
        std::snprintf(b, sizeof b, "%.*g", digits, s);
        if (std::strtod(a, nullptr) > std::strtod(b, nullptr) / 2.0) {
            return digits == 6 ? std::pair{brief(r), brief(s)} : std::pair{std::string(a), std::string(b)};
        }
    }
    return {brief(r), brief(s)};
}

void warn(Diagnostics& diagnostics, Line line, double radius, const std::string& whose, double shortest,
          const std::string& more)
{
    const auto [r, s] = above_half(radius, shortest);
    diagnostics.report<Diag::spheres_overlap>(line, r, whose, s, more, brief_at_most(shortest / 2.0));
}

}  // namespace

std::vector<bool> check_sphere_overlap(const Model& model, const SceneBodies& scene, const SceneNetworks& networks,
                                       PhysicsReport& report, Diagnostics& diagnostics)
{
    const LengthStats& lengths = model.lengths;
    // A single unknown length might be the shortest, so the figure is left empty unless all are
    // known.
    if (lengths.measured != 0 && lengths.unknown == 0) {
        report.shortest = lengths.least;
    }
    const NameTable& templates = model.names[Kind::template_object];
    constexpr auto radius_slot = static_cast<std::size_t>(TemplateField::radius);
    // A template without a known radius is passed over, so the figure may come from a later one.
    for (Id id = 0; id < templates.size() && !report.radius; ++id) {
        const Cell& radius = model.object_templates[id].field[radius_slot];
        if (templates.defined(id) && radius.known()) {
            report.radius = radius.value.v.x;
        }
    }
    // An object's own radius stands for it: the largest of each body's
    // that does not fit is reported, with the count of the others.
    std::vector<const OwnObjectFields*> worst(scene.bodies.size(), nullptr);
    std::vector<std::uint64_t> others(scene.bodies.size(), 0);
    for (const OwnObjectFields& own : model.own_objects) {
        const Cell& radius = own.field[radius_slot];
        const std::uint32_t body = own.object < scene.of_mass.size() ? scene.of_mass[own.object] : SceneBodies::none;
        // A radius of exactly half fits, as the spheres only touch: with a shortest spring of 2, 1
        // passes and 1.1 does not.
        if (body == SceneBodies::none || !radius.known() || !networks.shortest_known[body] ||
            !(radius.value.v.x > networks.shortest[body] / 2.0)) {
            continue;
        }
        // Every offender after the first adds one, whether or not it becomes the worst: radii 3,
        // 5, 4 leave 5 as the worst and 2 others. Of equal radii the earliest stays.
        if (worst[body] != nullptr) {
            ++others[body];
        }
        if (worst[body] == nullptr || radius.value.v.x > worst[body]->field[radius_slot].value.v.x) {
            worst[body] = &own;
        }
    }
    std::vector<bool> warned(scene.bodies.size(), false);
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        const Id templ = scene.bodies[b].templ;
        const Cell* radius =
            templ != no_id && templates.defined(templ) ? &model.object_templates[templ].field[radius_slot] : nullptr;
        if (radius != nullptr && radius->known()) {
            report.bodies[b].radius = radius->value.v.x;
        }
        // The template's radius is already recorded at this point, so a body with no known
        // shortest spring still shows it, but is not warned of.
        if (!networks.shortest_known[b]) {
            continue;
        }
        const double shortest = networks.shortest[b];
        report.bodies[b].shortest = shortest;
        if (report.bodies[b].radius && *report.bodies[b].radius > shortest / 2.0) {
            warn(diagnostics, radius->line, *report.bodies[b].radius,
                 "template object " + quoted(templates.name(templ)), shortest, "");
            warned[b] = true;
        }
        if (worst[b] != nullptr) {
            const Cell& own = worst[b]->field[radius_slot];
            const std::string more =
                others[b] == 0 ? std::string() : " (and " + std::to_string(others[b]) + " more objects' own radii)";
            warn(diagnostics, own.line, own.value.v.x,
                 "object " + quoted(model.names[Kind::object].name(worst[b]->object)), shortest, more);
            warned[b] = true;
        }
    }
    return warned;
}

}  // namespace check
