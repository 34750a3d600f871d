#include "check/export/export_table.hpp"

#include <array>

#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"

namespace check {

namespace {

const std::array<ExportKind, 2> table = {{
    {"--obj", "write the evaluated surface as a Wavefront OBJ file",
     [](const CheckResult& result, std::ostream& out) { write_obj(out, result.model); }},
    {"--svg", "write a picture of the body as the document's camera sees it",
     [](const CheckResult& result, std::ostream& out) { write_svg(out, result.model); }},
}};

}  // namespace

std::span<const ExportKind> export_kinds()
{
    return table;
}

}  // namespace check
