#include "check/verify/spring_network.hpp"

#include <cmath>
#include <cstring>
#include <limits>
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

// The values that decide the step, with who gives them.
struct Deciding {
    double k = -1.0, damp = 0.0, mass = 0.0;
    std::string spring_source, mass_source;
    bool have_mass = false;
};

// Why a value the step needs is unknown, when no message has said so: a
// field the template does not give, or a block with no template.
struct Silent {
    Line line = 0;  // 0: every unknown value has been reported
    std::string why;
    void note(Line at, std::string text)
    {
        if (line == 0) {
            line = at;
            why = std::move(text);
        }
    }
};

// The network in flat arrays, or false when some mass, position, k or
// damp is unknown.
struct FlatNetwork {
    std::vector<double> positions, masses, stiffness, damping;
    std::vector<std::uint32_t> springs;
    Deciding deciding;
    double total_mass = 0.0;
    Line heaviest_line = 0;  // of the largest mass
    double heaviest = 0.0;
    bool masses_known = true;  // every defined mass has a known mass
    Silent silent;
};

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
        const Cell* field = model.object_field(id, TemplateField::mass);
        const Cell* m = field != nullptr ? known_cell(*field) : nullptr;
        if (m == nullptr) {
            net.masses_known = false;
            note_unknown(model, net.silent, field, Kind::template_object, mass.templ,
                         "object " + quoted(objects.name(id)), mass.line, "mass");
        } else {
            net.total_mass += m->value.v.x;
            if (m->value.v.x > net.heaviest) {
                net.heaviest = m->value.v.x;
                net.heaviest_line = m->line;
            }
        }
        if (position == nullptr || m == nullptr) {
            whole = false;
            continue;
        }
        const double value = m->value.v.x;
        index[id] = static_cast<std::uint32_t>(net.masses.size());
        net.masses.push_back(value);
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

// The name a spring's messages give it: its own name, kept with its own fields.
std::string own_spring_text(const Model& model, std::uint32_t spring)
{
    const auto own = model.own_spring_index.find(spring);
    return own == model.own_spring_index.end() ? std::string("a connection")
                                               : "connection " + quoted(model.own_springs[own->second].name);
}

