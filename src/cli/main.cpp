/*
 * Runs the generator on standard output; misuse's -1 reaches a shell as 255.
 */
#include <cstdio>
#include <unistd.h>

#include "cli/generator.hpp"

int main(int argc, char** argv)
{
    return cli::run_generator(argc, argv, STDOUT_FILENO, stderr);
}
