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
// by symplectic Euler at nine tenths of the checker's longest stable step
// for that start, for three units of time. A body fails when its motion
// grows without bound or when a surface triangle turns over (its outward
// normal pointing in) at any time: the body has collapsed through itself.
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
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/time_step.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/source.hpp"
#include "simulation.hpp"

namespace {

std::string generated(const std::string& program, int stacks, int slices)
{
    const std::string command = "'" + program + "' " + std::to_string(stacks) + " " + std::to_string(slices) + " b";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

struct Generated {
    simulation::Body body;
    std::vector<std::uint32_t> triangles;  // 3 mass indices each
    std::vector<double> lengths;           // of the springs at the start
    double size = 0.0;                     // the largest distance from the centroid
};

Generated read_body(const std::string& text)
{
    check::MemorySource source(text);
    std::FILE* sink = std::tmpfile();
    check::Diagnostics diagnostics("doc", sink, 100);
    const auto result = check::check_document(source, diagnostics);
    std::fclose(sink);
    const check::Model& model = result->model;
    const check::SceneBodies scene = check::scene_bodies(model);
    const check::SceneNetworks networks = check::gather_networks(model, scene);
    const check::BodyNetwork& net = networks.networks.at(0);
    Generated g;
    g.body.x = net.positions;
    g.body.v.assign(net.positions.size(), 0.0);
    g.body.mass = net.masses;
    g.body.springs = net.springs;
    const std::size_t springs = net.springs.size() / 2;
    const auto each = [springs](const std::vector<double>& values) {
        return values.size() == 1 ? std::vector<double>(springs, values[0]) : values;
    };
    g.body.k = each(net.stiffness);
    g.body.damp = each(net.damping);
    g.body.air = networks.air;
    for (std::size_t s = 0; s < springs; ++s) {
        double squared = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = net.positions[3 * std::size_t{net.springs[2 * s + 1]} + c] -
                             net.positions[3 * std::size_t{net.springs[2 * s]} + c];
            squared += d * d;
        }
        g.lengths.push_back(std::sqrt(squared));
    }
    // The network holds every defined object in id order.
    std::vector<std::uint32_t> index(model.names[check::Kind::object].size(), 0);
    std::uint32_t next = 0;
    for (check::Id id = 0; id < index.size(); ++id) {
        if (model.names[check::Kind::object].defined(id)) {
            index[id] = next++;
        }
    }
    for (const check::Triangle& t : model.triangles) {
        for (const check::Id v : t.vertex) {
            g.triangles.push_back(index[check::place_vertex(model, v).mass]);
        }
    }
    for (std::size_t i = 0; i < g.body.masses(); ++i) {
        g.size = std::max(g.size, std::hypot(g.body.x[3 * i], g.body.x[3 * i + 1], g.body.x[3 * i + 2]));
    }
    return g;
}

// The surface triangles whose normal points toward the body's centroid.
std::size_t turned_over(const simulation::Body& body, const std::vector<std::uint32_t>& triangles)
{
    double centroid[3] = {0, 0, 0};
    for (std::size_t i = 0; i < body.masses(); ++i) {
        for (int c = 0; c < 3; ++c) {
            centroid[c] += body.x[3 * i + c] / static_cast<double>(body.masses());
        }
    }
    std::size_t count = 0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const double* a = &body.x[3 * std::size_t{triangles[t]}];
        const double* b = &body.x[3 * std::size_t{triangles[t + 1]}];
        const double* c = &body.x[3 * std::size_t{triangles[t + 2]}];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        double out = 0.0;
        for (int k = 0; k < 3; ++k) {
            out += n[k] * ((a[k] + b[k] + c[k]) / 3.0 - centroid[k]);
        }
        count += out < 0.0 ? 1 : 0;
    }
    return count;
}

struct Outcome {
    double step = 0.0, strayed = 0.0, shape_error = 0.0;
    bool bounded = true;
    std::size_t turned = 0;  // the most triangles turned over at once
};

Outcome run(const Generated& g, const std::vector<double>& rest)
{
    simulation::Body body = g.body;
    body.rest = rest;
    Outcome o;
    const check::StepEstimate e =
        check::estimate_time_step({body.x, body.mass, body.springs, body.k, body.damp, body.rest, body.air});
    o.step = e.longest_step;
    const double dt = 0.9 * e.longest_step;
    const int steps = static_cast<int>(3.0 / dt);
    const std::vector<double> start = body.x;
    std::vector<double> force;
    for (int n = 0; n < steps && o.bounded; ++n) {
        body.step(dt, force);
        if (n % 16 == 0 || n + 1 == steps) {
            for (std::size_t i = 0; i < body.x.size(); i += 3) {
                const double d =
                    std::hypot(body.x[i] - start[i], body.x[i + 1] - start[i + 1], body.x[i + 2] - start[i + 2]);
                o.bounded = o.bounded && std::isfinite(d) && d < 100.0 * g.size;
                o.strayed = std::max(o.strayed, d);
            }
            o.turned = std::max(o.turned, turned_over(body, g.triangles));
        }
    }
    // At the end, how far each spring is from its rest length: the shape
    // it seeks, as a fraction of the body's size.
    for (std::size_t s = 0; o.bounded && s < body.springs.size() / 2; ++s) {
        const double* a = &body.x[3 * std::size_t{body.springs[2 * s]}];
        const double* b = &body.x[3 * std::size_t{body.springs[2 * s + 1]}];
        const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        o.shape_error = std::max(o.shape_error, std::fabs(length - rest[s]) / g.size);
    }
    return o;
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
        const Generated g = read_body(generated(argv[1], stacks, slices));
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
