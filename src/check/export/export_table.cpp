#include "check/export/export_table.hpp"

#include <array>

#include "check/export/html_export.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/summary.hpp"
#include "check/export/svg_export.hpp"
#include "check/export/viewer_adapter.hpp"

namespace check {

namespace {

const std::array<ExportKind, 3> table = {{
    {"--obj", "write the evaluated surface as a Wavefront OBJ file",
     [](const ExportInput& input, std::ostream& out) { write_obj(out, input.result.model); }},
    {"--svg", "write a picture of the body as the document's camera sees it",
     [](const ExportInput& input, std::ostream& out) { write_svg(out, input.result.model); }},
    {"--html", "write an interactive page of the body, its springs and problems",
     [](const ExportInput& input, std::ostream& out) {
         view::write_html(out, viewer_data(input.result, input.diagnostics));
     },
     [](const ExportInput& input) -> const char* {
         return mass_extent(input.result.model).any ? nullptr : "no mass has a known position";
     },
     true},
}};

}  // namespace

std::span<const ExportKind> export_kinds()
{
    return table;
}

}  // namespace check
