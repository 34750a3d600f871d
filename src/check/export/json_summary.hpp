#pragma once

#include <string>

#include "check/checker.hpp"
#include "check/front_end.hpp"
#include "check/verdict.hpp"
#include "language/diagnostics.hpp"

namespace check {

// The summary as one JSON object, for scripts: the verdict, the counts of
// the document and of each body, the figures, the time step and the
// problems with their lines, severities, catalogue ids and messages (those
// the diagnostics kept: keep_records). A figure that is not known is null.
std::string json_summary(const CheckResult& result, const Diagnostics& diagnostics, const std::string& document_name,
                         const Verdict& verdict);

}  // namespace check
