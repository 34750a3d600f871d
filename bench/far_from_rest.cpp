// How far from rest a generated body's springs may start before the body
// stops holding together, measured by simulation: the measurement behind
// the checker's threshold for springs that start far from rest
// (check::far_from_rest).
//
//   far_from_rest ELLIPSOID-GEN [STACKS SLICES]...    (default 3 4 8 16 20 40)
//
// For each size, the generated body (its default material) is given rest
// lengths that differ from its springs' lengths at the start, all by one
// factor or each by its own (random, between 1 and that factor), and run
// as ellipsoid-check --simulate runs it (check::Motion) at nine tenths of
// the checker's longest stable step for that start, for three units of
// time. A body fails when its motion grows without bound or when a surface
// triangle turns over (its outward side facing the centroid) at any time:
// the body has collapsed through itself.
// A row gives the first factor at which the body fails, with the springs
// stretched (start length = factor x rest length) and compressed (rest
// length = factor x start length).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/simulate/motion.hpp"
#include "check/simulate/moving_body.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/time_step.hpp"
#include "check/verify/vertex_place.hpp"
#include "generated_document.hpp"
#include "language/source.hpp"

namespace {

struct Generated {
    check::MovingBody body;         // its triangles with it
    std::vector<double> positions;  // 3 by mass, as the time step takes them
    std::vector<double> lengths;    // of the springs at the start
};

Generated read_body(const std::string& text)
{
    const auto result = bench::checked(text);
    const check::Model& model = result->model;
    const check::SceneNetworks networks = check::gather_networks(model, check::scene_bodies(model), true);
    const check::BodyNetwork& net = networks.networks.at(0);
    Generated g;
    g.body = check::moving_body(net, networks.air);
    g.positions = net.positions;
    for (std::size_t s = 0; s < g.body.springs(); ++s) {
        g.lengths.push_back(g.body.length(s));
    }
    std::vector<std::uint32_t> index(model.names[check::Kind::object].size(), 0);
    for (std::uint32_t i = 0; i < net.objects.size(); ++i) {
        index[net.objects[i]] = i;
    }
    for (const check::Triangle& t : model.triangles) {
        for (const check::Id v : t.vertex) {
            g.body.corners.push_back(index[check::place_vertex(model, v).mass]);
        }
    }
    return g;
}

struct Outcome {
    bool bounded = true;
    std::size_t turned = 0;  // the most triangles turned over at once
};

// The body with the given rest lengths, run as --simulate runs it (its
// start nudged) at nine tenths of the checker's step for that start, for
// three units of time.
Outcome run(const Generated& g, const std::vector<double>& rest)
{
    check::MovingBody body = g.body;
    body.rest = rest;
    const check::StepEstimate e =
        check::estimate_time_step({g.positions, body.mass, body.ends, body.k, body.damp, body.rest, body.air});
    const double dt = 0.9 * e.longest_step;
    check::nudge(body, dt);
    check::Motion motion(std::move(body), dt);
    motion.run(static_cast<std::uint64_t>(3.0 / dt));
    return {motion.watch().bounded, motion.watch().most_turned};
}

// The first factor, in steps of 0.01 from 1.01 up to 1.5 and of 0.1 on up
// to 5, at which the body
// fails: its motion grows without bound or a triangle turns over. The
// rest lengths are the start lengths divided by the factor (`stretched`:
// the springs start longer than at rest) or times it, all by the factor
// or, with a seed, each by its own factor between 1 and it.
std::string first_failure(const Generated& g, bool stretched, int seed)
{
    for (int step = 1; step <= 85; ++step) {
        const double f = step <= 50 ? 1.0 + 0.01 * step : 1.5 + 0.1 * (step - 50);
        std::mt19937_64 random(static_cast<std::uint64_t>(seed));
        std::uniform_real_distribution<double> spread(0.0, 1.0);
        std::vector<double> rest;
        for (const double length : g.lengths) {
            const double own = seed == 0 ? f : std::pow(f, spread(random));
            rest.push_back(stretched ? length / own : length * own);
        }
        const Outcome o = run(g, rest);
        if (!o.bounded || o.turned != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "%.2f (%s)", f,
                          !o.bounded ? "unbounded" : (std::to_string(o.turned) + " turned over").c_str());
            return text;
        }
    }
    return "none up to 5";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: far_from_rest ELLIPSOID-GEN [STACKS SLICES]...\n");
        return 2;
    }
    std::vector<std::pair<int, int>> sizes;
    for (int a = 2; a + 1 < argc; a += 2) {
        sizes.emplace_back(std::stoi(argv[a]), std::stoi(argv[a + 1]));
    }
    if (sizes.empty()) {
        sizes = {{3, 4}, {8, 16}, {20, 40}};
    }
    std::printf("%-8s %-9s %-26s %-26s\n", "size", "springs", "stretched: first failure", "compressed: first failure");
    for (const auto& [stacks, slices] : sizes) {
        const Generated g = read_body(bench::generated(argv[1], stacks, slices));
        const std::string size = std::to_string(stacks) + "x" + std::to_string(slices);
        for (int seed = 0; seed <= 5; ++seed) {
            const std::string springs = seed == 0 ? "all" : "each #" + std::to_string(seed);
            std::printf("%-8s %-9s %-26s %-26s\n", size.c_str(), springs.c_str(), first_failure(g, true, seed).c_str(),
                        first_failure(g, false, seed).c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
