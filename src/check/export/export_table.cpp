/*
 * Holds one row for each way of writing a checked document to a file, and the checks that tell why
 * a document gives an export nothing to write. A row's nothing_to_write is to be asked first, and
 * its write called when the answer is empty; both take what they need from the ExportInput.
 * export_that_wrote goes the other way, from the first bytes of a file to the row whose heading
 * they carry.
 */
#include "check/export/export_table.hpp"

#include <array>

#include "check/export/html_export.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/summary.hpp"
#include "check/export/svg_export.hpp"
#include "check/export/viewer_adapter.hpp"
#include "check/verify/body_size.hpp"

namespace check {

namespace {

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// ExportKind.
const std::array<ExportKind, 3> table = {{
    {.flag = "--obj",
     .help = "write the evaluated surface as a Wavefront OBJ file",
     .thing = "mesh",
     .extension = "obj",
     .heading = obj_heading,
     .write = [](const ExportInput& input, std::ostream& out) { write_obj(out, input.result.model); },
     .nothing_to_write = nothing_to_draw},
    {.flag = "--svg",
     .help = "write a picture of the body as the document's camera sees it",
     .thing = "picture",
     .extension = "svg",
     .heading = svg_heading,
     .write = [](const ExportInput& input, std::ostream& out) { write_svg(out, input.result.model); },
     .nothing_to_write = nothing_to_draw},
    {.flag = "--html",
     .help = "write an interactive page of the body, its springs and problems",
     .thing = "page",
     .extension = "html",
     .heading = view::page_heading,
     .write =
         [](const ExportInput& input, std::ostream& out) {
             view::write_html(out, viewer_data(input.result, input.diagnostics, input.report));
         },
     // The page shows the problems too: only a body with no place at all has nothing to show.
     .nothing_to_write = [](const ExportInput& input) -> std::string {
         return mass_extent(input.result.model).any ? std::string() : "no mass has a known position";
     },
     .keeps_records = true},
}};

}  // namespace

std::span<const ExportKind> export_kinds()
{
    return table;
}

std::string unknown_positions(const ExportInput& input)
{
    const CheckResult& result = input.result;
    const std::uint64_t unknown = mass_extent(result.model).unknown;
    if (unknown != 0) {
        return "the positions of " + std::to_string(unknown) + (unknown == 1 ? " mass are" : " masses are") +
               " unknown";
    }
    // With 12 triangles of which 10 are placed, the text speaks of 2. The subtraction is unsigned,
    // so placed must not exceed the number of triangles.
    const std::uint64_t unplaced = result.model.corners.size() - result.surface.placed;
    if (unplaced != 0) {
        return "the corners of " + std::to_string(unplaced) + (unplaced == 1 ? " triangle are" : " triangles are") +
               " unknown";
    }
    return {};
}

std::string nothing_to_draw(const ExportInput& input)
{
    // Unknown positions come first: a document whose masses all lack a position would otherwise be
    // told that it has no mass.
    if (std::string unknown = unknown_positions(input); !unknown.empty()) {
        return unknown;
    }
    if (!mass_extent(input.result.model).any) {
        return "the document has no mass";
    }
    if (input.result.model.corners.size() == 0) {
        return "the document has no triangle";
    }
    return {};
}

const ExportKind* export_that_wrote(std::string_view head)
{
    // The first match wins, so a heading must not be the beginning of a later row's heading.
    for (const ExportKind& kind : table) {
        if (head.starts_with(kind.heading)) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace check
