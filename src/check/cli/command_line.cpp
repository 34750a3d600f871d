#include "check/cli/command_line.hpp"

#include <string_view>

#include "check/export/export_table.hpp"

namespace check {

namespace {

CommandLine usage_error(CommandLine line, std::string error)
{
    line.action = CommandLine::Action::usage_error;
    line.error = std::move(error);
    return line;
}

// The row of the export table whose flag `arg` is, or -1.
int export_row(std::string_view arg)
{
    const auto kinds = export_kinds();
    for (std::size_t row = 0; row < kinds.size(); ++row) {
        if (kinds[row].flag == arg) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine line;
    line.exports.resize(export_kinds().size());
    bool have_document = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (arg == "--strict") {
            line.strict = true;
            continue;
        }
        if (const int row = export_row(arg); row >= 0) {
            if (i + 1 >= argc) {
                return usage_error(std::move(line), std::string(arg) + " needs a file name");
            }
            line.exports[static_cast<std::size_t>(row)] = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            return usage_error(std::move(line), "unknown option " + std::string(arg));
        }
        if (have_document) {
            return usage_error(std::move(line), "only one document at a time");
        }
        line.document = arg;
        have_document = true;
    }
    return line;
}

void write_usage(std::FILE* out, const char* program)
{
    std::fprintf(out, "usage: %s", program);
    for (const ExportKind& kind : export_kinds()) {
        std::fprintf(out, " [%.*s FILE]", static_cast<int>(kind.flag.size()), kind.flag.data());
    }
    std::fprintf(out, " [--strict] [DOCUMENT]\n"
                      "Reads a scene document written by ellipsoid-gen (or edited since), checks\n"
                      "its syntax, names, values, springs, triangles and surface, and prints a\n"
                      "summary. DOCUMENT absent or - reads standard input.\n");
    for (const ExportKind& kind : export_kinds()) {
        const std::string option = std::string(kind.flag) + " FILE";
        std::fprintf(out, "  %-11s  %.*s\n", option.c_str(), static_cast<int>(kind.help.size()), kind.help.data());
    }
    std::fprintf(out, "  --strict     count every warning as a problem (status 1)\n"
                      "  --help       print this text\n"
                      "  --version    print the program's name and version\n"
                      "An export never overwrites the document, two exports never share a file,\n"
                      "and a file is written whole or not at all.\n"
                      "Problems go to standard error as DOCUMENT:LINE: error: message, and\n"
                      "warnings, which leave the status alone, as DOCUMENT:LINE: warning: message.\n"
                      "Status: 0 sound, 1 problems found, 2 usage error, unreadable document, or an\n"
                      "export or the summary that cannot be written.\n");
}

}  // namespace check
