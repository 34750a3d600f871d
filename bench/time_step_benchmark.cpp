// Micro-benchmark of the time-step estimate on a body the size of a
// 300 x 300 lattice: 90,003 masses and about 450,000 springs.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "check/verify/time_step.hpp"

namespace {

// A unit sphere of `stacks` rings of `slices` masses between two poles,
// each mass joined to the next in its ring, to the one below and the one
// below and beside; the poles to their rings; with `centre`, every mass to
// a centre mass, as the generated body is.
struct Body {
    std::vector<double> positions, masses;
    std::vector<std::uint32_t> springs;

    Body(int stacks, int slices, bool centre)
    {
        const auto add = [this](double x, double y, double z) {
            positions.insert(positions.end(), {x, y, z});
            masses.push_back(10.0);
            return static_cast<std::uint32_t>(masses.size() - 1);
        };
        const auto join = [this](std::uint32_t a, std::uint32_t b) { springs.insert(springs.end(), {a, b}); };
        const std::uint32_t north = add(0, 0, 1), south = add(0, 0, -1);
        const auto node = [&](int i, int j) { return static_cast<std::uint32_t>(2 + i * slices + (j % slices)); };
        for (int i = 0; i < stacks; ++i) {
            const double polar = std::numbers::pi * (i + 1) / (stacks + 1);
            for (int j = 0; j < slices; ++j) {
                const double around = 2 * std::numbers::pi * j / slices;
                add(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around), std::cos(polar));
            }
        }
        for (int i = 0; i < stacks; ++i) {
            for (int j = 0; j < slices; ++j) {
                join(node(i, j), node(i, j + 1));
                if (i + 1 < stacks) {
                    join(node(i, j), node(i + 1, j));
                    join(node(i, j), node(i + 1, j + 1));
                }
            }
        }
        for (int j = 0; j < slices; ++j) {
            join(north, node(0, j));
            join(south, node(stacks - 1, j));
        }
        if (centre) {
            const std::uint32_t middle = add(0, 0, 0);
            for (std::uint32_t m = 0; m < middle; ++m) {
                join(m, middle);
            }
        }
    }
};

void estimate(benchmark::State& state)
{
    const Body body(300, 300, state.range(0) != 0);
    const double k = 1e4, damp = 5e2;
    const check::SpringNetwork network{body.positions, body.masses, body.springs, {&k, 1}, {&damp, 1}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(check::estimate_time_step(network));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(body.springs.size() / 2));
}
// 1: with the centre, whose mode stands well above the rest; 0: without,
// where the top of the spectrum is dense and Lanczos takes every step.
BENCHMARK(estimate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
