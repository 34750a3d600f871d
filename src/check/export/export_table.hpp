#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "check/checker.hpp"
#include "check/front_end.hpp"
#include "check/report.hpp"
#include "language/diagnostics.hpp"

namespace check {

// What an export is written from: the checked document, the diagnostics
// that checked it (their records are kept when some export asked for
// keeps_records) and the report of both.
struct ExportInput {
    const CheckResult& result;
    const Diagnostics& diagnostics;
    const Report& report;
};

// One way of writing a checked document to a file, chosen on the command
// line by its flag: `--obj FILE`. A new export is one row of the table.
struct ExportKind {
    std::string_view flag;
    std::string_view help;       // what the file holds, for the usage text
    std::string_view thing;      // what it is called: "mesh"
    std::string_view extension;  // of its file's name, for advice: "obj"
    std::string_view heading;    // the first bytes of every file it writes
    void (*write)(const ExportInput& input, std::ostream& out);
    // Why the document gives this export nothing to write, or empty when
    // it can be written.
    std::string (*nothing_to_write)(const ExportInput& input) = nullptr;
    // The export shows the diagnostics: asking for it keeps their records.
    bool keeps_records = false;
};

std::span<const ExportKind> export_kinds();

// Why a drawing of the body cannot be written, or empty when it can: it
// shows the body's positions, and they must all be known.
std::string unknown_positions(const ExportInput& input);

// Why a mesh or a picture of the body has nothing to show, or cannot be
// drawn: no mass, no triangle, or positions that are unknown.
std::string nothing_to_draw(const ExportInput& input);

// The export whose files begin as `head` does, or null.
const ExportKind* export_that_wrote(std::string_view head);

}  // namespace check
