/*
 * Turns the program's arguments into a CommandLine and prints the usage text. A constant table
 * describes the options; the parser looks each argument up in it, takes a value where the row asks
 * for one, and sorts what is left into the document and the assignments. Rules between options are
 * checked only after the loop, since options may come in any order. Errors are returned as an
 * action with a message, not printed here. Assignments are kept as text: they are told apart from
 * documents here, but not read.
 */
#include "set/command_line.hpp"

#include <array>
#include <string_view>

#include "language/vocabulary.hpp"
#include "set/assignment.hpp"

namespace set {

namespace {

// A new option needs an enumerator, a table row with the array's count raised, a case in the
// parser's switch and a line in the usage text, which is written by hand.
enum class Option { in_place, output, fit, rename, help, version };

struct OptionRow {
    Option option;
    std::string_view long_name;
    char short_name;         // 0 for none
    // Serves twice: it marks the option as taking a value, and it ends the message when that is
    // missing, as in "-o needs a file name".
    const char* value_name;  // null for an option that takes no value
};

constexpr std::array<OptionRow, 6> options = {{
    {Option::in_place, "--in-place", 'i', nullptr},
    {Option::output, "--output", 'o', "a file name"},
    {Option::fit, "--fit", 0, nullptr},
    {Option::rename, "--rename", 0, "a name"},
    {Option::help, "--help", 'h', nullptr},
    {Option::version, "--version", 0, nullptr},
}};

// Takes over the line as read so far and marks it; whatever was parsed before the error stays in
// it, so callers must look at action first.
CommandLine usage_error(CommandLine line, std::string error)
{
    line.action = CommandLine::Action::usage_error;
    line.error = std::move(error);
    return line;
}

// Only the whole name matches, dashes included; abbreviations such as --out are not found.
const OptionRow* find_long(std::string_view name)
{
    for (const OptionRow& row : options) {
        if (row.long_name == name) {
            return &row;
        }
    }
    return nullptr;
}

const OptionRow* find_short(char name)
{
    for (const OptionRow& row : options) {
        // A row with 0 has no short form, so it must not match whatever name is asked for.
        if (row.short_name != 0 && row.short_name == name) {
            return &row;
        }
    }
    return nullptr;
}

// The fields of a template kind that NAME may set, after `lead`, wrapped
// at 80 columns under the usage's second column.
std::string template_fields(language::Block block, const std::string& lead)
{
    // The column is where the leads and the usage's other descriptions start, so the three must
    // change together.
    constexpr std::size_t column = 26, width = 80;
    std::string text = lead;
    std::size_t line = text.size();
    bool first = true;
    for (const language::FieldSchema& f : language::schema_of(block).fields) {
        if (f.shape == language::Shape::name) {
            continue;
        }
        std::string word = (first ? " " : ", ") + std::string(language::text_of(f.key));
        first = false;
        // The 1 keeps room for the comma that ends a wrapped line: at 74 columns ", air" makes 80
        // and stays, at 75 it makes 81 and wraps.
        if (line + word.size() + 1 > width) {
            text += ",\n" + std::string(column, ' ');
            line = column;
            // The comma already stands at the end of the line before, so the word's own ", " goes.
            word.erase(0, 2);
        }
        text += word;
        line += word.size();
    }
    return text + "\n";
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine line;
    // One flag for each table row, so -o and --output count as the same option.
    std::array<bool, options.size()> given{};
    bool have_document = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const OptionRow* row = nullptr;
        std::string_view spelt = arg;  // as the messages name it
        std::optional<std::string> value;
        // Must come before the long options, where a bare -- would be looked up and refused. A
        // second -- is an ordinary operand.
        if (!options_end && arg == "--") {
            options_end = true;
            continue;
        }
        if (!options_end && arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            spelt = arg.substr(0, equals);
            row = find_long(spelt);
            if (row == nullptr) {
                return usage_error(std::move(line), "unknown option " + std::string(spelt));
            }
            // --output= gives an empty value, which still counts as given, so the next argument is
            // not taken for it.
            if (equals != std::string_view::npos) {
                if (row->value_name == nullptr) {
                    return usage_error(std::move(line), std::string(spelt) + " takes no value");
                }
                value = std::string(arg.substr(equals + 1));
            }
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            // A lone - is too short to get here and goes on as an operand, the name of standard
            // input.
            spelt = arg.substr(0, 2);
            row = find_short(arg[1]);
            // Letters after a short option can only be its value: -oFILE is read, but -ih is
            // refused, as flags cannot be joined.
            if (row == nullptr || (arg.size() > 2 && row->value_name == nullptr)) {
                return usage_error(std::move(line), "unknown option " + std::string(arg));
            }
            if (arg.size() > 2) {
                value = std::string(arg.substr(2));
            }
        }
        if (row == nullptr) {
            // After --, the operands are taken by position: the document
            // first, where none is given before, then NAME=VALUE.
            const bool document_here = options_end ? !have_document : !is_assignment(arg);
            // Before --, the form alone decides. After it, the first operand is the document even
            // if it reads a=b, where none was given; later ones must be assignments, and any other
            // ends in the error below.
            if (!document_here && (!options_end || is_assignment(arg))) {
                line.assignments.emplace_back(arg);
            } else if (have_document) {
                return usage_error(std::move(line), "only one document at a time");
            } else {
                line.document = arg;
                have_document = true;
            }
            continue;
        }
        // Help and version end the parsing at once: later arguments are not looked at and the
        // checks after the loop do not apply, but an error in an earlier argument has already won.
        if (row->option == Option::help) {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (row->option == Option::version) {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (row->value_name != nullptr && !value) {
            if (i + 1 >= argc) {
                return usage_error(std::move(line), std::string(spelt) + " needs " + row->value_name);
            }
            // The next argument is taken whatever it looks like, so -o --fit names a file --fit;
            // advancing i keeps it from being read again.
            value = argv[++i];
        }
        // The row points into the table, so its distance from the start is its index, whatever the
        // enumerators' order.
        auto& seen = given[static_cast<std::size_t>(row - options.data())];
        if (seen) {
            return usage_error(std::move(line), std::string(row->long_name) + " is given twice");
        }
        seen = true;
        switch (row->option) {
        case Option::in_place:
            line.in_place = true;
            break;
        case Option::output:
            // A value is present here, since a row with a value name has passed the check above.
            line.output = *value;
            break;
        case Option::fit:
            line.fit = true;
            break;
        case Option::rename:
            line.rename = *value;
            break;
        case Option::help:
        case Option::version:
            break;
        }
    }
    if (line.in_place && line.output) {
        return usage_error(std::move(line), "-i and -o do not go together: -i writes the document itself");
    }
    // The document starts out as -, so this catches both an absent document and an explicit -.
    if (line.in_place && line.document == "-") {
        return usage_error(std::move(line), "-i needs a document file: standard input cannot be edited in place");
    }
    // A rename counts by being given, even with empty text; what it holds is not checked here.
    if (line.assignments.empty() && !line.fit && !line.rename) {
        return usage_error(std::move(line), "nothing to set: give NAME=VALUE, --fit or --rename");
    }
    return line;
}

void write_usage(std::FILE* out, const char* program)
{
    // The arguments fill the conversions in order: the program's name twice, then the two field
    // lists, whose temporary strings last until the call returns.
    std::fprintf(
        out,
        "usage: %s [-i | -o FILE] [--fit] [--rename [BODY:]NEW] [DOCUMENT] [NAME=VALUE]...\n"
        "       %s --help | --version\n"
        "Sets values of a scene document written by ellipsoid-gen (or edited since) and\n"
        "writes it with every other byte as it was. VALUE is written in the document's\n"
        "own syntax: 2, vector { 0, 5, 0 }, constant real{\"ball width\"} * 2.\n"
        "DOCUMENT absent or - reads standard input. NAME is one of:\n"
        "  dt, air                 a setting\n"
        "  \"ball width\"            a constant by its full name, quoted or not\n"
        "  width                   the constant \"P width\" of the body P that has one\n"
        "  ball:width              the constant \"ball width\"\n"
        "%s%s"
        "  ball:object.FIELD       in a scene of several bodies: the template \"ball\"'s\n"
        "  -i, --in-place          edit DOCUMENT itself\n"
        "  -o, --output FILE       write the result to FILE, never the document itself\n"
        "  --fit                   set every object template's radius to the largest that\n"
        "                          fits the shortest spring, and dt to 0.9 of the longest\n"
        "                          stable step, both rounded down to 3 digits\n"
        "  --rename [BODY:]NEW     give the body (BODY in a scene) the prefix NEW in\n"
        "                          every name and reference\n"
        "  --help                  print this text\n"
        "  --version               print the program's name and version\n"
        "-- ends the options: the first operand after it is the document (where none\n"
        "stands before it), the others NAME=VALUE.\n"
        "The result goes to standard output, or with -i or -o to a file written whole\n"
        "or not at all. It is checked as ellipsoid-check checks it: nothing is written\n"
        "when it has errors that the document does not have.\n"
        "Status: 0 written, 1 refused (an unknown name, a value that does not parse,\n"
        "errors the result would have), 2 usage error, or a file that cannot be read or\n"
        "written.\n",
        program, program,
        template_fields(language::Block::template_object, "  object.FIELD            the object template's").c_str(),
        template_fields(language::Block::template_connection, "  connection.FIELD        the connection "
                                                              "template's")
            .c_str());
}

}  // namespace set
