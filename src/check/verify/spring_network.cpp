#include "check/verify/spring_network.hpp"

#include <string>
#include <vector>

#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

const Cell* known_cell(const Cell& cell)
{
    return cell.known() ? &cell : nullptr;
}

// The values that decide the step, with the templates that give them.
struct Deciding {
    double k = -1.0, damp = 0.0, mass = 0.0;
    Id spring_template = no_id, mass_template = no_id;
};

// The network in flat arrays, or false when some mass, position, k or
// damp is unknown.
struct FlatNetwork {
    std::vector<double> positions, masses, stiffness, damping;
    std::vector<std::uint32_t> springs;
    Deciding deciding;
    double total_mass = 0.0;
    bool masses_known = true;  // every defined mass has a known template mass
};

bool gather_masses(const Model& model, FlatNetwork& net, std::vector<std::uint32_t>& index)
{
    const NameTable& objects = model.names[Kind::object];
    const NameTable& templates = model.names[Kind::template_object];
    bool whole = true;
    index.assign(objects.size(), no_id);
    net.masses.reserve(objects.size());
    net.positions.reserve(std::size_t{3} * objects.size());
    for (Id id = 0; id < objects.size(); ++id) {
        if (!objects.defined(id)) {
            continue;
        }
        const Mass& mass = model.masses[id];
        const Vec3* position = known_position(model, id);
        const Cell* m = mass.templ != no_id && templates.defined(mass.templ)
                            ? known_cell(model.object_templates[mass.templ].field[0])
                            : nullptr;
        if (m == nullptr) {
            net.masses_known = false;
        } else {
            net.total_mass += m->value.v.x;
        }
        if (position == nullptr || m == nullptr) {
            whole = false;
            continue;
        }
        const double value = m->value.v.x;
        index[id] = static_cast<std::uint32_t>(net.masses.size());
        net.masses.push_back(value);
        net.positions.insert(net.positions.end(), {position->x, position->y, position->z});
        if (net.deciding.mass_template == no_id || value < net.deciding.mass) {
            net.deciding.mass = value;
            net.deciding.mass_template = mass.templ;
        }
    }
    return whole;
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

bool gather_springs(const Model& model, FlatNetwork& net, const std::vector<std::uint32_t>& index)
{
    const NameTable& templates = model.names[Kind::template_connection];
    bool whole = true;
    net.springs.reserve(std::size_t{2} * model.springs.size());
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        const auto a = static_cast<Id>(key >> 32), b = static_cast<Id>(key);
        const Id templ = model.spring_template(spring.ordinal);
        const ConnectionTemplate* t =
            templ != no_id && templates.defined(templ) ? &model.connection_templates[templ] : nullptr;
        const Cell* damp = t != nullptr ? known_cell(t->field[0]) : nullptr;
        const Cell* k = t != nullptr ? known_cell(t->field[1]) : nullptr;
        if (index[a] == no_id || index[b] == no_id || k == nullptr || damp == nullptr) {
            whole = false;
            return;
        }
        net.springs.insert(net.springs.end(), {index[a], index[b]});
        add_value(net.stiffness, k->value.v.x, net.springs.size() / 2);
        add_value(net.damping, damp->value.v.x, net.springs.size() / 2);
        if (k->value.v.x > net.deciding.k) {
            net.deciding = {k->value.v.x, damp->value.v.x, net.deciding.mass, templ, net.deciding.mass_template};
        }
    });
    return whole;
}

}  // namespace

void check_time_step(const Model& model, PhysicsReport& report, Diagnostics& diagnostics)
{
    const Cell& dt = model.settings.value[static_cast<std::size_t>(Setting::dt)];
    if (known_cell(dt) != nullptr) {
        report.dt = dt.value.v.x;
    }
    FlatNetwork net;
    std::vector<std::uint32_t> index;
    const bool masses_whole = gather_masses(model, net, index);
    if (net.masses_known) {
        report.total_mass = net.total_mass;
    }
    if (!gather_springs(model, net, index) || !masses_whole || net.springs.empty()) {
        return;
    }
    report.step = estimate_time_step({net.positions, net.masses, net.springs, net.stiffness, net.damping});
    if (!report.step.known || !report.dt || *report.dt <= report.step.longest_step) {
        return;
    }
    const Deciding& d = net.deciding;
    const std::string longest = brief(report.step.longest_step);
    diagnostics.warning(dt.line, "dt " + brief(*report.dt) + " is longer than the longest stable step " + longest +
                                     " of the springs (k " + brief(d.k) + " and damp " + brief(d.damp) +
                                     " of template connection " +
                                     quoted(model.names[Kind::template_connection].name(d.spring_template)) +
                                     ", mass " + brief(d.mass) + " of template object " +
                                     quoted(model.names[Kind::template_object].name(d.mass_template)) +
                                     "); make dt at most " + longest + ", or the springs softer");
}

}  // namespace check
