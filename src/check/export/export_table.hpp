#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "check/checker.hpp"

namespace check {

// One way of writing a checked document to a file, chosen on the command
// line by its flag: `--obj FILE`. A new export is one row of the table.
struct ExportKind {
    std::string_view flag;
    std::string_view help;  // what the file holds, for the usage text
    void (*write)(const CheckResult& result, std::ostream& out);
};

std::span<const ExportKind> export_kinds();

// Why no export can be written of a checked document, or empty when they
// can: an export shows the body's positions, and they must all be known.
std::string export_refusal(const CheckResult& result);

}  // namespace check
