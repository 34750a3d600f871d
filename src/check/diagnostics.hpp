#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// One problem's line, without its newline; `line` is the document line it
// is about, 0 for the closing count. `shown`: written, within the limit.
struct DiagnosticLine {
    std::uint32_t line = 0;
    std::string text;
    bool shown = true;
};

// Collects the problems found in one document. The first `limit` are written
// as they are found, one a line, in the compiler form
// "DOCUMENT:LINE: error: message"; the rest are only counted, and
// finish() writes how many were left out.
class Diagnostics {
public:
    static constexpr std::uint64_t default_limit = 100;

    // `out` may be null: then nothing is written and the problems are only
    // counted (the fuzz target uses this).
    Diagnostics(std::string document_name, std::FILE* out, std::uint64_t limit = default_limit);

    void error(std::uint32_t line, std::string_view message);

    // Writes the count of the problems beyond the limit, if there were any.
    void finish();

    // Keeps every problem's line from now on in `lines` (null: none), those
    // beyond the limit too, and the closing count that finish() writes.
    void collect(std::vector<DiagnosticLine>* lines) { collected_ = lines; }

    std::uint64_t count() const { return count_; }
    const std::string& document_name() const { return name_; }

private:
    std::string name_;
    std::FILE* out_;
    std::uint64_t limit_;
    std::uint64_t count_ = 0;
    std::vector<DiagnosticLine>* collected_ = nullptr;

    void write(std::uint32_t line, std::string text, bool shown);
};

// Quotes a name for a message: "ball 0_1" with its double quotes.
std::string quoted(std::string_view name);

}  // namespace check
