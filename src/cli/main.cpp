#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "cli/generator.hpp"

int main(int argc, char** argv)
{
    // Output grown past the size limit (ulimit -f) is a write that failed,
    // with its message and status, not a signal that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return cli::run_generator(argc, argv, STDOUT_FILENO, stderr);
}
