// libFuzzer entry point: any bytes as a scene document, through the reader,
// every check and both exports; read with the generator's blocks taken
// whole and token by token, and with the triangles checked as they arrive
// and from their records, which must give the same diagnostics and exports,
// or the run stops.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "check/checker.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"

namespace {

struct Checked {
    std::string diagnostics;
    std::string exports;  // with the triangles' records kept
};

Checked checked(std::string_view text, bool whole_blocks, bool keep_triangles)
{
    check::MemorySource source(text);
    check::Diagnostics diagnostics("<fuzz>", nullptr);
    diagnostics.keep_records();
    auto result = check::check_document(source, diagnostics, 1, whole_blocks, keep_triangles);
    Checked c;
    std::ostringstream told;
    for (const language::DiagnosticRecord& r : diagnostics.records()) {
        told << r.text << ' ' << static_cast<int>(r.subject.kind) << ' ' << r.subject.index << '\n';
    }
    told << diagnostics.count() << ' ' << diagnostics.warnings() << '\n';
    c.diagnostics = told.str();
    if (keep_triangles) {
        std::ostringstream drawn;
        check::write_obj(drawn, result->model);
        check::write_svg(drawn, result->model);
        c.exports = drawn.str();
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Checked tokens = checked(text, false, true);
    const Checked whole = checked(text, true, true);
    const Checked arriving = checked(text, true, false);
    if (whole.diagnostics != tokens.diagnostics || whole.exports != tokens.exports ||
        arriving.diagnostics != tokens.diagnostics) {
        __builtin_trap();
    }
    return 0;
}
