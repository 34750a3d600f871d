#include "check/verify/spring_network.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "check/verify/vertex_place.hpp"
#include "language/cpus.hpp"

namespace check {

namespace {

const Cell* known_cell(const Cell& cell)
{
    return cell.known() ? &cell : nullptr;
}

// A template that gives a value deciding the step, as messages name it.
std::string template_text(const Model& model, Kind kind, Id templ)
{
    return std::string(kind_name(kind)) + " " + quoted(model.names[kind].name(templ));
}

// Notes why the cell of a field is unknown, when nothing has said so yet:
// `field` null is a block with no template, a cell with no line a field
// its template does not give.
void note_unknown(const Model& model, Silent& silent, const Cell* field, Kind template_kind, Id templ,
                  const std::string& block, Line block_line, std::string_view word)
{
    const std::string name(word);
    if (field == nullptr && templ == no_id) {
        silent.note(block_line, block + " has no template and no " + name + " of its own; give it a template");
    } else if (field != nullptr && field->line == 0 && model.names[template_kind].defined(templ)) {
        silent.note(model.names[template_kind].def_line(templ), template_text(model, template_kind, templ) +
                                                                    " gives no " + name + "; give the template a " +
                                                                    name + " field");
    }
}

// True when the cell is an object's or a spring's own, not its template's.
bool own_cell(const Cell* cell, const Cell* template_cell)
{
    return cell != nullptr && cell != template_cell;
}

// Bodies that a spring joins make one network: the network of each body,
// numbered in the order of the first body of each.
std::vector<std::uint32_t> networks_of_bodies(const Model& model, const SceneBodies& scene, std::uint32_t& count)
{
    std::vector<std::uint32_t> parent(scene.bodies.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&parent](std::uint32_t b) {
        while (parent[b] != b) {
            parent[b] = parent[parent[b]];
            b = parent[b];
        }
        return b;
    };
    model.springs.for_each([&](std::uint64_t key, const Spring&) {
        const auto a = static_cast<Id>(key >> 32), b = static_cast<Id>(key);
        if (a >= scene.of_mass.size() || b >= scene.of_mass.size() || scene.of_mass[a] == SceneBodies::none ||
            scene.of_mass[b] == SceneBodies::none) {
            return;
        }
        const std::uint32_t ra = root(scene.of_mass[a]), rb = root(scene.of_mass[b]);
        parent[std::max(ra, rb)] = std::min(ra, rb);  // the first body stays the root
    });
    std::vector<std::uint32_t> network(scene.bodies.size());
    count = 0;
    for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
        const std::uint32_t r = root(b);
        network[b] = r == b ? count++ : network[r];
    }
    return network;
}

void gather_masses(const Model& model, const SceneBodies& scene, SceneNetworks& out, std::vector<std::uint32_t>& index,
                   bool identities)
{
    const NameTable& objects = model.names[Kind::object];
    const NameTable& templates = model.names[Kind::template_object];
    index.assign(objects.size(), no_id);
    for (Id id = 0; id < objects.size(); ++id) {
        if (!objects.defined(id)) {
            continue;
        }
        const Mass& mass = model.masses[id];
        BodyNetwork& net = out.networks[out.network_of_body[scene.of_mass[id]]];
        const Vec3* position = known_position(model, id);
        const Cell* field = model.object_field(id, TemplateField::mass);
        const Cell* m = field != nullptr ? known_cell(*field) : nullptr;
        if (m == nullptr) {
            out.masses_known = false;
            note_unknown(model, out.silent, field, Kind::template_object, mass.templ,
                         "object " + quoted(objects.name(id)), mass.line, "mass");
        } else {
            out.total_mass += m->value.v.x;
            if (m->value.v.x > out.heaviest) {
                out.heaviest = m->value.v.x;
                out.heaviest_line = m->line;
            }
        }
        if (position == nullptr || m == nullptr) {
            net.whole = false;
            continue;
        }
        const double value = m->value.v.x;
        index[id] = static_cast<std::uint32_t>(net.masses.size());
        net.masses.push_back(value);
        if (identities) {
            net.objects.push_back(id);
        }
        net.positions.insert(net.positions.end(), {position->x, position->y, position->z});
        if (!net.deciding.have_mass || value < net.deciding.mass) {
            const Cell* template_cell = mass.templ != no_id && templates.defined(mass.templ)
                                            ? &model.object_templates[mass.templ].field[0]
                                            : nullptr;
            net.deciding.mass = value;
            net.deciding.have_mass = true;
            net.deciding.mass_source = own_cell(m, template_cell)
                                           ? "object " + quoted(objects.name(id))
                                           : template_text(model, Kind::template_object, mass.templ);
        }
    }
}

// Adds the value of spring number `count` - 1 to a list that holds one
// value while every spring so far has the same, and one a spring after.
void add_value(std::vector<double>& values, double value, std::size_t count)
{
    if (values.empty()) {
        values.push_back(value);
    } else if (values.size() == 1 && count > 1 && values.front() == value) {
        return;
    } else {
        if (values.size() == 1 && count > 1) {
            values.assign(count - 1, values.front());
        }
        values.push_back(value);
    }
}

// The length of the network's spring s at the start, as the length of a
// measuring expression gives it.
double start_length(const BodyNetwork& net, std::size_t s)
{
    const double* a = &net.positions[3 * std::size_t{net.springs[2 * s]}];
    const double* b = &net.positions[3 * std::size_t{net.springs[2 * s + 1]}];
    return length_of(Vec3{a[0], a[1], a[2]} - Vec3{b[0], b[1], b[2]});
}

// The name a spring's messages give it: its own name, kept with its own fields.
std::string own_spring_text(const Model& model, std::uint32_t spring)
{
    const auto own = model.own_spring_index.find(spring);
    return own == model.own_spring_index.end() ? std::string("a connection")
                                               : "connection " + quoted(model.own_springs[own->second].name);
}

// The rest length given of each spring, by ordinal: -1 for one that starts
// at rest, NaN for one not known. Empty when every spring starts at rest.
std::vector<double> given_rest_lengths(const Model& model)
{
    std::vector<double> given;
    if (!model.rest_lengths.empty()) {
        given.assign(model.connection_lines.size(), -1.0);
        for (const RestLength& r : model.rest_lengths) {
            if (r.spring < given.size()) {
                given[r.spring] = r.length;
            }
        }
    }
    return given;
}

void note_far(FarFromRest& far, double length, double rest, std::uint32_t ordinal)
{
    if (!(std::fabs(length - rest) > far_from_rest * rest)) {
        return;
    }
    ++far.count;
    const double ratio = length / rest;
    const auto farness = [](double r) { return r >= 1.0 ? r : 1.0 / r; };
    if (far.count == 1 || farness(ratio) > farness(far.ratio) ||
        (farness(ratio) == farness(far.ratio) && ordinal < far.spring)) {
        far = {far.count, ratio, length, rest, ordinal};
    }
}

void gather_springs(const Model& model, const SceneBodies& scene, SceneNetworks& out,
                    const std::vector<std::uint32_t>& index, bool identities)
{
    const NameTable& templates = model.names[Kind::template_connection];
    const std::vector<double> given = given_rest_lengths(model);
    // A body alone has the document's shortest spring: only a spring with a
    // rest length of its own needs its start length then.
    const bool several = scene.bodies.size() > 1;
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        const auto a = static_cast<Id>(key >> 32), b = static_cast<Id>(key);
        // The body of its first end, as SceneBodies counts it.
        const std::uint32_t body = scene.of_mass[spring.forward ? a : b];
        if (body == SceneBodies::none) {
            return;  // its first end is not defined, which is reported
        }
        BodyNetwork& net = out.networks[out.network_of_body[body]];
        const double stated = given.empty() ? -1.0 : given[spring.ordinal];
        const bool at_rest = stated == -1.0;
        const bool placed = index[a] != no_id && index[b] != no_id;
        double length = -1.0;  // at the start; -1 while not needed or not known
        if (placed && (several || !at_rest)) {
            const double* pa = &net.positions[3 * std::size_t{index[a]}];
            const double* pb = &net.positions[3 * std::size_t{index[b]}];
            length = length_of(Vec3{pa[0], pa[1], pa[2]} - Vec3{pb[0], pb[1], pb[2]});
        } else if (several || !at_rest) {
            const Vec3* pa = known_position(model, a);
            const Vec3* pb = known_position(model, b);
            length = pa != nullptr && pb != nullptr ? length_of(*pa - *pb) : -1.0;
        }
        const double rest = at_rest ? length : stated;
        const bool rest_known = at_rest ? (placed || length >= 0.0) : rest > 0.0 && std::isfinite(rest);
        if (rest_known && (several || !at_rest)) {
            out.shortest[body] = std::min(out.shortest[body], rest);
            if (!at_rest && length >= 0.0) {
                note_far(out.far[body], length, rest, spring.ordinal);
            }
        } else if (!rest_known) {
            out.shortest_known[body] = false;
        }

        const Cell* damp_field = model.spring_field(spring.ordinal, SpringField::damp);
        const Cell* k_field = model.spring_field(spring.ordinal, SpringField::k);
        const Cell* damp = damp_field != nullptr ? known_cell(*damp_field) : nullptr;
        const Cell* k = k_field != nullptr ? known_cell(*k_field) : nullptr;
        if (index[a] == no_id || index[b] == no_id || k == nullptr || damp == nullptr || !rest_known) {
            net.whole = false;
            const Id templ = model.spring_template(spring.ordinal);
            const Line line = model.connection_lines.at(spring.ordinal);
            const std::string block = "the connection at line " + std::to_string(line);
            if (k == nullptr) {
                note_unknown(model, out.silent, k_field, Kind::template_connection, templ, block, line, "k");
            }
            if (damp == nullptr) {
                note_unknown(model, out.silent, damp_field, Kind::template_connection, templ, block, line, "damp");
            }
            return;
        }
        if (net.springs.empty() || spring.ordinal < net.first_spring) {
            net.first_spring = spring.ordinal;
        }
        net.springs.insert(net.springs.end(), {index[a], index[b]});
        if (identities) {
            net.ordinals.push_back(spring.ordinal);
        }
        const std::size_t count = net.springs.size() / 2;
        add_value(net.stiffness, k->value.v.x, count);
        add_value(net.damping, damp->value.v.x, count);
        if (!at_rest || !net.rest.empty()) {
            if (net.rest.empty()) {
                // The first spring not at rest: those before it start at theirs.
                for (std::size_t s = 0; s + 1 < count; ++s) {
                    net.rest.push_back(start_length(net, s));
                }
            }
            net.rest.push_back(at_rest ? start_length(net, count - 1) : rest);
        }
        if (k->value.v.x > net.deciding.k) {
            const Id templ = model.spring_template(spring.ordinal);
            const ConnectionTemplate* t =
                templ != no_id && templates.defined(templ) ? &model.connection_templates[templ] : nullptr;
            const bool own = t == nullptr || own_cell(k, &t->field[1]) || own_cell(damp, &t->field[0]);
            net.deciding.k = k->value.v.x;
            net.deciding.damp = damp->value.v.x;
            net.deciding.spring_source =
                own ? own_spring_text(model, spring.ordinal) : template_text(model, Kind::template_connection, templ);
        }
    });
}

}  // namespace