bool gather_springs(const Model& model, FlatNetwork& net, const std::vector<std::uint32_t>& index)
{
    const NameTable& templates = model.names[Kind::template_connection];
    bool whole = true;
    net.springs.reserve(std::size_t{2} * model.springs.size());
    model.springs.for_each([&](std::uint64_t key, const Spring& spring) {
        const auto a = static_cast<Id>(key >> 32), b = static_cast<Id>(key);
        const Cell* damp_field = model.spring_field(spring.ordinal, SpringField::damp);
        const Cell* k_field = model.spring_field(spring.ordinal, SpringField::k);
        const Cell* damp = damp_field != nullptr ? known_cell(*damp_field) : nullptr;
        const Cell* k = k_field != nullptr ? known_cell(*k_field) : nullptr;
        if (index[a] == no_id || index[b] == no_id || k == nullptr || damp == nullptr) {
            whole = false;
            const Id templ = model.spring_template(spring.ordinal);
            const std::string block =
                "the connection at line " + std::to_string(model.connection_lines.at(spring.ordinal));
            const Line line = model.connection_lines.at(spring.ordinal);
            if (k == nullptr) {
                note_unknown(model, net.silent, k_field, Kind::template_connection, templ, block, line, "k");
            }
            if (damp == nullptr) {
                note_unknown(model, net.silent, damp_field, Kind::template_connection, templ, block, line, "damp");
            }
            return;
        }
        net.springs.insert(net.springs.end(), {index[a], index[b]});
        add_value(net.stiffness, k->value.v.x, net.springs.size() / 2);
        add_value(net.damping, damp->value.v.x, net.springs.size() / 2);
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
    return whole;
}

}  // namespace

namespace {

// The longest stable step as messages give it.
std::string step_text(double step)
{
    return step < std::numeric_limits<double>::min() ? "below " + brief(std::numeric_limits<double>::min())
                                                     : brief(step);
}

// The line of the k that the first spring takes: where its stiffness is given.
Line first_k_line(const Model& model)
{
    const Cell* k = model.springs.size() == 0 ? nullptr : model.spring_field(0, SpringField::k);
    return k != nullptr && k->line != 0         ? k->line
           : model.connection_lines.size() != 0 ? model.connection_lines.at(0)
                                                : 0;
}

}  // namespace

struct StepAhead::Run {
    FlatNetwork net;
    StepEstimate estimate;
    std::thread thread;
    SpringNetwork network() const { return {net.positions, net.masses, net.springs, net.stiffness, net.damping}; }
};

StepAhead::StepAhead() = default;

StepAhead::~StepAhead()
{
    if (run_ && run_->thread.joinable()) {
        run_->thread.join();
    }
}

void StepAhead::start(const Model& model)
{
    if (run_ || language::usable_cpus() < 2) {
        return;
    }
    auto run = std::make_unique<Run>();
    std::vector<std::uint32_t> index;
    const bool masses_whole = gather_masses(model, run->net, index);
    if (!gather_springs(model, run->net, index) || !masses_whole || run->net.springs.empty()) {
        return;
    }
    Run* r = run.get();
    r->thread = std::thread([r] {
        language::name_thread("time step");
        r->estimate = estimate_time_step(r->network());
    });
    run_ = std::move(run);
}

// The estimate made ahead stands for the network only when every array the
// estimate reads is the same: one more array in the network is one more
// comparison below.
static_assert(sizeof(SpringNetwork) == 4 * sizeof(std::span<const double>) + sizeof(std::span<const std::uint32_t>),
              "StepAhead::take compares every array of the network");

std::optional<StepEstimate> StepAhead::take(const SpringNetwork& network)
{
    if (!run_) {
        return std::nullopt;
    }
    run_->thread.join();
    const SpringNetwork made = run_->network();
    const auto same = [](auto a, auto b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
    };
    const bool equal = same(made.positions, network.positions) && same(made.masses, network.masses) &&
                       same(made.springs, network.springs) && same(made.stiffness, network.stiffness) &&
                       same(made.damping, network.damping);
    const StepEstimate estimate = run_->estimate;
    run_.reset();
    return equal ? std::optional<StepEstimate>(estimate) : std::nullopt;
}

void check_time_step(const Model& model, PhysicsReport& report, Diagnostics& diagnostics, StepAhead* ahead)
{
    const Cell& dt = model.settings.value[static_cast<std::size_t>(Setting::dt)];
    if (known_cell(dt) != nullptr) {
        report.dt = dt.value.v.x;
    }
    FlatNetwork net;
    std::vector<std::uint32_t> index;
    const bool masses_whole = gather_masses(model, net, index);
    if (net.masses_known && std::isfinite(net.total_mass)) {
        report.total_mass = net.total_mass;
    } else if (net.masses_known) {
        report.total_mass_out_of_range = true;
        diagnostics.report<Diag::total_mass_out_of_range>(net.heaviest_line, brief(std::numeric_limits<double>::max()));
    }
    const bool springs_whole = gather_springs(model, net, index);
    if (!springs_whole || !masses_whole) {
        // A value the step needs is unknown: said once, unless its cause
        // has been reported already.
        if (net.silent.line != 0) {
            diagnostics.report<Diag::step_unknown>(net.silent.line, net.silent.why);
        }
        return;
    }
    if (net.springs.empty()) {
        return;
    }
    const SpringNetwork network{net.positions, net.masses, net.springs, net.stiffness, net.damping};
    const std::optional<StepEstimate> made = ahead != nullptr ? ahead->take(network) : std::nullopt;
    report.step = made ? *made : estimate_time_step(network);
    if (!report.step.known) {
        diagnostics.report<Diag::springs_hold_nothing>(first_k_line(model));
        return;
    }
    if (!report.dt || *report.dt <= report.step.longest_step) {
        return;
    }
    const Deciding& d = net.deciding;
    const double longest = report.step.longest_step;
    const std::string values = "k " + brief(d.k) + " and damp " + brief(d.damp) + " of " + d.spring_source + ", mass " +
                               brief(d.mass) + " of " + d.mass_source;
    if (longest < std::numeric_limits<double>::min()) {
        diagnostics.report<Diag::step_below_double>(dt.line, brief(*report.dt), step_text(longest), values);
        return;
    }
    diagnostics.report<Diag::dt_too_long>(
        dt.line, brief_apart(*report.dt, longest), brief_apart(longest, *report.dt), values, brief_at_most(longest));
}

}  // namespace check
