// ellipsoid-merge: one scene from the scene documents of several bodies.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/version.hpp"
#include "merge/merge.hpp"

namespace {

const char* program = "ellipsoid-merge";

void write_usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: %s DOCUMENT...\n"
                 "       %s --help | --version\n"
                 "Writes to standard output one scene holding the bodies of every DOCUMENT\n"
                 "(- for standard input, once at most): the first document's settings, the\n"
                 "entries of each document in order, and one camera with every document's\n"
                 "triangles.\n",
                 program, program);
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    write_usage(stderr);
    return merge::status_failure;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0] != nullptr) {
        program = argv[0];
    }
    std::vector<std::string> paths;
    bool options_end = false;
    bool stdin_named = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && arg == "--help") {
            write_usage(stdout);
            return merge::status_merged;
        } else if (!options_end && arg == "--version") {
            std::printf("ellipsoid-merge %.*s\n", static_cast<int>(check::project_version.size()),
                        check::project_version.data());
            return merge::status_merged;
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else {
            if (arg == "-") {
                if (stdin_named) {
                    return usage_error("- (standard input) is given twice: it can be read only once");
                }
                stdin_named = true;
            }
            paths.push_back(arg);
        }
    }
    if (paths.empty()) {
        return usage_error("no document to merge");
    }
    return merge::merge_documents(paths, STDOUT_FILENO, stderr, program);
}
