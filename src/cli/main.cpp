#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "cli/generator.hpp"
#include "common/descriptors.hpp"

int main(int argc, char** argv)
{
    // Output grown past the size limit (ulimit -f) is a write that failed,
    // with its message and status, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Closed standard streams are held with /dev/null; a closed standard
    // output stays one that cannot be written, and its writes fail as
    // they would have.
    const common::StandardStreams streams = common::hold_standard_streams();
    return cli::run_generator(argc, argv, streams.output_closed ? -1 : STDOUT_FILENO, stderr);
}
