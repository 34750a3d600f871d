/*
 * Runs the networks of a checked document one after another and turns what their motions showed
 * into diagnostics. simulate first settles whether a run is possible and how many steps it takes,
 * then builds, nudges and moves each network, translating spring and triangle indices back to
 * document lines and names. report_simulation reads the outcome from result.simulation, so the
 * report has to be stored there before it is called. A report that gives a reason for not running
 * yields no diagnostics.
 */
#include "check/simulate/simulation.hpp"

#include <algorithm>
#include <cmath>

#include "check/checker.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/vertex_place.hpp"

namespace check {

namespace {

// Marks an object that is a mass of no network, and a triangle whose network is not yet known.
constexpr std::uint32_t unplaced = 0xffffffffU;

// The triangles of a network: those whose three corners stand on its
// masses, as triples of its mass indices, with their document indices.
struct NetworkTriangles {
    std::vector<std::uint32_t> corners;
    std::vector<std::uint64_t> index;
};

// Two tables by object id, giving the network and the mass index within it, let a single pass over
// the document's triangles sort them by network.
std::vector<NetworkTriangles> network_triangles(const Model& model, const SceneNetworks& networks)
{
    const Id objects = model.names[Kind::object].size();
    std::vector<std::uint32_t> network(objects, unplaced), index(objects, unplaced);
    for (std::uint32_t n = 0; n < networks.networks.size(); ++n) {
        const std::vector<Id>& ids = networks.networks[n].objects;
        for (std::uint32_t i = 0; i < ids.size(); ++i) {
            network[ids[i]] = n;
            index[ids[i]] = i;
        }
    }
    std::vector<NetworkTriangles> out(networks.networks.size());
    for (std::size_t t = 0; t < model.corners.size(); ++t) {
        std::uint32_t at[3] = {0, 0, 0}, in = unplaced;
        bool placed = true;
        // The first corner chooses the network and the others must match it, so a triangle
        // spanning two networks is dropped. The range test on place.mass comes before the lookups
        // it protects.
        for (int c = 0; c < 3 && placed; ++c) {
            const VertexPlace place = place_vertex(model, model.corners[t][c]);
            placed = place.resolved && place.mass < objects && network[place.mass] != unplaced &&
                     (c == 0 || network[place.mass] == in);
            if (placed) {
                in = network[place.mass];
                at[c] = index[place.mass];
            }
        }
        if (placed) {
            out[in].corners.insert(out[in].corners.end(), {at[0], at[1], at[2]});
            // Pushed together with the corners, so entry j here belongs to corners 3j to 3j + 2
            // and a triangle number from the watch can be looked up directly.
            out[in].index.push_back(t);
        }
    }
    return out;
}

std::string body_text(const SceneBodies::Body& body)
{
    return body.templ == no_id ? std::string("the masses of no template") : "body " + quoted(body.name);
}

}  // namespace

SimulationReport simulate(const CheckResult& result, const Diagnostics& diagnostics, double time, unsigned threads,
                          const SimulationProgress& progress, std::uint64_t frames)
{
    SimulationReport report;
    report.asked = true;
    report.time = time;
    const Model& model = result.model;
    // The unstable step, an error, is what the simulation shows.
    if (diagnostics.count() > (result.physics.unstable ? 1U : 0U)) {
        // An unstable step raises the tolerated count from 0 to 1, so one more problem beside it
        // still stops the run.
        report.not_run = "the document has errors";
        return report;
    }
    if (!result.physics.dt) {
        report.not_run = "dt is not known";
        return report;
    }
    report.dt = *result.physics.dt;
    // A time of 1 at dt 0.3 gives 3.33, hence 3 steps. The negated comparison below also turns
    // away NaN, and it comes before the conversion to an integer, which could not hold a huge or
    // infinite value.
    const double steps = std::round(time / report.dt);
    if (!(steps <= static_cast<double>(most_steps))) {
        report.not_run = brief(time) + " / dt " + brief(report.dt) + " is more than " +
                         brief(static_cast<double>(most_steps)) + " steps";
        return report;
    }
    // A time under half a step rounds to 0 but still runs one step.
    report.steps = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(steps));

