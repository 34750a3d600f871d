#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace set {

// What the command line asks for.
struct CommandLine {
    enum class Action { set, help, version, usage_error };
    Action action = Action::set;
    std::string error;                  // what is wrong, for Action::usage_error
    std::string document = "-";         // "-" is standard input
    bool in_place = false;              // -i
    std::optional<std::string> output;  // -o FILE
    bool fit = false;
    std::optional<std::string> rename;     // [BODY:]NEW
    std::vector<std::string> assignments;  // NAME=VALUE, as given
};

// Options take their value as the next argument or after '=' (--rename=moon,
// and -oFILE for the short one); -- ends the options; an option given twice
// is an error. An operand holding '=' is a NAME=VALUE, any other the
// document; after --, the first operand is the document where none stands
// before it, and the others are NAME=VALUE.
CommandLine parse_command_line(int argc, char** argv);

void write_usage(std::FILE* out, const char* program);

}  // namespace set