SceneNetworks gather_networks(const Model& model, const SceneBodies& scene, bool identities)
{
    SceneNetworks out;
    std::uint32_t count = 0;
    out.network_of_body = networks_of_bodies(model, scene, count);
    out.networks.resize(count);
    // The arrays sized once, from the bodies' counts.
    std::vector<std::uint64_t> masses(count, 0), springs(count, 0);
    for (auto b = static_cast<std::uint32_t>(scene.bodies.size()); b-- > 0;) {
        const std::uint32_t n = out.network_of_body[b];
        out.networks[n].body = b;  // the first body of each
        masses[n] += scene.bodies[b].masses;
        springs[n] += scene.bodies[b].springs;
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        out.networks[n].masses.reserve(masses[n]);
        out.networks[n].positions.reserve(3 * masses[n]);
        out.networks[n].springs.reserve(2 * springs[n]);
    }
    out.far.resize(scene.bodies.size());
    out.shortest.assign(scene.bodies.size(), std::numeric_limits<double>::infinity());
    out.shortest_known.assign(scene.bodies.size(), true);
    const Cell& air = model.settings.value[static_cast<std::size_t>(Setting::air)];
    out.air = air.known() ? air.value.v.x : 0.0;
    out.air_known = air.known() || (!air.settled && air.line == 0);  // a setting not given is no air
    std::vector<std::uint32_t> index;
    gather_masses(model, scene, out, index, identities);
    gather_springs(model, scene, out, index, identities);
    if (scene.bodies.size() == 1) {
        const LengthStats& lengths = model.lengths;
        out.shortest[0] = lengths.least;
        out.shortest_known[0] = lengths.measured != 0 && lengths.unknown == 0;
    }
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        out.shortest_known[b] = out.shortest_known[b] && scene.bodies[b].springs != 0;
    }
    return out;
}

