// libFuzzer entry point: any bytes as a scene document, through the reader,
// every check and both exports.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "check/checker.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    check::Diagnostics diagnostics("<fuzz>", nullptr);
    auto result = check::check_document(source, diagnostics, 1);
    std::ostringstream obj, svg;
    check::write_obj(obj, result->model);
    check::write_svg(svg, result->model);
    return 0;
}
