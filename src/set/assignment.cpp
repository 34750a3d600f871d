/*
 * Turns one NAME=VALUE operand into an Assignment, or into a message that says what is wrong; an
 * empty message means success. read_assignment splits the text at the '=' after the name and
 * checks the name, then parse_value tries the value alone with the expression parser, against an
 * empty model. No document is consulted, so whether the name exists is not decided here.
 */
#include "set/assignment.hpp"

#include "check/model/model.hpp"
#include "check/read/expression_parser.hpp"
#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"

namespace set {

namespace {

// The message of the first diagnostic kept, without its place.
std::string first_message(const language::Diagnostics& diagnostics)
{
    if (diagnostics.records().empty()) {
        return "it does not parse";
    }
    const std::string& text = diagnostics.records().front().text;
    const std::string_view mark = ": error: ";
    // A record such as "3: error: bad number" gives "bad number"; a record without the mark is
    // given whole.
    const std::size_t at = text.find(mark);
    return at == std::string::npos ? text : text.substr(at + mark.size());
}

// True when the value holds a '#' outside its quoted names: a comment.
bool holds_comment(std::string_view value)
{
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' || c == '\r') {
            // A line end closes an open quote, so an unclosed name cannot hide a '#' on the next
            // line.
            quoted = false;
        } else if (c == '#' && !quoted) {
            return true;
        }
    }
    return false;
}

// Parses the value as one expression; gives what is wrong, or an empty text.
std::string parse_value(const std::string& value, check::Type& type)
{
    if (value.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        return "gives no value";
    }
    if (holds_comment(value)) {
        return "holds a comment (#), which would hide the closing brace of its field";
    }
    language::Diagnostics diagnostics("", nullptr);
    diagnostics.keep_records();
    language::MemorySource source(value);
    check::Model scratch;
    language::TokenStream tokens(source, diagnostics, 1);
    check::ExpressionParser parser(tokens, diagnostics, scratch);
    check::Program program;
    const bool parsed = parser.parse(program, false);
    if (!parsed || diagnostics.count() != 0 || program.type() == check::Type::error) {
        return "the value does not parse: " + first_message(diagnostics);
    }
    // The parser stops after one expression: in "2 }" the brace is left over, and in a document it
    // would close the field early.
    if (!tokens.peek().is(language::Tok::end)) {
        return "the value has more after its expression: " + language::describe(tokens.peek());
    }
    type = program.type();
    return {};
}

}  // namespace

bool is_assignment(std::string_view operand)
{
    return operand.find('=') != std::string_view::npos;
}

std::string read_assignment(std::string_view text, Assignment& out)
{
    out = Assignment{};
    out.text = text;
    std::size_t equals = 0;
    if (text.starts_with('"')) {
        // With "a=b"=2 the closing quote is at 4, so the name is a=b and the value starts after
        // the '=' at 5.
        const std::size_t close = text.find('"', 1);
        if (close == std::string_view::npos) {
            return "the quoted name is not closed";
        }
        if (close + 1 >= text.size() || text[close + 1] != '=') {
            return "expected = after the quoted name";
        }
        out.name = text.substr(1, close - 1);
        out.quoted = true;
        equals = close + 1;
    } else {
        // Needs an '=' in the text, which is_assignment tests: from npos, the equals + 1 below
        // would wrap to 0 and make the whole text the value.
        equals = text.find('=');
        out.name = text.substr(0, equals);
    }
    if (out.name.empty()) {
        return "gives no name before =";
    }
    if (out.name.find_first_of("\"\r\n") != std::string::npos) {
        return "no name holds a double quote or a line end";
    }
    out.value = text.substr(equals + 1);
    return parse_value(out.value, out.type);
}

}  // namespace set
