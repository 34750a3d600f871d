/*
 * Runs ellipsoid-set through a shell and builds the text its edit should produce, so a test can
 * compare the two. The expected text comes from plain string searches that rely on the generator's
 * exact tabs and line breaks, with no parser involved.
 */
#include "set/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace set_test {

RunResult set(const std::string& arguments, const std::string& input)
{
    return check_test::run(quote(ELLIPSOID_SET_PATH) + " " + arguments, input);
}

std::string with_value(const std::string& text, const std::string& head, const std::string& name,
                       const std::string& key, const std::string& value)
{
    const std::string open_block = "\n" + head + "\n{\n", name_line = "\tname\t\t{ \"" + name + "\" }\n";
    for (std::size_t begin = text.find(open_block); begin != std::string::npos;
         begin = text.find(open_block, begin + 1)) {
        const std::size_t end = text.find("\n}\n", begin);
        const std::size_t named = text.find(name_line, begin);
        // A name line beyond this block's closing brace belongs to a later block, so the search
        // moves to the next head.
        if (named > end) {
            continue;
        }
        // The field's line: KEY, tabs, "{ VALUE }" to its line's end.
        const std::size_t field = text.find("\n\t" + key + "\t", begin);
        EXPECT_LT(field, end) << head << " " << name << " has no " << key;
        if (field >= end) {
            return text;
        }
        // Searching back from the line's end replaces a value that itself contains " }" whole.
        const std::size_t open = text.find("{ ", field) + 2;
        const std::size_t close = text.rfind(" }", text.find('\n', open));
        return text.substr(0, open) + value + text.substr(close);
    }
    ADD_FAILURE() << "no " << head << " " << name;
    return text;
}

std::string quote(const std::string& argument)
{
    std::string quoted = "'";
    for (const char c : argument) {
        // Nothing can be escaped inside single quotes, so it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace set_test