    const SceneBodies scene = scene_bodies(model, true);
    const SceneNetworks networks = gather_networks(model, scene, true);
    const std::vector<NetworkTriangles> triangles = network_triangles(model, networks);
    const std::uint64_t total = report.steps * networks.networks.size();
    for (std::size_t n = 0; n < networks.networks.size(); ++n) {
        const BodyNetwork& net = networks.networks[n];
        const SceneBodies::Body& body = scene.bodies[net.body];
        MovingBody moving = moving_body(net, networks.air);
        // These corners are mass indices in the order of net.objects, the same order as the body's
        // position arrays.
        moving.corners = triangles[n].corners;
        for (std::size_t i = 0; i < net.objects.size(); ++i) {
            if (const auto v = model.velocities.find(net.objects[i]); v != model.velocities.end()) {
                moving.vx[i] = v->second.x;
                moving.vy[i] = v->second.y;
                moving.vz[i] = v->second.z;
            }
        }
        // Comes after the start velocities are assigned, since the assignment would otherwise wipe
        // out the velocity part of the nudge.
        nudge(moving, report.dt);
        BodyMotion motion;
        motion.body = net.body;
        motion.name = body_text(body);
        const NameTable& templates = model.names[Kind::template_object];
        motion.line = body.templ != no_id && templates.defined(body.templ) ? templates.def_line(body.templ)
                                                                           : body.first_mass_line;
        // The counts are taken before the body is moved into run, which leaves its arrays
        // unspecified here.
        motion.masses = moving.masses();
        motion.springs = moving.springs();
        motion.triangles = moving.triangles();
        Motion run(std::move(moving), report.dt);
        // Counts the full share of each earlier body, even one that stopped early, so progress may
        // jump between bodies but still fits the total.
        const std::uint64_t before = report.steps * n;
        // The k-th state kept is the one after step k * steps / (kept - 1).
        const std::uint64_t kept = frames < 2 ? frames : std::min(frames, report.steps + 1);
        // The number of states recorded so far, which is also the k of the next one due.
        std::uint64_t next = 0;
        const auto record = [&](std::uint64_t done) {
            const MovingBody& now = run.now();
            motion.frame_steps.push_back(done);
            for (std::size_t i = 0; i < now.masses(); ++i) {
                for (const double x : {now.x[i], now.y[i], now.z[i]}) {
                    motion.frames.push_back(static_cast<float>(x));
                }
            }
            ++next;
        };
        const auto keep = [&](std::uint64_t done) {
            // With 10 steps and 4 states kept, the states after steps 0, 3, 6 and 10 are due.
            // Keeping one state is handled apart because kept - 1 would divide by zero.
            if (next < kept && done == (kept == 1 ? 0 : next * report.steps / (kept - 1))) {
                record(done);
            }
        };
        if (kept > 0) {
            motion.objects = net.objects;
        }
        // The callback is called only after a step, so the start has to be recorded here. This
        // also ensures frame_steps is not empty when its last entry is read after the run.
        keep(0);
        // The callback always returns true, so only the step count or an unbounded motion ends the
        // run. It is called on one thread, so recording needs no lock.
        run.run(report.steps, threads, [&](std::uint64_t done) {
            if (progress) {
                progress(before + done, total);
            }
            keep(done);
            return true;
        });
        // The last state, or the one a run that went unbounded stopped at.
        if (kept > 0 && motion.frame_steps.back() != run.steps()) {
            // If 10 steps were planned with states due at 0, 3, 6 and 10 but the run stopped at 8,
            // this adds the state after step 8.
            record(run.steps());
        }
        motion.watch = run.watch();
        const MotionWatch& w = motion.watch;
        if (w.farthest_spring != MotionWatch::none) {
            // The body's springs keep the network's order, so the watch's spring number indexes
            // the network's arrays as well.
            const std::uint32_t ordinal = net.ordinals[w.farthest_spring];
            motion.farthest_line = model.connection_lines.at(ordinal);
            const NameTable& objects = model.names[Kind::object];
            // A spring's ends are mass indices at 2s and 2s + 1; net.objects turns them into the
            // object ids that have names.
            motion.farthest_from = objects.name(net.objects[net.springs[std::size_t{2} * w.farthest_spring]]);
            motion.farthest_to = objects.name(net.objects[net.springs[std::size_t{2} * w.farthest_spring + 1]]);
        }
        if (w.first_turned != MotionWatch::none) {
            const std::uint64_t index = triangles[n].index[w.first_turned];
            motion.first_turned_line = index >= model.triangles_from ? model.triangle(index).line : 0;
        }
        report.bodies.push_back(std::move(motion));
    }
    return report;
}

namespace {

// The advice that fits dt to the bodies, for the document as it was read.
std::string fit_advice(const std::string& document)
{
    return document == "<stdin>" ? std::string("ellipsoid-set --fit") : "ellipsoid-set -i --fit " + visible(document);
}

std::string triangles_text(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " triangle" : " triangles");
}

}  // namespace

// Makes two passes over the bodies: one picks a single unbounded body to report, the other gives
// at most one warning for each bounded body.
void report_simulation(const CheckResult& result, Diagnostics& diagnostics)
{
    const SimulationReport& report = result.simulation;
    if (!report.ran()) {
        return;
    }
    // The body that went first, the one that limits dt: once.
    const BodyMotion* first = nullptr;
    // Bodies share one dt, so comparing state numbers compares times. On a tie the earlier body
    // stays.
    for (const BodyMotion& body : report.bodies) {
        if (!body.watch.bounded && (first == nullptr || body.watch.unbounded_state < first->watch.unbounded_state)) {
            first = &body;
        }
    }
    if (first != nullptr && !result.physics.unstable) {
        const MotionWatch& w = first->watch;
        // The time shown is the state number times dt: state 250 at dt 0.01 is 2.5.
        diagnostics.report<Diag::motion_unbounded>(
            first->line, first->name, brief(static_cast<double>(w.unbounded_state) * report.dt), w.unbounded_state,
            "a million", brief(report.dt), fit_advice(diagnostics.document_name()));
    }
    for (const BodyMotion& body : report.bodies) {
        const MotionWatch& w = body.watch;
        if (w.bounded && w.first_turned != MotionWatch::none && body.first_turned_line != 0) {
            diagnostics.report<Diag::surface_turns_over>(body.first_turned_line, body.name,
                                                         brief(static_cast<double>(w.first_turned_state) * report.dt),
                                                         w.first_turned_state, triangles_text(w.most_turned));
        }
    }
}

}  // namespace check
