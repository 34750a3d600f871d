#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "check/support.hpp"

namespace set_test {

using check_test::RunResult;

// ellipsoid-set run through the shell with `arguments` as they are
// written there, `input` on standard input.
RunResult set(const std::string& arguments, const std::string& input = "");

// A folder of its own for one test, removed with everything in it.
class Folder : public check_test::ScratchFolder {
public:
    explicit Folder(const std::string& name) : ScratchFolder("set_" + name) {}
};

// The bytes of a document with the value of the field `key`, in the first
// block of kind `head` ("constant real", "template connection") whose name
// field reads `name`, given `value` instead: the edit ellipsoid-set should
// make, made on the text as the generator lays it out. Fails the test
// when there is no such field.
std::string with_value(const std::string& text, const std::string& head, const std::string& name,
                       const std::string& key, const std::string& value);

// The shell's quoting of one argument.
std::string quote(const std::string& argument);

// A case of a table is shown by its name in the test output (for the
// tables' own namespaces: using set_test::PrintTo).
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace set_test
