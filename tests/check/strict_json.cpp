/*
 * Reads JSON text into a tree of Json values by recursive descent, and gives tests lookups into
 * that tree that fail the running test, not crash it, on a wrong name, index or type. parse_json
 * makes a Parser for one text; document reads one value through parse_value, which picks a reader
 * by the first byte and is called again by arrays and objects for what they hold. The readers
 * share the position at_ and the reason why_. The first one to return false ends the whole parse:
 * nothing is tried a second way.
 */
#include "strict_json.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace check_test {

const Json& Json::operator[](const std::string& name) const
{
    // EXPECT_TRUE records a failure and carries on, so a reference must still come back. This one
    // is a null value that lives as long as the program, so a chained lookup on it fails again but
    // does not dangle.
    static const Json absent;
    const auto found = members.find(name);
    EXPECT_TRUE(type == Type::object && found != members.end()) << "no member " << name;
    return found == members.end() ? absent : found->second;
}

const Json& Json::operator[](std::size_t index) const
{
    static const Json absent;
    EXPECT_TRUE(type == Type::array && index < items.size()) << "no item " << index;
    return index < items.size() ? items[index] : absent;
}

std::optional<double> Json::real() const
{
    // Null gives nothing without failing the test; a string or a boolean gives nothing and fails
    // it.
    EXPECT_TRUE(type == Type::number || type == Type::null) << "not a number: " << text;
    return type == Type::number ? std::optional<double>(number) : std::nullopt;
}

namespace {

class Parser {
public:
    // Keeps a reference, not a copy: the text must outlive the parser.
    explicit Parser(const std::string& text) : s_(text) {}

