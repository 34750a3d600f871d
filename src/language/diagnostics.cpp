#include "language/diagnostics.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace language {

Diagnostics::Diagnostics(std::string document_name, std::FILE* out, std::uint64_t limit)
    : name_(std::move(document_name)), out_(out), limit_(limit)
{
}

void Diagnostics::emit(Diag id, std::uint64_t line, std::string_view message, Subject subject)
{
#ifdef LANGUAGE_SILENCED_DIAGNOSTIC
    // A build for finding untested checks switches one diagnostic off.
    if (static_cast<int>(id) == LANGUAGE_SILENCED_DIAGNOSTIC) {
        return;
    }
#endif

    if (holding_) {
        held_.push_back({id, line, std::string(message), subject});
        return;
    }
    const Severity severity = row_of(id).severity;
    ++(severity == Severity::error ? errors_ : warnings_);
    ++shown_;
    const bool within = shown_ <= limit_;
    const bool write = out_ != nullptr && within;
    const bool keep = keep_ && records_.size() < record_limit;
    if (!write && !keep) {
        return;
    }
    std::string text = name_;
    text += ':';
    text += std::to_string(line);
    text += severity == Severity::error ? ": error: " : ": warning: ";
    text += message;
    if (write) {
        // The terminal is shown the document's name and the message as
        // visible() shows them; the records keep the text as it is, for
        // each export to write as it writes text.
        const std::string shown = visible(text) + '\n';
        std::fwrite(shown.data(), 1, shown.size(), out_);
    }
    if (keep) {
        records_.push_back({line, id, severity, subject, within, false, std::move(text)});
    }
}

void Diagnostics::replay_to(Diagnostics& other)
{
    replay_to(other, 0, [](std::size_t) { return true; });
}

std::string fill(std::string_view format, std::initializer_list<std::string_view> values)
{
    // Inserted values are not searched again, so a "{}" inside a name stays as it is. Holes left
    // when the values run out are copied unchanged.
    std::string text;
    text.reserve(format.size() + 32 * values.size());
    const std::string_view* value = values.begin();
    for (std::size_t at = 0;;) {
        const std::size_t hole = format.find("{}", at);
        if (hole == std::string_view::npos || value == values.end()) {
            text.append(format.substr(at));
            return text;
        }
        text.append(format.substr(at, hole - at));
        text.append(*value++);
        at = hole + 2;
    }
}

void Diagnostics::tie_since(std::size_t mark, Subject subject)
{
    for (std::size_t i = mark; i < records_.size(); ++i) {
        // A subject given at the report wins over the block's.
        if (records_[i].subject.kind == SubjectKind::none && !records_[i].about_text) {
            records_[i].subject = subject;
        }
    }
}

std::string Diagnostics::overflow_line() const
{
    if (shown_ <= limit_) {
        return {};
    }
    return name_ + ": " + std::to_string(shown_ - limit_) + " more " + (warnings_ == 0 ? "errors" : "problems") +
           " not shown";
}

void Diagnostics::finish()
{
    if (out_ == nullptr) {
        return;
    }
    const std::string overflow = overflow_line();
    if (!overflow.empty()) {
        std::fprintf(out_, "%s\n", visible(overflow).c_str());
    }
    std::fflush(out_);
}

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes` and the
// character it encodes, or 0 where it is not one (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a value
// beyond U+10FFFF).
std::size_t utf8_sequence(std::string_view bytes, char32_t& character)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        character = lead & 0x1fU;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        character = lead & 0x0fU;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        character = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xc0U) != 0x80) {
            return 0;
        }
        character = (character << 6U) | (byte(k) & 0x3fU);
    }
    const bool surrogate = character >= 0xd800 && character <= 0xdfff;
    return character < least || surrogate || character > 0x10ffff ? 0 : length;
}

// Characters that a terminal acts on, or that turn or hide the text
// around them: the C1 controls, the bidirectional marks, embeddings,
// overrides and isolates, and the line and paragraph separators.
bool acts_on_text(char32_t c)
{
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

void append_escape(std::string& text, const char* form, unsigned value)
{
    char escape[16];
    std::snprintf(escape, sizeof escape, form, value);
    text += escape;
}

}  // namespace

std::string visible(std::string_view name)
{
    std::string text;
    text.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            text += name[at++];
            continue;
        }
        char32_t character = 0;
        const std::size_t length = byte < 0x80 ? 0 : utf8_sequence(name.substr(at), character);
        if (length == 0) {
            append_escape(text, "\\x%02x", byte);
            ++at;
        } else if (acts_on_text(character)) {
            append_escape(text, "\\u%04x", static_cast<unsigned>(character));
            at += length;
        } else {
            text.append(name.substr(at, length));
            at += length;
        }
    }
    return text;
}

std::string quoted(std::string_view name)
{
    return '"' + visible(name) + '"';
}

std::string reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

std::string brief(double x)
{
    if (!std::isfinite(x)) {
        return "out of range";  // no figure is shown that is not a number
    }
    if (x == 0.0) {
        x = 0.0;  // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

std::string brief_at_most(double x, int least_digits)
{
    if (!std::isfinite(x) || x == 0.0) {
        return brief(x);
    }
    char text[64];
    // The printed text is read back, because it is the figure shown that must not exceed x. For
    // 1.2345678 six digits give 1.23457, which is above, so one unit of 0.00001 is taken off and
    // 1.23456 is returned. A negative x that rounds away from zero already passes the first test.
    for (int digits = least_digits; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        const double shown = std::strtod(text, nullptr);
        if (shown <= x) {
            return text;
        }
        // Rounded up: one unit of the last digit less, a digit of x's own
        // (0.0099999 to three digits is 0.00999, not 0.0099).
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (digits - 1));
        std::snprintf(text, sizeof text, "%.*g", digits, shown - unit);
        if (std::strtod(text, nullptr) <= x) {
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

std::string brief_apart(double x, double other)
{
    char text[64], other_text[64];
    // 1.0000001 against 1 prints as "1" for both until eight digits. Seventeen digits separate any
    // two different finite doubles, so the loop runs out only for NaN.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        std::snprintf(other_text, sizeof other_text, "%.*g", digits, other);
        if (std::strcmp(text, other_text) != 0 || x == other) {
            return digits == 6 ? brief(x) : std::string(text);
        }
    }
    return brief(x);
}

}  // namespace language
