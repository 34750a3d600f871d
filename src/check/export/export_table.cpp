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

const std::array<ExportKind, 3> table = {{
    {"--obj", "write the evaluated surface as a Wavefront OBJ file",
     [](const ExportInput& input, std::ostream& out) { write_obj(out, input.result.model); }, unknown_positions},
    {"--svg", "write a picture of the body as the document's camera sees it",
     [](const ExportInput& input, std::ostream& out) { write_svg(out, input.result.model); }, unknown_positions},
    {"--html", "write an interactive page of the body, its springs and problems",
     [](const ExportInput& input, std::ostream& out) {
         view::write_html(out, viewer_data(input.result, input.diagnostics, input.report));
     },
     // The page shows the problems too: only a body with no place at all has nothing to show.
     [](const ExportInput& input) -> std::string {
         return mass_extent(input.result.model).any ? std::string() : "no mass has a known position";
     },
     true},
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
    const std::uint64_t unplaced = result.model.corners.size() - result.surface.placed;
    if (unplaced != 0) {
        return "the corners of " + std::to_string(unplaced) + (unplaced == 1 ? " triangle are" : " triangles are") +
               " unknown";
    }
    return {};
}

}  // namespace check
