/*
 * Turns the program's arguments into a CommandLine and prints the usage text. The export table
 * supplies both the first option rules and the first rows of the help, and the remaining rules
 * follow the Fixed enum, so an option's index alone tells the parser where its value belongs.
 * Help, version and errors found while looping return at once; conflicts between options wait
 * until the last argument has been read.
 */
#include "check/cli/command_line.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "check/export/export_table.hpp"
#include "common/options.hpp"

namespace check {

namespace {

// Callers move their line in and return the result, so whatever was parsed before the error stays
// in it.
CommandLine usage_error(CommandLine line, std::string error)
{
    line.action = CommandLine::Action::usage_error;
    line.error = std::move(error);
    return line;
}

// The options: the exports' by their rows in the export table, then these.
enum class Fixed : std::size_t { strict, json, quiet, simulate, help, version, count };

// The time units simulated when --simulate gives none.
constexpr double default_simulated_time = 1.0;

// The time of --simulate=TIME: a number above zero.
std::optional<double> simulated_time(std::string_view text)
{
    double time = 0.0;
    // Parsing ignores the locale and skips no leading space. It may stop early: "2s" reads 2 and
    // leaves `end` at the s, hence the comparison with the text's end.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), time);
    // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own test; "1e999"
    // already fails as out of range.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(time) || !(time > 0.0)) {
        return std::nullopt;
    }
    return time;
}

// The order is a contract with parse_command_line: one row per export, then one per Fixed
// enumerator in the enum's order. With two exports, index 5 becomes 5 - 2 = 3, which is
// Fixed::simulate. A new option needs the same place in both lists.
std::vector<common::OptionRule> option_rules()
{
    std::vector<common::OptionRule> rules;
    for (const ExportKind& kind : export_kinds()) {
        rules.push_back({kind.flag, {}, "a file name"});
    }
    rules.push_back({"--strict"});
    rules.push_back({"--json"});
    rules.push_back({"--quiet", "-q"});
    rules.push_back({"--simulate", {}, "a time", true});
    rules.push_back({"--help", "-h"});
    rules.push_back({"--version"});
    return rules;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine line;
    const std::size_t exports = export_kinds().size();
    // Sized up front so that an option's index can address its slot directly.
    line.exports.resize(exports);
    const std::vector<common::OptionRule> rules = option_rules();
    common::OptionReader reader(argc, argv, rules);
    // Needed because `document` already starts as "-": an explicit - followed by a second name
    // must still count as two documents.
    bool have_document = false;
    while (const std::optional<common::Argument> arg = reader.next()) {
        if (!arg->is_option) {
            if (have_document) {
                return usage_error(std::move(line), "only one document at a time");
            }
            line.document = arg->text;
            have_document = true;
        } else if (arg->option < exports) {
            line.exports[arg->option] = std::string(arg->text);
        } else {
            switch (static_cast<Fixed>(arg->option - exports)) {
            case Fixed::strict:
                line.strict = true;
                break;
            case Fixed::json:
                line.json = true;
                break;
            case Fixed::quiet:
                line.quiet = true;
                break;
            case Fixed::simulate:
                line.simulate = arg->valued ? simulated_time(arg->text) : default_simulated_time;
                // An empty `simulate` means the option was not given, so a bad time has to stop
                // here or it would pass as no request.
                if (!line.simulate) {
                    return usage_error(std::move(line), "--simulate=" + std::string(arg->text) +
                                                            ": the time must be a number above 0, as --simulate=2");
                }
                break;
            case Fixed::help:
                // Later arguments are not looked at, so --help --json --quiet still gives help.
                line.action = CommandLine::Action::help;
                return line;
            case Fixed::version:
                line.action = CommandLine::Action::version;
                return line;
            case Fixed::count:
                break;
            }
        }
    }
    // The loop also ends when the reader fails, so its error is looked at before the line is
    // accepted.
    if (!reader.error().empty()) {
        return usage_error(std::move(line), reader.error());
    }
    if (line.json && line.quiet) {
        return usage_error(std::move(line), "--json and --quiet exclude each other: --json is the summary's form");
    }
    return line;
}

void write_usage(std::FILE* out, const char* program)
{
    std::fprintf(out, "usage: %s", program);
    for (const ExportKind& kind : export_kinds()) {
        // A string_view need not end in a null, so the length is passed as the precision, which
        // printf takes as an int.
        std::fprintf(out, " [%.*s FILE]", static_cast<int>(kind.flag.size()), kind.flag.data());
    }
    std::fprintf(out, " [--strict] [--simulate[=TIME]] [--json | --quiet] [DOCUMENT]\n"
                      "Reads a scene document written by ellipsoid-gen (or edited since), checks\n"
                      "its syntax, names, values, springs, triangles and surface, and prints a\n"
                      "summary. DOCUMENT absent or - reads standard input.\n");
    for (const ExportKind& kind : export_kinds()) {
        // Joined first so that the padding covers flag and FILE together: "--obj FILE" is 10
        // characters, padded to 11, and its help starts in the same column as the fixed options'
        // below.
        const std::string option = std::string(kind.flag) + " FILE";
        std::fprintf(out, "  %-11s  %.*s\n", option.c_str(), static_cast<int>(kind.help.size()), kind.help.data());
    }
    std::fprintf(out, "  --strict     count every warning as a problem (status 1)\n"
                      "  --json       print the summary as one JSON object (see the manual page)\n"
                      "  -q, --quiet  print no summary; the problems and the status stay\n"
                      "  --simulate[=TIME]\n"
                      "               move the bodies from their start for TIME (1 if not given) at\n"
                      "               the document's dt, and report how they moved\n"
                      "  --help       print this text\n"
                      "  --version    print the program's name and version\n"
                      "An option's file may also be given as --obj=FILE; -- ends the options, and\n"
                      "an option is given once. An export never overwrites the document, two\n"
                      "exports never share a file, - is no export file (standard output holds the\n"
                      "summary), and a file is written whole or not at all.\n"
                      "Problems go to standard error as DOCUMENT:LINE: error: message, and\n"
                      "warnings, which leave the status alone, as DOCUMENT:LINE: warning: message.\n"
                      "Status: 0 sound, 1 problems found, 2 usage error, unreadable document, or an\n"
                      "export or the summary that cannot be written.\n");
}

void write_usage_hint(std::FILE* out, const char* program)
{
    std::fprintf(out, "Try '%s --help'.\n", program);
}

}  // namespace check
