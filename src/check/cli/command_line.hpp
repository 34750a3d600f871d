#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace check {

// What the command line asks for.
struct CommandLine {
    enum class Action { check, help, version, usage_error };
    Action action = Action::check;
    std::string error;           // what is wrong, for Action::usage_error
    std::string document = "-";  // "-" is standard input
    bool strict = false;         // a warning is a problem
    bool json = false;           // the summary as one JSON object
    bool quiet = false;          // no summary at all
    // The time to simulate the bodies for, when --simulate asks for it.
    std::optional<double> simulate;
    // The file each export is to be written to, by its row in the export
    // table; empty where that export is not asked for.
    std::vector<std::optional<std::string>> exports;
};

CommandLine parse_command_line(int argc, char** argv);

void write_usage(std::FILE* out, const char* program);

// A usage error's pointer to the help, as its second line.
void write_usage_hint(std::FILE* out, const char* program);

}  // namespace check
