// Micro-benchmarks of the formatting primitives, for tuning them.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "body/lattice.hpp"
#include "cli/generator.hpp"
#include "scene/number_text.hpp"
#include "scene/output_sink.hpp"
#include "scene/scene_text.hpp"

namespace {

int open_null()
{
    // Writes to the null device are discarded, so the timings hold formatting and sink work but no
    // disk. The caller owns the descriptor and closes it.
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

void decimal(benchmark::State& state)
{
    char text[scene::max_decimal_length];
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene::write_decimal(text, value));
        // 7 shares no factor with 1000, so the value passes through all of 0 to 999 before it
        // repeats (0, 7, ... 994, 1, ...), mixing one-, two- and three-digit numbers.
        value = (value + 7) % 1000;
    }
}
BENCHMARK(decimal);

void coefficient(benchmark::State& state)
{
    int slice = 0;
    for (auto _ : state) {
        const body::SurfaceCoefficients c = body::surface_coefficients(300, 300, {150, slice});
        benchmark::DoNotOptimize(scene::format_fixed6(c.cx));
        slice = (slice + 1) % 300;
    }
}
BENCHMARK(coefficient);

void spring_line(benchmark::State& state)
{
    const int fd = open_null();
    // One sink serves the whole loop, so its construction is not timed; the flush after the loop
    // has to come before the descriptor is closed.
    scene::OutputSink out(fd);
    const scene::Name prefix("ball");
    int i = 0;
    for (auto _ : state) {
        scene::emit<"\tlength\t\t{ | object{\"%s %d_%d\"}.position - object{\"%s %d_%d\"}.position | }\n">(
            out, prefix, i, i + 1, prefix, i + 1, i);
        i = (i + 1) % 1000;
    }
    out.flush();
    close(fd);
}
BENCHMARK(spring_line);

// The whole document of a 30 x 30 lattice, reported per node and in bytes.
void document(benchmark::State& state)
{
    const scene::RunParameters run{30, 30, "ball"};
    std::FILE* sized = std::tmpfile();
    {
        scene::OutputSink out(fileno(sized));
        cli::write_document(out, run);
        out.flush();
    }
    // The comma operator seeks first, so ftell then gives the end of the file, which is the
    // document's size.
    const long bytes = std::ftell((std::fseek(sized, 0, SEEK_END), sized));
    std::fclose(sized);

    const int fd = open_null();
    for (auto _ : state) {
        scene::OutputSink out(fd);
        cli::write_document(out, run);
        out.flush();
    }
    // Counts 30 x 30 = 900 items an iteration; the centre and the poles are left out.
    state.SetItemsProcessed(state.iterations() * run.stacks * run.slices);
    state.SetBytesProcessed(state.iterations() * bytes);
    close(fd);
}
BENCHMARK(document)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
