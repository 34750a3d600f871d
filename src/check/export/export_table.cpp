#include "check/export/export_table.hpp"

#include <array>

#include "check/export/obj_export.hpp"
#include "check/export/summary.hpp"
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

std::string export_refusal(const CheckResult& result)
{
    const std::uint64_t unknown = mass_extent(result.model).unknown;
    if (unknown != 0) {
        return "the positions of " + std::to_string(unknown) + (unknown == 1 ? " mass are" : " masses are") +
               " unknown";
    }
    const std::uint64_t unplaced = result.model.triangles.size() - result.surface.placed;
    if (unplaced != 0) {
        return "the corners of " + std::to_string(unplaced) + (unplaced == 1 ? " triangle are" : " triangles are") +
               " unknown";
    }
    return {};
}

}  // namespace check
