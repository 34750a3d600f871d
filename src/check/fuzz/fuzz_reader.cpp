// libFuzzer entry point: any bytes as a scene document, through the reader,
// every check, the summary (as text and as JSON) and every export (the
// page's records kept).
// The input's size in KiB chooses the lexing workers, one to four: with
// more than one, the pieces are lexed on threads and handed over in order,
// and an input beyond the first piece boundary (128 KiB) crosses it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "check/checker.hpp"
#include "check/export/html_export.hpp"
#include "check/export/json_summary.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/summary.hpp"
#include "check/export/svg_export.hpp"
#include "check/export/viewer_adapter.hpp"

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
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    check::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    check::Diagnostics diagnostics("<fuzz>", nullptr);
    diagnostics.keep_records();
    const auto workers = static_cast<unsigned>(1 + (size >> 10) % 4);
    auto result = check::check_document(source, diagnostics, workers);
    diagnostics.finish();
    const check::Verdict verdict = check::judge(diagnostics, (size & 1) != 0);
    if (nowhere != nullptr) {
        check::write_summary(nowhere, *result, "<fuzz>", verdict);
    }
    const std::string json = check::json_summary(*result, diagnostics, "<fuzz>", verdict);
    std::ostringstream obj, svg, page;
    check::write_obj(obj, result->model);
    check::write_svg(svg, result->model);
    check::view::write_html(page, check::viewer_data(*result, diagnostics, verdict));
    return 0;
}