namespace {

// The longest stable step as messages give it.
std::string step_text(double step)
{
    return step < std::numeric_limits<double>::min() ? "below " + brief(std::numeric_limits<double>::min())
                                                     : brief(step);
}

// The line of the k that a network's first spring takes: where its
// stiffness is given.
Line first_k_line(const Model& model, std::uint32_t ordinal)
{
    const Cell* k = model.connection_lines.size() <= ordinal ? nullptr : model.spring_field(ordinal, SpringField::k);
    return k != nullptr && k->line != 0              ? k->line
           : model.connection_lines.size() > ordinal ? model.connection_lines.at(ordinal)
                                                     : 0;
}

// True when the air shortens the step by more than a hundredth: the step
// with its rate air / m taken off the damping is that much longer.
bool air_decides(const StepEstimate& step, double air, double least_mass)
{
    if (!(air > 0.0) || !std::isfinite(step.gamma) || !std::isfinite(step.omega)) {
        return false;
    }
    const double rate = std::max(0.0, step.gamma - air / least_mass);
    const double without = 4.0 / (rate + std::hypot(rate, 2.0 * step.omega));
    return without > 1.01 * step.longest_step;
}

}  // namespace

void check_time_step(const Model& model, const SceneBodies& scene, const SceneNetworks& networks, PhysicsReport& report,
                     Diagnostics& diagnostics)
{
    const Cell& dt = model.settings.value[static_cast<std::size_t>(Setting::dt)];
    if (known_cell(dt) != nullptr) {
        report.dt = dt.value.v.x;
    }
    if (networks.masses_known && std::isfinite(networks.total_mass)) {
        report.total_mass = networks.total_mass;
    } else if (networks.masses_known) {
        report.total_mass_out_of_range = true;
        diagnostics.report<Diag::total_mass_out_of_range>(
            networks.heaviest_line, brief(std::numeric_limits<double>::max()));
    }
    // A value the step needs is unknown: said once, unless its cause has
    // been reported already.
    const bool whole =
        std::all_of(networks.networks.begin(), networks.networks.end(), [](const BodyNetwork& n) { return n.whole; });
    if (!whole && networks.silent.line != 0) {
        diagnostics.report<Diag::step_unknown>(networks.silent.line, networks.silent.why);
    }
    std::vector<StepEstimate> steps(networks.networks.size());
    const BodyNetwork* limiting = nullptr;
    bool scene_known = whole && networks.air_known;
    std::vector<Line> told;  // the lines a network's first spring has been told at
    const auto tell_once = [&told](Line line) {
        const bool first = std::find(told.begin(), told.end(), line) == told.end();
        if (first) {
            told.push_back(line);
        }
        return first;
    };
    for (std::size_t n = 0; n < networks.networks.size(); ++n) {
        const BodyNetwork& net = networks.networks[n];
        if (!net.whole || !networks.air_known) {
            continue;
        }
        // A network of no spring is judged too: the air alone, or nothing.
        steps[n] = estimate_time_step(
            {net.positions, net.masses, net.springs, net.stiffness, net.damping, net.rest, networks.air});
        const Line line = net.springs.empty() ? 0 : first_k_line(model, net.first_spring);
        if (line != 0 && !steps[n].springs_hold && tell_once(line)) {
            diagnostics.report<Diag::springs_hold_nothing>(line);
        }
        if (!steps[n].known) {
            scene_known = false;
            if (line != 0 && tell_once(line)) {
                diagnostics.report<Diag::step_unknown>(
                    line, "the masses and the springs' k and damp are too far apart in size for a double to hold "
                          "the network's modes; bring them closer together");
            }
            continue;
        }
        if (limiting == nullptr || steps[n].longest_step < report.step.longest_step) {
            limiting = &net;
            report.step = steps[n];
        }
    }
    report.bodies.resize(scene.bodies.size());
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        report.bodies[b].step = steps[networks.network_of_body[b]];
    }
    if (!scene_known) {
        report.step.known = false;  // the least of those known is no bound on the rest
    }
    if (limiting == nullptr) {
        return;
    }
    report.limiting_body = limiting->body;
    const StepEstimate& step = steps[static_cast<std::size_t>(limiting - networks.networks.data())];
    if (!report.dt || *report.dt <= step.longest_step) {
        return;
    }
    report.unstable = true;
    const Deciding& d = limiting->deciding;
    const double longest = step.longest_step;
    std::string values = "k " + brief(d.k) + " and damp " + brief(d.damp) + " of " + d.spring_source + ", mass " +
                         brief(d.mass) + " of " + d.mass_source;
    if (air_decides(step, networks.air, d.mass)) {
        values += ", air " + brief(networks.air);
    }
    const std::string springs =
        scene.bodies.size() > 1 ? "the springs of body " + quoted(scene.bodies[limiting->body].name) : "the springs";
    if (longest < std::numeric_limits<double>::min()) {
        diagnostics.report<Diag::step_below_double>(dt.line, brief(*report.dt), step_text(longest), springs, values);
        return;
    }
    // The step rounded down, as the advice gives it: dt, with the digits
    // that tell it from the step, stays above it.
    // What else lengthens the step: where the damping takes the larger part
    // of dt^2 omega^2 + 2 dt gamma = 4, softer springs hardly do; where the
    // air's rate air / m is the larger part of that damping, lighter springs'
    // damping hardly does.
    const bool damping_limits = 2.0 * step.gamma >= longest * step.omega * step.omega;
    const bool air_limits = damping_limits && 2.0 * networks.air / d.mass >= step.gamma;
    diagnostics.report<Diag::dt_too_long>(dt.line, brief_apart(*report.dt, longest), brief_at_most(longest), springs,
                                          values, brief_at_most(longest),
                                          air_limits       ? "the air lighter"
                                          : damping_limits ? "the damping lighter"
                                                           : "the springs softer");
}

void check_far_from_rest(const Model& model, const SceneBodies& scene, const SceneNetworks& networks,
                         Diagnostics& diagnostics)
{
    for (std::size_t b = 0; b < scene.bodies.size(); ++b) {
        const FarFromRest& far = networks.far[b];
        if (far.count == 0) {
            continue;
        }
        const std::string springs =
            (far.count == 1 ? std::string("1 spring") : std::to_string(far.count) + " springs") +
            (scene.bodies.size() > 1 ? " of body " + quoted(scene.bodies[b].name) : "") +
            (far.count == 1 ? " starts" : " start");
        diagnostics.report<Diag::springs_far_from_rest>(
            model.connection_lines.at(far.spring), springs, brief(far_from_rest * 100.0), brief(far.length),
            brief_apart(far.ratio, far.ratio > 1.0 ? 1.0 + far_from_rest : 1.0 - far_from_rest), brief(far.rest));
    }
}

}  // namespace check
