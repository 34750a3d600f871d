// libFuzzer entry point: any bytes as a scene document, through the reader,
// every check and both exports; read once with the generator's blocks taken
// whole and once token by token, which must give the same diagnostics and
// exports, or the run stops.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "check/checker.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/svg_export.hpp"

namespace {

std::string checked(std::string_view text, bool whole_blocks)
{
    check::MemorySource source(text);
    check::Diagnostics diagnostics("<fuzz>", nullptr);
    diagnostics.keep_records();
    auto result = check::check_document(source, diagnostics, 1, whole_blocks);
    std::ostringstream out;
    for (const language::DiagnosticRecord& r : diagnostics.records()) {
        out << r.text << ' ' << static_cast<int>(r.subject.kind) << ' ' << r.subject.index << '\n';
    }
    out << diagnostics.count() << ' ' << diagnostics.warnings() << '\n';
    check::write_obj(out, result->model);
    check::write_svg(out, result->model);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (checked(text, true) != checked(text, false)) {
        __builtin_trap();
    }
    return 0;
}
