#pragma once

#include <string>

#include "check/report.hpp"

namespace check {

// The report as one JSON object, for scripts: the schema's version, the
// verdict, the counts of the document and of each body, the figures of
// both, the time step and the problems with their lines, severities,
// catalogue ids and messages (those the diagnostics kept: keep_records).
// A figure that is not known is null. Every string is valid UTF-8: a byte
// that is not is given as U+FFFD.
std::string json_summary(const Report& report);

// The object of a run that could not check its document (status 2): the
// document's name, a verdict of none and the reason.
std::string json_failure(const std::string& document, const std::string& reason);

}  // namespace check
