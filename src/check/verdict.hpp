#pragma once

#include <cstdint>
#include <string>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check {

// What a check comes to, worked out once from the counts: the terminal's
// summary, the page and the exit status all take it from here.
struct Verdict {
    static constexpr int status_sound = 0;
    static constexpr int status_problems = 1;

    std::uint64_t problems = 0;  // errors, and with --strict the warnings too
    std::uint64_t warnings = 0;  // the warnings not counted as problems

    bool sound() const { return problems == 0; }
    int status() const { return sound() ? status_sound : status_problems; }
    // "sound", "1 problem", "3 problems, 2 warnings".
    std::string text() const;
};

// With --strict a warning is a problem too.
Verdict judge(const Diagnostics& diagnostics, bool strict);

}  // namespace check
