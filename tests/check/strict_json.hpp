#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace check_test {

// A JSON value as RFC 8259 gives it, read by a parser that refuses
// anything else: what a script's parser would refuse is refused here too.
struct Json {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // a string's UTF-8, or a number as written
    std::vector<Json> items;
    std::map<std::string, Json> members;

    bool is_null() const { return type == Type::null; }
    // The member `name` of an object; fails the test when it is absent.
    const Json& operator[](const std::string& name) const;
    const Json& operator[](std::size_t index) const;
    // A number, or nothing for null.
    std::optional<double> real() const;
};

// Parses `text` as one JSON value with nothing but blanks after it; gives
// nothing, with why in `error`, when it is not JSON: a string that is not
// valid UTF-8 or holds a control byte, a number JSON does not write, a
// member named twice, a trailing comma...
std::optional<Json> parse_json(const std::string& text, std::string& error);

}  // namespace check_test
