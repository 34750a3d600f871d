#pragma once

#include <string>
#include <string_view>

#include "check/model/value.hpp"

namespace set {

// One NAME=VALUE of the command line, read but not yet looked up in the
// document.
struct Assignment {
    std::string text;                       // as given
    std::string name;                       // without its quotes
    bool quoted = false;                    // "NAME": a constant's full name and nothing else
    std::string value;                      // in the document's syntax
    check::Type type = check::Type::error;  // of the value, as it parses
};

// Reads NAME=VALUE: a name, quoted or not, up to its first '=' (a quoted
// name may hold one), and a value that parses as one expression of the
// language with nothing after it, no comment (which would hide the
// field's closing brace) and no object{this}. Gives what is wrong with it,
// or an empty text.
std::string read_assignment(std::string_view text, Assignment& out);

// True for an operand that is a NAME=VALUE, not a document.
bool is_assignment(std::string_view operand);

}  // namespace set
