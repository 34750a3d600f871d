// The speed of the simulation of ellipsoid-check --simulate, beside the
// memory bandwidth of the machine, both measured here:
//
//   simulation_benchmark ELLIPSOID-GEN [STEPS [STACKS SLICES [BIG_STACKS BIG_SLICES]]]
//                                                   (default 1000 300 300 1000 1000)
//
// The generated body of STACKS x SLICES, its dt fitted (nine tenths of its
// longest stable step), runs STEPS steps on 1, 2, 4, 8 threads and on
// every usable CPU; the body of BIG_STACKS x BIG_SLICES, beyond the
// caches, runs a tenth of them on every CPU. A row gives the spring
// updates per second (springs times steps over the time), the bytes one
// step moves (each array it goes through counted once), the rate those
// bytes move at, its share of the bandwidth, and the speed-up over one
// thread with its share of linear scaling. The bandwidth is that of
// copying arrays of 256 MiB on every CPU, bytes read plus bytes written.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check/checker.hpp"
#include "check/simulate/motion.hpp"
#include "check/simulate/moving_body.hpp"
#include "check/verify/scene_bodies.hpp"
#include "check/verify/spring_network.hpp"
#include "generated_document.hpp"
#include "language/cpus.hpp"
#include "language/source.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Body {
    check::MovingBody moving;
    double dt = 0.0;
};

Body read_body(const std::string& text)
{
    const auto result = bench::checked(text);
    const check::Model& model = result->model;
    const check::SceneNetworks networks = check::gather_networks(model, check::scene_bodies(model, true));
    Body body{check::moving_body(networks.networks.at(0), networks.air), 0.9 * result->physics.step.longest_step};
    check::nudge(body.moving, body.dt);
    return body;
}

// Bytes per second copying arrays of 256 MiB on every CPU.
double bandwidth(unsigned threads)
{
    const std::size_t doubles = (std::size_t{256} << 20) / sizeof(double);
    std::vector<double> from(doubles, 1.0), to(doubles, 0.0);
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const std::size_t begin = doubles * t / threads, end = doubles * (t + 1) / threads;
                std::copy(from.begin() + static_cast<std::ptrdiff_t>(begin),
                          from.begin() + static_cast<std::ptrdiff_t>(end),
                          to.begin() + static_cast<std::ptrdiff_t>(begin));
            });
        }
        workers.clear();
        best = std::max(best, 2.0 * static_cast<double>(doubles * sizeof(double)) / seconds_since(start));
    }
    return best + 0.0 * to[doubles / 2];
}

struct Rate {
    double updates_per_second = 0.0, bytes_per_step = 0.0, bytes_per_second = 0.0;
};

Rate measure(const Body& body, std::uint64_t steps, unsigned threads)
{
    check::Motion motion(body.moving, body.dt);
    motion.run(2, threads);  // the pages touched once
    const Clock::time_point start = Clock::now();
    motion.run(steps, threads);
    const double time = seconds_since(start);
    const double run = static_cast<double>(motion.steps() - 2);
    Rate r;
    r.updates_per_second = static_cast<double>(body.moving.springs()) * run / time;
    r.bytes_per_step = static_cast<double>(motion.bytes_per_step());
    r.bytes_per_second = r.bytes_per_step * run / time;
    if (!motion.watch().bounded) {
        std::fprintf(stderr, "warning: the motion went unbounded at step %llu\n",
                     static_cast<unsigned long long>(motion.watch().unbounded_state));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: simulation_benchmark ELLIPSOID-GEN [STEPS [STACKS SLICES [BIG_STACKS BIG_SLICES]]]\n");
        return 2;
    }
    const std::uint64_t steps = argc > 2 ? std::stoull(argv[2]) : 1000;
    const int stacks = argc > 4 ? std::stoi(argv[3]) : 300, slices = argc > 4 ? std::stoi(argv[4]) : 300;
    const int big_stacks = argc > 6 ? std::stoi(argv[5]) : 1000, big_slices = argc > 6 ? std::stoi(argv[6]) : 1000;
    const unsigned cpus = language::usable_cpus();
    const double peak = bandwidth(cpus);
    std::printf("memory bandwidth (copy, %u threads): %.1f GB/s\n\n", cpus, peak / 1e9);
    std::printf("%-11s %-7s %-6s %-16s %-14s %-9s %-12s %-8s %s\n", "body", "springs", "threads", "spring updates/s",
                "bytes per step", "GB/s", "of bandwidth", "speed-up", "of linear");

    const Body body = read_body(bench::generated(argv[1], stacks, slices));
    std::vector<unsigned> counts = {1, 2, 4, 8};
    if (cpus > 8) {
        counts.push_back(cpus);
    }
    counts.erase(std::remove_if(counts.begin(), counts.end(), [cpus](unsigned c) { return c > cpus; }), counts.end());
    double one = 0.0;
    const std::string name = std::to_string(stacks) + " x " + std::to_string(slices);
    // A share as a whole percent, padded after its sign; a row of no
    // one-thread run to compare with (the body beyond the caches) leaves its
    // speed-up out.
    const auto percent = [](double share) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f%%", 100.0 * share);
        return std::string(text);
    };
    const auto row = [&](const std::string& size, std::size_t springs, unsigned threads, const Rate& r) {
        std::printf("%-11s %-7zu %-7u %-16.3g %-14.4g %-9.1f %-12s", size.c_str(), springs, threads,
                    r.updates_per_second, r.bytes_per_step, r.bytes_per_second / 1e9,
                    percent(r.bytes_per_second / peak).c_str());
        if (one > 0.0) {
            const double speed_up = r.updates_per_second / one;
            std::printf(" %-8.2f %s", speed_up, percent(speed_up / threads).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    };
    for (const unsigned threads : counts) {
        const Rate r = measure(body, steps, threads);
        if (threads == 1) {
            one = r.updates_per_second;
        }
        row(name, body.moving.springs(), threads, r);
    }
    if (big_stacks > 0) {
        const Body big = read_body(bench::generated(argv[1], big_stacks, big_slices));
        one = 0.0;
        const std::string big_name = std::to_string(big_stacks) + " x " + std::to_string(big_slices);
        row(big_name, big.moving.springs(), cpus, measure(big, std::max<std::uint64_t>(steps / 10, 10), cpus));
    }
    return 0;
}