    std::optional<Json> document(std::string& error)
    {
        Json value;
        if (!parse_value(value, 0)) {
            // at_ is where reading stopped, counted from 0, which may be past the start of the
            // faulty token: for -x it is 1.
            error = why_ + " at byte " + std::to_string(at_);
            return std::nullopt;
        }
        blanks();
        // Each reader stops where its own value ends, so without this check a text such as "true
        // false" would pass as true.
        if (at_ != s_.size()) {
            error = "text after the value at byte " + std::to_string(at_);
            return std::nullopt;
        }
        return value;
    }

private:
    bool fail(const char* why)
    {
        why_ = why;
        return false;
    }
    void blanks()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
            ++at_;
        }
    }
    // Does not look at what follows the word: in nullx the x is left for the caller to refuse.
    // Near the end of the text compare sees a shorter piece, which then differs from the word.
    bool literal(const char* word)
    {
        const std::string w(word);
        if (s_.compare(at_, w.size(), w) != 0) {
            return fail("not a value");
        }
        at_ += w.size();
        return true;
    }
    // 0x100 lies above every byte value, so the readers can look past the end without a bounds
    // check: the end matches no character and no range.
    unsigned byte(std::size_t k) const { return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0x100; }

    // `v` must be a fresh Json, as the callers pass: the null branch sets nothing, and the false
    // branch leaves `boolean` at its default.
    bool parse_value(Json& v, int depth)
    {
        // Bounds the recursion, and so the stack. The outermost value has depth 0, so a number
        // inside 64 arrays, at depth 64, still parses; inside 65 it is refused.
        if (depth > 64) {
            return fail("nested too deeply");
        }
        blanks();
        if (at_ >= s_.size()) {
            return fail("the text ends before a value");
        }
        switch (s_[at_]) {
        case '{':
            return parse_object(v, depth);
        case '[':
            return parse_array(v, depth);
        case '"':
            v.type = Json::Type::string;
            return parse_string(v.text);
        case 't':
            v.type = Json::Type::boolean, v.boolean = true;
            return literal("true");
        case 'f':
            v.type = Json::Type::boolean;
            return literal("false");
        case 'n':
            return literal("null");
        // Whatever starts no other value lands here and is refused by parse_number, as is the ]
        // after the comma in [1,].
        default:
            return parse_number(v);
        }
    }

    bool parse_object(Json& v, int depth)
    {
        v.type = Json::Type::object;
        ++at_;
        blanks();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            blanks();
            std::string name;
            if (at_ >= s_.size() || s_[at_] != '"' || !parse_string(name)) {
                // A failed parse_string has already set why_, and that reason is kept. An empty
                // why_ means there was no opening quote, as at the } after a trailing comma.
                return why_.empty() ? fail("expected a member's name") : false;
            }
            blanks();
            if (at_ >= s_.size() || s_[at_] != ':') {
                return fail("expected ':'");
            }
            ++at_;
            Json member;
            if (!parse_value(member, depth + 1)) {
                return false;
            }
            if (!v.members.emplace(name, std::move(member)).second) {
                return fail("a member named twice");
            }
            blanks();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool parse_array(Json& v, int depth)
    {
        v.type = Json::Type::array;
        ++at_;
        blanks();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Json item;
            if (!parse_value(item, depth + 1)) {
                return false;
            }
            v.items.push_back(std::move(item));
            blanks();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // Writes code point c as 1 to 4 bytes, with six bits in each byte after the first: 0x20ac
    // gives 0xe2 0x82 0xac. c must not be a surrogate, which parse_string sees to.
    static void append_utf8(std::string& out, unsigned c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    // Reads exactly four digits; on a bad one at_ stays there, so the error points at it.
    bool hex4(unsigned& c)
    {
        c = 0;
        for (int k = 0; k < 4; ++k, ++at_) {
            const unsigned b = byte(at_);
            const unsigned digit = b >= '0' && b <= '9'   ? b - '0'
                                   : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                   : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                                          : 16;
            if (digit == 16) {
                return fail("a \\u escape without four hex digits");
            }
            c = c * 16 + digit;
        }
        return true;
    }

    // One UTF-8 sequence, well formed as RFC 3629 has it.
    bool utf8(std::string& out)
    {
        const unsigned lead = byte(at_);
        // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only code points
        // past U+10FFFF. They get length 0, as does a continuation byte with no lead.
        const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                                   : lead >= 0xe0 && lead <= 0xef ? 3
                                   : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                  : 0;
        // Four leads narrow the range of the second byte: 0xe0 and 0xf0 to keep out overlong
        // forms, 0xed surrogates, 0xf4 code points past U+10FFFF. A sequence cut off by the end of
        // the text fails too, since 0x100 exceeds either `high`.
        const unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
        if (length == 0 || byte(at_ + 1) < low || byte(at_ + 1) > high) {
            return fail("a string that is not valid UTF-8");
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(at_ + k) < 0x80 || byte(at_ + k) > 0xbf) {
                return fail("a string that is not valid UTF-8");
            }
        }
        out.append(s_, at_, length);
        at_ += length;
        return true;
    }

    // Starts on the opening quote, which the callers have checked, and leaves at_ after the
    // closing one.
    bool parse_string(std::string& out)
    {
        ++at_;
        for (;;) {
            const unsigned b = byte(at_);
            if (b == 0x100) {
                return fail("a string not closed");
            }
            if (b == '"') {
                ++at_;
                return true;
            }
            if (b < 0x20) {
                return fail("a control byte in a string");
            }
            if (b >= 0x80) {
                if (!utf8(out)) {
                    return false;
                }
                continue;
            }
            ++at_;
            if (b != '\\') {
                out += static_cast<char>(b);
                continue;
            }
            const unsigned e = byte(at_++);
            const char* simple = "\"\\/bfnrt";
            const char* meant = "\"\\/\b\f\n\r\t";
            // The two strings match by position: n is at index 5 of `simple`, where `meant` has
            // the line feed. strchr converts its argument to char and also finds the terminating
            // zero, so without the tests on e the end of the text (0x100) and a zero byte would
            // pass as escapes.
            if (const char* found = e < 0x80 ? std::strchr(simple, static_cast<int>(e)) : nullptr;
                found != nullptr && e != 0) {
                out += meant[found - simple];
                continue;
            }
            if (e != 'u') {
                return fail("an unknown escape");
            }
            unsigned c = 0;
            if (!hex4(c)) {
                return false;
            }
            if (c >= 0xdc00 && c <= 0xdfff) {
                return fail("a low surrogate alone");
            }
            if (c >= 0xd800 && c <= 0xdbff) {
                unsigned low = 0;
                if (byte(at_) != '\\' || byte(at_ + 1) != 'u') {
                    return fail("a high surrogate alone");
                }
                at_ += 2;
                if (!hex4(low) || low < 0xdc00 || low > 0xdfff) {
                    return fail("a high surrogate alone");
                }
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            }
            append_utf8(out, c);
        }
    }

    bool parse_number(Json& v)
    {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (byte(at_) >= '0' && byte(at_) <= '9') {
                ++at_;
            }
            return at_ - from;
        };
        if (byte(at_) == '-') {
            ++at_;
        }
        // No digit is taken after a leading 0: in [01] the array then finds a 1 where it needs a
        // comma or a bracket.
        if (byte(at_) == '0') {
            ++at_;
        } else if (digits() == 0) {
            return fail("not a value");
        }
        if (byte(at_) == '.') {
            ++at_;
            if (digits() == 0) {
                return fail("a number without digits after '.'");
            }
        }
        if (byte(at_) == 'e' || byte(at_) == 'E') {
            ++at_;
            if (byte(at_) == '+' || byte(at_) == '-') {
                ++at_;
            }
            if (digits() == 0) {
                return fail("an exponent without digits");
            }
        }
        v.type = Json::Type::number;
        v.text = s_.substr(start, at_ - start);
        // strtod gets only the piece checked above, so the forms it knows beyond JSON, such as
        // hexadecimal or inf, do not reach it.
        v.number = std::strtod(v.text.c_str(), nullptr);
        return true;
    }

    const std::string& s_;
    std::size_t at_ = 0;
    // Empty until a reader fails; parse_object relies on that.
    std::string why_;
};

}  // namespace

std::optional<Json> parse_json(const std::string& text, std::string& error)
{
    return Parser(text).document(error);
}

}  // namespace check_test
