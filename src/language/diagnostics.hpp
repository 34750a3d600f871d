#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "language/catalogue.hpp"

namespace language {

// What a diagnostic is about, for the exports that point at it.
enum class SubjectKind : std::uint8_t { none, mass, spring, triangle, constant };
struct Subject {
    SubjectKind kind = SubjectKind::none;
    std::uint64_t index = 0;  // object id, spring ordinal, triangle index or line of the constant
};

// A constant as a subject: by its line.
inline Subject constant_subject(std::uint64_t line)
{
    return {SubjectKind::constant, line};
}

struct DiagnosticRecord {
    std::uint64_t line = 0;
    Diag id{};
    Severity severity = Severity::error;
    Subject subject;
    bool shown = true;        // within the limit: written to the terminal
    bool about_text = false;  // a problem of the text itself, which no block takes as its element's
    std::string text;         // the whole line as written, without its line feed
};

// Collects the problems found in one document. The first `limit` are written
// as they are found, one a line, in the compiler form
// "DOCUMENT:LINE: error: message" (or "warning:"), as visible() shows
// them; the rest are only counted, and finish() writes how many were left
// out.
class Diagnostics {
public:
    static constexpr std::uint64_t default_limit = 100;
    static constexpr std::size_t record_limit = 10000;

    // `out` may be null: then nothing is written and the problems are only
    // counted (the fuzz target uses this).
    Diagnostics(std::string document_name, std::FILE* out, std::uint64_t limit = default_limit);

    // Reports diagnostic `id` at `line`, its message filled with `values`
    // in order; about `subject` when one is given first.
    template <Diag id, typename... Values>
    void report(std::uint64_t line, const Values&... values);
    template <Diag id, typename... Values>
    void report(Subject subject, std::uint64_t line, const Values&... values);
    // Reports a message made earlier with message<id>(), where it was found.
    void emit(Diag id, std::uint64_t line, std::string_view message, Subject subject = {});
    // A problem of the text itself, as the lexer finds it: no block ties it
    // to its element, so that where the text was cut into pieces, and so
    // when the problem came out, changes nothing.
    void emit_about_text(Diag id, std::uint64_t line, std::string_view message)
    {
        const std::size_t before = records_.size();
        emit(id, line, message);
        if (records_.size() > before) {
            records_.back().about_text = true;
        }
    }

    // True when a diagnostic reported now is written, kept or held; when
    // not, it is only counted, and its message need not be made.
    bool wants_message() const
    {
        return holding_ || (keep_ && records_.size() < record_limit) || (out_ != nullptr && shown_ < limit_);
    }

    // Writes the count of the problems beyond the limit, if there were any.
    void finish();

    std::uint64_t count() const { return errors_; }  // errors
    std::uint64_t warnings() const { return warnings_; }
    const std::string& document_name() const { return name_; }

    // Keeps the first record_limit diagnostics for the exports, those
    // beyond the limit too.
    void keep_records() { keep_ = true; }
    const std::vector<DiagnosticRecord>& records() const { return records_; }
    // Ties the records kept since `mark` (a records().size() taken before)
    // that are about nothing to `subject`: for a reader that learns what a
    // block defines only at its end.
    void tie_records(std::size_t mark, Subject subject)
    {
        if (records_.size() > mark) {
            tie_since(mark, subject);
        }
    }
    // The line finish() writes of the problems beyond the limit, or an
    // empty text when there are none.
    std::string overflow_line() const;

    // From now on every diagnostic is held, neither written nor counted,
    // for a check that runs ahead of its turn; replay_to() gives the held
    // ones to another collector in the order they were made.
    void hold() { holding_ = true; }
    void replay_to(Diagnostics& other);
    std::size_t held() const { return held_.size(); }
    // Gives the held diagnostics from `from` on to `other`, those for which
    // `keep(index)` is true, and forgets them all.
    template <typename Keep>
    void replay_to(Diagnostics& other, std::size_t from, const Keep& keep)
    {
        for (std::size_t k = from; k < held_.size(); ++k) {
            if (keep(k)) {
                other.emit(held_[k].id, held_[k].line, held_[k].message, held_[k].subject);
            }
        }
        held_.resize(from);
    }

private:
    void tie_since(std::size_t mark, Subject subject);

    std::string name_;
    std::FILE* out_;
    std::uint64_t limit_;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
    std::uint64_t shown_ = 0;
    bool keep_ = false;
    std::vector<DiagnosticRecord> records_;
    struct Held {
        Diag id;
        std::uint64_t line;
        std::string message;
        Subject subject;
    };
    bool holding_ = false;
    std::vector<Held> held_;
};

// A value as a message shows it. Numbers are given as text by the caller
// (brief() and the like), so that each message chooses its digits.
inline std::string_view message_text(const std::string& text)
{
    return text;
}
inline std::string_view message_text(std::string_view text)
{
    return text;
}
inline std::string_view message_text(const char* text)
{
    return text;
}
template <typename Integer>
requires std::is_integral_v<Integer> std::string message_text(Integer value)
{
    return std::to_string(value);
}

// `format` with each "{}" replaced by the next of `values`.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values);

// The message of diagnostic `id` with its values filled in.
template <Diag id, typename... Values>
std::string message(const Values&... values)
{
    static_assert(holes(row_of(id).format) == sizeof...(Values), "a diagnostic takes one value for each {}");
    return fill(row_of(id).format, {std::string_view(message_text(values))...});
}

template <Diag id, typename... Values>
void Diagnostics::report(std::uint64_t line, const Values&... values)
{
    emit(id, line, wants_message() ? message<id>(values...) : std::string());
}

template <Diag id, typename... Values>
void Diagnostics::report(Subject subject, std::uint64_t line, const Values&... values)
{
    emit(id, line, wants_message() ? message<id>(values...) : std::string(), subject);
}

// A name from a document, or a file name, as a message shows it on a
// terminal: every byte that would act on the terminal or hide what the
// name holds is written as an escape. A control byte (C0 and DEL) and a
// byte that is not part of valid UTF-8 are shown as \xHH; a valid
// character that controls the terminal or the direction of the text (the
// C1 controls, the bidirectional marks and overrides, the line and
// paragraph separators) as \uHHHH. Anything else is as it is, a
// backslash too, so that a text shown once is shown again unchanged.
std::string visible(std::string_view name);

// Quotes a name for a message: "ball 0_1" with its double quotes, its
// bytes as visible() shows them.
std::string quoted(std::string_view name);

// A number written briefly: up to six significant digits, no trailing
// zeros; "out of range" for a value that is not finite.
std::string brief(double x);

// The number of brief() digits (or `least_digits`), or more, that is not above
// x: a limit given as advice that, followed, keeps within the limit.
std::string brief_at_most(double x, int least_digits = 6);

// x with as many digits as it takes to tell it from `other`, six at least:
// a comparison that never reads "a is above a".
std::string brief_apart(double x, double other);

// The system's words for an errno, as a message ends with them; EIO's when
// the cause is not known.
std::string reason(int error);

}  // namespace language
